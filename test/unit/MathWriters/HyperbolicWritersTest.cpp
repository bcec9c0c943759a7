//===- HyperbolicWritersTest.cpp - sinh to atanh, their GLSL forms, erfc --===//
//
// Special values and saturation of the OpenCL writers, their half paths and
// vector forms, and the inputs where the plain algorithms go wrong: erfc as
// 1 - erf past 3.47 and at the infinities, tanh moved toward zero for
// negative x, sinh and cosh at their overflow bound, asinh of half through
// x*x in half or through sqrt(x*x + 1) + x for negative x.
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

const char *OpenCLModule = R"(
declare spir_func float @_Z4sinhf(float)
declare spir_func float @_Z4coshf(float)
declare spir_func float @_Z4tanhf(float)
declare spir_func float @_Z5asinhf(float)
declare spir_func float @_Z5acoshf(float)
declare spir_func float @_Z5atanhf(float)
declare spir_func float @_Z4erfcf(float)
declare spir_func half @_Z5asinhDh(half)
declare spir_func half @_Z5acoshDh(half)
declare spir_func half @_Z4sinhDh(half)
declare spir_func <4 x float> @_Z4tanhDv4_f(<4 x float>)
declare spir_func <4 x float> @_Z4erfcDv4_f(<4 x float>)
define float @sinh(float %x) {
  %r = call spir_func float @_Z4sinhf(float %x)
  ret float %r
}
define float @cosh(float %x) {
  %r = call spir_func float @_Z4coshf(float %x)
  ret float %r
}
define float @tanh(float %x) {
  %r = call spir_func float @_Z4tanhf(float %x)
  ret float %r
}
define float @asinh(float %x) {
  %r = call spir_func float @_Z5asinhf(float %x)
  ret float %r
}
define float @acosh(float %x) {
  %r = call spir_func float @_Z5acoshf(float %x)
  ret float %r
}
define float @atanh(float %x) {
  %r = call spir_func float @_Z5atanhf(float %x)
  ret float %r
}
define float @erfc(float %x) {
  %r = call spir_func float @_Z4erfcf(float %x)
  ret float %r
}
define float @asinhh(float %x) {
  %h = fptrunc float %x to half
  %r = call spir_func half @_Z5asinhDh(half %h)
  %f = fpext half %r to float
  ret float %f
}
define float @acoshh(float %x) {
  %h = fptrunc float %x to half
  %r = call spir_func half @_Z5acoshDh(half %h)
  %f = fpext half %r to float
  ret float %f
}
define float @sinhh(float %x) {
  %h = fptrunc float %x to half
  %r = call spir_func half @_Z4sinhDh(half %h)
  %f = fpext half %r to float
  ret float %f
}
define void @tanh4(<4 x float>* %p) {
  %v = load <4 x float>, <4 x float>* %p
  %r = call spir_func <4 x float> @_Z4tanhDv4_f(<4 x float> %v)
  store <4 x float> %r, <4 x float>* %p
  ret void
}
define void @erfc4(<4 x float>* %p) {
  %v = load <4 x float>, <4 x float>* %p
  %r = call spir_func <4 x float> @_Z4erfcDv4_f(<4 x float> %v)
  store <4 x float> %r, <4 x float>* %p
  ret void
}
)";

using RefFn = double (*)(double);

// The error of Got in units of the float nearest to the double reference
// (the host's double functions are far more accurate than a float unit).
double ulpError(RefFn Fn, float X, float Got) {
  double Ref = Fn(double(X));
  int E = Ref == 0 ? -126 : std::max(std::ilogb(Ref), -126);
  return std::fabs(double(Got) - Ref) / std::ldexp(1.0, E - 23);
}
double Sinh(double X) { return std::sinh(X); }
double Cosh(double X) { return std::cosh(X); }
double Tanh(double X) { return std::tanh(X); }
double Asinh(double X) { return std::asinh(X); }
double Acosh(double X) { return std::acosh(X); }
double Atanh(double X) { return std::atanh(X); }
double Erfc(double X) { return std::erfc(X); }

class HyperbolicWriters : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    W = new mathtest::Written(
        OpenCLModule, ArrayRef<const BuiltinWriterTable *>{&MathBuiltinTable});
  }
  static void TearDownTestSuite() {
    delete W;
    W = nullptr;
  }
  void SetUp() override { ASSERT_EQ(W->Error, ""); }
  static float call(const char *Fn, float X) {
    mathtest::FlushScope Flush;
    return W->bench().call<float(float)>(Fn, X);
  }
  static mathtest::Written *W;
};
mathtest::Written *HyperbolicWriters::W = nullptr;

TEST_F(HyperbolicWriters, SpecialValuesAndSaturation) {
  const uint32_t NaN = 0x7fc00000u, Inf = 0x7f800000u, NegInf = 0xff800000u;
  struct Case {
    const char *Fn;
    float X;
    uint32_t Want;
  } Cases[] = {
      {"sinh", -0.0f, 0x80000000u},
      {"sinh", 90.0f, Inf},
      {"sinh", -90.0f, NegInf},
      {"sinh", NAN, NaN},
      {"sinh", 1e-4f, bits(1e-4f)},
      {"cosh", 0.0f, bits(1.0f)},
      {"cosh", -90.0f, Inf},
      {"cosh", NAN, NaN},
      {"cosh", -INFINITY, Inf},
      {"tanh", 9.6f, bits(1.0f)},
      {"tanh", -9.6f, bits(-1.0f)},
      {"tanh", 1e-4f, bits(1e-4f)},
      {"tanh", -0.0f, 0x80000000u},
      {"tanh", -INFINITY, bits(-1.0f)},
      {"tanh", NAN, NaN},
      {"atanh", 1.0f, Inf},
      {"atanh", -1.0f, NegInf},
      {"atanh", 1.5f, NaN},
      {"atanh", -0.0f, 0x80000000u},
      {"atanh", INFINITY, NaN},
      {"asinh", -0.0f, 0x80000000u},
      {"asinh", 1e-4f, bits(1e-4f)},
      {"asinh", INFINITY, Inf},
      {"asinh", -INFINITY, NegInf},
      {"acosh", 1.0f, 0},
      {"acosh", 0.5f, NaN},
      {"acosh", INFINITY, Inf},
      {"acosh", -INFINITY, NaN},
      {"erfc", 0.0f, bits(1.0f)},
      {"erfc", -5.0f, bits(2.0f)},
      {"erfc", 10.0f, 0},
      {"erfc", NAN, NaN},
  };
  for (const Case &C : Cases) {
    float Got = call(C.Fn, C.X);
    if (C.Want == NaN)
      EXPECT_TRUE(std::isnan(Got)) << C.Fn << "(" << C.X << ")";
    else
      EXPECT_EQ(bits(Got), C.Want) << C.Fn << "(" << C.X << ") = " << Got;
  }
  EXPECT_TRUE(std::isnan(call("asinh", NAN)));
  EXPECT_TRUE(std::isnan(call("acosh", NAN)));
  // cosh is even; above 7.972 sinh is e^|x| / 2 with the sign of x.
  EXPECT_EQ(bits(call("cosh", -2.0f)), bits(call("cosh", 2.0f)));
  EXPECT_EQ(call("sinh", -10.0f), -call("sinh", 10.0f));
  EXPECT_LT(ulpError(Sinh, -10.0f, call("sinh", -10.0f)), 4);
  // ln 2 + ln 2000 from the pair (2000, 0).
  EXPECT_LT(ulpError(Asinh, -2000.0f, call("asinh", -2000.0f)), 4);
}

// Inputs of every range of each writer within its bound.
TEST_F(HyperbolicWriters, WithinTheirBounds) {
  struct Case {
    const char *Fn;
    RefFn Ref;
    double Bound;
    std::initializer_list<float> Xs;
  } Cases[] = {
      {"sinh", Sinh, 4, {1e-3f, 0.9f, -1.49f, 1.5f, 3.0f, -7.9f, 8.1f, 89.0f}},
      {"cosh", Cosh, 4, {1e-3f, 0.9f, -1.49f, 1.5f, 3.0f, -7.9f, 8.1f, 89.0f}},
      {"tanh", Tanh, 5, {1e-3f, 0.2f, -0.34f, 0.36f, -1.0f, 4.0f, -9.5f}},
      {"atanh", Atanh, 5, {1e-3f, -0.2f, 0.5f, -0.9f, 0.99999994f}},
      {"asinh", Asinh, 4, {1e-3f, -0.2f, 0.36f, -1.0f, 30.0f, 1750.0f, -1e30f}},
      {"acosh", Acosh, 4, {1.0000001f, 1.5f, 10.0f, 1750.0f, 1760.0f, 3e38f}},
      {"erfc",
       Erfc,
       16,
       {0.1f, -0.46f, 0.5f, 1.2f, 2.5f, 3.5f, 5.0f, 9.0f, -1.0f, -3.0f}},
  };
  for (const Case &C : Cases)
    for (float X : C.Xs)
      EXPECT_LT(ulpError(C.Ref, X, call(C.Fn, X)), C.Bound)
          << C.Fn << "(" << X << ") = " << call(C.Fn, X);
}

// 1 - erf(x) is 0 where erf has rounded to 1 (from 3.4655) though erfc is
// normal up to 9.19, and 1 - erf(+-inf) was written as NaN.
TEST_F(HyperbolicWriters, ErfcHasItsOwnTail) {
  EXPECT_EQ(bits(call("erfc", INFINITY)), 0u);
  EXPECT_EQ(bits(call("erfc", -INFINITY)), bits(2.0f));
  for (float X : {2.0f, 3.4655f, 4.0f, 6.0f, 8.0f, 9.1f, 9.19f}) {
    float Got = call("erfc", X);
    EXPECT_GT(Got, 0.0f) << X;
    EXPECT_LT(ulpError(Erfc, X, Got), 16) << X << ": " << Got;
  }
  alignas(16) float V[4] = {-INFINITY, 3.0f, INFINITY, -0.25f};
  {
    mathtest::FlushScope Flush;
    W->bench().call<void(float *)>("erfc4", V);
  }
  EXPECT_EQ(V[0], 2.0f);
  EXPECT_EQ(V[1], call("erfc", 3.0f));
  EXPECT_EQ(bits(V[2]), 0u);
  EXPECT_EQ(V[3], call("erfc", -0.25f));
}

// Taking a negative result one unit toward zero put tanh 5.39 ulp away at
// -0.4557; tanh is odd.
TEST_F(HyperbolicWriters, TanhIsOdd) {
  for (float X : {-0x1.d2adbep-2f, -0x1.c12b12p-2f, -0.5f, -2.0f, -9.0f}) {
    EXPECT_EQ(call("tanh", X), -call("tanh", -X)) << X;
    EXPECT_LT(ulpError(Tanh, X, call("tanh", X)), 5) << X;
  }
  alignas(16) float V[4] = {-0x1.d2adbep-2f, 0.5f, -9.6f, 1e-4f};
  {
    mathtest::FlushScope Flush;
    W->bench().call<void(float *)>("tanh4", V);
  }
  EXPECT_EQ(V[0], call("tanh", -0x1.d2adbep-2f));
  EXPECT_EQ(V[1], call("tanh", 0.5f));
  EXPECT_EQ(V[2], -1.0f);
  EXPECT_EQ(V[3], 1e-4f);
}

// sinh and cosh of the overflow bound itself overflow: e^x / 2 there has
// an all-ones exponent, a NaN.
TEST_F(HyperbolicWriters, OverflowBoundIsInfinite) {
  const float Bound = 0x1.65a9fap+6f; // 89.4159927
  EXPECT_EQ(call("sinh", Bound), INFINITY);
  EXPECT_EQ(call("sinh", -Bound), -INFINITY);
  EXPECT_EQ(call("cosh", -Bound), INFINITY);
  float Below = std::nextafter(Bound, 0.0f);
  EXPECT_LT(ulpError(Sinh, Below, call("sinh", Below)), 4);
  EXPECT_LT(ulpError(Cosh, -Below, call("cosh", -Below)), 4);
}

TEST_F(HyperbolicWriters, HalfArguments) {
  EXPECT_EQ(call("asinhh", INFINITY), INFINITY);
  EXPECT_EQ(call("asinhh", -INFINITY), -INFINITY);
  EXPECT_EQ(bits(call("asinhh", -0.0f)), 0x80000000u);
  EXPECT_NEAR(call("acoshh", 300.0f), 6.3969297, 0.004);
  EXPECT_TRUE(std::isnan(call("acoshh", 0.5f)));
  EXPECT_EQ(call("acoshh", INFINITY), INFINITY);
  EXPECT_NEAR(call("sinhh", 2.0f), 3.6268604, 0.002);
  // sqrt(x*x + 1) + x cancels for negative x: to 0 (a result of -inf)
  // from -4096 on.
  for (float X : {-60000.0f, -300.0f, -5.0f})
    EXPECT_NEAR(call("asinhh", X), std::asinh(double(X)),
                std::fabs(std::asinh(double(X))) * 0x1p-10)
        << X;
}

// NaN tests are self-comparisons x != x.
unsigned nanTests(const Module &M) {
  unsigned N = 0;
  for (const Function &F : M)
    for (const Instruction &I : instructions(F))
      if (auto *C = dyn_cast<FCmpInst>(&I))
        N += C->getOperand(0) == C->getOperand(1);
  return N;
}

// With finite math only, sinh, cosh, tanh and erfc (and the exponential
// and erf they call) leave their NaN tests out.
TEST(HyperbolicFlags, FiniteMathOnlyDropsTheNaNTests) {
  const char *IR = R"(
declare spir_func float @_Z4sinhf(float)
declare spir_func float @_Z4coshf(float)
declare spir_func float @_Z4tanhf(float)
declare spir_func float @_Z4erfcf(float)
define float @all(float %x) {
  %a = call spir_func float @_Z4sinhf(float %x)
  %b = call spir_func float @_Z4coshf(float %a)
  %c = call spir_func float @_Z4tanhf(float %b)
  %d = call spir_func float @_Z4erfcf(float %c)
  ret float %d
}
)";
  mathtest::Written Plain(IR, {&MathBuiltinTable});
  ASSERT_EQ(Plain.Error, "");
  mathtest::Written Finite(IR, {&MathBuiltinTable}, {},
                           mathtest::finiteMathOnly());
  ASSERT_EQ(Finite.Error, "");
  EXPECT_GE(nanTests(*Plain.M), 4u);
  EXPECT_EQ(nanTests(*Finite.M), 0u);
  mathtest::FlushScope Flush;
  EXPECT_NEAR(Finite.bench().call<float(float)>("all", 0.5f),
              Plain.bench().call<float(float)>("all", 0.5f), 1e-6);
}

const char *GLSLModule = R"(
declare float @"asinh_f:h"(float)
declare float @"acosh_f:h"(float)
declare float @"atanh_f:h"(float)
declare half @"asinh_h:h"(half)
declare half @"atanh_h:h"(half)
define float @asinh(float %x) {
  %r = call float @"asinh_f:h"(float %x)
  ret float %r
}
define float @acosh(float %x) {
  %r = call float @"acosh_f:h"(float %x)
  ret float %r
}
define float @atanh(float %x) {
  %r = call float @"atanh_f:h"(float %x)
  ret float %r
}
define float @asinhh(float %x) {
  %h = fptrunc float %x to half
  %r = call half @"asinh_h:h"(half %h)
  %f = fpext half %r to float
  ret float %f
}
define float @atanhh(float %x) {
  %h = fptrunc float %x to half
  %r = call half @"atanh_h:h"(half %h)
  %f = fpext half %r to float
  ret float %f
}
)";

TEST(GLSLHyperbolicWriters, FormulasWithTheSignOfX) {
  mathtest::Written G(GLSLModule, {&GLSLMathBuiltinTable});
  ASSERT_EQ(G.Error, "");
  mathtest::FlushScope Flush;
  auto &B = G.bench();
  auto F = [&](const char *Fn, float X) { return B.call<float(float)>(Fn, X); };
  EXPECT_NEAR(F("asinh", 1.0f), 0.8813736f, 1e-6);
  EXPECT_NEAR(F("asinh", -3.0f), -1.8184465f, 1e-6);
  EXPECT_NEAR(F("acosh", 2.0f), 1.3169579f, 1e-6);
  EXPECT_NEAR(F("acosh", -2.0f), -1.3169579f, 1e-6);
  EXPECT_TRUE(std::isnan(F("acosh", 0.5f)));
  EXPECT_NEAR(F("atanh", 0.5f), 0.5493061f, 1e-6);
  EXPECT_NEAR(F("atanh", -0.5f), -0.5493061f, 1e-6);
  EXPECT_EQ(F("atanh", 1.0f), INFINITY);
  EXPECT_EQ(F("atanh", -1.0f), -INFINITY);
  EXPECT_NEAR(F("atanhh", 0.5f), 0.5493061f, 0.001);
  // a*a overflows float from 2^64 on: there log(2a) is log(a) + ln 2.
  EXPECT_NEAR(F("asinh", 1e20f), 46.744849f, 1e-5);
  EXPECT_NEAR(F("acosh", -1e30f), -69.7707f, 1e-4);
}

// In half, a*a overflows from 256 on: asinh was infinite there.
TEST(GLSLHyperbolicWriters, HalfAsinhIsComputedInFloat) {
  mathtest::Written G(GLSLModule, {&GLSLMathBuiltinTable});
  ASSERT_EQ(G.Error, "");
  mathtest::FlushScope Flush;
  for (float X : {256.0f, 300.0f, -1000.0f, 65504.0f}) {
    float Got = G.bench().call<float(float)>("asinhh", X);
    EXPECT_NEAR(Got, std::asinh(double(X)), 0.01) << X;
  }
}

} // namespace
