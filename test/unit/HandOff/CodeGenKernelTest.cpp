//===- CodeGenKernelTest.cpp - Options, results and the compiled record ---===//

#include "HandOffSupport.h"

using namespace handofftest;
using namespace zrctest;

namespace {

// Compiles hand-built kernel records and checks what comes back: the options handed to the
// library, the result code and the constant table. CompileOptionsTest stops once the options are
// filled, while CodeGenKernelTest runs the small kernel from makeReadingKernel through
// CodeGenKernel. The limit table gives numbers the later tests meet again: size 64 yields 128 when
// 248 is allowed, an allowance of 0 or 300 leaves that 128 alone, and an allowance of 100 wins
// because it is lower.
TEST(ComputeWorkGroupLimit, Table) {
  struct Case {
    uint32_t Size, Allowed, Limit;
  } Cases[] = {
      {16, 248, 248}, {64, 248, 128}, {256, 248, 32}, {832, 248, 8},
      {833, 248, 0},  {1, 248, 248},  {64, 0, 128},   {64, 300, 128},
      {64, 100, 100}, {17, 248, 248}, {48, 16, 16},   {1024, 248, 0},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(llvm::ComputeWorkGroupLimit(C.Size, C.Allowed), C.Limit)
        << C.Size << " allowed " << C.Allowed;
}

class CodeGenKernelTest : public ProgramFixture {
protected:
  // Kernel 0 reads a pointer argument (register 1, two words), an int
  // argument (register 2) and the local size x (work-group constant 4).
  void makeReadingKernel(bool Preset = false) {
    makeKernels(1);
    VarnexKernelRecord &K = kernel();
    K.Name = dup("k");
    K.ArgumentCount = 2;
    // Allocated on the heap because the record's tables are freed together with the record.
    K.Arguments = static_cast<VarnexKernelArgument *>(
        calloc(2, sizeof(VarnexKernelArgument)));
    setArgument(K.Arguments[0], 1, 2, /*Pointer=*/true, VX_ARG_OTHER, "float*",
                "p");
    setArgument(K.Arguments[1], 2, 1, /*Pointer=*/false, VX_ARG_OTHER, "int",
                "n");
    // Six is the number of preset entries that PresetSlotsComeFirst expects ahead of the stream's
    // own.
    K.PresetConstantSlots = Preset ? 6 : 0;
    Stream S;
    openKernel(S);
    S.add(158, temp(0), 0x3, {bank(0, 1, XYXY)});
    // Register 1, component x of buffer 1 is component 1 * 4 + 0 = 4, which is why the table later
    // names work-group constant 4.
    S.add(0, temp(1, XXXX), 0x1, {bank(0, 2, XXXX), bank(1, 1, XXXX)});
    S.add(124, {});
    K.InputInstructions = ownedStream(S);
  }
};

TEST_F(CodeGenKernelTest, CompilesAndBuildsTheTable) {
  makeReadingKernel();
  ASSERT_EQ(CodeGenKernel(&P, 0), 0u);
  VarnexKernelRecord &K = kernel();
  EXPECT_NE(K.HwOutput.LibraryMemory, nullptr);
  EXPECT_GT(DXMVarnexWriteHWBinary(nullptr, &K.HwOutput), 0u);
  ASSERT_NE(K.ConstantTable, nullptr);
  // Two words of the pointer, one of the int and one work-group constant make four register
  // entries.
  ASSERT_EQ(K.ConstantRegisterEntries, 4u);
  EXPECT_EQ(K.ConstantMemoryEntries, 0u);
  // Buffer 0 first (pointer words swapped), then buffer 1.
  struct Entry {
    uint32_t Kind, A, B;
  } Expected[] = {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {13, 4, 0}};
  for (uint32_t I = 0; I < 4; ++I) {
    EXPECT_EQ(K.ConstantTable[I].Kind, Expected[I].Kind) << I;
    EXPECT_EQ(K.ConstantTable[I].A, Expected[I].A) << I;
    EXPECT_EQ(K.ConstantTable[I].B, Expected[I].B) << I;
  }
  // A successful compile has to close the library context it opened; the failure test makes the
  // same demand.
  EXPECT_EQ(zrcStandInLiveContexts(), 0);
}

TEST_F(CodeGenKernelTest, PresetSlotsComeFirst) {
  makeReadingKernel(/*Preset=*/true);
  ASSERT_EQ(CodeGenKernel(&P, 0), 0u);
  VarnexKernelRecord &K = kernel();
  // Six preset entries plus the four from the stream. The stream's read of constant 4 keeps an
  // entry of its own at index 9, although preset entry 0 already names that constant.
  ASSERT_EQ(K.ConstantRegisterEntries, 10u);
  const uint32_t Ids[] = {4, 5, 6, 16, 17, 18};
  for (uint32_t I = 0; I < 6; ++I) {
    EXPECT_EQ(K.ConstantTable[I].Kind, 13u);
    EXPECT_EQ(K.ConstantTable[I].A, Ids[I]);
  }
  EXPECT_EQ(K.ConstantTable[6].Kind, 1u);
  EXPECT_EQ(K.ConstantTable[9].Kind, 13u);
}

TEST_F(CodeGenKernelTest, FailureCodes) {
  struct Case {
    int Knob;
    uint32_t Result;
  } Cases[] = {{ZRC_STANDIN_FAIL_RESOURCES, 1},
               {ZRC_STANDIN_FAIL_OTHER, 2},
               {ZRC_STANDIN_NO_CONTEXT, 2}};
  makeReadingKernel();
  // The same record goes through every failure in turn, so a failed compile must leave it without
  // a table or output and fit to be compiled again.
  for (const Case &C : Cases) {
    zrcStandInSetFailure(C.Knob);
    EXPECT_EQ(CodeGenKernel(&P, 0), C.Result) << C.Knob;
    EXPECT_EQ(kernel().ConstantTable, nullptr);
    EXPECT_EQ(kernel().HwOutput.LibraryMemory, nullptr);
  }
  // The failure setting is made through a free function and not in the record, so it is put back
  // here. The loop uses EXPECT, which does not return, so this line is reached even when a check
  // fails.
  zrcStandInSetFailure(ZRC_STANDIN_NONE);
  EXPECT_EQ(zrcStandInLiveContexts(), 0);
}

TEST_F(CodeGenKernelTest, InvalidStreamAndIndexFail) {
  makeReadingKernel();
  EXPECT_EQ(CodeGenKernel(&P, 1), 2u);
  // Index 1 is one past the single kernel; the largest index would wrap to 0 if a range check
  // added one to it.
  EXPECT_EQ(CodeGenKernel(&P, 0xFFFFFFFFu), 2u);
  EXPECT_EQ(CodeGenKernel(nullptr, 0), 2u);
  // A stream that is not a program: the library rejects it with its own
  // code, which callers see as 2.
  kernel().InputInstructions->Opcode = 0xFFFF;
  EXPECT_EQ(CodeGenKernel(&P, 0), 2u);
}

// The earlier output and constant table go back (LeakSanitizer sees the
// table); the new table is a table of its own.
TEST_F(CodeGenKernelTest, CompilingAgainReleasesTheOldOutput) {
  makeReadingKernel();
  ASSERT_EQ(CodeGenKernel(&P, 0), 0u);
  // Saved before the second compile, which writes the counts in the record anew.
  uint32_t Entries =
      kernel().ConstantRegisterEntries + kernel().ConstantMemoryEntries;
  ASSERT_EQ(CodeGenKernel(&P, 0), 0u);
  // One live output is the second compile's; two would mean the first was never handed back.
  EXPECT_EQ(zrcStandInLiveOutputs(), 1);
  ASSERT_TRUE(kernel().ConstantTable);
  EXPECT_EQ(kernel().ConstantRegisterEntries + kernel().ConstantMemoryEntries,
            Entries);
}

class CompileOptionsTest : public ProgramFixture {
protected:
  // Has no initialiser here, so its fields mean something only after fill() has run.
  VarnexCompileOptions Options;
  // Calls the filling step directly, without a library compile.
  void fill() { llvm::FillKernelCompileOptions(P, kernel(), Options); }
};

TEST_F(CompileOptionsTest, FixedFieldsAndRecordFields) {
  makeKernels(1);
  VarnexKernelRecord &K = kernel();
  // The driver values differ from one another so that a value copied into the wrong option shows
  // up.
  P.DriverCompileFlags = 0x11;
  P.DriverCompileFlags2 = 0x22;
  P.DriverOption = 0x33;
  P.DriverWorkGroupLimit = 1000;
  K.PresetConstantSlots = 6;
  VarnexIndexableArray Arrays[2] = {};
  VarnexLocalMemoryEntry Local[1] = {};
  VarnexSamplerParameters Samplers[1] = {};
  VarnexImageParameters Images[3] = {};
  VarnexRegisterRange Range = {1, 3};
  K.IndexableArrays = Arrays;
  K.IndexableArrayCount = 2;
  K.LocalMemory = Local;
  K.LocalMemoryCount = 1;
  K.SamplerParameters = Samplers;
  K.SamplerCount = 1;
  K.ImageParameters = Images;
  K.ImageCount = 3;
  K.RegisterRanges[4].Count = 1;
  K.RegisterRanges[4].Ranges = &Range;
  fill();
  EXPECT_EQ(Options.CompileFlags, 0x11u);
  EXPECT_EQ(Options.CompileFlags2, 0x22u);
  EXPECT_EQ(Options.Field00C, 3u);
  EXPECT_EQ(Options.PresetConstantSlots, 6u);
  EXPECT_EQ(Options.DriverOption, 0x33u);
  EXPECT_EQ(Options.IndexableArrayCount, 2u);
  EXPECT_EQ(Options.IndexableArrays, Arrays);
  EXPECT_EQ(Options.LocalMemoryCount, 1u);
  EXPECT_EQ(Options.LocalMemory, Local);
  EXPECT_EQ(Options.Field048, 0u);
  EXPECT_EQ(Options.Field04C, 1u);
  EXPECT_EQ(Options.Field050, 4u);
  EXPECT_EQ(Options.Field054, 1u);
  // No required size: the driver's limit unchanged, even outside 1..248.
  EXPECT_EQ(Options.WorkGroupLimit, 1000u);
  // Both fields are all ones by default; ReadWriteArgumentAndDebugChain sees them as 0 once
  // VX_DRIVER_KEEP_OPTIONS_320 is set.
  EXPECT_EQ(Options.Field320, 0xFFFFFFFFu);
  EXPECT_EQ(Options.Field324, 0xFFFFFFFFu);
  EXPECT_EQ(Options.Field328, 8u);
  EXPECT_EQ(Options.SamplerCount, 1u);
  EXPECT_EQ(Options.SamplerParameters, Samplers);
  EXPECT_EQ(Options.ImageCount, 3u);
  EXPECT_EQ(Options.ImageParameters, Images);
  // The comparison covers the pointers as well as the counts, so the options refer to the record's
  // own range tables, which must outlive them.
  EXPECT_EQ(memcmp(Options.RegisterRanges, K.RegisterRanges,
                   sizeof(K.RegisterRanges)),
            0);
  EXPECT_EQ(Options.DebugInfo, nullptr);
  // The test's tables must not be freed with the record.
  memset(&K, 0, sizeof(K));
}

TEST_F(CompileOptionsTest, RequiredWorkGroupSize) {
  // 8 * 8 * 1 is 64 and gives 128 as in the limit table. A zero dimension counts as no
  // requirement, so 77 passes through unchanged. 65536 * 65536 is 2^32, which wraps to 0 in 32
  // bits and would then look like no requirement.
  struct Case {
    uint32_t X, Y, Z, Allowed, Limit;
  } Cases[] = {{8, 8, 1, 0, 128},
               {1024, 1, 1, 248, 0},
               {16, 1, 1, 100, 100},
               {0, 4, 4, 77, 77},
               // Dimensions whose product wraps 32 bits are still too big.
               {65536, 65536, 1, 248, 0}};
  makeKernels(1);
  for (const Case &C : Cases) {
    kernel().ReqdWorkGroupSize[0] = C.X;
    kernel().ReqdWorkGroupSize[1] = C.Y;
    kernel().ReqdWorkGroupSize[2] = C.Z;
    P.DriverWorkGroupLimit = C.Allowed;
    fill();
    EXPECT_EQ(Options.WorkGroupLimit, C.Limit) << C.X << "x" << C.Y;
  }
  memset(&kernel().ReqdWorkGroupSize, 0, 12);
}

TEST_F(CompileOptionsTest, ReadWriteArgumentAndDebugChain) {
  makeKernels(1);
  VarnexKernelRecord &K = kernel();
  K.ArgumentCount = 2;
  K.Arguments = static_cast<VarnexKernelArgument *>(
      calloc(2, sizeof(VarnexKernelArgument)));
  setArgument(K.Arguments[0], 1, 2, true);
  setArgument(K.Arguments[1], 2, 2, true);
  K.Arguments[1].AccessQualifier = 2;
  K.Arguments[1].Used = 0;
  // The chain is empty but its head has an address, and that address is what the options must
  // carry.
  struct _VARNEX_DIE_ *Head = nullptr;
  K.DebugInfo = &Head;

  fill();
  EXPECT_EQ(Options.CompileFlags, 0u) << "read_write but unused";
  EXPECT_EQ(Options.CompileFlags2, 0u) << "debug chain not asked for";
  EXPECT_EQ(Options.DebugInfo, nullptr);

  // Access qualifier 2 was already set; marking the argument as used is what turns the compile
  // flag on.
  K.Arguments[1].Used = 1;
  P.DriverFlags = VX_DRIVER_DEBUG_INFO | VX_DRIVER_KEEP_OPTIONS_320;
  fill();
  EXPECT_EQ(Options.CompileFlags, VX_COMPILE_FLAGS_READ_WRITE_ARGUMENT);
  EXPECT_EQ(Options.CompileFlags2, VX_COMPILE_FLAGS2_DEBUG_INFO);
  EXPECT_EQ(Options.DebugInfo, &Head);
  EXPECT_EQ(Options.Field320, 0u);
  EXPECT_EQ(Options.Field324, 0u);

  // The driver still asks for debug information, but the record has none. The flag from the
  // previous fill must go, so the flags are built afresh on each fill and not added to.
  K.DebugInfo = nullptr;
  fill();
  EXPECT_EQ(Options.CompileFlags2, 0u);
}

TEST_F(CodeGenKernelTest, LibrarySeesTheFilledOptions) {
  makeReadingKernel(/*Preset=*/true);
  P.DriverCompileFlags = 0x40;
  kernel().ReqdWorkGroupSize[0] = 64;
  kernel().ReqdWorkGroupSize[1] = 1;
  kernel().ReqdWorkGroupSize[2] = 1;
  ASSERT_EQ(CodeGenKernel(&P, 0), 0u);
  VarnexCompileOptions Seen;
  // Fetches the options the library received in the compile above, which shows that CodeGenKernel
  // passes on what the filling step wrote. The required size of 64 arrives as a limit of 128.
  ASSERT_EQ(zrcStandInLastOptions(&Seen), 1);
  EXPECT_EQ(Seen.CompileFlags, 0x40u);
  EXPECT_EQ(Seen.PresetConstantSlots, 6u);
  EXPECT_EQ(Seen.WorkGroupLimit, 128u);
}

} // namespace
