//===- StandInTest.cpp - The shader compiler library stand-in -------------===//

#include "ZrcTestSupport.h"

#include "gtest/gtest.h"

#include <functional>
#include <ostream>
#include <set>

using namespace zrctest;

namespace {

class StandInTest : public ::testing::Test {
protected:
  void TearDown() override { zrcStandInSetFailure(ZRC_STANDIN_NONE); }
};

// A kernel that reads its arguments (bank 0) and a work-group constant
// (bank 1), branches, calls a helper, stores and returns; plus a helper.
// Records 11 to 15 exercise the forms the validator must accept: 168 with
// and without a destination, second destinations on 177 and 245.
Stream wellFormed() {
  Stream S;
  openKernel(S);                                                        // 0, 1
  S.add(158, temp(0), 0xF, {bank(0, 0, XYZW)});                         // 2
  S.add(54, temp(1, XXXX), 0x1, {temp(0, XXXX), imm(0x3F800000, F32)}); // 3
  // Opens a conditional block that record 6 continues and record 8 closes; the cases on unbalanced
  // blocks change records 4 and 8.
  S.add(148, {temp(1, XXXX)});                                          // 4
  S.add(142, {label(1)});                                               // 5
  S.add(120, {});                                                       // 6
  S.add(142, {label(2)});                                               // 7
  S.add(121, {});                                                       // 8
  S.add(143, {label(1)});                                               // 9
  S.add(0, temp(2, XXXX), 0x1, {temp(0, YYYY), bank(1, 0, YYYY)});      // 10
  S.add(168, temp(3, XXXX), 0x1,
        {temp(2, XXXX), imm(14, F32), imm(0, F32), imm(1, F32)});      // 11
  S.add(168, {temp(2, XXXX), imm(14, F32), imm(0, F32), imm(1, F32)}); // 12
  VarnexInputInst &Rem =
      S.add(177, temp(4, XXXX, U32), 0x1, {temp(0, XXXX), temp(0, YYYY)});
  fill(Rem.Dest2, temp(5, XXXX, U32), true); // 13
  Rem.Dest2.WriteMask = 0x1;
  VarnexInputInst &Mul =
      S.add(245, temp(6, XXXX, U32), 0x1,
            {temp(0, XXXX), temp(0, YYYY), temp(0, ZZZZ), imm(0)}); // 14
  fill(Mul.Dest2, temp(6, YYYY, U32), true);
  Mul.Dest2.WriteMask = 0x2;
  S.add(187, {temp(0, YYYY, U32), temp(0, XXXX, U32), imm(1), imm(3),
              temp(2, XXXX)}); // 15
  // Operand 5 is the one on the function record at 19, which is how the call finds the helper.
  S.add(122, {label(5)});      // 16
  S.add(143, {label(2)});      // 17
  S.add(124, {});              // 18
  S.add(133, {label(5)});      // 19
  S.add(143, {label(6)});      // 20
  S.add(124, {});              // 21
  return S;
}

TEST_F(StandInTest, AcceptsWellFormedStream) {
  Stream S = wellFormed();
  Compile C;
  ASSERT_EQ(C.run(S.link()), 0u)
      << (C.Messages.Lines.empty() ? "" : C.Messages.Lines.back());
  EXPECT_NE(C.Output.LibraryMemory, nullptr);
  EXPECT_TRUE(C.Messages.contains("22 records, 2 functions"));

  // Arguments x..w and work-group constant 1, in the driver's buffer order.
  ASSERT_NE(C.Output.ConstantLayout, nullptr);
  EXPECT_EQ(C.Output.ConstantRegisterCount, 5u);
  const VarnexConstantBufferDesc &Args = C.Output.ConstantLayout->Buffers[0];
  ASSERT_EQ(Args.RegisterCount, 4u);
  for (uint16_t K = 0; K < 4; ++K) {
    EXPECT_EQ(Args.RegisterRecords[K].Value, K);
    EXPECT_EQ(Args.RegisterRecords[K].Index, K);
  }
  const VarnexConstantBufferDesc &Wg = C.Output.ConstantLayout->Buffers[1];
  ASSERT_EQ(Wg.RegisterCount, 1u);
  // Value is the component within the bank and Index the slot in the whole buffer: y is component
  // 1 and lands in slot 4, after the four argument components.
  EXPECT_EQ(Wg.RegisterRecords[0].Value, 1u);
  EXPECT_EQ(Wg.RegisterRecords[0].Index, 4u);
  for (uint32_t B = 2; B < VX_CONSTANT_LAYOUT_BUFFERS; ++B)
    EXPECT_EQ(C.Output.ConstantLayout->Buffers[B].RegisterCount, 0u) << B;
}

// One way to damage wellFormed and the answer the library must give. Break works on linked
// records, so its indices are the record numbers noted in wellFormed.
struct Malformed {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char *Name;
  std::function<void(Stream &)> Break;
  uint32_t Result;
  // Needs to be only a part of one logged line.
  const char *Message;
};

// Keeps ctest's test names readable.
void PrintTo(const Malformed &M, std::ostream *OS) { *OS << M.Name; }

// An all-zero operand counts as absent, so this removes a source or a destination.
void clear(VarnexInputOperand &E) { memset(&E, 0, sizeof(E)); }

// The cases depend on the exact record order of wellFormed. Clearing source 1 of record 3 leaves
// one source of two, while clearing source 0 leaves a gap before source 1, which gets a message of
// its own. The spare record is the zeroed one that link allocates past the end, at index size().
// The branch to label 6 fails although the helper has that label at record 20, because labels are
// looked up within one function.
const Malformed MalformedCases[] = {
    {"UnknownOpcode", [](Stream &S) { S.at(2)->Opcode = 999; },
     ZRC_RESULT_UNKNOWN_OPCODE, "record 2: unknown opcode 999"},
    {"TooFewSources", [](Stream &S) { clear(S.at(3)->Src[1]); },
     ZRC_RESULT_BAD_SOURCES, "record 3 (lt, opcode 54): 1 sources, expected 2"},
    {"TooManySources", [](Stream &S) { fill(S.at(10)->Src[2], imm(1), true); },
     ZRC_RESULT_BAD_SOURCES, "3 sources, expected 2"},
    {"SourceAfterGap", [](Stream &S) { clear(S.at(3)->Src[0]); },
     ZRC_RESULT_BAD_SOURCES, "source 1 follows an empty source"},
    {"MissingDestination", [](Stream &S) { clear(S.at(2)->Dest); },
     ZRC_RESULT_BAD_DESTINATION, "record 2 (mov, opcode 158): destination"},
    {"DestinationOnBranch",
     [](Stream &S) {
       fill(S.at(5)->Dest, temp(9), false);
       // Has to follow fill, which writes the swizzle over the byte that holds the mask.
       S.at(5)->Dest.WriteMask = 1;
     },
     ZRC_RESULT_BAD_DESTINATION, "cannot write"},
    {"SecondDestinationOnAdd",
     [](Stream &S) {
       fill(S.at(10)->Dest2, temp(9), true);
       S.at(10)->Dest2.WriteMask = 1;
     },
     ZRC_RESULT_BAD_DESTINATION, "unexpected second destination"},
    {"ListRunsBackToTheStart",
     [](Stream &S) { S.at(S.size() - 1)->Next = S.at(0); },
     ZRC_RESULT_BROKEN_LIST, "list not terminated"},
    {"ListRunsIntoASpareRecord",
     [](Stream &S) { S.at(S.size() - 1)->Next = S.at(S.size()); },
     ZRC_RESULT_BROKEN_LIST, "list not terminated"},
    {"NoFunctionRecordFirst", [](Stream &S) { S.at(0)->Opcode = 143; },
     ZRC_RESULT_BAD_STRUCTURE, "does not open a function"},
    {"LastFunctionNotClosed",
     [](Stream &S) { S.at(S.size() - 1)->Opcode = 179; },
     ZRC_RESULT_BAD_STRUCTURE, "function opened at record 19 is not closed"},
    {"KernelNotClosedBeforeHelper", [](Stream &S) { S.at(18)->Opcode = 199; },
     ZRC_RESULT_BAD_STRUCTURE, "function opened at record 0 is not closed"},
    {"ConditionalBlockLeftOpen", [](Stream &S) { S.at(8)->Opcode = 199; },
     ZRC_RESULT_BAD_STRUCTURE, "leaves 1 blocks open"},
    {"ElseWithoutIf", [](Stream &S) { S.at(4)->Opcode = 153; },
     ZRC_RESULT_BAD_STRUCTURE, "record 6 (else): no matching open block"},
    {"BranchToMissingLabel", [](Stream &S) { S.at(7)->Src[0].Register = 6; },
     ZRC_RESULT_UNDEFINED_TARGET, "label 6 is not in the function"},
    {"CallOfMissingFunction", [](Stream &S) { S.at(16)->Src[0].Register = 7; },
     ZRC_RESULT_UNDEFINED_TARGET, "no function has operand 7"},
    {"FormatOnUntypedOpcode", [](Stream &S) { S.at(5)->Src[0].Format = U32; },
     ZRC_RESULT_BAD_FORMAT, "data format on an untyped opcode"},
    {"LoadWithUnsignedStart",
     [](Stream &S) {
       // The store's sources read as a load's: start imm(1) of format u32.
       S.at(15)->Opcode = 186;
       // The store has no destination, so the load gets one here; that leaves the format of the
       // start offset as the thing to reject.
       fill(S.at(15)->Dest, temp(7, XXXX, U32), true);
       S.at(15)->Dest.WriteMask = 0x1;
     },
     ZRC_RESULT_BAD_FORMAT,
     "record 15 (load, opcode 186): the start offset (source 2) has format 5"},
};

class StandInRejects : public ::testing::TestWithParam<Malformed> {};

TEST_P(StandInRejects, WithCodeAndLine) {
  const Malformed &M = GetParam();
  Stream S = wellFormed();
  // Linking comes before Break because link copies the records afresh: a later call would discard
  // the damage and free the list that First points to.
  VarnexInputInst *First = S.link();
  M.Break(S);
  Compile C;
  uint32_t Result = C.run(First);
  EXPECT_NE(Result, 0u);
  EXPECT_EQ(Result, M.Result);
  EXPECT_TRUE(C.Messages.contains(M.Message))
      << (C.Messages.Lines.empty() ? "(no line)" : C.Messages.Lines.back());
  EXPECT_EQ(C.Output.LibraryMemory, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Streams, StandInRejects,
                         ::testing::ValuesIn(MalformedCases),
                         [](const ::testing::TestParamInfo<Malformed> &I) {
                           return I.param.Name;
                         });

TEST_F(StandInTest, RejectsMissingProgramAndInconsistentOptions) {
  Compile Empty;
  EXPECT_EQ(Empty.run(nullptr), ZRC_RESULT_EMPTY_PROGRAM);
  EXPECT_TRUE(Empty.Messages.contains("no instructions"));

  Stream S = wellFormed();
  Compile C;
  // The table pointer is still null from Compile's zeroed options, so a count of 2 contradicts it,
  // while the stream itself is valid.
  C.Options.ImageCount = 2;
  EXPECT_EQ(C.run(S.link()), ZRC_RESULT_INVALID_ARGUMENT);
  EXPECT_TRUE(C.Messages.contains("2 image parameters but no table"));
}

TEST_F(StandInTest, FailureKnobs) {
  Stream S = wellFormed();
  VarnexInputInst *First = S.link();

  zrcStandInSetFailure(ZRC_STANDIN_FAIL_RESOURCES);
  Compile Thirteen;
  EXPECT_EQ(Thirteen.run(First), 13u);
  EXPECT_TRUE(Thirteen.Messages.contains("forced failure"));
  EXPECT_EQ(Thirteen.Output.LibraryMemory, nullptr);

  zrcStandInSetFailure(ZRC_STANDIN_FAIL_OTHER);
  Compile Other;
  uint32_t Code = Other.run(First);
  EXPECT_NE(Code, 0u);
  EXPECT_NE(Code, 13u);

  zrcStandInSetFailure(ZRC_STANDIN_NO_CONTEXT);
  EXPECT_EQ(DXMVarnexCreateContext(nullptr, allocZeroed, freeMemory, nullptr,
                                   printToLog, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
            nullptr);

  // The same list compiles once the setting is cleared, which shows that the failures above came
  // from the setting and not from the stream.
  zrcStandInSetFailure(ZRC_STANDIN_NONE);
  Compile Again;
  EXPECT_EQ(Again.run(First), 0u);
}

TEST_F(StandInTest, ContextsAndOutputsAreReleased) {
  // Other tests may leave live objects in these library-wide counters, so the test compares with
  // their values at the start and not with zero.
  int Contexts = zrcStandInLiveContexts();
  int Outputs = zrcStandInLiveOutputs();
  Stream S = wellFormed();
  VarnexInputInst *First = S.link();
  {
    Compile C;
    ASSERT_EQ(C.run(First), 0u);
    EXPECT_EQ(zrcStandInLiveContexts(), Contexts);
    EXPECT_EQ(zrcStandInLiveOutputs(), Outputs + 1);
    // Compiling into an output that holds code releases the old code.
    ASSERT_EQ(C.run(First), 0u);
    EXPECT_EQ(zrcStandInLiveOutputs(), Outputs + 1);
    DXMCleanupVarnexHw(nullptr, &C.Output);
    EXPECT_EQ(C.Output.LibraryMemory, nullptr);
    EXPECT_EQ(zrcStandInLiveOutputs(), Outputs);
    DXMCleanupVarnexHw(nullptr, &C.Output); // twice is harmless
    EXPECT_EQ(DXMVarnexWriteHWBinary(nullptr, &C.Output), 0u);
  }
  // The destructor of C has cleaned the already empty output once more by now, and that must not
  // lower the count.
  EXPECT_EQ(zrcStandInLiveOutputs(), Outputs);
}

TEST_F(StandInTest, KeepsTheLastOptions) {
  Stream S = wellFormed();
  Compile C;
  C.Options.WorkGroupLimit = 128;
  C.Options.Field00C = 3;
  ASSERT_EQ(C.run(S.link()), 0u);
  VarnexCompileOptions Seen;
  ASSERT_EQ(zrcStandInLastOptions(&Seen), 1);
  EXPECT_EQ(Seen.WorkGroupLimit, 128u);
  EXPECT_EQ(Seen.Field00C, 3u);
}

// Reads four bytes, lowest first; At + 3 must lie inside the vector. The top byte is cast before
// the shift because a value of 0x80 or more, promoted to int, would not fit after moving up 24
// bits.
uint32_t le32(const std::vector<uint8_t> &B, size_t At) {
  return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | uint32_t(B[At + 3]) << 24;
}

// Walks the hardware code as its README describes it: a reader that knows
// only the format finds every record, every slot and the checksum.
TEST_F(StandInTest, HardwareCodeIsSelfDelimiting) {
  Stream S = wellFormed();
  Compile C;
  C.Options.CompileFlags = 0x1234;
  ASSERT_EQ(C.run(S.link()), 0u);

  // A null buffer asks for the size alone; the second call writes that many bytes.
  uint32_t Size = DXMVarnexWriteHWBinary(nullptr, &C.Output);
  ASSERT_GT(Size, 36u);
  std::vector<uint8_t> Code(Size);
  ASSERT_EQ(DXMVarnexWriteHWBinary(Code.data(), &C.Output), Size);

  EXPECT_EQ(le32(Code, 0), ZRC_HW_MAGIC);
  EXPECT_EQ(Code[4] | Code[5] << 8, int(ZRC_HW_VERSION));
  EXPECT_EQ(Code[6] | Code[7] << 8, 32);
  EXPECT_EQ(le32(Code, 8), Size);
  uint32_t Records = le32(Code, 12), Slots = le32(Code, 20);
  EXPECT_EQ(Records, S.size());
  EXPECT_EQ(le32(Code, 16), 2u);
  EXPECT_EQ(Slots, C.Output.ConstantRegisterCount);
  EXPECT_EQ(le32(Code, 24), 0x1234u);

  size_t At = 32;
  std::vector<uint32_t> Opcodes;
  for (uint32_t R = 0; R < Records; ++R) {
    Opcodes.push_back(le32(Code, At));
    uint8_t Mask = Code[At + 4], Sources = Code[At + 5];
    unsigned Operands = (Mask & 1) + ((Mask >> 1) & 1) + Sources;
    // A record has 16 fixed bytes and 28 for each operand, and the two low mask bits tell which
    // destinations are present. Record 13 has two destinations and two sources, so it takes 16 +
    // 28 * 4 = 128 bytes.
    At += 16 + 28 * Operands;
    // Ends the test when a wrong count leads past the end, before the next record would be read
    // there.
    ASSERT_LE(At, Size);
  }
  EXPECT_EQ(Opcodes.front(), 133u);
  EXPECT_EQ(Opcodes[13], 177u);
  // Slots take 16 bytes each, hold their index in the last four and must come in index order.
  for (uint32_t K = 0; K < Slots; ++K, At += 16)
    EXPECT_EQ(le32(Code, At + 12), K);
  ASSERT_EQ(At + 4, Size);

  // This is 32-bit FNV-1a over all bytes before the checksum; the unsigned multiplication is meant
  // to wrap.
  uint32_t Hash = 2166136261u;
  for (size_t I = 0; I < At; ++I)
    Hash = (Hash ^ Code[I]) * 16777619u;
  EXPECT_EQ(le32(Code, At), Hash);
}

TEST_F(StandInTest, ImageSamplerAndIndexedConstants) {
  Stream S;
  openKernel(S);
  Operand Img;
  Img.Type = RtImage;
  Img.Register = 2;
  Operand Smp;
  Smp.Type = RtSampler;
  Smp.Register = 1;
  Smp.Swizzle = XXXX;
  // Image 2 needs its four state words, 2 * 4 = 8 to 11, and sampler 1 its two, 1 * 2 = 2 and 3,
  // whatever the operands' swizzles are.
  S.add(85, temp(3), 0xF, {temp(0, XYXY), Smp, Img, imm(0), imm(0), imm(0)});
  Operand Indexed = bank(2, 0, XXXX);
  Indexed.Indexed = true;
  Indexed.IndexRegister = 9;
  S.add(158, temp(4, XXXX), 0x1, {Indexed});
  S.add(158, temp(5, XXXX), 0x1, {bank(18, 1, YYYY)}); // component 5
  S.add(124, {});

  // Bit 5 marks component 5 as supplied, register 1 times 4 plus 1 for y, so no warning is due.
  uint32_t Bits = 1u << 5, Values[8] = {};
  VarnexStaticConstants Statics = {8, 0, &Bits, Values};
  // The end is exclusive: {3, 4} covers register 3 alone, components 12 to 15. The indexed operand
  // names register 0 and only x, but its register is known only at run time, so the layout takes
  // the bank's whole range instead.
  VarnexRegisterRange Range = {3, 4};
  Compile C;
  C.Options.RegisterRanges[2].Count = 1;
  C.Options.RegisterRanges[2].Ranges = &Range;
  ASSERT_EQ(C.run(S.link(), &Statics), 0u) << C.Messages.Lines.back();
  EXPECT_FALSE(C.Messages.contains("warning"));

  const VarnexConstantBufferLayout &L = *C.Output.ConstantLayout;
  struct Expect {
    uint32_t Bank;
    std::vector<uint32_t> Components;
  } Expected[] = {
      {VX_CONSTBUFFERID_STATIC_CONSTS, {5}},
      {VX_CONSTBUFFERID_DYNAMIC_CONSTS_2, {12, 13, 14, 15}},
      {VX_CONSTBUFFERID_IMG_STATE, {8, 9, 10, 11}},
      {VX_CONSTBUFFERID_TEX_STATE, {2, 3}},
  };
  std::set<uint32_t> Indices;
  for (const Expect &E : Expected) {
    const VarnexConstantBufferDesc &D = L.Buffers[E.Bank];
    ASSERT_EQ(D.RegisterCount, E.Components.size()) << E.Bank;
    for (size_t K = 0; K < E.Components.size(); ++K) {
      EXPECT_EQ(D.RegisterRecords[K].Value, E.Components[K]) << E.Bank;
      Indices.insert(D.RegisterRecords[K].Index);
    }
  }
  EXPECT_EQ(C.Output.ConstantRegisterCount, 11u);
  EXPECT_EQ(Indices.size(), 11u);
  // Eleven distinct indices with 10 as the highest leave no gap: slots 0 to 10 are each used once.
  EXPECT_EQ(*Indices.rbegin(), 10u);
  // The static constants come first, as the driver's table builder walks.
  EXPECT_EQ(L.Buffers[18].RegisterRecords[0].Index, 0u);

  uint32_t Type, Slot, Word;
  // Component 9 splits into slot and word as 9 = 2 * 4 + 1; for the sampler below, 3 = 1 * 2 + 1.
  DXMVarnexUnpackImageStateConstantOffset(C.Output.ImageStateWord, 9, &Type,
                                          &Slot, &Word);
  EXPECT_EQ(Type, ZRC_STATE_TYPE_IMAGE);
  EXPECT_EQ(Slot, 2u);
  EXPECT_EQ(Word, 1u);
  DXMVarnexUnpackSampleStateConstantOffset(C.Output.SamplerStateWord, 3, &Type,
                                           &Slot, &Word);
  EXPECT_EQ(Type, ZRC_STATE_TYPE_SAMPLER);
  EXPECT_EQ(Slot, 1u);
  EXPECT_EQ(Word, 1u);
}

TEST_F(StandInTest, WarnsAboutStaticConstantsTheKernelDoesNotSupply) {
  Stream S;
  openKernel(S);
  // Component z of register 0 is constant 2. The run passes no static constants, so nothing
  // supplies it; the library reports that but still compiles.
  S.add(158, temp(5, XXXX), 0x1, {bank(18, 0, ZZZZ)});
  S.add(124, {});
  Compile C;
  EXPECT_EQ(C.run(S.link()), 0u);
  EXPECT_TRUE(C.Messages.contains("reads static constant 2"));
}

TEST_F(StandInTest, ParameterDefaults) {
  VarnexImageParameters Image;
  // The nonzero pattern ensures that a field expected to be zero passes only if the init call
  // writes it.
  memset(&Image, 0xAB, sizeof(Image));
  DXMVarnexInitImageParameters(&Image);
  EXPECT_EQ(Image.Dimensionality, 1u);
  EXPECT_EQ(Image.IsArray, 0u);
  EXPECT_EQ(Image.SampleCount, 1u);
  EXPECT_EQ(Image.LevelCount, 1u);
  EXPECT_EQ(Image.Reserved16[4], 0u);

  VarnexSamplerParameters Sampler;
  memset(&Sampler, 0xAB, sizeof(Sampler));
  DXMVarnexInitSamplerParameters(&Sampler);
  EXPECT_EQ(Sampler.Flag4, 0u);
  EXPECT_EQ(Sampler.Flag8, 0u);
  EXPECT_EQ(Sampler.MaxAnisotropy, 1u);
  EXPECT_EQ(Sampler.Reserved16[4], 0u);
}

// The generator builds the records of its table-driven intrinsics from the
// descriptor alone, so these counts must match the intrinsics' operands.
TEST(OpcodeTableTest, DescribesTableDrivenIntrinsics) {
  struct Row {
    uint32_t Opcode;
    uint32_t Sources;
  } Rows[] = {{231, 1}, {28, 1}, {21, 1},  {36, 1}, {32, 1}, {12, 1}, {17, 1},
              {5, 3},   {16, 1}, {230, 1}, {13, 1}, {25, 2}, {24, 2}, {10, 1},
              {11, 1},  {35, 1}, {31, 1},  {59, 1}, {42, 1}, {43, 1}};
  for (const Row &R : Rows) {
    const VarnexInputInstDesc *D = DXMVarnexGetInputInstDesc(R.Opcode);
    ASSERT_NE(D, nullptr) << R.Opcode;
    EXPECT_NE(D->HasDest, 0u) << R.Opcode;
    EXPECT_EQ(D->SourceCount, R.Sources) << R.Opcode;
  }
}

TEST(OpcodeTableTest, EveryOpcodeHasOneName) {
  uint32_t Count = 0;
  const VarnexInputInstDesc *Table = zrcStandInDescriptors(&Count);
  ASSERT_GT(Count, 150u);
  std::set<std::string> Names;
  for (uint32_t I = 0; I < Count; ++I) {
    const VarnexInputInstDesc &D = Table[I];
    ASSERT_NE(D.Name, nullptr);
    EXPECT_TRUE(Names.insert(D.Name).second) << D.Name;
    // Compares addresses: the lookup must return this very row, so if two rows shared an opcode,
    // at least one of them would fail.
    EXPECT_EQ(DXMVarnexGetInputInstDesc(D.Opcode), &D);
    EXPECT_STREQ(DXMVarnexGetOpcodeName(D.Opcode), D.Name);
    EXPECT_LE(D.SourceCount, uint32_t(VX_INPUT_MAX_SOURCES));
    if (D.Flags & (ZRC_DESC_DEST_OPTIONAL | ZRC_DESC_SECOND_DEST)) {
      EXPECT_NE(D.HasDest, 0u) << D.Name;
    }
  }
  // 14 is a gap between the known opcodes 13 and 16, so a lookup that checked only the range would
  // wrongly accept it.
  for (uint32_t Unknown : {14u, 264u, 999u, 0xFFFFFFFFu}) {
    EXPECT_EQ(DXMVarnexGetInputInstDesc(Unknown), nullptr) << Unknown;
    EXPECT_EQ(DXMVarnexGetOpcodeName(Unknown), nullptr) << Unknown;
  }
}

} // namespace
