//===- ExactWritersTest.cpp - rint, sqrt and fmod written and run ---------===//

#include "MathBench.h"

#include "builtins/math/MathWriters.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <cmath>
#include <iterator>

using namespace llvm;
using mathtest::bits;
using mathtest::fromBits;

namespace {

// The library's own rows.
const BuiltinWriterTable &Table = MathBuiltinTable;
// Both tables are passed to the writer, so a builtin may be served by a plain row or by a class
// row.
const BuiltinClassWriterTable &ClassTable = MathClassWriterTable;

// Wrappers give the mangled builtins signatures that C++ can call: halves travel as i16 bit
// patterns and vectors through pointers. The vector loads and stores state no alignment, so they
// assume the natural 16 bytes of <4 x float>, and a caller's arrays must be aligned to match.
const char *Module = R"(
declare spir_func float @_Z4rintf(float)
declare spir_func half @_Z4rintDh(half)
declare spir_func float @_Z4sqrtf(float)
declare spir_func <4 x float> @_Z4sqrtDv4_f(<4 x float>)
declare spir_func float @_Z4fmodff(float, float)
declare spir_func half @_Z4fmodDhDh(half, half)
declare spir_func <4 x float> @_Z4fmodDv4_fS_(<4 x float>, <4 x float>)
define float @rint(float %x) {
  %r = call spir_func float @_Z4rintf(float %x)
  ret float %r
}
define i16 @rinth(i16 %b) {
  %h = bitcast i16 %b to half
  %r = call spir_func half @_Z4rintDh(half %h)
  %o = bitcast half %r to i16
  ret i16 %o
}
define float @sqrt(float %x) {
  %r = call spir_func float @_Z4sqrtf(float %x)
  ret float %r
}
define void @sqrt4(<4 x float>* %p) {
  %v = load <4 x float>, <4 x float>* %p
  %r = call spir_func <4 x float> @_Z4sqrtDv4_f(<4 x float> %v)
  store <4 x float> %r, <4 x float>* %p
  ret void
}
define float @fmod(float %x, float %y) {
  %r = call spir_func float @_Z4fmodff(float %x, float %y)
  ret float %r
}
define i16 @fmodh(i16 %a, i16 %b) {
  %x = bitcast i16 %a to half
  %y = bitcast i16 %b to half
  %r = call spir_func half @_Z4fmodDhDh(half %x, half %y)
  %o = bitcast half %r to i16
  ret i16 %o
}
define void @fmod4(<4 x float>* %p, <4 x float>* %q) {
  %x = load <4 x float>, <4 x float>* %p
  %y = load <4 x float>, <4 x float>* %q
  %r = call spir_func <4 x float> @_Z4fmodDv4_fS_(<4 x float> %x, <4 x float> %y)
  store <4 x float> %r, <4 x float>* %p
  ret void
}
)";

class ExactWriters : public ::testing::Test {
protected:
  void SetUp() override {
    W = std::make_unique<mathtest::Written>(
        Module, ArrayRef<const BuiltinWriterTable *>{&Table},
        ArrayRef<const BuiltinClassWriterTable *>{&ClassTable});
    // A fatal failure in SetUp keeps the test body from running, so no test calls into a module
    // that was not written.
    ASSERT_EQ(W->Error, "");
  }
  std::unique_ptr<mathtest::Written> W;
};

// Compares encodings, so that the sign of zero counts and NaN is NaN.
::testing::AssertionResult sameFloat(float Got, float Want) {
  // With == alone, 0.0f and -0.0f would match and a NaN would match nothing. The payload and sign
  // of a NaN are not compared.
  if ((std::isnan(Got) && std::isnan(Want)) || bits(Got) == bits(Want))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << std::hexfloat << Got << ", want " << Want;
}

TEST_F(ExactWriters, RintRoundsHalfwayToEven) {
  // Rows are argument and expected result. 0.49999997f is the float just below one half, which
  // adding 0.5 and truncating would wrongly round up to 1. 0x1.fffffep22f is 8388607.5, the
  // largest float with a fraction; the tie goes to the even neighbour 8388608, which is 2^23.
  const float Cases[][2] = {{2.5f, 2.0f},
                            {3.5f, 4.0f},
                            {-0.5f, -0.0f},
                            {0.5f, 0.0f},
                            {1.5f, 2.0f},
                            {-2.5f, -2.0f},
                            {0.49999997f, 0.0f},
                            {-0.49999997f, -0.0f},
                            {0x1.fffffep22f, 0x1p23f},
                            {8388607.5f, 8388608.0f},
                            {0x1.000002p23f, 0x1.000002p23f},
                            {1e30f, 1e30f},
                            {-1.25f, -1.0f},
                            {2.75f, 3.0f},
                            {-0.0f, -0.0f},
                            {INFINITY, INFINITY},
                            {-INFINITY, -INFINITY},
                            {NAN, NAN}};
  for (const auto &C : Cases)
    EXPECT_TRUE(sameFloat(W->bench().call<float(float)>("rint", C[0]), C[1]))
        << C[0];
  // A half argument goes through float and back.
  EXPECT_EQ(W->bench().call<uint16_t(uint16_t)>("rinth", 0x4100), 0x4000)
      << "half 2.5 gives 2.0";
  // 0xBC00 is half -1.0, already integral, so it must come back unchanged.
  EXPECT_EQ(W->bench().call<uint16_t(uint16_t)>("rinth", 0xBC00), 0xBC00);
}

TEST_F(ExactWriters, RintIsExactOnEveryExponent) {
  mathtest::FlushScope Flush;
  for (uint32_t E = 0; E < 256; ++E)
    for (uint32_t K = 0; K < 64; ++K) {
      // E fills the exponent field and K picks the fraction. The step 0x1FFFFF is 2^21 - 1, so
      // successive K land near the quarter points of the significand and drift down by one: for E
      // = 0, K = 1 gives 0x1FFFFF and K = 5 gives 0x1FFFFB. The term in E shifts the samples from
      // one exponent to the next. E = 255 yields NaNs.
      uint32_t B = (E << 23) | ((K * 0x1FFFFFu + E * 977u) & 0x7FFFFFu);
      for (uint32_t Sign : {0u, 0x80000000u}) {
        float X = fromBits(B | Sign);
        if ((B & 0x7F800000u) == 0)
          X = fromBits(Sign); // the target flushes subnormals
        // std::nearbyint follows the host's rounding mode, so the comparison needs the default,
        // nearest with ties to even. ASSERT stops the sweep at the first mismatch.
        ASSERT_TRUE(sameFloat(W->bench().call<float(float)>("rint", X),
                              std::nearbyint(X)))
            << std::hexfloat << X;
      }
    }
}

TEST_F(ExactWriters, SqrtIsTheHardwareSquareRoot) {
  // The square root of -0.0 is -0.0, which sameFloat tells apart from 0.0.
  for (float X : {4.0f, 2.0f, 0.0f, -0.0f, 1e-30f, 3e38f, INFINITY})
    EXPECT_TRUE(
        sameFloat(W->bench().call<float(float)>("sqrt", X), std::sqrt(X)));
  EXPECT_TRUE(std::isnan(W->bench().call<float(float)>("sqrt", -1.0f)));
  alignas(16) float V[4] = {1.0f, 9.0f, 0.25f, 2.0f};
  // The wrapper overwrites V with the roots, so the checks below read results from the input
  // array.
  W->bench().call<void(float *)>("sqrt4", V);
  EXPECT_EQ(V[1], 3.0f);
  EXPECT_EQ(V[3], std::sqrt(2.0f));
}

TEST_F(ExactWriters, FmodEdgeCases) {
  // Rows are x, y and the expected remainder. The result takes the sign of x, even when it is
  // zero: -6 and 2 give -0. The divisor 0x1p-149f is subnormal and counts as zero, hence NaN. For
  // 0x1p-100f and 0x1.8p-126f, in units of 2^-127, the remainder of 2^27 by 3 is 2, which is
  // 2^-126. fmod is exact, so std::fmod can supply the large cases.
  const float Cases[][3] = {
      {5.5f, 2.0f, 1.5f},
      {-5.5f, 2.0f, -1.5f},
      {5.5f, -2.0f, 1.5f},
      {6.0f, 2.0f, 0.0f},
      {-6.0f, 2.0f, -0.0f},
      {1.0f, 3.0f, 1.0f},
      {-0.0f, 3.0f, -0.0f},
      {3.0f, INFINITY, 3.0f},
      {INFINITY, 2.0f, NAN},
      {3.0f, 0.0f, NAN},
      {3.0f, NAN, NAN},
      {NAN, 1.0f, NAN},
      {3.0f, 0x1p-149f, NAN},
      {1e30f, 3.0f, std::fmod(1e30f, 3.0f)},
      {0x1p-100f, 0x1.8p-126f, 0x1p-126f},
      // The remainder 2^-127 is below the normal range: a signed zero.
      {-0x1.000002p-125f, 0x1p-125f, -0.0f},
      {7.0f, 7.0f, 0.0f},
      {0x1.fffffep127f, 1.5f, std::fmod(0x1.fffffep127f, 1.5f)}};
  for (const auto &C : Cases)
    EXPECT_TRUE(sameFloat(
        W->bench().call<float(float, float)>("fmod", C[0], C[1]), C[2]))
        << C[0] << ", " << C[1];
}

TEST_F(ExactWriters, FmodOfVectorsAndHalves) {
  // The truncated quotients differ widely, 2, -3, about 3.3e9 and 1, so a lane reduced by its
  // neighbour's quotient would show.
  alignas(16) float X[4] = {5.5f, -7.25f, 1e10f, 0.75f};
  alignas(16) float Y[4] = {2.0f, 2.0f, 3.0f, 0.5f};
  W->bench().call<void(float *, float *)>("fmod4", X, Y);
  EXPECT_EQ(X[0], 1.5f);
  EXPECT_EQ(X[1], -1.25f);
  EXPECT_EQ(X[2], std::fmod(1e10f, 3.0f));
  EXPECT_EQ(X[3], 0.25f);
  // half 5.5 fmod half 2.0: half 1.5, through the float body.
  EXPECT_EQ(
      W->bench().call<uint16_t(uint16_t, uint16_t)>("fmodh", 0x4580, 0x4000),
      0x3E00);
  EXPECT_TRUE(W->written("_Z4fmodff"));
}

TEST(ExactWritersFlags, FiniteMathLeavesTheNonFiniteTestsOut) {
  // Without the test, rint reads the fraction of an infinity.
  mathtest::Written Plain(Module, {&Table}, {&ClassTable});
  // Same module text and tables as Plain, so the flags are the one difference between the two.
  mathtest::Written Finite(Module, {&Table}, {&ClassTable},
                           mathtest::finiteMathOnly());
  ASSERT_EQ(Plain.Error, "");
  ASSERT_EQ(Finite.Error, "");
  // The scalar body is the helper the per-lane row generated.
  auto Blocks = [](mathtest::Written &W) {
    size_t N = 0;
    // Function::size() counts basic blocks, and a bare declaration adds zero. The sum therefore
    // covers the helpers the writers generate as well as the wrappers.
    for (const Function &F : *W.M)
      N += F.size();
    return N;
  };
  EXPECT_LT(Blocks(Finite), Blocks(Plain));
  // Fewer blocks must not change finite results: the tie 2.5 still goes to 2.
  EXPECT_EQ(Finite.bench().call<float(float)>("rint", 2.5f), 2.0f);
}

} // namespace
