//===- RecordLayoutTest.cpp - Wire records as the other side reads them ---===//
//
// The headers check every size and offset with static_asserts when they are
// included; these cases check what an offset alone does not show.
//
//===----------------------------------------------------------------------===//

#include "ComputeProgram.h"
#include "VarnexCompile.h"
#include "VarnexInputInst.h"

#include "gtest/gtest.h"

#include <cstring>
#include <memory>

namespace {

template <typename T> uint32_t readU32(const T &Record, size_t Offset) {
  uint32_t V;
  memcpy(&V, reinterpret_cast<const uint8_t *>(&Record) + Offset, 4);
  return V;
}

template <typename T> const void *readPtr(const T &Record, size_t Offset) {
  const void *P;
  memcpy(&P, reinterpret_cast<const uint8_t *>(&Record) + Offset, 8);
  return P;
}

TEST(RecordLayoutTest, DestinationMaskKeepsSwizzleHighByte) {
  VarnexInputOperand E;
  memset(&E, 0, sizeof(E));
  E.Swizzle = 1672; // .xyzw, 0x0688
  E.WriteMask = 15;
  const uint8_t *Bytes = reinterpret_cast<const uint8_t *>(&E);
  EXPECT_EQ(Bytes[12], 15);
  EXPECT_EQ(Bytes[13], 0x06);
  EXPECT_EQ(E.Swizzle, 0x060F);
}

// The 32 register-range records: count at K+3744 + 48k, pairs at
// K+3752 + 48k, as the hand-off and the record release address them.
TEST(RecordLayoutTest, RegisterRangeRecordsAt3736) {
  auto K = std::make_unique<VarnexKernelRecord>();
  memset(K.get(), 0, sizeof(*K));
  VarnexRegisterRange Pairs[32];
  for (uint32_t B = 0; B < 32; ++B) {
    K->RegisterRanges[B].Count = B + 1;
    K->RegisterRanges[B].Ranges = &Pairs[B];
  }
  for (uint32_t B = 0; B < 32; ++B) {
    EXPECT_EQ(readU32(*K, 3744 + 48 * B), B + 1);
    EXPECT_EQ(readPtr(*K, 3752 + 48 * B), &Pairs[B]);
  }
  // Nothing of the table spills into the sampler parameter pointer.
  EXPECT_EQ(readPtr(*K, 5272), nullptr);
}

TEST(RecordLayoutTest, RenderScriptOverlaysLeaveOpenClFieldsWhereTheyAre) {
  auto K = std::make_unique<VarnexKernelRecord>();
  memset(K.get(), 0, sizeof(*K));
  K->RSUsesRsDebug = 1;
  for (uint32_t I = 0; I < 6; ++I)
    K->RSAllocationRanges[I] = {10 * I, 10 * I + 1};
  EXPECT_EQ(readU32(*K, 3648), 1u);
  EXPECT_EQ(readU32(*K, 3652), 0u);
  EXPECT_EQ(readU32(*K, 3656), 1u);
  EXPECT_EQ(readU32(*K, 3692), 50u); // last pair, inside vec_type_hint
  EXPECT_EQ(K->WorkGroupSizeHint[0], 0u);

  VarnexKernelArgument A;
  memset(&A, 0, sizeof(A));
  char Name[] = "in";
  A.RSName = Name;
  A.RSKind = 1;
  A.RSRole = 2;
  EXPECT_EQ(readPtr(A, 32), Name);
  EXPECT_EQ(A.TypeQualifiers, 1u); // offset 44 is shared
  EXPECT_EQ(readU32(A, 48), 2u);
}

TEST(RecordLayoutTest, StaticConstantBlockIsWhatTheLibraryReceives) {
  auto K = std::make_unique<VarnexKernelRecord>();
  memset(K.get(), 0, sizeof(*K));
  uint32_t Bits = 1, Values = 7;
  K->StaticConstants = {1, 0, &Bits, &Values};
  const auto *Block = reinterpret_cast<const VarnexStaticConstants *>(
      reinterpret_cast<const uint8_t *>(K.get()) + 48);
  EXPECT_EQ(Block->Count, 1u);
  EXPECT_EQ(readPtr(*K, 56), &Bits);
  EXPECT_EQ(readPtr(*K, 64), &Values);
}

} // namespace
