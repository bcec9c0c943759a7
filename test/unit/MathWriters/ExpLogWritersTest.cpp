//===- ExpLogWritersTest.cpp - The exponential and logarithm writers ------===//
//
// Special values and limits of exp, exp10, the GLSL hyperbolics and powr,
// and the float pairs of the precise logarithm core.
//
//===----------------------------------------------------------------------===//

#include "MathBench.h"

#include "builtins/math/LogWriters.h"

#include "gtest/gtest.h"

#include <cmath>
#include <iterator>

using namespace llvm;
using mathtest::bits;
using mathtest::fromBits;

namespace {

// The wrapper named powr calls native_powr on two-element vectors. The arguments sit in lane 0 and
// lane 1 stays undef, so lane 0 is the one result that may be read.
const char *OpenCLModule = R"(
declare spir_func float @_Z3expf(float)
declare spir_func float @_Z5exp10f(float)
declare spir_func float @_Z4powrff(float, float)
declare spir_func <2 x float> @_Z11native_powrDv2_fS_(<2 x float>, <2 x float>)
define float @exp(float %x) {
  %r = call spir_func float @_Z3expf(float %x)
  ret float %r
}
define float @exp10(float %x) {
  %r = call spir_func float @_Z5exp10f(float %x)
  ret float %r
}
define float @powr(float %x, float %y) {
  %a = insertelement <2 x float> undef, float %x, i32 0
  %b = insertelement <2 x float> undef, float %y, i32 0
  %r = call spir_func <2 x float> @_Z11native_powrDv2_fS_(<2 x float> %a, <2 x float> %b)
  %e = extractelement <2 x float> %r, i32 0
  ret float %e
}
)";

class ExpLogWriters : public ::testing::Test {
protected:
  void SetUp() override {
    W = std::make_unique<mathtest::Written>(
        OpenCLModule, ArrayRef<const BuiltinWriterTable *>{&MathBuiltinTable});
    // A failed build ends the test here, before call1 or call2 can reach an unwritten body.
    ASSERT_EQ(W->Error, "");
  }
  std::unique_ptr<mathtest::Written> W;
};

TEST_F(ExpLogWriters, ExpSpecialValuesAndBounds) {
  // Want is an exact encoding, so a NaN has to be the quiet pattern 0x7fc00000 and a zero has to
  // be positive. e^-90 is about 8e-40, below the smallest normal float 2^-126, and is expected as
  // zero; so is 10^-40.
  struct Case {
    const char *Fn;
    float X;
    uint32_t Want;
  } Cases[] = {
      {"exp", NAN, 0x7fc00000u},
      {"exp", INFINITY, 0x7f800000u},
      {"exp", -INFINITY, 0},
      {"exp", 88.8f, 0x7f800000u},
      {"exp", -90.0f, 0},
      {"exp", 0.0f, 0x3f800000u},
      {"exp10", 38.6f, 0x7f800000u},
      {"exp10", -40.0f, 0},
      {"exp10", NAN, 0x7fc00000u},
      {"exp10", 0.0f, 0x3f800000u},
      // The largest finite arguments' neighbours above overflow: the
      // exponent reaches 255 there, a NaN pattern before the bound held.
      {"exp", 0x1.62e43p+6f, 0x7f800000u},
      {"exp10", 0x1.344136p+5f, 0x7f800000u},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(bits(W->call1(C.Fn, C.X)), C.Want) << C.Fn << "(" << C.X << ")";
  // Either 10 or the next float above it, 10 + 2^-20, is accepted; a result below 10 is not.
  float Ten = W->call1("exp10", 1.0f);
  EXPECT_TRUE(Ten == 10.0f || Ten == std::nextafter(10.0f, 11.0f)) << Ten;
  // Floats near e are 2^-22, about 2.4e-7, apart, so the tolerance is two ulp.
  EXPECT_NEAR(W->call1("exp", 1.0f), float(M_E), 2 * 2.4e-7);
}

// The last three arguments whose e^x is still normal were taken for zero.
TEST_F(ExpLogWriters, ExpKeepsTheSmallestNormalResults) {
  // These are consecutive floats near -87.3365, where e^x approaches 2^-126 from above. A larger
  // encoding is a more negative argument.
  for (uint32_t B : {0xc2aeac4cu, 0xc2aeac4du, 0xc2aeac4eu, 0xc2aeac4fu}) {
    float X = fromBits(B);
    double Want = std::exp(double(X));
    // Checks the premise on the double reference: the expected result really is in the normal
    // range.
    ASSERT_GE(Want, 0x1p-126) << X;
    // 2^-149 is the spacing of floats at 2^-126, so the quotient is an error in ulp.
    EXPECT_LE(std::fabs(W->call1("exp", X) - Want) / 0x1p-149, 3.0) << X;
  }
  // One encoding further on, the result would be subnormal, and zero is expected.
  EXPECT_EQ(W->call1("exp", fromBits(0xc2aeac50u)), 0.0f);
}

// Two plain products of the cubic and the table entries reached 3.14 ulp
// at 24.04 (exp) and 3.11 at -20.25 (exp10).
TEST_F(ExpLogWriters, ExpWithinThreeUlpWhereTheTwoProductsMissed) {
  // Floats near 24 are 2^-19, about 1.9e-6, apart. Adding 1e-6 after nextafter is just over half
  // of that and rounds up once more, so the loop visits every second float.
  for (float X = 24.0f; X < 24.08f; X = std::nextafter(X, 25.0f) + 1e-6f) {
    double Want = std::exp(double(X));
    // The spacing of floats at the reference: e^24.04 is about 2.76e10, ilogb gives 34, and one
    // ulp is 2^11.
    double Ulp = std::ldexp(1.0, std::ilogb(float(Want)) - 23);
    ASSERT_LE(std::fabs(W->call1("exp", X) - Want) / Ulp, 3.0) << X;
  }
  for (float X = -20.3f; X < -20.2f; X = std::nextafter(X, 0.0f) + 1e-6f) {
    // The standard library has no exp10, so pow in double serves as the reference.
    double Want = std::pow(10.0, double(X));
    double Ulp = std::ldexp(1.0, std::ilogb(float(Want)) - 23);
    ASSERT_LE(std::fabs(W->call1("exp10", X) - Want) / Ulp, 3.0) << X;
  }
}

TEST_F(ExpLogWriters, NativePowrSpecialValues) {
  // This powr differs from C pow, which returns 4 for (-2, 2) and 1 for (1, inf), (0, 0) and (inf,
  // 0); here all four are NaN. A base of -0.0 counts as zero, not as negative, and gives a
  // positive zero.
  struct Case {
    float X, Y;
    uint32_t Want;
  } Cases[] = {
      {-2.0f, 2.0f, 0x7fc00000u},     {-0.0f, 2.0f, 0},
      {1.0f, INFINITY, 0x7fc00000u},  {0.0f, 0.0f, 0x7fc00000u},
      {INFINITY, 0.0f, 0x7fc00000u},  {2.0f, -INFINITY, 0},
      {0.5f, -INFINITY, 0x7f800000u}, {0.0f, -1.0f, 0x7f800000u},
      {INFINITY, -1.0f, 0},           {1.0f, 3.0f, 0x3f800000u},
      {4.0f, 0.5f, 0x40000000u},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(bits(W->call2("powr", C.X, C.Y)), C.Want)
        << "powr(" << C.X << ", " << C.Y << ")";
}

// The builtin names contain a colon, which LLVM assembly accepts in a quoted name only.
const char *GLSLModule = R"(
declare float @"tanh_f:h"(float)
declare float @"sinh_f:h"(float)
declare float @"cosh_f:h"(float)
declare float @"pow_f:h"(float, float)
define float @tanh(float %x) {
  %r = call float @"tanh_f:h"(float %x)
  ret float %r
}
define float @sinh(float %x) {
  %r = call float @"sinh_f:h"(float %x)
  ret float %r
}
define float @cosh(float %x) {
  %r = call float @"cosh_f:h"(float %x)
  ret float %r
}
define float @pow(float %x, float %y) {
  %r = call float @"pow_f:h"(float %x, float %y)
  ret float %r
}
)";

TEST(GLSLExpWriters, HyperbolicsAndTheLimitOfTanh) {
  mathtest::Written W(GLSLModule, {&GLSLMathBuiltinTable});
  ASSERT_EQ(W.Error, "");
  auto &B = W.bench();
  // e^a overflows past 88.7: inf / inf, where the limit is 1.
  EXPECT_EQ(B.call<float(float)>("tanh", 100.0f), 1.0f);
  // On the negative side the limit must carry the sign of the argument.
  EXPECT_EQ(B.call<float(float)>("tanh", -1000.0f), -1.0f);
  EXPECT_NEAR(B.call<float(float)>("tanh", -2.0f), -0.9640276f, 1e-6);
  EXPECT_EQ(B.call<float(float)>("cosh", 0.0f), 1.0f);
  // The plain formula (e^x - e^-x) / 2 gives 1 - 1 = +0 here, so this checks that the sign of the
  // argument survives.
  EXPECT_EQ(bits(B.call<float(float)>("sinh", -0.0f)), 0x80000000u);
  EXPECT_NEAR(B.call<float(float)>("sinh", 1.0f), 1.1752012f, 1e-6);
  // Floats at 1024 are 2^-13 apart, so 1e-3 allows about eight ulp.
  EXPECT_NEAR(B.call<float(float, float)>("pow", 2.0f, 10.0f), 1024.0f, 1e-3);
  // A negative base gives NaN even for an even integral exponent, where C pow would return 4.
  EXPECT_TRUE(std::isnan(B.call<float(float, float)>("pow", -2.0f, 2.0f)));
}

// The core bound to test names: base e, 10 and 2, pairs out, and base e
// from a pair in.
void logE(vxmath::WriterArgs &A) { LogCore(A, 101, 2); }
// These wrappers have to stay above the test class LogCore: once declared, its name hides the
// function, and LogCore(A, 10, 2) would name the class.
void log10Pair(vxmath::WriterArgs &A) { LogCore(A, 10, 2); }
void log2Pair(vxmath::WriterArgs &A) { LogCore(A, 2, 2); }
// The last argument is the number of floats returned: 1 here, matching the plain float that
// core_e1 is declared with, and 2 for the rows returning <2 x float>.
void logEOne(vxmath::WriterArgs &A) { LogCore(A, 101, 1); }
// No row spells out core_e2p, which the module also calls, so a row's name acts as a prefix:
// core_e2 serves both the one-float and the pair input.
const BuiltinWriterEntry CoreRows[] = {
    {"core_e2", logE, 0, 0},
    {"core_10", log10Pair, 0, 0},
    {"core_2", log2Pair, 0, 0},
    {"core_e1", logEOne, 0, 0},
};
const BuiltinWriterTable CoreTable = {CoreRows, std::size(CoreRows)};

// @pair selects the core by %which: 1 is base 10, 2 is base 2, 3 is base e with a pair input, and
// other values fall to base e. %xlo is read in case 3 alone. The result leaves through %out, high
// part first, so C++ needs no vector return.
const char *CoreModule = R"(
declare <2 x float> @core_e2(float)
declare <2 x float> @core_e2p(float, float)
declare <2 x float> @core_10(float)
declare <2 x float> @core_2(float)
declare float @core_e1(float)
define void @pair(i32 %which, float %x, float %xlo, float* %out) {
  switch i32 %which, label %e [i32 1, label %ten
                               i32 2, label %two
                               i32 3, label %inpair]
e:
  %a = call <2 x float> @core_e2(float %x)
  br label %done
ten:
  %b = call <2 x float> @core_10(float %x)
  br label %done
two:
  %c = call <2 x float> @core_2(float %x)
  br label %done
inpair:
  %d = call <2 x float> @core_e2p(float %x, float %xlo)
  br label %done
done:
  %r = phi <2 x float> [%a, %e], [%b, %ten], [%c, %two], [%d, %inpair]
  %hi = extractelement <2 x float> %r, i32 0
  %lo = extractelement <2 x float> %r, i32 1
  store float %hi, float* %out
  %p = getelementptr float, float* %out, i32 1
  store float %lo, float* %p
  ret void
}
define float @one(float %x) {
  %r = call float @core_e1(float %x)
  ret float %r
}
)";

// Also written under the fast-math flags of -cl-fast-relaxed-math and
// optimised by opt-14 -O3: the pairs keep their low parts.
class LogCore : public ::testing::TestWithParam<mathtest::Flags> {};

TEST_P(LogCore, PairsOfTheCore) {
  mathtest::Written W(CoreModule, {&CoreTable}, {}, GetParam());
  ASSERT_EQ(W.Error, "");
  auto &B = W.bench();
  auto pair = [&](int Which, float X, float XLo = 0.0f) {
    // The preset -7 makes a missing store visible, since no expected pair contains it.
    float Out[2] = {-7.0f, -7.0f};
    mathtest::FlushScope Flush;
    B.call<void(int, float, float, float *)>("pair", Which, X, XLo, Out);
    // Encodings are returned so that NaN compares equal to itself and a low part of -0 differs
    // from 0.
    return std::make_pair(bits(Out[0]), bits(Out[1]));
  };
  using P = std::pair<uint32_t, uint32_t>;
  // log_b(2) is the pair of the C constants in every base.
  EXPECT_EQ(pair(0, 2.0f), P(0x3f317218u, 0xb102e308u));
  EXPECT_EQ(pair(1, 2.0f), P(0x3e9a209bu, 0xb2760860u));
  EXPECT_EQ(pair(2, 2.0f), P(0x3f800000u, 0u));
  EXPECT_EQ(pair(3, 2.0f, 0.0f), P(0x3f317218u, 0xb102e308u));
  EXPECT_EQ(pair(0, 1.0f), P(0u, 0u));
  // For zero, negative and infinite arguments the high part carries the special value and the low
  // part must be plain zero. These cases run under the relaxed flags too.
  EXPECT_EQ(pair(0, 0.0f), P(0xff800000u, 0u));
  EXPECT_EQ(pair(0, -1.0f), P(0x7fc00000u, 0u));
  EXPECT_EQ(pair(0, INFINITY), P(0x7f800000u, 0u));
  EXPECT_EQ(pair(2, 8.0f), P(0x40400000u, 0u));
  // The high part must be exactly 2; the low part is left open.
  EXPECT_EQ(pair(1, 100.0f).first, 0x40000000u);
  // ln(3 + 2^-30) from the pair equals ln 3 + 2^-30 / 3 to 2^-50.
  auto In = pair(3, 3.0f, 0x1p-30f);
  double Got = double(fromBits(In.first)) + double(fromBits(In.second));
  EXPECT_NEAR(Got, std::log(3.0) + 0x1p-30 / 3, 0x1p-45);
  // A value just above sqrt(2) reduces into the upper binade's lane 0.
  mathtest::FlushScope Flush;
  for (float X : {1.41421366f, 0.75f, 1e-30f, 3e38f, 1.0625f})
    EXPECT_NEAR(B.call<float(float)>("one", X), std::log(double(X)),
                std::fabs(std::log(double(X))) * 3e-7 + 1e-12)
        << X;
}

// Runs the test twice, with default flags and with relaxedO3, and names each run after its mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, LogCore, ::testing::Values(mathtest::Flags{}, mathtest::relaxedO3()),
    [](const auto &I) { return mathtest::modeName(I.param); });

} // namespace
