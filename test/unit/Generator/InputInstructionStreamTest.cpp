//===- InputInstructionStreamTest.cpp - Emitting the library's input ------===//

#include "GeneratorFixture.h"

#include "VarnexInputInst.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace {

// Checks how the generator's instructions become the library's flat array of linked input records.
// Most tests append instructions to the kernel and the helper, emit the whole program and inspect
// the records; others pass a single instruction straight to EmitInputInstructions with a zeroed
// buffer. Functions are emitted in the order they were created, each opened by a label record and
// closed by a return. That order and the expansion of wide instructions decide the return
// positions the tests expect.
const char *TwoFunctions = R"(
define void @helper() {
  ret void
}

define void @k() {
  call void @helper()
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void ()* @k}
)";

// Frees an emitted array when the test ends.
struct Program {
  VarnexInputInst *Records = nullptr;
  // A recognisable start value, so a test can tell whether emission wrote the entry return at all.
  uint32_t EntryReturn = 0xDEADBEEF;
  ~Program() { free(Records); }
};

class InputStreamTest : public vxtest::GeneratorFixture {
protected:
  VarnexFunction *Helper = nullptr;

  void SetUp() override {
    load(TwoFunctions);
    // The fixture's load has already created the kernel, so the kernel's records come first and
    // the helper's follow.
    Helper = G->CreateVarnexFunction(M->getFunction("helper"));
  }

  VarnexInst *add(VarnexFunction *F, uint32_t Opcode, VarnexOperand *Dest,
                  std::initializer_list<VarnexOperand *> Sources) {
    return EmitPlainInst(F, static_cast<VarnexOpcode>(Opcode), Sources, Dest);
  }

  // A register operand that is not a temporary, so that nothing is copied.
  VarnexOperand *reg(uint32_t Register, uint32_t Components,
                     agVX_REGFORMAT Format = VXFMT_F32,
                     uint16_t Swizzle = VX_SWIZZLE_XYZW) {
    // The number chosen by the allocator is overwritten, which lets tests expect exact registers.
    VarnexOperand *Op = G->NewTempOperand(Format, Components);
    Op->Register = Register;
    Op->Swizzle = Swizzle;
    return Op;
  }

  void emit(Program &P) { G->EmitProgram(&P.Records, &P.EntryReturn); }

  // The records of the list from its head, following the next pointers.
  static std::vector<const VarnexInputInst *> walk(const VarnexInputInst *R) {
    std::vector<const VarnexInputInst *> List;
    for (; R; R = R->Next)
      List.push_back(R);
    return List;
  }
};

TEST_F(InputStreamTest, ClosingReturnAndLinks) {
  // Kernel: label, add; helper: label, return.
  add(VF, 0, reg(1, 4), {reg(2, 4), reg(3, 4)});
  add(Helper, VXOP_RET, nullptr, {});
  Program P;
  emit(P);
  ASSERT_NE(P.Records, nullptr);

  std::vector<const VarnexInputInst *> List = walk(P.Records);
  ASSERT_EQ(List.size(), 5u);
  // 133 is the label and 124 the return. The kernel has no return, so the third record is the one
  // appended for it.
  const uint32_t Opcodes[] = {133, 0, 124, 133, 124};
  for (unsigned K = 0; K < List.size(); ++K) {
    EXPECT_EQ(List[K], &P.Records[K]);
    EXPECT_EQ(List[K]->Opcode, Opcodes[K]) << K;
    EXPECT_EQ(List[K]->Prev, K ? &P.Records[K - 1] : nullptr);
  }
  EXPECT_EQ(List.back()->Next, nullptr);

  // The appended return carries nothing but its opcode.
  VarnexInputInst Closing;
  // Filled with memset because memcmp also compares padding bytes, which must be zero on both
  // sides.
  memset(&Closing, 0, sizeof(Closing));
  Closing.Opcode = 124;
  // The links are copied from the record under test, so the comparison is about the remaining
  // fields.
  Closing.Next = P.Records[2].Next;
  Closing.Prev = P.Records[2].Prev;
  EXPECT_EQ(memcmp(&Closing, &P.Records[2], sizeof(Closing)), 0);

  // The helper ended in a return of its own, so one spare record is left,
  // zero and unlinked.
  VarnexInputInst Zero;
  memset(&Zero, 0, sizeof(Zero));
  // The array has room for a closing return in each function, so index 5 is still inside the
  // allocation although the list has ended at index 4.
  EXPECT_EQ(memcmp(&Zero, &P.Records[5], sizeof(Zero)), 0);

  // The kernel has no return instruction of its own.
  EXPECT_EQ(VF->ReturnPosition, VX_RETURN_POSITION_UNSET);
  EXPECT_EQ(P.EntryReturn, VX_RETURN_POSITION_UNSET);
  // Positions count from one within the function: the label is 1 and the return 2.
  EXPECT_EQ(Helper->ReturnPosition, 2u);

  // The label record names the function.
  EXPECT_EQ(P.Records[0].Src[0].Register, VX_KERNEL_FUNCTION_REGISTER);
  EXPECT_EQ(P.Records[0].Src[0].RegisterType, VRT_Label);
  EXPECT_EQ(P.Records[3].Src[0].Register, 0u);
}

TEST_F(InputStreamTest, ReturnPositions) {
  // The entry return is the number of records before the kernel plus the kernel's own return
  // position. Several returns are marked by -2 instead of a position, and the sum wraps as
  // unsigned: 0 - 2 gives 0xFFFFFFFE, while a kernel behind the helper's three records gives 3 - 2
  // = 1.
  struct Case {
    unsigned Returns;
    bool KernelSecond;
    uint32_t EntryReturn;
  } Cases[] = {
      {1, false, 3},           // label, add, return
      {2, false, 0xFFFFFFFEu}, // several: start 0 - 2
      {1, true, 3 + 3},        // after the helper's label, add, return
      {2, true, 3 - 2},
  };
  for (const Case &C : Cases) {
    load(TwoFunctions);
    Function *HelperF = M->getFunction("helper");
    // Drops the kernel function that load created, so that each case decides the creation order
    // itself.
    G->ReleaseVarnexFunctions();
    VarnexFunction *H = nullptr, *K = nullptr;
    if (C.KernelSecond) {
      H = G->CreateVarnexFunction(HelperF);
      K = G->CreateVarnexFunction(Kernel);
    } else {
      K = G->CreateVarnexFunction(Kernel);
      H = G->CreateVarnexFunction(HelperF);
    }
    add(H, 0, reg(1, 1), {reg(2, 1)});
    add(H, VXOP_RET, nullptr, {});
    add(K, 0, reg(1, 1), {reg(2, 1)});
    for (unsigned R = 0; R < C.Returns; ++R)
      add(K, VXOP_RET, nullptr, {});
    Program P;
    emit(P);
    EXPECT_EQ(P.EntryReturn, C.EntryReturn)
        << C.Returns << " " << C.KernelSecond;
    EXPECT_EQ(K->ReturnPosition,
              C.Returns == 1 ? 3u : uint32_t(VX_RETURN_POSITION_SEVERAL));
    EXPECT_EQ(H->ReturnPosition, 3u);
    // Three records for the helper, then the kernel's label, its add and its returns. No closing
    // return is appended, as both functions end in one.
    EXPECT_EQ(walk(P.Records).size(), 3u + 2u + C.Returns);
  }
}

// A twelve-component destination is written as three records, one per four-component register.
// Each source advances along with it but stops at its own last register: the four-component one
// stays at 20, the twelve-component one runs 30, 31, 32 and the eight-component one 40, 41, 41. An
// immediate keeps its value.
TEST_F(InputStreamTest, TwelveComponentExpansion) {
  VarnexOperand *Dest = reg(10, 12);
  VarnexOperand *Narrow = reg(20, 4);
  VarnexOperand *Wide = reg(30, 12);
  VarnexOperand *Eight = reg(40, 8);
  VarnexOperand *Imm = G->GetImmediateOperand(0x1234, VXFMT_S32);
  add(VF, 0, Dest, {Narrow, Wide, Eight, Imm});
  add(VF, VXOP_RET, nullptr, {});
  Program P;
  emit(P);
  for (unsigned K = 0; K < 3; ++K) {
    const VarnexInputInst &R = P.Records[1 + K];
    EXPECT_EQ(R.Opcode, 0u);
    EXPECT_EQ(R.Dest.Register, 10 + K);
    EXPECT_EQ(R.Src[0].Register, 20u);
    EXPECT_EQ(R.Src[1].Register, 30 + K);
    EXPECT_EQ(R.Src[2].Register, 40 + std::min(K, 1u));
    EXPECT_EQ(R.Src[3].Register, 0x1234u);
    EXPECT_EQ(R.Src[3].RegisterType, VRT_Immediate);
  }
  EXPECT_EQ(P.Records[4].Opcode, 124u);
  // Return positions count records after expansion: label, three adds, then the return as the
  // fifth.
  EXPECT_EQ(P.EntryReturn, 5u);
}

// By width alone the first instruction would take four records and the second two, but these
// opcodes stay single. A destination with zero components drops its instruction altogether.
TEST_F(InputStreamTest, OpcodesNeverExpandedAndEmptyDestinations) {
  add(VF, 186, reg(1, 16), {reg(2, 16)});
  add(VF, 232, reg(5, 8), {});
  add(VF, 0, reg(9, 0), {reg(2, 4)}); // writes nothing: no record
  add(VF, VXOP_RET, nullptr, {});
  Program P;
  emit(P);
  // The kernel's four records, then the helper's label and closing return.
  std::vector<const VarnexInputInst *> List = walk(P.Records);
  ASSERT_EQ(List.size(), 6u);
  EXPECT_EQ(List[1]->Opcode, 186u);
  EXPECT_EQ(List[1]->Dest.Register, 1u);
  EXPECT_EQ(List[2]->Opcode, 232u);
  EXPECT_EQ(List[3]->Opcode, 124u);
  EXPECT_EQ(List[4]->Opcode, 133u);
}

TEST_F(InputStreamTest, FormatsOnlyForTypedOpcodes) {
  // Several rows sit on both sides of a point where typing changes, such as 13 and 14, 187 and
  // 188, or 262 and 263.
  struct Row {
    uint32_t Opcode;
    bool Typed;
  } Rows[] = {{0, true},    {13, true},   {14, false},  {22, false},
              {142, false}, {148, true},  {158, true},  {159, true},
              {168, true},  {186, true},  {187, true},  {188, false},
              {262, true},  {263, false}, {300, false}, {VXOP_RET, false}};
  for (const Row &R : Rows) {
    VarnexInst I;
    I.Opcode = R.Opcode;
    VarnexOperand *Dest = reg(1, 1, VXFMT_S16);
    VarnexOperand *Src = reg(2, 1, VXFMT_U8);
    I.Dest = Dest;
    I.Sources[0] = Src;
    VarnexInputInst Out;
    // Zero filling makes a Format that is left unwritten read as 0, which is what untyped opcodes
    // expect.
    memset(&Out, 0, sizeof(Out));
    ASSERT_EQ(EmitInputInstructions(&I, &Out), 1u);
    EXPECT_EQ(Out.Dest.Format, R.Typed ? uint32_t(VXFMT_S16) : 0u) << R.Opcode;
    EXPECT_EQ(Out.Src[0].Format, R.Typed ? uint32_t(VXFMT_U8) : 0u) << R.Opcode;
  }
}

// Traces the fields of one instruction into its record. The destination is a two-component
// element, so it is split into Dest and Dest2, one per component, with the same register,
// modifiers and index.
TEST_F(InputStreamTest, OperandEntries) {
  VarnexOperand *Index = reg(7, 1);
  VarnexOperand *Dest = reg(3, 2, VXFMT_S32, VX_SWIZZLE_XYXY);
  Dest->Qualifier = 5;
  Dest->ElementWidth = 2;
  Dest->IndexOperand = Index;
  VarnexOperand *Src = reg(4, 4, VXFMT_S32, 1690);
  VarnexInst *I = add(VF, 2, nullptr, {Src, reg(6, 1)});
  SetVarnexInstDest(*G, I, Dest);
  I->Flag = 1;
  // Only the low byte reaches the destination entries, which are expected to hold 3.
  I->DestModifier = 0x103;
  I->ModifierPresent = 1;
  I->ExtraFlag = 1;
  I->TypeBits = 0x10100;
  I->Line = 17;
  // Made-up addresses are enough, since the scope pointers are only carried through and compared,
  // never followed.
  const auto *Scope = reinterpret_cast<const MDNode *>(0x1000);
  const auto *InlinedAt = reinterpret_cast<const MDNode *>(0x2000);
  I->Scope = Scope;
  I->InlinedAt = InlinedAt;

  VarnexInputInst Out[2];
  memset(Out, 0, sizeof(Out));
  ASSERT_EQ(EmitInputInstructions(I, Out), 1u);
  const VarnexInputInst &R = Out[0];
  EXPECT_EQ(R.Opcode, 2u);

  // Destinations: component 0 and 1 of the pair, write masks in byte 12,
  // the swizzle's high byte in byte 13.
  const uint8_t *D = reinterpret_cast<const uint8_t *>(&R.Dest);
  EXPECT_EQ(R.Dest.Register, 3u);
  // The write mask has one bit per component: 1 for x here and 2 for y in Dest2.
  EXPECT_EQ(D[12], 1);
  EXPECT_EQ(D[13], VX_SWIZZLE_XXXX >> 8);
  const uint8_t *D2 = reinterpret_cast<const uint8_t *>(&R.Dest2);
  EXPECT_EQ(R.Dest2.Register, 3u);
  EXPECT_EQ(D2[12], 2);
  EXPECT_EQ(D2[13], VX_SWIZZLE_YYYY >> 8);
  for (const VarnexInputOperand *E : {&R.Dest, &R.Dest2}) {
    EXPECT_EQ(E->RegisterType, VRT_Temporary);
    EXPECT_EQ(E->Format, VXFMT_S32);
    EXPECT_EQ(E->Modifiers, 3);
    EXPECT_EQ(E->Qualifier, 5u);
    EXPECT_EQ(E->ElementWidth, 2u);
    EXPECT_EQ(E->IndexRegisterType, 6u);
    EXPECT_EQ(E->IndexRegister, 7u);
    EXPECT_EQ(E->Byte28, 0);
  }
  EXPECT_EQ(R.Dest.ExtraFlag, 1u);
  EXPECT_EQ(R.Dest2.ExtraFlag, 0u);

  // Sources keep their swizzle; only the first carries the flag bits.
  EXPECT_EQ(R.Src[0].Register, 4u);
  EXPECT_EQ(R.Src[0].Swizzle, 1690);
  EXPECT_EQ(R.Src[0].Modifiers, 0x48);
  EXPECT_EQ(R.Src[0].IndexRegisterType, 0u);
  EXPECT_EQ(R.Src[1].Register, 6u);
  EXPECT_EQ(R.Src[1].Swizzle, VX_SWIZZLE_XYZW);
  EXPECT_EQ(R.Src[1].Modifiers, 0);
  VarnexInputOperand Zero;
  memset(&Zero, 0, sizeof(Zero));
  for (unsigned K = 2; K < VX_INPUT_MAX_SOURCES; ++K)
    EXPECT_EQ(memcmp(&R.Src[K], &Zero, sizeof(Zero)), 0) << K;

  EXPECT_EQ(R.TypeBits, 0x10100u);
  EXPECT_EQ(R.Line, 17u);
  EXPECT_EQ(R.DebugInfoId, 0u);
  EXPECT_EQ(R.Scope, Scope);
  EXPECT_EQ(R.InlinedAt, InlinedAt);

  // A record without destination still carries its extra flag and type.
  VarnexInst Bare;
  Bare.Opcode = 142;
  Bare.ExtraFlag = 1;
  Bare.TypeBits = 0x80;
  Bare.Flag = 1;
  // Clears what the first instruction left in the buffer, so that the zero checks below apply to
  // this record alone.
  memset(Out, 0, sizeof(Out));
  ASSERT_EQ(EmitInputInstructions(&Bare, Out), 1u);
  EXPECT_EQ(Out[0].Dest.ExtraFlag, 1u);
  EXPECT_EQ(Out[0].TypeBits, 0x80u);
  EXPECT_EQ(Out[0].Dest.Register, 0u);
  // Flag is set, but its bits travel on the first source, and without a source they go nowhere.
  EXPECT_EQ(Out[0].Src[0].Modifiers, 0);
}

// Slot 1 is left null on purpose. The operand in slot 2 is then ignored, so sources have to be
// filled without gaps.
TEST_F(InputStreamTest, SourceListEndsAtTheFirstNull) {
  VarnexInst I;
  I.Opcode = 0;
  I.Sources[0] = reg(1, 1);
  I.Sources[2] = reg(2, 1);
  VarnexInputInst Out;
  memset(&Out, 0, sizeof(Out));
  EmitInputInstructions(&I, &Out);
  EXPECT_EQ(Out.Src[0].Register, 1u);
  EXPECT_EQ(Out.Src[2].Register, 0u);
  EXPECT_EQ(Out.Src[2].RegisterType, 0u);
}

TEST_F(InputStreamTest, NothingToEmit) {
  G->ReleaseVarnexFunctions();
  Program P;
  // A non-null start value shows that emission itself stores the null. The destructor later frees
  // this pointer, so it must have been replaced by then.
  P.Records = reinterpret_cast<VarnexInputInst *>(1);
  G->EmitProgram(&P.Records, &P.EntryReturn);
  EXPECT_EQ(P.Records, nullptr);
  // With no functions the entry return is left as it was.
  EXPECT_EQ(P.EntryReturn, 0xDEADBEEFu);
}

} // namespace
