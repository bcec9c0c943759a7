//===- InstructionRecordsTest.cpp - Swizzles, masks and appended records --===//

#include "GeneratorFixture.h"

#include "VarnexRecords.h"
#include "generator/VarnexInst.h"

using namespace llvm;

namespace {

// Checks how swizzles turn into channel masks, how instruction records are appended and filled,
// and how sources and destinations are attached to them. The mask tests are pure bit arithmetic,
// and the record tests build a VarnexFunction or a bare instruction by hand. The destination tests
// need a generator, so they load a tiny kernel through the fixture, make operands with G and look
// at the instructions collected in VF. Many expected opcodes and words are plain numbers, so a
// renumbered constant shows up as a failure.
uint16_t makeSwizzle(unsigned X, unsigned Y, unsigned Z, unsigned W) {
  // Three bits per selector, x lowest: selectors 0, 1, 2, 3 give 0 + 8 + 128 + 1536 = 1672.
  return X | Y << 3 | Z << 6 | W << 9;
}

TEST(SwizzleToMask, EveryValidSelectorCombination) {
  for (unsigned X = 0; X < 4; ++X)
    for (unsigned Y = 0; Y < 4; ++Y)
      for (unsigned Z = 0; Z < 4; ++Z)
        for (unsigned W = 0; W < 4; ++W) {
          // Repeated selectors collapse in the OR: 0, 1, 2, 2 gives 1 | 2 | 4 | 4 = 7.
          uint16_t Expected = (1u << X) | (1u << Y) | (1u << Z) | (1u << W);
          EXPECT_EQ(swizzleToMask(makeSwizzle(X, Y, Z, W)), Expected)
              << X << Y << Z << W;
        }
}

TEST(SwizzleToMask, NamedSwizzlesAndTheirMasks) {
  struct Row {
    uint16_t Swizzle, Channels, Mask;
  } Rows[] = {
      {0, makeSwizzle(0, 0, 0, 0), 1},     {585, makeSwizzle(1, 1, 1, 1), 2},
      {1170, makeSwizzle(2, 2, 2, 2), 4},  {1755, makeSwizzle(3, 3, 3, 3), 8},
      {520, makeSwizzle(0, 1, 0, 1), 3},   {1160, makeSwizzle(0, 1, 2, 2), 7},
      {1672, makeSwizzle(0, 1, 2, 3), 15}, {136, makeSwizzle(0, 1, 2, 0), 7},
      {209, makeSwizzle(1, 2, 3, 0), 15},  {538, makeSwizzle(2, 3, 0, 1), 15},
      {584, makeSwizzle(0, 1, 1, 1), 3},   {1091, makeSwizzle(3, 0, 1, 2), 15},
      {1168, makeSwizzle(0, 2, 2, 2), 5},  {1169, makeSwizzle(1, 2, 2, 2), 6},
      {1690, makeSwizzle(2, 3, 2, 3), 12}, {1736, makeSwizzle(0, 1, 3, 3), 11},
      {1744, makeSwizzle(0, 2, 3, 3), 13}, {1745, makeSwizzle(1, 2, 3, 3), 14},
      {1752, makeSwizzle(0, 3, 3, 3), 9},  {1753, makeSwizzle(1, 3, 3, 3), 10},
      {1754, makeSwizzle(2, 3, 3, 3), 12},
  };
  for (const Row &R : Rows) {
    // Ties the literal to its selectors before the mask is checked: 1160 is 0 + 8 + 128 + 1024,
    // which is 0, 1, 2, 2.
    EXPECT_EQ(R.Swizzle, R.Channels);
    EXPECT_EQ(swizzleToMask(R.Swizzle), R.Mask) << R.Swizzle;
  }
  EXPECT_EQ(VX_SWIZZLE_XYZW, 1672);
  EXPECT_EQ(VX_SWIZZLE_XYXY, 520);
  EXPECT_EQ(VX_SWIZZLE_XYZZ, 1160);
}

TEST(SwizzleToMask, InvalidSelectorsStillNameAChannel) {
  // Selectors 4 to 7 and the top bits select nothing; a swizzle that
  // selects nothing at all names the first channel, as .xxxx does.
  EXPECT_EQ(swizzleToMask(makeSwizzle(4, 5, 6, 7)), 1);
  // 0xF000 sets bits 12 to 15, just above the four 3-bit selectors, and must not leak into the
  // mask.
  EXPECT_EQ(swizzleToMask(0xF000 | makeSwizzle(7, 7, 7, 7)), 1);
  EXPECT_EQ(swizzleToMask(0xF000 | makeSwizzle(1, 7, 7, 7)), 2);
  // Selectors 4 and 5 drop out and leave 3 and 2: 8 | 4 = 12.
  EXPECT_EQ(swizzleToMask(makeSwizzle(4, 3, 5, 2)), 12);
  // S is wider than the argument so that the loop can end; a 16-bit counter would wrap before it
  // reached 0x10000.
  for (unsigned S = 0; S < 0x10000; ++S) {
    uint16_t Mask = swizzleToMask(static_cast<uint16_t>(S));
    ASSERT_GE(Mask, 1) << S;
    ASSERT_LE(Mask, 15) << S;
  }
}

TEST(AppendRecords, TypeBitsBySelectors) {
  struct Row {
    uint32_t Type, Precision, Bits;
  } Rows[] = {
      {5, 2, 0},      {5, 0, 0},      {7, 2, 0x8000},
      {6, 0, 0x8000}, {0, 0, 0x1080}, {1, 3, 0x10100},
      {2, 1, 0x4200}, {3, 2, 0x8400}, {4, 0, 0x1800},
  };
  VarnexFunction F;
  for (const Row &R : Rows) {
    EXPECT_EQ(GetVarnexTypeBits(R.Type, R.Precision), R.Bits);
    VarnexInst *I = EmitNoOperandInst(&F, VXOP_ADD, R.Type, R.Precision);
    EXPECT_EQ(I->TypeBits, R.Bits);
    // One emitter takes the selectors directly and the other takes them through the fields; both
    // must store the word GetVarnexTypeBits computes.
    VarnexInst *J = EmitTypedInst(
        &F, VXOP_ADD, {}, VarnexTypedFields::selectors(R.Type, R.Precision));
    EXPECT_EQ(J->TypeBits, R.Bits);
  }
  // The last record belongs to the row with bits 0x1800. Flag 0x2 is merged into that word and
  // must leave the type bits in place.
  VarnexInst *I = F.Instructions.back();
  SetVarnexInstFlags(I, 0x2);
  EXPECT_EQ(I->TypeBits, 0x1802u);
}

TEST(AppendRecords, FillAndStampSourceLocation) {
  VarnexFunction F;
  // Has to be set before the emit call, which stamps the current line into the new record.
  F.CurrentLine = 42;
  VarnexOperand A, B, C;
  VarnexOperand *Sources[3] = {&A, &B, &C};
  VarnexTypedFields Fields = VarnexTypedFields::negated();
  Fields.AuxWord = 77;
  VarnexInst *I = EmitTypedInst(&F, VXOP_SUB, Sources, Fields);
  ASSERT_EQ(F.Instructions.size(), 1u);
  EXPECT_EQ(F.Instructions[0], I);
  EXPECT_EQ(I->Opcode, 3u);
  EXPECT_EQ(I->Line, 42u);
  EXPECT_EQ(I->Sources[0], &A);
  EXPECT_EQ(I->Sources[2], &C);
  for (unsigned K = 3; K < VX_MAX_SOURCES; ++K)
    EXPECT_EQ(I->Sources[K], nullptr);
  EXPECT_EQ(I->getNumSources(), 3u);
  EXPECT_EQ(I->Flag, 1);
  EXPECT_EQ(I->ModifierPresent, 0);
  EXPECT_EQ(I->AuxWord, 77u);
  EXPECT_EQ(I->Dest, nullptr);

  VarnexTypedFields Modified;
  Modified.Modifier = 3;
  // Refilling the same record with a single source must clear the slots left from the first fill,
  // while the line stamped at emission survives.
  FillVarnexInst(I, VXOP_MUL, makeArrayRef(Sources, 1), Modified);
  EXPECT_EQ(I->ModifierPresent, 1);
  EXPECT_EQ(I->DestModifier, 3u);
  EXPECT_EQ(I->Sources[1], nullptr);
  EXPECT_EQ(I->Line, 42u);

  I->ExtraFlag = 1;
  I->Dest = &A;
  // Initialising again wipes sources, destination and the extra flag, but the line stays.
  InitVarnexInst(I, VXOP_DP4);
  EXPECT_EQ(I->Opcode, 9u);
  EXPECT_EQ(I->Sources[0], nullptr);
  EXPECT_EQ(I->Dest, nullptr);
  EXPECT_EQ(I->ExtraFlag, 0);
  EXPECT_EQ(I->Line, 42u);
}

// Opcode 0 takes one record per four destination components, rounded up: 5 gives 2 and 1021 gives
// 256. The rows for opcodes 186 and 232 expect 1 whatever the width, even 0 components for 186.
TEST(AppendRecords, CountInputInsts) {
  VarnexOperand Dest;
  VarnexInst I;
  I.Opcode = 0;
  EXPECT_EQ(CountInputInsts(&I), 1u); // no destination
  I.Dest = &Dest;
  struct Row {
    uint32_t Opcode, Components;
    uint32_t Records;
  } Rows[] = {{0, 1, 1},        {0, 4, 1},      {0, 5, 2},      {0, 8, 2},
              {0, 12, 3},       {0, 0, 0},      {186, 16, 1},   {232, 8, 1},
              {186, 0, 1},      {0, 1020, 255}, {0, 1021, 256}, {0, 1024, 256},
              {0, 65536, 16384}};
  for (const Row &R : Rows) {
    I.Opcode = R.Opcode;
    Dest.ComponentCount = R.Components;
    EXPECT_EQ(CountInputInsts(&I), R.Records)
        << R.Opcode << " " << R.Components;
  }
}

const char *EmptyKernel = R"(
define void @k() {
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void ()* @k}
)";

class DestinationTest : public vxtest::GeneratorFixture {};

TEST_F(DestinationTest, WordPairOpcodesGetComponentOneAsSecondDestination) {
  load(EmptyKernel);
  VarnexOperand *Wide = G->NewTempOperand(VXFMT_S32, 4);
  for (uint32_t Opcode : {0u, 1u, 2u, 6u}) {
    VarnexInst *I = EmitNoOperandInst(VF, static_cast<VarnexOpcode>(Opcode));
    SetVarnexInstDest(*G, I, Wide);
    // Comparing pointers works because component operands are cached, so asking again for
    // component 0 returns the same record.
    EXPECT_EQ(I->Dest, G->GetComponentOperand(Wide, 0));
    EXPECT_EQ(I->Dest->ComponentCount, 1u);
    EXPECT_EQ(I->Dest->Swizzle, VX_SWIZZLE_XXXX);
    if (Opcode == 0) {
      EXPECT_EQ(I->Dest2, nullptr);
      continue;
    }
    ASSERT_NE(I->Dest2, nullptr);
    EXPECT_EQ(I->Dest2, G->GetComponentOperand(Wide, 1));
    EXPECT_EQ(I->Dest2->Register, Wide->Register);
    EXPECT_EQ(I->Dest2->Swizzle, VX_SWIZZLE_YYYY);
  }
}

TEST_F(DestinationTest, MoveAndHalfPack) {
  load(EmptyKernel);
  VarnexOperand *Src = G->GetImmediateOperand(5, VXFMT_S32);
  VarnexInst *Move = G->EmitMoveInst(Src, 1, 1);
  EXPECT_EQ(Move->Opcode, 159u);
  EXPECT_EQ(Move->DestModifier, 1u);
  EXPECT_EQ(Move->ModifierPresent, 0);
  EXPECT_EQ(Move->TypeBits, 0u);
  // Of the values tried as second argument, 1 selects opcode 159, while 0 and 2 give 158.
  EXPECT_EQ(G->EmitMoveInst(Src, 0)->Opcode, 158u);
  EXPECT_EQ(G->EmitMoveInst(Src, 2)->Opcode, 158u);

  VarnexInst *I = G->EmitHalfPack(Src);
  EXPECT_EQ(I->Opcode, 168u);
  EXPECT_EQ(I->Dest, nullptr);
  ASSERT_EQ(I->getNumSources(), 4u);
  EXPECT_EQ(I->Sources[0], Src);
  // An immediate keeps its raw bits in Register, so these are bit patterns and not float values,
  // although the format is VXFMT_F32.
  const uint32_t Expected[] = {14, 0, 1};
  for (unsigned K = 0; K < 3; ++K) {
    EXPECT_TRUE(I->Sources[K + 1]->isImmediate());
    EXPECT_EQ(I->Sources[K + 1]->Register, Expected[K]);
    EXPECT_EQ(I->Sources[K + 1]->Format, VXFMT_F32);
  }
  EXPECT_EQ(VF->Instructions.back(), I);
}

} // namespace
