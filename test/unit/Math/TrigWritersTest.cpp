//===- TrigWritersTest.cpp - sinpi .. atan2pi written and run -------------===//
//
// The table-written trigonometric bodies on the bench: the special values
// OpenCL fixes, and the error in ulp against long double references on
// edge and random inputs.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

#include "MathTestSupport.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"

#include "gtest/gtest.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>

using namespace llvm;

namespace {

using namespace mathtest;

// Each wrapper gives a mangled built-in a plain name. The tests use that name both to call it on
// the bench and to ask written() whether it can be run. Vectors go through a pointer and are
// updated in place.
const char *PiScaledIR = R"(
declare float @_Z5sinpif(float)
declare float @_Z5cospif(float)
declare float @_Z5tanpif(float)
declare float @_Z3erff(float)
declare <4 x float> @_Z5sinpiDv4_f(<4 x float>)
define float @sinpi(float %x) {
  %r = call float @_Z5sinpif(float %x)
  ret float %r
}
define float @cospi(float %x) {
  %r = call float @_Z5cospif(float %x)
  ret float %r
}
define float @tanpi(float %x) {
  %r = call float @_Z5tanpif(float %x)
  ret float %r
}
define float @erf(float %x) {
  %r = call float @_Z3erff(float %x)
  ret float %r
}
define void @sinpi4(<4 x float>* %p) {
  %v = load <4 x float>, <4 x float>* %p
  %r = call <4 x float> @_Z5sinpiDv4_f(<4 x float> %v)
  store <4 x float> %r, <4 x float>* %p
  ret void
}
)";

// Holds the OpenCL and the graphics tangent in one module, so that a test can compare the two on
// the same bench.
const char *InverseIR = R"(
declare float @_Z8lgamma_rfPi(float, i32*)
declare float @_Z4asinf(float)
declare float @_Z4acosf(float)
declare float @_Z6asinpif(float)
declare float @_Z6acospif(float)
declare float @_Z6atanpif(float)
declare float @_Z5atan2ff(float, float)
declare float @_Z7atan2piff(float, float)
declare float @"tan(f1;:m"(float)
define float @lgamma_r(float %x, i32* %s) {
  %r = call float @_Z8lgamma_rfPi(float %x, i32* %s)
  ret float %r
}
define float @asin(float %x) {
  %r = call float @_Z4asinf(float %x)
  ret float %r
}
define float @acos(float %x) {
  %r = call float @_Z4acosf(float %x)
  ret float %r
}
define float @asinpi(float %x) {
  %r = call float @_Z6asinpif(float %x)
  ret float %r
}
define float @acospi(float %x) {
  %r = call float @_Z6acospif(float %x)
  ret float %r
}
define float @atanpi(float %x) {
  %r = call float @_Z6atanpif(float %x)
  ret float %r
}
define float @atan2(float %y, float %x) {
  %r = call float @_Z5atan2ff(float %y, float %x)
  ret float %r
}
define float @atan2pi(float %y, float %x) {
  %r = call float @_Z7atan2piff(float %y, float %x)
  ret float %r
}
declare float @_Z3tanf(float)
define float @tan(float %x) {
  %r = call float @_Z3tanf(float %x)
  ret float %r
}
define float @glsltan(float %x) {
  %r = call float @"tan(f1;:m"(float %x)
  ret float %r
}
)";

// The L suffix keeps the digits beyond double precision, which the references need.
const long double PiL = 3.14159265358979323846264338327950288L;

// sin(pi x) and cos(pi x) with the reduction to [-1/2, 1/2] done exactly.
long double sinpiL(float X) {
  // Uses sin(pi * (N + R)) = (-1)^N * sin(pi * R). For X = 1.25, N is 1 and R is 0.25, so S is
  // about 0.7071 and the odd N turns it into -0.7071.
  long double N = nearbyintl(X), R = (long double)X - N;
  long double S = sinl(PiL * R);
  return std::fmod(std::fabs(double(N)), 2.0) == 1.0 ? -S : S;
}
long double cospiL(float X) {
  long double N = nearbyintl(X), R = (long double)X - N;
  // PiL is itself rounded, so cosl would return a tiny nonzero value at a half-integer. The exact
  // zero is what the tanpi reference tests for.
  if (std::fabs(double(R)) == 0.5)
    return 0;
  long double C = cosl(PiL * R);
  return std::fmod(std::fabs(double(N)), 2.0) == 1.0 ? -C : C;
}

// A module whose declarations the library's math tables have written.
struct WrittenModule {
  // The order of the members matters: they are destroyed from last to first, so the bench goes
  // before the module and the module before its context.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  std::set<std::string> Declined;

  // Parses, writes the class bodies and then the table bodies, cuts out calls that still have no
  // body, and only then builds the bench. A failed parse leaves M and Bench null, which SetUp
  // reports before it touches the bench.
  explicit WrittenModule(const char *IR) {
    M = vxtest::parseIR(Ctx, IR);
    if (!M)
      return;
    writeClassBodies(*M);
    writeTableBodies(*M, {&MathBuiltinTable, &GLSLMathBuiltinTable});
    // Intrinsics are left alone because the code generator handles them, and a declaration without
    // uses needs no body.
    for (Function &F : *M)
      if (F.isDeclaration() && !F.isIntrinsic() && !F.use_empty()) {
        // The bench cannot link a module that calls a missing body.
        for (User *U : make_early_inc_range(F.users()))
          if (auto *CB = dyn_cast<CallBase>(U)) {
            // Records the function that contains the call, not the one called: if _Z4asinf has no
            // body, the name stored is the wrapper asin.
            Declined.insert(CB->getFunction()->getName().str());
            // The uses must be replaced before the call is erased. The wrapper stays valid IR but
            // then returns an undefined value, so a test has to consult written() before it relies
            // on a result.
            CB->replaceAllUsesWith(UndefValue::get(CB->getType()));
            CB->eraseFromParent();
          }
      }
    Bench = std::make_unique<vxbench::ExecutionBench>(*M);
  }
  float unary(const char *F, float X) {
    return Bench->call<float(float)>(F, X);
  }
  // Takes Y before X, the argument order of atan2.
  float binary(const char *F, float Y, float X) {
    return Bench->call<float(float, float)>(F, Y, X);
  }
};

// The parameter is the address of a pointer to the IR text, since a string literal cannot be a
// template argument. Each text thus gets its own fixture type and its own shared W. The members
// are public because scoreCases calls them from outside the class.
template <const char *const *IR> class WrittenTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { W = new WrittenModule(*IR); }
  static void TearDownTestSuite() { delete W; }
  // Runs before each test and checks the shared module in the order it was built, so the first
  // broken stage is the one reported.
  void SetUp() override {
    ASSERT_TRUE(W->M);
    ASSERT_EQ(vxtest::verify(*W->M), "");
    ASSERT_TRUE(W->Bench->ok()) << W->Bench->error();
  }
  // Until their families are written, sqrt, atan, rint and lgamma decline
  // and the bodies calling them stay declarations: their tests wait.
  static bool written(const char *Wrapper) {
    return !W->Declined.count(Wrapper);
  }
  static float unary(const char *F, float X) { return W->unary(F, X); }
  static float binary(const char *F, float Y, float X) {
    return W->binary(F, Y, X);
  }
  static WrittenModule *W;
};
template <const char *const *IR> WrittenModule *WrittenTest<IR>::W;

using PiScaledWriters = WrittenTest<&PiScaledIR>;
using InverseTrigWriters = WrittenTest<&InverseIR>;

// Inputs of a unary function: edges, every binade, and uniform ones in the
// interval that matters.
std::vector<float> unaryInputs(float Lo, float Hi, unsigned Count,
                               unsigned Seed) {
  // These edges go to each scored function, even outside its domain. For asin, 2.0f is expected to
  // give NaN, which scores 0 against a NaN reference.
  std::vector<float> In = {0.0f,  -0.0f, 0.5f, -0.5f, 1.0f,  -1.0f, 0.25f,
                           0.75f, 1.5f,  2.0f, 3.0f,  -2.5f, 1e-3f, 1e-30f};
  std::mt19937 Gen(Seed);
  for (unsigned K = 0; K < Count; ++K) {
    // An even exponent field cannot be 255, so infinities and NaNs stay out of the list.
    float X = fromBits(Gen() & 0xff7fffff);
    // The top 24 bits over 2^24 give an exact fraction in [0, 1). With Lo = -4 and Hi = 4, a draw
    // of 12582912 is 0.75 and maps to 2.
    if (K & 1)
      X = Lo + (Hi - Lo) * float(Gen() >> 8) / 16777216.0f;
    // Subnormals are left out because the target may flush them, so the result can hold fewer than
    // Count random values.
    if (!isSubnormal(X))
      In.push_back(X);
  }
  return In;
}

struct Worst {
  double Ulp = 0;
  float At = 0;
};

// Returns the largest absolute error and the input that caused it. The strict comparison keeps the
// first of equal errors, and At stays 0 if nothing is off.
Worst score(const std::function<float(float)> &F,
            const std::function<long double(float)> &Ref,
            const std::vector<float> &In) {
  Worst W;
  for (float X : In) {
    double E = std::fabs(ulpError(F(X), Ref(X)));
    if (E > W.Ulp)
      W = {E, X};
  }
  return W;
}

TEST_F(PiScaledWriters, SpecialValues) {
  // The zeros of sinpi carry the sign of x; cospi's zeros are +0.
  for (float N : {0.0f, 1.0f, 2.0f, 3.0f, 7.0f, 1e7f, 8388609.0f, 3e7f}) {
    // The odd values 1, 3, 7 and 8388609 must give +0 as well: the sign comes from x and not from
    // the parity of n.
    EXPECT_EQ(bitsOf(unary("sinpi", N)), bitsOf(0.0f)) << N;
    EXPECT_EQ(bitsOf(unary("sinpi", -N)), bitsOf(-0.0f)) << -N;
  }
  for (float N : {0.5f, 1.5f, 2.5f, 101.5f, -0.5f, -1.5f, -2.5f, 4194303.5f})
    EXPECT_EQ(bitsOf(unary("cospi", N)), bitsOf(0.0f)) << N;
  EXPECT_EQ(unary("cospi", 0.0f), 1.0f);
  // 16777216 is 2^24 and even, while 8388609 is 2^23 + 1 and odd, so the parity must still be
  // found where floats have no fraction bits left.
  EXPECT_EQ(unary("cospi", 16777216.0f), 1.0f);
  EXPECT_EQ(unary("cospi", 8388609.0f), -1.0f);
  for (float X : {INFINITY, -INFINITY, NAN}) {
    EXPECT_TRUE(std::isnan(unary("sinpi", X)));
    EXPECT_TRUE(std::isnan(unary("cospi", X)));
    EXPECT_TRUE(std::isnan(unary("tanpi", X)));
  }
  // tanpi: copysign(0, n) for even n, copysign(0, -n) for odd n; +inf at
  // n + 1/2 for even n, -inf for odd n.
  for (float N : {0.0f, 2.0f, 4.0f, 1e7f, 3e7f}) {
    EXPECT_EQ(bitsOf(unary("tanpi", N)), bitsOf(0.0f)) << N;
    EXPECT_EQ(bitsOf(unary("tanpi", -N)), bitsOf(-0.0f)) << -N;
  }
  for (float N : {1.0f, 3.0f, 8388609.0f}) {
    EXPECT_EQ(bitsOf(unary("tanpi", N)), bitsOf(-0.0f)) << N;
    EXPECT_EQ(bitsOf(unary("tanpi", -N)), bitsOf(0.0f)) << -N;
  }
  // The parity is that of n in x = n + 1/2. 2.5 has n = 2 and gives +inf, -0.5 has n = -1 and
  // gives -inf, and -1.5 has n = -2 and gives +inf.
  EXPECT_EQ(unary("tanpi", 0.5f), INFINITY);
  EXPECT_EQ(unary("tanpi", 2.5f), INFINITY);
  EXPECT_EQ(unary("tanpi", 1.5f), -INFINITY);
  EXPECT_EQ(unary("tanpi", -0.5f), -INFINITY);
  EXPECT_EQ(unary("tanpi", -1.5f), INFINITY);
  // erf saturates at the infinities.
  EXPECT_EQ(unary("erf", INFINITY), 1.0f);
  EXPECT_EQ(unary("erf", -INFINITY), -1.0f);
  EXPECT_EQ(bitsOf(unary("erf", -0.0f)), bitsOf(-0.0f));
  EXPECT_TRUE(std::isnan(unary("erf", NAN)));
  // The vector form is the scalar one per lane.
  float V[4] = {0.25f, -3.0f, 2.0f, 0.5f};
  W->Bench->call<void(float *)>("sinpi4", V);
  for (unsigned I = 0; I < 4; ++I)
    EXPECT_EQ(bitsOf(V[I]),
              bitsOf(unary("sinpi",
                           std::array<float, 4>{0.25f, -3.0f, 2.0f, 0.5f}[I])));
}

TEST_F(InverseTrigWriters, LgammaRSign) {
  if (!written("lgamma_r"))
    GTEST_SKIP() << "lgamma is not written yet";
  // Between negative integers the sign follows the parity of floor(x): -0.5 has floor -1 and gives
  // -1, -101.25 has floor -102 and gives 1. Zeros, negative integers such as -2 and -1e9, and both
  // infinities report 1.
  struct Case {
    float X;
    int Sign;
  } Cases[] = {{2.5f, 1},      {0.5f, 1},    {-0.5f, -1},   {-1.5f, 1},
               {-2.5f, -1},    {-3.5f, 1},   {-2.0f, 1},    {0.0f, 1},
               {-0.0f, 1},     {-1e9f, 1},   {INFINITY, 1}, {-INFINITY, 1},
               {-100.25f, -1}, {-101.25f, 1}};
  for (const Case &C : Cases) {
    // 42 is not a possible sign, so a body that never stores through the pointer is caught.
    int S = 42;
    W->Bench->call<float(float, int *)>("lgamma_r", C.X, &S);
    EXPECT_EQ(S, C.Sign) << C.X;
  }
  int S = 42;
  EXPECT_TRUE(
      std::isnan(W->Bench->call<float(float, int *)>("lgamma_r", NAN, &S)));
  // For a NaN argument the stored sign is 0, neither of the two regular values.
  EXPECT_EQ(S, 0);
}

TEST_F(InverseTrigWriters, SpecialValues) {
  if (!written("asin") || !written("acos") || !written("acospi"))
    GTEST_SKIP() << "sqrt is not written yet";
  EXPECT_EQ(bitsOf(unary("asin", -0.0f)), bitsOf(-0.0f));
  EXPECT_EQ(unary("asin", 1.0f), 1.57079637f);
  // The literal rounds to the first float above 1, the closest input outside the domain.
  EXPECT_TRUE(std::isnan(unary("asin", 1.0000001f)));
  EXPECT_EQ(unary("acos", 1.0f), 0.0f);
  EXPECT_EQ(unary("acos", -1.0f), 3.14159274f);
  EXPECT_EQ(unary("acospi", -1.0f), 1.0f);
  EXPECT_TRUE(std::isnan(unary("acospi", 1.5f)));
  // The checks above have already run by this point. Only the atan2 ones are passed over, though
  // the test is then reported as skipped.
  if (!written("atan2"))
    GTEST_SKIP() << "atan is not written yet";
  // The sign of a zero Y selects the side of the branch cut: with X = -1 the result is +pi or -pi.
  // Zero results are compared by bits so that their sign counts.
  EXPECT_EQ(bitsOf(binary("atan2", 0.0f, 1.0f)), bitsOf(0.0f));
  EXPECT_EQ(bitsOf(binary("atan2", -0.0f, 1.0f)), bitsOf(-0.0f));
  EXPECT_EQ(binary("atan2", 0.0f, -1.0f), 3.14159274f);
  EXPECT_EQ(binary("atan2", -0.0f, -1.0f), -3.14159274f);
  EXPECT_EQ(binary("atan2", 1.0f, 0.0f), 1.57079637f);
  // Two infinities count as a diagonal, giving pi/4 here and -3pi/4 when both are negative.
  EXPECT_EQ(binary("atan2", INFINITY, INFINITY), 0.785398185f);
  EXPECT_EQ(binary("atan2", -INFINITY, -INFINITY), -2.3561945f);
  EXPECT_EQ(binary("atan2", 1.0f, -INFINITY), 3.14159274f);
  EXPECT_EQ(bitsOf(binary("atan2", -1.0f, INFINITY)), bitsOf(-0.0f));
  EXPECT_TRUE(std::isnan(binary("atan2", NAN, 1.0f)));
}

// Lo and Hi limit only the uniform half of the inputs. Edges and random bit patterns lie outside
// them too. Bound is in ulp and inclusive.
struct UnaryCase {
  const char *Name;
  std::function<long double(float)> Ref;
  float Lo, Hi;
  double Bound;
};

// Scores each written case on edge, binade and uniform inputs.
template <typename Fixture> void scoreCases(llvm::ArrayRef<UnaryCase> Cases) {
  unsigned Seed = 10;
  for (const UnaryCase &C : Cases) {
    // Leaves before ++Seed, so a case that is passed over also changes which inputs the later
    // cases receive.
    if (!Fixture::written(C.Name))
      continue;
    Worst W = score([&](float X) { return Fixture::unary(C.Name, X); }, C.Ref,
                    unaryInputs(C.Lo, C.Hi, 20000, ++Seed));
    // An expectation and not an assertion, so one case over its bound does not keep the rest from
    // being scored.
    EXPECT_LE(W.Ulp, C.Bound) << C.Name << " at " << std::hexfloat << W.At;
    ::testing::Test::RecordProperty(C.Name, std::to_string(W.Ulp));
  }
}

TEST_F(PiScaledWriters, WithinTheirBounds) {
  const UnaryCase Cases[] = {
      {"sinpi", sinpiL, -4, 4, 4},
      {"cospi", cospiL, -4, 4, 4},
      {"tanpi",
       [](float X) {
         // At a half-integer the quotient must be a signed infinity. For X = 1.5, sinpiL gives -1,
         // and dividing by +0 gives -inf, which the body has to match exactly.
         long double C = cospiL(X);
         return C == 0 ? sinpiL(X) / 0.0L : sinpiL(X) / C;
       },
       -4, 4, 6},
      {"erf", [](float X) { return erfl(X); }, -4, 4, 16},
  };
  scoreCases<PiScaledWriters>(Cases);
}

// The graphics tangent takes the steps of the OpenCL one: in an odd
// quadrant (4.0 is in quadrant 3) the cotangent form returns before the
// one-ulp nudge of the (pi, 2 pi) window.
TEST_F(InverseTrigWriters, GraphicsTanFollowsTheSteps) {
  if (!written("glsltan"))
    GTEST_SKIP() << "rint is not written yet";
  // Compares bits with the other tangent, so a result that is merely close fails. The accuracy at
  // 4.0 is checked separately afterwards.
  for (float X : {4.0f, -4.0f, 3.5f, 6.0f, 2.0f, 0.5f, 7.0f, 1e30f, 5.0f})
    EXPECT_EQ(bitsOf(unary("glsltan", X)), bitsOf(unary("tan", X))) << X;
  EXPECT_LE(std::fabs(ulpError(unary("glsltan", 4.0f), tanl(4.0L))), 1.0);
}

// Where the outer pieces of acos and acospi as first fitted were 4.3 and
// 4.2 ulp off.
TEST_F(InverseTrigWriters, OuterPiecesWithinFourUlp) {
  if (!written("acos") || !written("acospi"))
    GTEST_SKIP() << "sqrt is not written yet";
  // Fixed inputs, because the random sweep over [-1, 1] is not certain to hit them.
  for (float X : {0.992538512f, 0.878f, 0.970f, 0.883532107f})
    EXPECT_LE(std::fabs(ulpError(unary("acos", X), acosl(X))), 4.0) << X;
  for (float X : {0.981862545f, 0.926945686f, 0.983511746f})
    EXPECT_LE(std::fabs(ulpError(unary("acospi", X), acosl(X) / PiL)), 4.0)
        << X;
}

TEST_F(InverseTrigWriters, UnaryWithinTheirBounds) {
  // asin, acos and their pi forms are sampled uniformly over their whole domain. The range of
  // glsltan spans more than two full turns.
  const UnaryCase Cases[] = {
      {"asin", [](float X) { return asinl(X); }, -1, 1, 4},
      {"acos", [](float X) { return acosl(X); }, -1, 1, 4},
      {"asinpi", [](float X) { return asinl(X) / PiL; }, -1, 1, 4},
      {"acospi", [](float X) { return acosl(X) / PiL; }, -1, 1, 4},
      {"atanpi", [](float X) { return atanl(X) / PiL; }, -4, 4, 5},
      {"glsltan", [](float X) { return tanl(X); }, -8, 8, 5},
  };
  scoreCases<InverseTrigWriters>(Cases);
}

TEST_F(InverseTrigWriters, Atan2WithinTheirBounds) {
  if (!written("atan2") || !written("atan2pi"))
    GTEST_SKIP() << "atan is not written yet";
  std::mt19937 Gen(5);
  double Worst2 = 0, WorstPi = 0;
  for (int K = 0; K < 20000; ++K) {
    float Y = fromBits(Gen() & 0xff7fffff), X = fromBits(Gen() & 0xff7fffff);
    // Odd rounds take hundredths in [-10, 10], where both arguments matter, and zeros can occur.
    // The cast to int comes before the subtraction so that the difference can be negative.
    if (K & 1) {
      Y = float(int(Gen() % 2001) - 1000) / 100.0f;
      X = float(int(Gen() % 2001) - 1000) / 100.0f;
    }
    if (isSubnormal(X) || isSubnormal(Y))
      continue;
    // One operand is widened explicitly and the other is promoted by the call, so the angle is
    // computed in long double. Dividing it by PiL gives the reference for atan2pi.
    double E2 =
        std::fabs(ulpError(binary("atan2", Y, X), atan2l((long double)Y, X)));
    double EP = std::fabs(
        ulpError(binary("atan2pi", Y, X), atan2l((long double)Y, X) / PiL));
    ASSERT_LE(E2, 6.0) << Y << " " << X;
    ASSERT_LE(EP, 6.0) << Y << " " << X;
    Worst2 = std::max(Worst2, E2);
    WorstPi = std::max(WorstPi, EP);
  }
  RecordProperty("atan2", std::to_string(Worst2));
  RecordProperty("atan2pi", std::to_string(WorstPi));
}

} // namespace
