//===- HardwareMathTest.cpp - The hardware math whatever the host's modes -===//

#include "platform/hwmath/HwMath.h"
#include "test/math/MathAccuracy.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstring>

using namespace vxacc;

namespace {

uint32_t bitsOf(float X) {
  uint32_t B;
  std::memcpy(&B, &X, 4);
  return B;
}

// The bodies call the opcodes with the host flushing subnormals; the
// result must be the one computed without.
template <typename Fn> void expectSameUnderFlushing(const char *What, Fn F) {
  float Plain = F();
  unsigned Saved = flushSubnormals();
  float Flushing = F();
  restoreFlush(Saved);
  EXPECT_EQ(bitsOf(Plain), bitsOf(Flushing)) << What;
}

TEST(HardwareMath, FmaRoundingUpToTheSmallestNormalIsKept) {
  // (1 - 2^-24) 2^-126 rounds to 2^-126: the host's flushing mode may see
  // the exact value as tiny and give 0.
  expectSameUnderFlushing(
      "fma", [] { return vxhw::fma(0x1.fffffep-1f, 0x1p-126f, 0.0f); });
  EXPECT_EQ(vxhw::fma(0x1.fffffep-1f, 0x1p-126f, 0.0f), 0x1p-126f);
  expectSameUnderFlushing(
      "fma", [] { return vxhw::fma(-0x1.fffffep-1f, 0x1p-126f, -0x1p-149f); });
  // A subnormal result is a zero of its sign either way.
  unsigned Saved = flushSubnormals();
  float R = vxhw::fma(-0.5f, 0x1p-126f, 0.0f);
  restoreFlush(Saved);
  EXPECT_EQ(bitsOf(R), 0x80000000u);
}

TEST(HardwareMath, UnaryOpcodesNearTheNormalBoundary) {
  float (*const Ops[])(float) = {vxhw::rsqrt, vxhw::recip, vxhw::sqrt,
                                 vxhw::exp2,  vxhw::log2,  vxhw::sin,
                                 vxhw::cos,   vxhw::atan};
  const float In[] = {0x1p-126f,   -0x1p-126f, 0x1.000002p-126f,
                      0x1p-149f,   0x1p126f,   0x1.fffffep126f,
                      0x1p127f,    -126.0f,    -125.99999f,
                      -126.00001f, 0.0f,       -0.0f};
  for (auto *Op : Ops)
    for (float X : In)
      expectSameUnderFlushing("unary opcode", [&] { return Op(X); });
}

} // namespace
