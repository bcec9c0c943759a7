//===- Log1pExpm1WritersTest.cpp - log1p, expm1, logb and ilogb -----------===//

#include "MathBench.h"

#include "gtest/gtest.h"

#include <climits>
#include <cmath>

using namespace llvm;
using mathtest::bits;

namespace {

// Each define is a thin wrapper with a plain name, so a test can call a written builtin through
// the bench. ilogbh truncates its float argument to half first. ilogb4 puts x in lane 2 between
// three constants and returns just the lane asked for, which keeps vectors out of the host call.
const char *Module = R"(
declare spir_func float @_Z5log1pf(float)
declare spir_func float @_Z5expm1f(float)
declare spir_func float @_Z4logbf(float)
declare spir_func i32 @_Z5ilogbf(float)
declare spir_func <4 x i32> @_Z5ilogbDv4_f(<4 x float>)
declare spir_func i32 @_Z5ilogbDh(half)
define float @log1p(float %x) {
  %r = call spir_func float @_Z5log1pf(float %x)
  ret float %r
}
define float @expm1(float %x) {
  %r = call spir_func float @_Z5expm1f(float %x)
  ret float %r
}
define float @logb(float %x) {
  %r = call spir_func float @_Z4logbf(float %x)
  ret float %r
}
define i32 @ilogb(float %x) {
  %r = call spir_func i32 @_Z5ilogbf(float %x)
  ret i32 %r
}
define i32 @ilogbh(float %x) {
  %h = fptrunc float %x to half
  %r = call spir_func i32 @_Z5ilogbDh(half %h)
  ret i32 %r
}
define i32 @ilogb4(float %x, i32 %lane) {
  %v0 = insertelement <4 x float> undef, float 8.0, i32 0
  %v1 = insertelement <4 x float> %v0, float 0.0, i32 1
  %v2 = insertelement <4 x float> %v1, float %x, i32 2
  %v3 = insertelement <4 x float> %v2, float 0x3FB99999A0000000, i32 3
  %r = call spir_func <4 x i32> @_Z5ilogbDv4_f(<4 x float> %v3)
  %e = extractelement <4 x i32> %r, i32 %lane
  ret i32 %e
}
)";

class Log1pExpm1 : public ::testing::Test {
protected:
  void SetUp() override {
    W = std::make_unique<mathtest::Written>(
        Module, ArrayRef<const BuiltinWriterTable *>{&MathBuiltinTable});
    ASSERT_EQ(W->Error, "");
  }
  // Returns the bit pattern, because a float comparison would take -0 for 0 and could never match
  // a NaN.
  uint32_t f(const char *Fn, float X) {
    mathtest::FlushScope Flush;
    return bits(W->bench().call<float(float)>(Fn, X));
  }
  int i(const char *Fn, float X) {
    mathtest::FlushScope Flush;
    return W->bench().call<int(float)>(Fn, X);
  }
  std::unique_ptr<mathtest::Written> W;
};

// Rows are compared bit for bit. log1p(1e-9) must return x itself, as 1 + 1e-9 rounds to 1 in
// float and its logarithm would be 0. 0x1p-130 is subnormal, so under the flush logb treats it as
// zero and gives -inf.
TEST_F(Log1pExpm1, FloatResults) {
  struct Case {
    const char *Fn;
    float X;
    uint32_t Want;
  } Cases[] = {
      {"log1p", 1e-9f, bits(1e-9f)},    {"log1p", -0.0f, 0x80000000u},
      {"log1p", -1.0f, 0xff800000u},    {"log1p", -2.0f, 0x7fc00000u},
      {"log1p", NAN, 0x7fc00000u},      {"log1p", INFINITY, 0x7f800000u},
      {"expm1", -0.0f, 0x80000000u},    {"expm1", 0.0f, 0},
      {"expm1", 100.0f, 0x7f800000u},   {"expm1", NAN, 0x7fc00000u},
      {"expm1", -20.0f, 0xbf800000u},   {"logb", 8.0f, bits(3.0f)},
      {"logb", 0.1f, bits(-4.0f)},      {"logb", 0.0f, 0xff800000u},
      {"logb", -INFINITY, 0x7f800000u}, {"logb", 0x1p-130f, 0xff800000u},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(f(C.Fn, C.X), C.Want) << C.Fn << "(" << C.X << ")";
  mathtest::FlushScope Flush;
  // These results are rounded, so they get the 4 units that EXPECT_FLOAT_EQ allows against a
  // double reference. At 3e8 neighbouring floats are 32 apart, so adding 1 leaves x unchanged.
  EXPECT_FLOAT_EQ(W->bench().call<float(float)>("log1p", 3.0e8f),
                  float(std::log1p(3.0e8)));
  EXPECT_FLOAT_EQ(W->bench().call<float(float)>("expm1", 2.0f),
                  float(std::expm1(2.0)));
  EXPECT_FLOAT_EQ(W->bench().call<float(float)>("expm1", 1e-3f),
                  float(std::expm1(1e-3)));
}

// Between -17.33 and -15.25, e^x - 1 is still 1 to 4 units above -1.
TEST_F(Log1pExpm1, Expm1ApproachesMinusOneSlowly) {
  mathtest::FlushScope Flush;
  for (float X : {-15.26f, -16.0f, -17.0f}) {
    float Got = W->bench().call<float(float)>("expm1", X);
    // The tolerance below can't reject -1 by itself: at -17, e^x is about 4.1e-8, less than 2^-24
    // (6.0e-8).
    EXPECT_NE(Got, -1.0f) << X;
    EXPECT_NEAR(Got, std::expm1(double(X)), 0x1p-24) << X;
  }
}

TEST_F(Log1pExpm1, IlogbBitForBit) {
  EXPECT_EQ(i("ilogb", 8.0f), 3);
  EXPECT_EQ(i("ilogb", 0.0f), INT_MIN);
  EXPECT_EQ(i("ilogb", 0x1p-130f), INT_MIN);
  EXPECT_EQ(i("ilogb", INFINITY), INT_MAX);
  EXPECT_EQ(i("ilogb", NAN), INT_MAX);
  // The exponent is rounded down and the sign ignored: log2 of 1.5 * 2^-100 is about -99.4, which
  // gives -100.
  EXPECT_EQ(i("ilogb", -0x1.8p-100f), -100);
  EXPECT_EQ(i("ilogbh", 8.0f), 3);
  mathtest::FlushScope Flush;
  // Lanes 8, 0, 3e38 and 0.1: 3e38 lies between 2^127 and 2^128, and 0.1 is 1.6 * 2^-4.
  int Want[] = {3, INT_MIN, 127, -4};
  for (int L = 0; L < 4; ++L)
    EXPECT_EQ((W->bench().call<int(float, int)>("ilogb4", 3e38f, L)), Want[L]);
}

} // namespace
