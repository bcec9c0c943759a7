//===- KernelRecordTest.cpp - Kernel records and their constant tables ----===//
//
// Records the library hands back are laid out by hand here, so that every
// kind of constant and every record the builders must refuse is reached;
// the hardware code itself comes from a real compile.
//
//===----------------------------------------------------------------------===//

#include "RSStreamSupport.h"

#include "../Zrc/ZrcTestSupport.h"

#include "CodeGenKernel.h"
#include "ComputeProgram.h"
#include "VarnexDebugRecord.h"
#include "handoff/renderscript/CompileAndSerialiseRSKernel.h"
#include "handoff/renderscript/RSKernelStream.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;
using namespace rsstest;
using namespace zrctest;

namespace {

// Builds a kernel record and its constant layout by hand, serialises them and checks what a reader
// gets back. The fixture allocates the record in SetUp; compile() gives it real hardware output,
// layout() points that output at the fixture's own table, and registers() and global() fill in
// what the serialiser will look up. serialise() writes the record alone, and readBack() wraps it
// in the sections of an empty script so that the reader accepts it. Tests of
// CompileAndSerialiseRSKernel hand the record over and null K, which tells TearDown that it no
// longer owns one.
struct Record {
  uint32_t Type, Value, Flag;
  uint16_t Index;
};

class KernelRecordTest : public ::testing::Test {
protected:
  // Owned by the fixture while it is not null. A test that gives the record away must null this
  // first, or TearDown releases it a second time.
  VarnexKernelRecord *K = nullptr;
  ComputeGlobalMap Globals;
  VarnexConstantBufferLayout Layout;
  // Backing store for the record pointers in Layout. Growing the outer vector moves the inner
  // ones, which keeps their buffers where they are, so pointers from earlier registers() calls
  // stay valid.
  std::vector<std::vector<VarnexConstantRecord>> Records;

  void SetUp() override {
    vxlog_clear();
    zeved::SetChecksumLibrary(VX_ZEVED_20);
    memset(&Layout, 0, sizeof(Layout));
    K = static_cast<VarnexKernelRecord *>(calloc(1, sizeof(*K)));
    K->Name = strdup("twice");
    K->DispatchMode = 1;
    for (uint16_t &S : K->SpecialRegisters)
      S = 0xFFFF;
    // Register 5, component 2, coded as register * 4 + component = 22. The other special registers
    // hold 0xFFFF, which must come back unchanged.
    K->SpecialRegisters[2] = 5 * 4 + 2;
    K->RSForEachSignature = 0x23;
    K->RSForEachIndex = 1;
    K->ArgumentCount = 2;
    K->Arguments = static_cast<VarnexKernelArgument *>(
        calloc(2, sizeof(VarnexKernelArgument)));
    const char *Names[] = {"in", "x"};
    for (unsigned I = 0; I < 2; ++I) {
      K->Arguments[I].ElementCount = 1;
      K->Arguments[I].RSName = strdup(Names[I]);
      // Argument 0, "in", gets kind 1 and role 1; argument 1, "x", gets kind 2048 and role 4, so a
      // swap of the two would show when read back.
      K->Arguments[I].RSKind = I ? 2048 : 1;
      K->Arguments[I].RSRole = I ? 4 : 1;
    }
    K->InputInstructions = program();
  }
  void TearDown() override {
    if (K) {
      // Layout is a member of the fixture, not library memory, so the pointer to it is dropped
      // before the output is released.
      if (K->HwOutput.LibraryMemory)
        K->HwOutput.ConstantLayout = nullptr;
      GLSLFreeComputeKernel(nullptr, K);
    }
    ReleaseComputeGlobals(Globals);
    zeved::SetChecksumLibrary(nullptr);
    zrcStandInSetFailure(ZRC_STANDIN_NONE);
    // Counted only after the record is gone, because the record may still hold a library output
    // until then.
    EXPECT_EQ(zrcStandInLiveOutputs(), 0);
    EXPECT_EQ(zrcStandInLiveContexts(), 0);
  }

  // A kernel that does nothing, as a calloc'd record array.
  static VarnexInputInst *program() {
    Stream S;
    openKernel(S);
    S.add(124, {});
    S.link();
    auto *Copy = static_cast<VarnexInputInst *>(
        calloc(S.size(), sizeof(VarnexInputInst)));
    // The copied links still point into S, which dies on return, so they are rebuilt inside the
    // new array. With three instructions, Copy[1] links back to Copy[0] and on to Copy[2], and
    // Copy[2].Next is null.
    for (size_t I = 0; I < S.size(); ++I) {
      Copy[I] = *S.at(I);
      Copy[I].Prev = I ? &Copy[I - 1] : nullptr;
      Copy[I].Next = I + 1 < S.size() ? &Copy[I + 1] : nullptr;
    }
    return Copy;
  }

  // Runs the real compile and moves its output into the record. The source is zeroed after the
  // plain struct copy, so that the record alone holds the library memory once C goes out of scope.
  void compile() {
    Compile C;
    ASSERT_EQ(C.run(K->InputInstructions), 0u);
    K->HwOutput = C.Output;
    memset(&C.Output, 0, sizeof(C.Output));
  }

  // The layout the library would have reported: n register entries.
  void layout(uint32_t N) {
    K->HwOutput.ConstantLayout = &Layout;
    K->HwOutput.ConstantRegisterCount = N;
  }
  // Gives one buffer its register list, or its memory list when Memory is set; the two are
  // independent, and a second call for the same list replaces it. The pointer is taken after the
  // last push_back, as growth would move the data.
  void registers(uint32_t Buffer, std::vector<Record> Rs, bool Memory = false) {
    Records.emplace_back();
    for (const Record &R : Rs) {
      VarnexConstantRecord C = {};
      C.Type = R.Type;
      C.Value = R.Value;
      C.Flag = R.Flag;
      C.Index = R.Index;
      Records.back().push_back(C);
    }
    VarnexConstantBufferDesc &D = Layout.Buffers[Buffer];
    if (Memory) {
      D.MemoryCount = static_cast<uint32_t>(Rs.size());
      D.MemoryRecords = Records.back().data();
    } else {
      D.RegisterCount = static_cast<uint32_t>(Rs.size());
      D.RegisterRecords = Records.back().data();
    }
  }
  // Registers a global whose locations are filled in for slot 1 only, matching the RSForEachIndex
  // of 1 in the record; slot 0 stays ComputeGlobalNone. The map takes the pointer and
  // ReleaseComputeGlobals frees it in TearDown, so use an index once per test.
  ComputeGlobal &global(uint32_t Index, uint32_t Kind, uint32_t First,
                        uint32_t Last, uint32_t Slot) {
    auto *G = new ComputeGlobal();
    G->Name = strdup(("g" + std::to_string(Index)).c_str());
    G->Index = Index;
    G->Kind = Kind;
    G->SlotCount = 2;
    uint32_t **Arrays[] = {&G->FirstRegister, &G->LastRegister,
                           &G->AllocationSlot};
    for (uint32_t **A : Arrays) {
      *A = static_cast<uint32_t *>(malloc(2 * sizeof(uint32_t)));
      (*A)[0] = (*A)[1] = ComputeGlobalNone;
    }
    G->FirstRegister[1] = First;
    G->LastRegister[1] = Last;
    G->AllocationSlot[1] = Slot;
    Globals[Index] = G;
    return *G;
  }
  template <typename T> static T *array(std::initializer_list<T> Values) {
    T *A = static_cast<T *>(calloc(Values.size(), sizeof(T)));
    std::copy(Values.begin(), Values.end(), A);
    return A;
  }

  // The kernel's record in a stream of its own, which must read back.
  bool serialise(std::string &Bytes) {
    raw_string_ostream OS(Bytes);
    bool Ok = RSSerialiseKernelToStream(Globals, *K, &OS);
    OS.flush();
    return Ok;
  }
  ::testing::AssertionResult readBack(const std::string &Record,
                                      rsstream::Stream &S) {
    // The sections must come in this order, with the kernel record between the usages and the
    // globals. The header announces one kernel, so Record has to hold exactly one. The same
    // Globals are written again here, as the stream carries them after the kernels.
    std::string Bytes;
    raw_string_ostream OS(Bytes);
    WriteRSStreamHeader(1, 1, &OS);
    WriteGlobalRuntimeInfo(*EmptyModule, &OS);
    WriteWorkGroupShapeTable(&OS);
    WriteExportCounts(*EmptyModule, &OS, false);
    WriteGlobalUsages(*EmptyModule, &OS, false);
    OS << Record;
    WriteComputeGlobals(Globals, &OS, false);
    OS.flush();
    return reads(Bytes, S);
  }

  // Declared before the module because members are destroyed in reverse order, and a module must
  // go before its context.
  LLVMContext Context;
  std::unique_ptr<Module> EmptyModule =
      std::make_unique<Module>("script", Context);
};

// Compares one table entry. Words left off the end are expected to hold the filler 0xFBFBFBFB: {3,
// 0, 1} stands for 3, 0, 1 and two fillers. The default Value is likewise the pattern of an entry
// that carries no value of its own.
void expectEntry(const rsstream::ConstantTable &T, unsigned I,
                 std::vector<uint32_t> Words, uint32_t Value = 0xFCFCFCFCu) {
  SCOPED_TRACE("entry " + std::to_string(I));
  ASSERT_LT(I, T.Entries.size());
  for (unsigned W = 0; W < 5; ++W)
    EXPECT_EQ(T.Entries[I].Words[W], W < Words.size() ? Words[W] : 0xFBFBFBFBu)
        << "word " << W;
  EXPECT_EQ(T.Values[I], Value);
}

// The filler again, for a word skipped between written ones, as in {6, F, 42, 2, 1}.
constexpr uint32_t F = 0xFBFBFBFBu;

// The last number of each register record is its place in the shared table, and the records use 0
// to 16 once each. An expected entry can therefore be traced to its record by that number.
TEST_F(KernelRecordTest, EveryKindOfConstant) {
  compile();
  layout(17);
  // Allocation fields: pointers in register 4, widths in register 5.
  K->RSAllocationRanges[0] = {4, 5};
  // The second number is one past the last register, so {4, 5} covers register 4 and {5, 6} covers
  // register 5.
  K->RSAllocationRanges[1] = {5, 6};
  // Allocation slot 1. A pointer takes two components, so slot 1 has components 2 and 3 of
  // register 4, while its width is component 1 of register 5.
  global(7, 2, ComputeGlobalNone, ComputeGlobalNone, 1);
  global(0, 9, 6, 6, ComputeGlobalNone); // a script value in register 6
  global(2, 4, 7, 8, ComputeGlobalNone); // a pointer in registers 7 and 8
  registers(1, {{0, 1, 0, 0}, {0, 27, 0, 1}});
  registers(2, {{0, 4 * 4 + 2, 0, 2},
                {0, 4 * 4 + 3, 0, 3},
                {0, 4 * 4 + 0, 0, 4},
                {0, 5 * 4 + 1, 0, 5},
                {0, 6 * 4 + 2, 0, 6},
                {0, 8 * 4 + 1, 0, 7}});
  K->StaticConstants.Count = 4;
  K->StaticConstants.Values = array<uint32_t>({0, 0, 0, 0x3F800000});
  // Type 0 indexes the static values, so 3 fetches 0x3F800000 for entry 8. Type 4 carries the
  // value itself, 0x1234 for entry 9.
  registers(18, {{0, 3, 0, 8}, {4, 0x1234, 0, 9}});
  // Words per image: record value 9 is 2 * 4 + 1, which is word 1 of image 2, whose source is 42.
  K->HwOutput.ImageStateWord = 4;
  K->ImageCount = 3;
  K->ImageSources = array<uint32_t>({0, 0, 42});
  registers(17, {{0, 9, 0, 10}});
  // Words per sampler: record values 3, 1 and 4 are word 1 of sampler 1, word 1 of sampler 0 and
  // word 0 of sampler 2.
  K->HwOutput.SamplerStateWord = 2;
  K->SamplerCount = 3;
  K->SamplerSources = array<uint32_t>({0x80000001u, 0x80000005u, 3});
  K->SamplerImages = array<uint32_t>({77, 77, 12});
  registers(16, {{0, 3, 0, 11}, {0, 1, 0, 12}, {0, 4, 0, 13}});
  // Memory: the static buffer takes part in the buffer-base sums, buffer
  // 32 past the sum's 19 descriptors does not.
  registers(18, {{4, 5, 0, 0}, {4, 6, 0, 1}}, /*Memory=*/true);
  Layout.Buffers[18].InMemoryOffsetSums = 1;
  registers(32, {{4, 7, 0, 2}}, /*Memory=*/true);
  Layout.Buffers[32].InMemoryOffsetSums = 1;
  // The type 5 record asks for the sum over the first 19 descriptors, 0 to 18. Buffer 18 has two
  // memory records and buffer 32 is out of reach, so entry 16 gets 2, followed by the flag 4.
  registers(31, {{8, 0, 16, 14}, {9, 100, 0, 15}, {5, 19, 4, 16}});

  std::string Bytes;
  ASSERT_TRUE(serialise(Bytes));
  rsstream::Stream S;
  ASSERT_TRUE(readBack(Bytes, S));
  ASSERT_EQ(S.Kernels.size(), 1u);
  const rsstream::Kernel &R = S.Kernels[0];
  EXPECT_EQ(R.Name, "twice");
  ASSERT_EQ(R.Arguments.size(), 2u);
  EXPECT_EQ(R.Arguments[1].Name, "x");
  EXPECT_EQ(R.Arguments[1].Kind, 2048u);
  EXPECT_EQ(R.Arguments[1].Role, 4u);
  EXPECT_EQ(R.SpecialInputs[2], 22u);
  EXPECT_EQ(R.SpecialInputs[0], 0xFFFFu);
  EXPECT_EQ(R.Signature, 0x23u);
  EXPECT_EQ(R.Index, 1u);
  // Given no destination, the call is used for its result, the size of the binary.
  EXPECT_EQ(R.Binary.size(), DXMVarnexWriteHWBinary(nullptr, &K->HwOutput));

  const rsstream::ConstantTable &T = R.Registers;
  ASSERT_EQ(T.Entries.size(), 17u);
  expectEntry(T, 0, {3, 0, 1});
  expectEntry(T, 1, {3, 0, 27});
  expectEntry(T, 2, {9, 0, 7, 0});
  expectEntry(T, 3, {9, 1, 7, 0});
  // Component 0 of register 4 belongs to slot 0, where no global sits. The entry is still written,
  // with all ones for the global.
  expectEntry(T, 4, {9, 0, 0xFFFFFFFFu, 0});
  expectEntry(T, 5, {9, 1, 7, 1});
  expectEntry(T, 6, {1, 2, 0, 0}, 0xFAFAFAFAu);
  expectEntry(T, 7, {11, 1, 2, 0});
  expectEntry(T, 8, {0}, 0x3F800000u);
  expectEntry(T, 9, {0}, 0x1234u);
  expectEntry(T, 10, {6, F, 42, 2, 1});
  expectEntry(T, 11, {5, F, 0x80000005u, 1, 1});
  expectEntry(T, 12, {5, F, 0x80000001u, 0, 1});
  expectEntry(T, 13, {5, F, 3, 2, 0});
  expectEntry(T, 14, {8, F, 0, 16});
  expectEntry(T, 15, {2, F, 100});
  expectEntry(T, 16, {7, F, 2, 4});
  // Two implicit samplers share a value; the plain sampler adds none.
  EXPECT_EQ(T.Samplers, std::vector<uint32_t>({77}));
  EXPECT_EQ(R.Memory.Entries.size(), 3u);
  expectEntry(R.Memory, 2, {0}, 7);
}

// Only index 1 of the two register entries has a record, so entry 0 must come out as the unused
// kind, 12. The memory table has nothing in it and takes just its four-byte count.
TEST_F(KernelRecordTest, EmptyTablesAreOneWordAndUntouchedSlotsUnused) {
  compile();
  layout(2);
  registers(1, {{0, 4, 0, 1}});
  std::string Bytes;
  ASSERT_TRUE(serialise(Bytes));
  rsstream::Stream S;
  ASSERT_TRUE(readBack(Bytes, S));
  const rsstream::Kernel &R = S.Kernels[0];
  expectEntry(R.Registers, 0, {12});
  expectEntry(R.Registers, 1, {3, 0, 4});
  EXPECT_EQ(R.Memory.Bytes, 4u);
  EXPECT_TRUE(R.Memory.Entries.empty());
}

// Records the builders cannot take fail the kernel with the builder's
// message, and nothing of the record reaches the stream.
TEST_F(KernelRecordTest, RecordsOutsideTheirTablesFail) {
  compile();
  struct Case {
    uint32_t Buffer;
    Record R;
    const char *Message;
  } Cases[] = {
      {1, {0, 53, 0, 0}, "Only WG constants are expected in this tag"},
      {1, {0, 7, 0, 0}, "Unsupported constant"},
      {1, {1, 4, 0, 0}, "Unsupported constant type"},
      {1, {0, 4, 0, 2}, "Unsupported constant"},        // shared index past n
      {31, {5, 34, 0, 0}, "Unsupported constant type"}, // B past 33
      {31, {6, 0, 0, 0}, "Unsupported constant type"},
      {31, {9, 0, 0, 9}, "Unsupported constant type"},
      {17, {0, 9, 0, 0}, "Unhandled Image State Type"}, // slot 2 of none
      {16, {0, 1, 0, 0}, "Unhandled Image State Type"},
      {18, {0, 1, 0, 0}, "Unsupported constant type"}, // no static data
      {18, {2, 1, 0, 0}, "Unsupported constant type"},
      {2, {0, 4, 0, 0}, "Unable to find global variable"},
      {2, {3, 4, 0, 0}, "Wrong constant buffer"},
  };
  // Both sizes are set while the image and sampler counts stay zero. The record values thus split
  // into slots, 9 / 4 giving image 2 and 1 / 2 giving sampler 0, and fail because no such slot
  // exists.
  K->HwOutput.ImageStateWord = 4;
  K->HwOutput.SamplerStateWord = 2;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Message);
    vxlog_clear();
    // Clears the previous case's buffer, so that the failure can only come from the one record
    // placed below.
    memset(&Layout, 0, sizeof(Layout));
    layout(2);
    registers(C.Buffer, {C.R});
    std::string Bytes;
    EXPECT_FALSE(serialise(Bytes));
    EXPECT_TRUE(logged(C.Message));
    EXPECT_TRUE(logged("Failed to process buffer for constant shareds within "
                       "registers."));
    EXPECT_TRUE(Bytes.empty());
  }
  // B of 33 counts every descriptor.
  memset(&Layout, 0, sizeof(Layout));
  layout(1);
  registers(31, {{5, 33, 0, 0}});
  std::string Bytes;
  EXPECT_TRUE(serialise(Bytes));
}

TEST_F(KernelRecordTest, CompileOptionsAreTheDriversFixedOnes) {
  VarnexCompileOptions O;
  FillRSKernelCompileOptions(*K, O);
  EXPECT_EQ(O.CompileFlags, 0x280148u);
  EXPECT_EQ(O.CompileFlags2, 0x10080u);
  EXPECT_EQ(O.DriverOption, 0x800u);
  EXPECT_EQ(O.WorkGroupLimit, 248u);
  EXPECT_EQ(O.PresetConstantSlots, 0u);
  EXPECT_EQ(O.Field04C, 0u);
  // Atomics add 0x200000 to the second flag word: 0x10080 becomes 0x210080.
  K->UsesAtomics = 1;
  K->SamplerCount = 1;
  FillRSKernelCompileOptions(*K, O);
  EXPECT_EQ(O.CompileFlags2, 0x210080u);
  // Without images, no sampler records go along either.
  EXPECT_EQ(O.SamplerCount, 0u);
}

// Hangs a one-entry debug chain with a string attribute on the record, each part a heap allocation
// of its own, since the compile takes the chain over together with the record.
TEST_F(KernelRecordTest, CompileWritesTheRecordAndFreesTheDebugChain) {
  auto *Die = static_cast<VARNEX_DIE *>(calloc(1, sizeof(VARNEX_DIE)));
  Die->Id = 1;
  Die->Tag = 0x11;
  auto *A = static_cast<VARNEX_DIE_ATTRIBUTE *>(
      calloc(1, sizeof(VARNEX_DIE_ATTRIBUTE)));
  A->Code = 3;
  A->ValueKind = VX_DIE_STRING;
  A->Value.String = strdup("twice.rs");
  Die->Attributes = A;
  K->DebugInfo = static_cast<VARNEX_DIE **>(malloc(sizeof(VARNEX_DIE *)));
  *K->DebugInfo = Die;

  std::string Bytes;
  raw_string_ostream OS(Bytes);
  VarnexKernelRecord *Record = K;
  K = nullptr; // the compile releases it
  // Compiles and serialises in one step, so the fixture's compile() is not used and the input
  // instructions go in as SetUp left them.
  ASSERT_TRUE(CompileAndSerialiseRSKernel(Globals, Record, 1, &OS));
  OS.flush();
  rsstream::Stream S;
  ASSERT_TRUE(readBack(Bytes, S));
  EXPECT_EQ(S.Kernels[0].DebugWord, 2u);
}

// The record is handed over even when the call fails, so K is nulled beforehand here too. TearDown
// then finds no live library output or context if the failing path cleaned up, and it also turns
// the forced failure off.
TEST_F(KernelRecordTest, LibraryFailureReleasesTheRecord) {
  zrcStandInSetFailure(ZRC_STANDIN_FAIL_RESOURCES);
  std::string Bytes;
  raw_string_ostream OS(Bytes);
  VarnexKernelRecord *Record = K;
  K = nullptr;
  EXPECT_FALSE(CompileAndSerialiseRSKernel(Globals, Record, 1, &OS));
  OS.flush();
  EXPECT_TRUE(logged("DXMVarnexCompileToBTQBin failed."));
  EXPECT_TRUE(Bytes.empty());
}

} // namespace
