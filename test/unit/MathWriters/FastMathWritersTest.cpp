//===- FastMathWritersTest.cpp - Float pairs under the fast-math flags ----===//
//
// The bodies are written as a compile with -cl-fast-relaxed-math writes
// them (fast math and finite math only) and then optimised by opt-14 -O3.
// The writers that carry float pairs keep their error terms there, so on
// finite arguments with finite results they stay within the full-profile
// bounds, far inside the relaxed ones. Folded error terms show at once:
// log1p of 3e-8 loses the argument, pow(1 + 2^-20, 5e6) thousands of ulp.
//
//===----------------------------------------------------------------------===//

#include "MathBench.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstring>
#include <random>

using namespace llvm;

namespace {

const char *Module = R"(
declare spir_func float @_Z3powff(float, float)
declare spir_func float @_Z4powrff(float, float)
declare spir_func float @_Z4pownfi(float, i32)
declare spir_func float @_Z5rootnfi(float, i32)
declare spir_func float @_Z5log1pf(float)
declare spir_func float @_Z3expf(float)
declare spir_func float @_Z5exp10f(float)
declare spir_func float @_Z5expm1f(float)
declare spir_func float @_Z6tgammaf(float)
declare spir_func float @_Z5asinhf(float)
declare spir_func float @_Z5acoshf(float)
declare spir_func float @_Z5atanhf(float)
declare spir_func float @_Z4sinhf(float)
declare spir_func float @_Z4coshf(float)
declare spir_func float @_Z4tanhf(float)
declare spir_func float @_Z4erfcf(float)
define float @pow(float %x, float %y) {
  %r = call spir_func float @_Z3powff(float %x, float %y)
  ret float %r
}
define float @powr(float %x, float %y) {
  %r = call spir_func float @_Z4powrff(float %x, float %y)
  ret float %r
}
define float @pown(float %x, float %n) {
  %i = fptosi float %n to i32
  %r = call spir_func float @_Z4pownfi(float %x, i32 %i)
  ret float %r
}
define float @rootn(float %x, float %n) {
  %i = fptosi float %n to i32
  %r = call spir_func float @_Z5rootnfi(float %x, i32 %i)
  ret float %r
}
define float @log1p(float %x, float %unused) {
  %r = call spir_func float @_Z5log1pf(float %x)
  ret float %r
}
define float @exp(float %x, float %unused) {
  %r = call spir_func float @_Z3expf(float %x)
  ret float %r
}
define float @exp10(float %x, float %unused) {
  %r = call spir_func float @_Z5exp10f(float %x)
  ret float %r
}
define float @expm1(float %x, float %unused) {
  %r = call spir_func float @_Z5expm1f(float %x)
  ret float %r
}
define float @tgamma(float %x, float %unused) {
  %r = call spir_func float @_Z6tgammaf(float %x)
  ret float %r
}
define float @asinh(float %x, float %unused) {
  %r = call spir_func float @_Z5asinhf(float %x)
  ret float %r
}
define float @acosh(float %x, float %unused) {
  %r = call spir_func float @_Z5acoshf(float %x)
  ret float %r
}
define float @atanh(float %x, float %unused) {
  %r = call spir_func float @_Z5atanhf(float %x)
  ret float %r
}
define float @sinh(float %x, float %unused) {
  %r = call spir_func float @_Z4sinhf(float %x)
  ret float %r
}
define float @cosh(float %x, float %unused) {
  %r = call spir_func float @_Z4coshf(float %x)
  ret float %r
}
define float @tanh(float %x, float %unused) {
  %r = call spir_func float @_Z4tanhf(float %x)
  ret float %r
}
define float @erfc(float %x, float %unused) {
  %r = call spir_func float @_Z4erfcf(float %x)
  ret float %r
}
)";

double rootnRef(double X, double N) {
  double R = std::pow(std::fabs(X), 1.0 / N);
  return X < 0 ? -R : R;
}
double exp10Ref(double X, double) { return std::pow(10.0, X); }

struct Range {
  float Lo, Hi;
  bool Integral; // drawn as an integer
};

// One function on a box of arguments (the second range ignored by the
// unary ones).
struct Case {
  const char *Fn;
  double Bound;
  double (*Ref)(double, double);
  Range X, Y;
};

double powRef(double X, double Y) { return std::pow(X, Y); }
template <double (*F)(double)> double unary(double X, double) { return F(X); }

const Case Cases[] = {
    {"pow", 16, powRef, {0.01f, 10.0f, false}, {-20.0f, 20.0f, false}},
    // The product y * log2(x) needs its low part.
    {"pow", 16, powRef, {1.0f, 1.00001f, false}, {1e5f, 5e6f, false}},
    // An odd power of a negative base is negative.
    {"pow", 16, powRef, {-4.0f, -0.25f, false}, {-15.0f, 15.0f, true}},
    {"powr", 16, powRef, {0.01f, 100.0f, false}, {-10.0f, 10.0f, false}},
    {"pown", 16, powRef, {-4.0f, 4.0f, false}, {-30.0f, 30.0f, true}},
    {"rootn", 16, rootnRef, {0.001f, 1e6f, false}, {1.0f, 20.0f, true}},
    {"rootn", 16, rootnRef, {-1e6f, -0.001f, false}, {-9.0f, 9.0f, true}},
    {"log1p", 2, unary<std::log1p>, {-0.9f, 10.0f, false}, {0, 0, false}},
    // 1 + x rounds away most of x: the pair keeps it.
    {"log1p", 2, unary<std::log1p>, {2e-8f, 1e-4f, false}, {0, 0, false}},
    {"exp", 3, unary<std::exp>, {-80.0f, 80.0f, false}, {0, 0, false}},
    {"exp10", 3, exp10Ref, {-35.0f, 35.0f, false}, {0, 0, false}},
    {"expm1", 3, unary<std::expm1>, {-10.0f, 80.0f, false}, {0, 0, false}},
    {"tgamma", 16, unary<std::tgamma>, {0.5f, 30.0f, false}, {0, 0, false}},
    // x*x + 1 and x*x - 1 as pairs, their roots refined in pairs.
    {"asinh", 4, unary<std::asinh>, {0.35f, 1700.0f, false}, {0, 0, false}},
    {"asinh", 4, unary<std::asinh>, {-3.0f, -0.35f, false}, {0, 0, false}},
    {"acosh", 4, unary<std::acosh>, {1.0f, 1700.0f, false}, {0, 0, false}},
    {"acosh", 4, unary<std::acosh>, {1.0f, 1.01f, false}, {0, 0, false}},
    {"atanh", 5, unary<std::atanh>, {-0.99f, 0.99f, false}, {0, 0, false}},
    {"sinh", 4, unary<std::sinh>, {-80.0f, 80.0f, false}, {0, 0, false}},
    {"cosh", 4, unary<std::cosh>, {-80.0f, 80.0f, false}, {0, 0, false}},
    {"tanh", 5, unary<std::tanh>, {-9.0f, 9.0f, false}, {0, 0, false}},
    // x*x as a pair in the exponential of the tail.
    {"erfc", 16, unary<std::erfc>, {-3.0f, 9.0f, false}, {0, 0, false}},
};

double ulpError(float Got, double Ref) {
  int E = Ref == 0 ? -126 : std::ilogb(Ref);
  return std::fabs(double(Got) - Ref) / std::ldexp(1.0, std::max(E, -126) - 23);
}

TEST(FastMathWriters, PairWritersKeepTheirBoundsAfterO3) {
  mathtest::Written W(Module, {&MathBuiltinTable}, {}, mathtest::relaxedO3());
  ASSERT_EQ(W.Error, "");
  std::mt19937 Rng(29);
  auto draw = [&](const Range &R) {
    float U = float(Rng() >> 8) * 0x1p-24f;
    float V = R.Lo + (R.Hi - R.Lo) * U;
    return R.Integral ? std::round(V) : V;
  };
  for (const Case &C : Cases) {
    double Worst = 0;
    float WorstX = 0, WorstY = 0;
    for (int I = 0; I < 2000; ++I) {
      float X = draw(C.X), Y = draw(C.Y);
      // rootn of a negative x takes odd n only.
      if (!std::strcmp(C.Fn, "rootn") &&
          (Y == 0 || (X < 0 && !std::fmod(Y, 2))))
        continue;
      double Ref = C.Ref(X, Y);
      if (!std::isfinite(Ref) || std::fabs(Ref) < 0x1p-126 ||
          std::fabs(Ref) > 0x1.fffffep127)
        continue;
      float Got;
      {
        mathtest::FlushScope Flush;
        Got = W.bench().call<float(float, float)>(C.Fn, X, Y);
      }
      double E = std::isnan(Got) ? INFINITY : ulpError(Got, Ref);
      if (E > Worst) {
        Worst = E;
        WorstX = X;
        WorstY = Y;
      }
    }
    EXPECT_LE(Worst, C.Bound) << C.Fn << "(" << WorstX << ", " << WorstY
                              << ") on [" << C.X.Lo << ", " << C.X.Hi << "]";
  }
}

} // namespace
