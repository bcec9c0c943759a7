//===- MendedFaultsTest.cpp - Results the library's rows must get right ---===//
//
// Each case here is one the plain reading of the algorithms gets wrong:
// tgamma and lgamma of constant bodies, ldexp losing the sign of a flushed
// zero, nextafter stepping from zero to the smallest normal, signed min,
// max and abs on unsigned GLSL lanes, and the NaN and zero cases of
// nextafter, minmag, maxmag, remquo and quantizeToF16.
//
//===----------------------------------------------------------------------===//

#include "MathBench.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <cmath>

using namespace llvm;
using mathtest::bits;
using mathtest::fromBits;

namespace {

// Wrappers with plain names around the mangled builtins. ldexp4 updates its vector in memory, so
// the host passes a pointer and no vector crosses the call; remquo hands its quotient back through
// q in the same way.
const char *OpenCLModule = R"(
declare spir_func float @_Z5ldexpfi(float, i32)
declare spir_func <4 x float> @_Z5ldexpDv4_fi(<4 x float>, i32)
declare spir_func float @_Z9nextafterff(float, float)
declare spir_func float @_Z6tgammaf(float)
declare spir_func float @_Z6lgammaf(float)
declare spir_func float @_Z6maxmagff(float, float)
declare spir_func float @_Z6minmagff(float, float)
declare spir_func float @_Z6remquoffPi(float, float, i32*)
define float @ldexp(float %x, i32 %n) {
  %r = call spir_func float @_Z5ldexpfi(float %x, i32 %n)
  ret float %r
}
define void @ldexp4(<4 x float>* %p, i32 %n) {
  %v = load <4 x float>, <4 x float>* %p
  %r = call spir_func <4 x float> @_Z5ldexpDv4_fi(<4 x float> %v, i32 %n)
  store <4 x float> %r, <4 x float>* %p
  ret void
}
define float @nextafter(float %x, float %y) {
  %r = call spir_func float @_Z9nextafterff(float %x, float %y)
  ret float %r
}
define float @tgamma(float %x) {
  %r = call spir_func float @_Z6tgammaf(float %x)
  ret float %r
}
define float @lgamma(float %x) {
  %r = call spir_func float @_Z6lgammaf(float %x)
  ret float %r
}
define float @maxmag(float %x, float %y) {
  %r = call spir_func float @_Z6maxmagff(float %x, float %y)
  ret float %r
}
define float @minmag(float %x, float %y) {
  %r = call spir_func float @_Z6minmagff(float %x, float %y)
  ret float %r
}
define float @remquo(float %x, float %y, i32* %q) {
  %r = call spir_func float @_Z6remquoffPi(float %x, float %y, i32* %q)
  ret float %r
}
)";

class MendedFaults : public ::testing::Test {
protected:
  // Each test gets a module of its own, written from both the name table and the class-writer
  // table. A fatal failure here keeps the test body from running.
  void SetUp() override {
    W = std::make_unique<mathtest::Written>(
        OpenCLModule, ArrayRef<const BuiltinWriterTable *>{&MathBuiltinTable},
        ArrayRef<const BuiltinClassWriterTable *>{&MathClassWriterTable});
    ASSERT_EQ(W->Error, "");
  }
  std::unique_ptr<mathtest::Written> W;
};

TEST_F(MendedFaults, LdexpKeepsTheSignOfAFlushedZero) {
  mathtest::FlushScope Flush;
  auto &B = W->bench();
  // 2^-200 is below even the smallest subnormal, 2^-149, so just the sign is left. The bits are
  // compared because -0 == 0 holds for floats.
  EXPECT_EQ(bits(B.call<float(float, int)>("ldexp", -1.0f, -200)), 0x80000000u);
  EXPECT_EQ(bits(B.call<float(float, int)>("ldexp", 1.0f, -200)), 0u);
  EXPECT_EQ(B.call<float(float, int)>("ldexp", 1.5f, 3), 12.0f);
  EXPECT_EQ(B.call<float(float, int)>("ldexp", -1.0f, 300), -INFINITY);
  // The plain vector load in ldexp4 assumes the type's natural alignment, hence alignas(16). The
  // lanes are scaled in place by one shared exponent.
  alignas(16) float V[4] = {-1.0f, 2.0f, -0.0f, 0x1p-100f};
  B.call<void(float *, int)>("ldexp4", V, -100);
  // Sign bit set and biased exponent 127 - 100 = 27, with a zero fraction.
  EXPECT_EQ(bits(V[0]), 0x8d800000u); // -2^-100
  EXPECT_EQ(V[1], 0x1p-99f);
  EXPECT_EQ(bits(V[2]), 0x80000000u);
  EXPECT_EQ(bits(V[3]), 0u); // 2^-200 flushed
}

// call2 runs with subnormals flushed, yet stepping away from zero must still return a subnormal.
// The body therefore can't get it from float arithmetic that flushes its result.
TEST_F(MendedFaults, NextafterFromZeroIsTheSmallestSubnormal) {
  EXPECT_EQ(bits(W->call2("nextafter", 0.0f, 1.0f)), 0x00000001u);
  EXPECT_EQ(bits(W->call2("nextafter", 0.0f, -1.0f)), 0x80000001u);
  EXPECT_EQ(bits(W->call2("nextafter", -0.0f, 1.0f)), 0x00000001u);
  // Equal values give y; stepping to zero keeps the sign of x.
  EXPECT_EQ(bits(W->call2("nextafter", 0.0f, -0.0f)), 0x80000000u);
  EXPECT_EQ(bits(W->call2("nextafter", -0.0f, 0.0f)), 0u);
  EXPECT_EQ(bits(W->call2("nextafter", fromBits(0x80000001u), 0.0f)),
            0x80000000u);
  // A step toward zero lowers the magnitude bits by one for either sign: 0x3f800000 becomes
  // 0x3f7fffff, and 0xbf800000 becomes 0xbf7fffff.
  EXPECT_EQ(bits(W->call2("nextafter", 1.0f, 0.0f)), 0x3f7fffffu);
  EXPECT_EQ(bits(W->call2("nextafter", -1.0f, 0.0f)), 0xbf7fffffu);
  EXPECT_TRUE(std::isnan(W->call2("nextafter", NAN, 1.0f)));
}

TEST_F(MendedFaults, TgammaSpecialValuesAndValues) {
  EXPECT_EQ(W->call1("tgamma", 0.0f), INFINITY);
  EXPECT_EQ(W->call1("tgamma", -0.0f), -INFINITY);
  EXPECT_EQ(W->call1("tgamma", INFINITY), INFINITY);
  EXPECT_TRUE(std::isnan(W->call1("tgamma", -INFINITY)));
  // Negative integers are poles and give NaN. -1e30 is one too, since a float of magnitude 2^23 or
  // more has no fraction bits.
  for (float N : {-1.0f, -2.0f, -37.0f, -1e30f})
    EXPECT_TRUE(std::isnan(W->call1("tgamma", N))) << N;
  EXPECT_TRUE(std::isnan(W->call1("tgamma", NAN)));
  // 39! is about 2e46, beyond the largest float, 3.4e38.
  EXPECT_EQ(W->call1("tgamma", 40.0f), INFINITY);
  struct Case {
    float X;
    double Want;
  } Cases[] = {{5.0f, 24.0},
               {0.5f, 1.7724538509055160},
               {-0.5f, -3.5449077018110321},
               {-2.5f, -0.94530872048294190},
               {10.25f, 639232.59877957679},
               {1e-5f, 99999.422794},
               {-40.3f, -1.56612349776e-48}};
  for (const Case &C : Cases) {
    float Got = W->call1("tgamma", C.X);
    // A relative tolerance means nothing once the result is flushed, so these rows check for a
    // zero with the right sign. tgamma(-40.3) is about -1.6e-48 and must come back as -0;
    // EXPECT_EQ with 0.0f would take either zero, hence the signbit test.
    if (std::fabs(C.Want) < 0x1p-126) {
      EXPECT_EQ(Got, 0.0f) << C.X; // below the normal range
      EXPECT_EQ(std::signbit(Got), std::signbit(C.Want)) << C.X;
      continue;
    }
    // The bound is 2^-20 of the value, which is 8 to 16 float units depending on where the value
    // lies between two powers of two.
    EXPECT_NEAR(Got, C.Want, std::fabs(C.Want) * 16 * 0x1p-24) << C.X;
  }
}

TEST_F(MendedFaults, LgammaSpecialValuesAndValues) {
  // The logarithm of 1 must be exactly +0 at both arguments, not merely close to it.
  EXPECT_EQ(bits(W->call1("lgamma", 1.0f)), 0u);
  EXPECT_EQ(bits(W->call1("lgamma", 2.0f)), 0u);
  // The poles at zero and the negative integers give +inf whatever the sign of x, unlike tgamma,
  // which returns NaN at negative integers.
  for (float X : {0.0f, -0.0f, -1.0f, -3.0f, INFINITY, -INFINITY})
    EXPECT_EQ(W->call1("lgamma", X), INFINITY) << X;
  EXPECT_TRUE(std::isnan(W->call1("lgamma", NAN)));
  struct Case {
    float X;
    double Want;
  } Cases[] = {{0.5f, 0.57236494292470009},     {10.0f, 12.801827480081469},
               {100.0f, 359.13420536957540},    {-2.5f, -0.056243716497674054},
               {1e30f, 6.80775527898213719e31}, {-100.5f, -364.90096830942736}};
  for (const Case &C : Cases) {
    // lgamma crosses zero between some of the negative poles, where a relative bound would become
    // far too tight. Small results get an absolute 2^-20 instead: for -2.5 that is 9.5e-7, where
    // the relative bound would be 5.4e-8.
    double Tol =
        std::fabs(C.Want) < 0.5 ? 0x1p-20 : std::fabs(C.Want) * 16 * 0x1p-24;
    EXPECT_NEAR(W->call1("lgamma", C.X), C.Want, Tol) << C.X;
  }
}

TEST_F(MendedFaults, MagnitudesLetANumberBeatANaN) {
  EXPECT_EQ(W->call2("maxmag", NAN, 5.0f), 5.0f);
  EXPECT_EQ(W->call2("minmag", NAN, 5.0f), 5.0f);
  // The number comes back unchanged, including the sign of a zero.
  EXPECT_EQ(bits(W->call2("maxmag", NAN, -0.0f)), 0x80000000u);
  EXPECT_EQ(W->call2("minmag", 3.0f, -NAN), 3.0f);
  EXPECT_TRUE(std::isnan(W->call2("maxmag", NAN, NAN)));
  // Magnitudes decide, but the operand is returned with its sign: a signed minimum of -3 and 2
  // would be -3, and a signed maximum 2.
  EXPECT_EQ(W->call2("minmag", -3.0f, 2.0f), 2.0f);
  EXPECT_EQ(W->call2("maxmag", -3.0f, 2.0f), -3.0f);
}

// The quotient is x / y rounded to the nearest integer, ties to even, and the remainder is x - q *
// y. For 7 and 2, 3.5 rounds to 4 and leaves 7 - 8 = -1. 1e30f is a multiple of 3 whose quotient
// is divisible by 2^76, so the low quotient bits that are returned are 0.
TEST_F(MendedFaults, RemquoCases) {
  mathtest::FlushScope Flush;
  struct Case {
    float X, Y, R;
    int Q;
  } Cases[] = {{5.0f, 3.0f, -1.0f, 2},
               {-5.0f, 3.0f, 1.0f, -2},
               {7.0f, 2.0f, -1.0f, 4},
               {4.5f, 1.5f, 0.0f, 3},
               {1.0f, 3.0f, 1.0f, 0},
               {3.0f, 3.0f, 0.0f, 1},
               {0.0f, 2.0f, 0.0f, 0},
               {1e30f, 3.0f, 0.0f, 0},
               // The remainder 0.1379 * 2^-126 is flushed with its sign.
               {-0x1.0273aap-125f, -0x1.14671ap-126f, 0.0f, 2},
               {0x1.0273aap-125f, 0x1.14671ap-126f, -0.0f, 2}};
  for (const Case &C : Cases) {
    // No row expects -99, so a body that never stores the quotient fails.
    int Q = -99;
    float R =
        W->bench().call<float(float, float, int *)>("remquo", C.X, C.Y, &Q);
    // Bits tell the 0.0 and -0.0 of the last two rows apart.
    EXPECT_EQ(bits(R), bits(C.R)) << C.X << ", " << C.Y;
    EXPECT_EQ(Q, C.Q) << C.X << ", " << C.Y;
  }
}

// GLSL names carry the element kind after the identifier.
const char *GLSLModule = R"(
declare i32 @"max_u:m"(i32, i32)
declare i32 @"min_u:h"(i32, i32)
declare i32 @"max_i:h"(i32, i32)
declare i32 @"abs_u:m"(i32)
declare i32 @"abs_i:m"(i32)
declare float @"quantizeToF16:h"(float)
define float @__KVT_QuantizeToF16(float %x) {
  %h = fptrunc float %x to half
  %f = fpext half %h to float
  ret float %f
}
define i32 @umax(i32 %a, i32 %b) {
  %r = call i32 @"max_u:m"(i32 %a, i32 %b)
  ret i32 %r
}
define i32 @umin(i32 %a, i32 %b) {
  %r = call i32 @"min_u:h"(i32 %a, i32 %b)
  ret i32 %r
}
define i32 @smax(i32 %a, i32 %b) {
  %r = call i32 @"max_i:h"(i32 %a, i32 %b)
  ret i32 %r
}
define i32 @uabs(i32 %a) {
  %r = call i32 @"abs_u:m"(i32 %a)
  ret i32 %r
}
define i32 @sabs(i32 %a) {
  %r = call i32 @"abs_i:m"(i32 %a)
  ret i32 %r
}
define float @quantize(float %x) {
  %r = call float @"quantizeToF16:h"(float %x)
  ret float %r
}
)";

// Read as signed, 0xFFFFFFFF is -1, so a signed maximum would return 1 and a signed minimum
// 0xFFFFFFFF. The smax and sabs calls check that the signed names still compare as signed.
TEST(MendedGLSLFaults, UnsignedLanesCompareUnsigned) {
  mathtest::Written W(GLSLModule, {&GLSLMathBuiltinTable});
  ASSERT_EQ(W.Error, "");
  auto &B = W.bench();
  EXPECT_EQ(B.call<uint32_t(uint32_t, uint32_t)>("umax", 0xFFFFFFFFu, 1u),
            0xFFFFFFFFu);
  EXPECT_EQ(B.call<uint32_t(uint32_t, uint32_t)>("umin", 0xFFFFFFFFu, 1u), 1u);
  EXPECT_EQ(B.call<int32_t(int32_t, int32_t)>("smax", -1, 1), 1);
  // Unsigned abs returns its argument; a signed one would negate this value to 0x7FFFFFFB.
  EXPECT_EQ(B.call<uint32_t(uint32_t)>("uabs", 0x80000005u), 0x80000005u);
  EXPECT_EQ(B.call<int32_t(int32_t)>("sabs", -5), 5);
}

TEST(MendedGLSLFaults, QuantizeToF16RoundsBelowTheOverflowBoundary) {
  mathtest::Written W(GLSLModule, {&GLSLMathBuiltinTable});
  ASSERT_EQ(W.Error, "");
  auto &B = W.bench();
  // 65504 is the largest half, and the next step would be 65536. Values below the midpoint 65520
  // round down to 65504; the midpoint itself goes to infinity.
  EXPECT_EQ(B.call<float(float)>("quantize", 65510.0f), 65504.0f);
  EXPECT_EQ(B.call<float(float)>("quantize", 65520.0f), INFINITY);
  EXPECT_EQ(B.call<float(float)>("quantize", -1e5f), -INFINITY);
  // 1e-5 is below the smallest normal half, 2^-14 or about 6.1e-5. The expected result is a zero
  // that keeps the sign, although no FlushScope is open here.
  EXPECT_EQ(bits(B.call<float(float)>("quantize", -1e-5f)), 0x80000000u);
  EXPECT_EQ(B.call<float(float)>("quantize", 1.0f), 1.0f);
}

} // namespace
