//===- PowWritersTest.cpp - The IEEE cases of the power and root writers --===//

#include "MathBench.h"

#include "gtest/gtest.h"

#include <cmath>

using namespace llvm;
using mathtest::bits;

namespace {

// The IR defines one plainly named wrapper per built-in, because the tests look functions up by
// those names while the writers fill in the mangled declarations. The fixture writes this module
// anew for each test, then the cases call the wrappers on the host and compare results mostly as
// raw bits, which tells -0 from +0 and allows NaN to equal NaN.
const char *Module = R"(
declare spir_func float @_Z3powff(float, float)
declare spir_func float @_Z4powrff(float, float)
declare spir_func float @_Z4pownfi(float, i32)
declare spir_func float @_Z5rootnfi(float, i32)
declare spir_func float @_Z4cbrtf(float)
define float @pow(float %x, float %y) {
  %r = call spir_func float @_Z3powff(float %x, float %y)
  ret float %r
}
define float @powr(float %x, float %y) {
  %r = call spir_func float @_Z4powrff(float %x, float %y)
  ret float %r
}
define float @pown(float %x, i32 %n) {
  %r = call spir_func float @_Z4pownfi(float %x, i32 %n)
  ret float %r
}
define float @rootn(float %x, i32 %n) {
  %r = call spir_func float @_Z5rootnfi(float %x, i32 %n)
  ret float %r
}
define float @cbrt(float %x) {
  %r = call spir_func float @_Z4cbrtf(float %x)
  ret float %r
}
)";

// A wanted NaN means exactly this positive quiet pattern; a NaN with another sign or payload fails
// the comparison.
const uint32_t NaN = 0x7fc00000u, Inf = 0x7f800000u, NegInf = 0xff800000u;
const uint32_t NegZero = 0x80000000u;

class PowWriters : public ::testing::Test {
protected:
  void SetUp() override {
    W = std::make_unique<mathtest::Written>(
        Module, ArrayRef<const BuiltinWriterTable *>{&MathBuiltinTable});
    // A fatal failure here makes gtest skip the test body, so no case runs on a module that failed
    // to be written.
    ASSERT_EQ(W->Error, "");
  }
  // The flush scope has to outlive the call, so it is a named local: the result is converted to
  // bits before it is destroyed.
  uint32_t ff(const char *Fn, float X, float Y) {
    mathtest::FlushScope Flush;
    return bits(W->bench().call<float(float, float)>(Fn, X, Y));
  }
  uint32_t fi(const char *Fn, float X, int N) {
    mathtest::FlushScope Flush;
    return bits(W->bench().call<float(float, int)>(Fn, X, N));
  }
  std::unique_ptr<mathtest::Written> W;
};

// Both functions share one table because they part on the same kind of input: pow(1, NaN) is 1,
// but powr(1, infinity) is NaN, and powr rejects a negative base even where pow(-2, 3) gives -8,
// 0xc1000000.
TEST_F(PowWriters, PowAndPowrSpecialValues) {
  struct Case {
    const char *Fn;
    float X, Y;
    uint32_t Want;
  } Cases[] = {
      {"pow", 1.0f, NAN, 0x3f800000u},
      {"pow", NAN, 0.0f, 0x3f800000u},
      {"pow", -1.0f, INFINITY, 0x3f800000u},
      {"pow", 0.5f, INFINITY, 0},
      {"pow", 2.0f, -INFINITY, 0},
      {"pow", 0.5f, -INFINITY, Inf},
      {"pow", -INFINITY, 3.0f, NegInf},
      {"pow", -INFINITY, 2.0f, Inf},
      {"pow", -INFINITY, -3.0f, NegZero},
      {"pow", -0.0f, -3.0f, NegInf},
      {"pow", 0.0f, -2.0f, Inf},
      {"pow", -0.0f, 3.0f, NegZero},
      {"pow", -2.0f, 0.5f, NaN},
      {"pow", -2.0f, 3.0f, 0xc1000000u},
      {"pow", 2.0f, 2.0e9f, Inf},
      {"pow", 0.5f, 2.0e9f, 0},
      {"pow", 0x1.fffffep127f, 1.0f, 0x7f7fffffu},
      {"powr", -2.0f, 2.0f, NaN},
      {"powr", -0.0f, 2.0f, 0},
      {"powr", 1.0f, INFINITY, NaN},
      {"powr", 0.0f, 0.0f, NaN},
      {"powr", INFINITY, 0.0f, NaN},
      {"powr", 2.0f, 0.0f, 0x3f800000u},
      {"powr", 0.0f, -1.0f, Inf},
      {"powr", INFINITY, -1.0f, 0},
      {"powr", 0.5f, INFINITY, 0},
      {"powr", 0.5f, -INFINITY, Inf},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(ff(C.Fn, C.X, C.Y), C.Want)
        << C.Fn << "(" << C.X << ", " << C.Y << ")";
}

// Wanted bits follow from the exponent: rootn(2^-126, 3) is 2^-42, whose biased exponent 127 - 42
// = 85 gives 0x2a800000. A result such as 2^-200 lies below the smallest subnormal, 2^-149, and
// must be zero.
TEST_F(PowWriters, PownAndRootnSpecialValues) {
  struct Case {
    const char *Fn;
    float X;
    int N;
    uint32_t Want;
  } Cases[] = {
      {"pown", NAN, 0, 0x3f800000u},
      {"pown", -INFINITY, -2, 0},
      {"pown", -0.0f, -3, NegInf},
      {"pown", 0.0f, -2, Inf},
      {"pown", -2.0f, 3, 0xc1000000u},
      {"pown", 2.0f, -200, 0},
      {"pown", 4.0f, -1, 0x3e800000u},
      // An odd power of a negative base keeps its sign as it underflows.
      {"pown", -0.5f, -2147483647, NegInf},
      {"pown", -1e-20f, 3, NegZero},
      {"pown", -0.5f, 201, NegZero},
      // The high parts' product overflows float; the scaled result does not.
      {"pown", 0x1.451ecp-46f, -7, Inf},
      {"rootn", 5.0f, 0, NaN},
      {"rootn", -INFINITY, 3, NegInf},
      {"rootn", -INFINITY, 2, NaN},
      {"rootn", -INFINITY, -3, NegZero},
      {"rootn", -0.0f, 3, NegZero},
      {"rootn", -0.0f, -3, NegInf},
      {"rootn", 0.0f, -2, Inf},
      {"rootn", -8.0f, 2, NaN},
      {"rootn", 0x1p-126f, 3, 0x2a800000u},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(fi(C.Fn, C.X, C.N), C.Want)
        << C.Fn << "(" << C.X << ", " << C.N << ")";
  EXPECT_EQ(fi("pown", 0x1p-20f, -6), bits(0x1p120f));
  // 3^80 is about 1.48e38, still finite in float. The reference is computed in double and then
  // narrowed, and the match must be bit for bit.
  EXPECT_EQ(fi("pown", 3.0f, 80), bits(float(std::pow(3.0, 80.0))));
}

TEST_F(PowWriters, CbrtKeepsTheSignOfZero) {
  // These calls bypass the fixture's helpers, so the test holds its own flush scope throughout.
  mathtest::FlushScope Flush;
  auto &B = W->bench();
  EXPECT_EQ(bits(B.call<float(float)>("cbrt", -0.0f)), NegZero);
  EXPECT_EQ(bits(B.call<float(float)>("cbrt", 0.0f)), 0u);
  EXPECT_EQ(B.call<float(float)>("cbrt", -8.0f), -2.0f);
  EXPECT_EQ(bits(B.call<float(float)>("cbrt", INFINITY)), Inf);
  EXPECT_TRUE(std::isnan(B.call<float(float)>("cbrt", NAN)));
}

} // namespace
