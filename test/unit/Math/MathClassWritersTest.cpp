//===- MathClassWritersTest.cpp - The class-written math bodies run -------===//
//
// tan, remainder, hypot, fmax and fmin written by the class-writer pass and
// run on the bench against the host: the exact ones bit for bit, the others
// in ulp of a long double reference.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

#include "MathTestSupport.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

using namespace llvm;

namespace {

// The helpers the bodies call by name, as the host computes them.
const char *ClassIR = R"(
declare float @llvm.rint.f32(float)
declare float @llvm.sqrt.f32(float)
define float @_Z4rintf(float %x) {
  %r = call float @llvm.rint.f32(float %x)
  ret float %r
}
define float @_Z4sqrtf(float %x) {
  %r = call float @llvm.sqrt.f32(float %x)
  ret float %r
}
define float @_Z4fmodff(float %x, float %y) {
  %r = frem float %x, %y
  ret float %r
}
declare float @_Z3tanf(float)
declare <4 x float> @_Z3tanDv4_f(<4 x float>)
declare float @_Z9remainderff(float, float)
declare float @_Z5hypotff(float, float)
declare float @_Z4fmaxff(float, float)
declare float @_Z4fminff(float, float)
declare <4 x float> @_Z4fmaxDv4_ff(<4 x float>, float)
declare <2 x float> @_Z3sinDv2_f(<2 x float>)
define float @tan(float %x) {
  %r = call float @_Z3tanf(float %x)
  ret float %r
}
define void @tan4(<4 x float>* %p) {
  %v = load <4 x float>, <4 x float>* %p
  %r = call <4 x float> @_Z3tanDv4_f(<4 x float> %v)
  store <4 x float> %r, <4 x float>* %p
  ret void
}
define float @remainder(float %x, float %y) {
  %r = call float @_Z9remainderff(float %x, float %y)
  ret float %r
}
define float @hypot(float %x, float %y) {
  %r = call float @_Z5hypotff(float %x, float %y)
  ret float %r
}
define float @fmax(float %x, float %y) {
  %r = call float @_Z4fmaxff(float %x, float %y)
  ret float %r
}
define float @fmin(float %x, float %y) {
  %r = call float @_Z4fminff(float %x, float %y)
  ret float %r
}
define void @fmax4(<4 x float>* %p, float %y) {
  %v = load <4 x float>, <4 x float>* %p
  %r = call <4 x float> @_Z4fmaxDv4_ff(<4 x float> %v, float %y)
  store <4 x float> %r, <4 x float>* %p
  ret void
}
define void @sin2(<2 x float>* %p) {
  %v = load <2 x float>, <2 x float>* %p
  %r = call <2 x float> @_Z3sinDv2_f(<2 x float> %v)
  store <2 x float> %r, <2 x float>* %p
  ret void
}
)";

using namespace mathtest;

// Fixture for the float bodies that are run. The suite shares one context, one module and one
// bench, so parsing, writing and bench construction happen once. Each test then calls the plainly
// named wrappers from ClassIR, which call the mangled built-ins that writeClassBodies has filled
// in. The tests only read this shared state, so their order does not matter.
class MathClassWriters : public ::testing::Test {
protected:
  // The order is fixed: parse, write the bodies, verify, then build the bench. The bench takes the
  // module as it stands, so the bodies must be in place before it is constructed.
  static void SetUpTestSuite() {
    Ctx = new LLVMContext;
    // release() hands the module to the raw static pointer, so TearDownTestSuite has to delete it.
    M = vxtest::parseIR(*Ctx, ClassIR).release();
    ASSERT_TRUE(M);
    writeClassBodies(*M);
    ASSERT_EQ(vxtest::verify(*M), "");
    Bench = new vxbench::ExecutionBench(*M);
    ASSERT_TRUE(Bench->ok()) << Bench->error();
  }
  // Deletes in reverse order of creation. The module must go before its context, because an
  // LLVMContext destroys the modules still registered with it.
  static void TearDownTestSuite() {
    delete Bench;
    delete M;
    delete Ctx;
  }
  // F names a wrapper in ClassIR, and the function type given to call must match that wrapper's IR
  // signature.
  static float unary(const char *F, float X) {
    return Bench->call<float(float)>(F, X);
  }
  static float binary(const char *F, float X, float Y) {
    return Bench->call<float(float, float)>(F, X, Y);
  }

  static LLVMContext *Ctx;
  static Module *M;
  static vxbench::ExecutionBench *Bench;
};
// Static storage starts these pointers as null, so the teardown may delete them even when the
// setup stopped early.
LLVMContext *MathClassWriters::Ctx;
Module *MathClassWriters::M;
vxbench::ExecutionBench *MathClassWriters::Bench;

// Crossed with itself by the two-argument tests. 1e-38f and 1e-40f are subnormal, while 2.5e-38f
// is a normal value just above 2^-125.
const float Specials[] = {0.0f,     -0.0f,    1.0f,      -1.0f,  2.0f,
                          -7.0f,    0.5f,     1.5f,      3.0f,   1e-38f,
                          FLT_MIN,  -FLT_MIN, 2.5e-38f,  1e-40f, FLT_MAX,
                          -FLT_MAX, INFINITY, -INFINITY, NAN,    6.0f,
                          4.0f,     1e30f,    -3.5f,     0.1f,   123456.7f};

// Gathers the pairs first, then compares each result with the host's std::remainder. Flushing of
// subnormals is the only difference tolerated.
TEST_F(MathClassWriters, RemainderIsExact) {
  std::mt19937 Gen(1);
  std::vector<std::pair<float, float>> Cases;
  for (float X : Specials)
    for (float Y : Specials)
      Cases.push_back({X, Y});
  // Divisors next to the 2^-125 switch, and quotients at ties.
  for (float Y : {2.3509887e-38f, 2.35098856e-38f, 1.2e-38f, 3e-38f})
    for (float X : {Y * 0.5f, Y * 1.5f, Y * 2.5f, Y * 0.75f, Y * 3.0f, 1.0f})
      Cases.push_back({X, Y});
  for (int K = 0; K < 20000; ++K) {
    // Keeps a random sign and fraction and draws the exponent field from 1 to 254, so Rand never
    // yields a zero, a subnormal, an infinity or a NaN.
    auto Rand = [&] {
      return fromBits((Gen() & 0x807fffff) | (((Gen() % 254) + 1) << 23));
    };
    Cases.push_back({Rand(), Rand()});
    // X is Y times a multiple of one half, which puts the quotient at or next to an integer or a
    // tie. A factor of 5 gives X near 2.5 * Y, where the quotient goes to the even 2 and about Y /
    // 2 is left.
    float Y = Rand();
    Cases.push_back({Y * float(Gen() % 64) * 0.5f, Y});
  }
  for (auto [X, Y] : Cases) {
    float Got = binary("remainder", X, Y);
    float Ref = std::remainder(X, Y);
    float Flushed = std::remainder(flushed(X), flushed(Y));
    // Three answers pass: the host's own, the host's flushed to zero, and the one computed from
    // flushed operands. For X = 1 and Y = 1e-40f the last divides by zero, so a NaN is accepted.
    // NaNs match by class, not by payload.
    bool Same =
        [&](float R) {
          return (std::isnan(R) && std::isnan(Got)) ||
                 bitsOf(R) == bitsOf(Got) || bitsOf(flushed(R)) == bitsOf(Got);
        }(Ref) ||
        (std::isnan(Flushed) ? std::isnan(Got)
                             : bitsOf(flushed(Flushed)) == bitsOf(Got));
    ASSERT_TRUE(Same) << std::hexfloat << X << " " << Y << " got " << Got
                      << " want " << Ref;
  }
  // The quotient is rounded to nearest with ties to even: 5/2 = 2.5 goes to 2 and leaves 1, 7/2 =
  // 3.5 goes to 4 and leaves -1, 6/4 = 1.5 goes to 2 and leaves -2.
  EXPECT_EQ(binary("remainder", 5, 2), 1.0f);
  EXPECT_EQ(binary("remainder", 7, 2), -1.0f);
  EXPECT_EQ(binary("remainder", -7, 2), 1.0f);
  EXPECT_EQ(binary("remainder", 6, 4), -2.0f);
  // A zero remainder takes the sign of X. The bits are compared because -0.0f == 0.0f holds.
  EXPECT_EQ(bitsOf(binary("remainder", -3, -3)), bitsOf(-0.0f));
  EXPECT_EQ(binary("remainder", 3, INFINITY), 3.0f);
}

TEST_F(MathClassWriters, FmaxAndFminAreExact) {
  for (float X : Specials)
    for (float Y : Specials) {
      float Max = binary("fmax", X, Y), Min = binary("fmin", X, Y);
      // The sign of the result is left open when both operands are zeros, so these compare by
      // value and accept either zero.
      if (X == 0 && Y == 0) {
        EXPECT_EQ(Max, 0.0f);
        EXPECT_EQ(Min, 0.0f);
        continue;
      }
      // Bit equality also requires a lone NaN to lose to the other operand and a subnormal operand
      // to come back unflushed.
      EXPECT_EQ(bitsOf(Max), bitsOf(std::fmax(X, Y))) << X << " " << Y;
      EXPECT_EQ(bitsOf(Min), bitsOf(std::fmin(X, Y))) << X << " " << Y;
    }
  // The scalar 2.0f applies to each lane, and the NaN lane must give 2 like the scalar form. The
  // wrapper writes the result back into V.
  float V[4] = {1.0f, NAN, -3.0f, 8.0f};
  Bench->call<void(float *, float)>("fmax4", V, 2.0f);
  EXPECT_EQ(V[0], 2.0f);
  EXPECT_EQ(V[1], 2.0f);
  EXPECT_EQ(V[2], 2.0f);
  EXPECT_EQ(V[3], 8.0f);
}

TEST_F(MathClassWriters, HypotWithinFourUlp) {
  EXPECT_EQ(binary("hypot", 3, 4), 5.0f);
  // An infinite operand wins even over a NaN, whichever side it is on.
  EXPECT_EQ(binary("hypot", INFINITY, NAN), INFINITY);
  EXPECT_EQ(binary("hypot", NAN, -INFINITY), INFINITY);
  EXPECT_TRUE(std::isnan(binary("hypot", NAN, 1)));
  // The true length is about 4.24e38, above FLT_MAX, so it must overflow. In the next check the
  // small side adds only about 5e-11, far below half an ulp of 1, and must vanish.
  EXPECT_EQ(binary("hypot", 3e38f, 3e38f), INFINITY);
  EXPECT_EQ(binary("hypot", 1, 1e-5f), 1.0f);
  std::mt19937 Gen(2);
  double Worst = 0;
  for (int K = 0; K < 20000; ++K) {
    // The mask clears the lowest exponent bit, so the field is even and cannot be 255: no infinity
    // or NaN is drawn, though zeros and subnormals can be.
    float X = fromBits(Gen() & 0xff7fffff), Y = fromBits(Gen() & 0xff7fffff);
    // Two random patterns mostly differ so much that the larger one decides the result. Every
    // second pair therefore scales X by a factor in [0.5, 2), where both squares count.
    if (K & 1)
      Y = X * fromBits(0x3f000000 + (Gen() & 0x00ffffff));
    if (isSubnormal(X) || isSubnormal(Y))
      continue;
    float Got = binary("hypot", X, Y);
    long double Ref = hypotl((long double)X, (long double)Y);
    double E = std::fabs(ulpError(Got, Ref));
    Worst = std::max(Worst, E);
    ASSERT_LE(E, 4.0) << X << " " << Y << " got " << Got;
  }
  RecordProperty("worst_ulp", std::to_string(Worst));
}

TEST_F(MathClassWriters, TanWithinFiveUlpAndSpecials) {
  for (float X : {INFINITY, -INFINITY, NAN})
    EXPECT_TRUE(std::isnan(unary("tan", X))) << X;
  EXPECT_EQ(bitsOf(unary("tan", 0.0f)), bitsOf(0.0f));
  EXPECT_EQ(bitsOf(unary("tan", -0.0f)), bitsOf(-0.0f));
  std::mt19937 Gen(3);
  double Worst = 0;
  float WorstAt = 0;
  // Only records the worst error, so the sweep runs to its end and the single check after it can
  // name the worst argument. A NaN where a number is due scores as infinity and still fails.
  auto check = [&](float X) {
    float Got = unary("tan", X);
    double E = std::fabs(ulpError(Got, tanl((long double)X)));
    if (E > Worst) {
      Worst = E;
      WorstAt = X;
    }
  };
  for (float X : Specials)
    if (std::isfinite(X) && !isSubnormal(X))
      check(X);
  for (float X : {4.0f, 3.5f, 6.0f, 7.0f, 2.0f, 0.5f, 1.5f})
    check(X);
  for (int K = 0; K < 40000; ++K) {
    float X = fromBits(Gen() & 0xff7fffff);
    // Every fourth argument lies in [0, 10) in steps of 1e-4, since random bit patterns seldom
    // fall in the first few quadrants.
    if (K % 4 == 0)
      X = float(Gen() % 100000) * 1e-4f;
    if (!isSubnormal(X))
      check(X);
  }
  EXPECT_LE(Worst, 5.0) << "at " << WorstAt;
  RecordProperty("worst_ulp", std::to_string(Worst));

  // Each lane must match the scalar body bit for bit, with small and very large arguments mixed in
  // one vector.
  float V[4] = {0.5f, 2.0f, 4.0f, 1e30f};
  Bench->call<void(float *)>("tan4", V);
  EXPECT_EQ(bitsOf(V[0]), bitsOf(unary("tan", 0.5f)));
  EXPECT_EQ(bitsOf(V[1]), bitsOf(unary("tan", 2.0f)));
  EXPECT_EQ(bitsOf(V[2]), bitsOf(unary("tan", 4.0f)));
  EXPECT_EQ(bitsOf(V[3]), bitsOf(unary("tan", 1e30f)));
}

TEST_F(MathClassWriters, SinAndCosAreTheWholeVectorOpcode) {
  Function *Sin = M->getFunction("_Z3sinDv2_f");
  // Must come before the walk below, as a declaration has no entry block.
  ASSERT_FALSE(Sin->isDeclaration());
  unsigned Calls = 0;
  // Adds one for each call to the two-lane intrinsic. A body split into scalar calls would leave
  // the count at 0.
  for (Instruction &I : Sin->getEntryBlock())
    if (auto *CB = dyn_cast<CallBase>(&I))
      Calls += CB->getCalledFunction()->getName() == "llvm.sin.v2f32";
  EXPECT_EQ(Calls, 1u);
  float V[2] = {0.5f, -2.0f};
  Bench->call<void(float *)>("sin2", V);
  EXPECT_EQ(V[0], std::sin(0.5f));
  EXPECT_EQ(V[1], std::sin(-2.0f));
}

} // namespace

namespace {

// Half forms: tan, remainder and hypot widen to the float built-ins and
// narrow the result (tan's fraction in half was wrong from 0.5 on).
TEST(MathClassWritersHalf, HalfFormsAreWritten) {
  // This module is only inspected and never run, so it needs neither the fixture nor a bench. The
  // context is declared first so that it outlives the module.
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare half @_Z3tanDh(half)
declare half @_Z9remainderDhDh(half, half)
declare half @_Z5hypotDhDh(half, half)
define void @k(half %x, half* %p) {
  %a = call half @_Z3tanDh(half %x)
  %b = call half @_Z9remainderDhDh(half %a, half %x)
  %c = call half @_Z5hypotDhDh(half %b, half %x)
  store half %c, half* %p
  ret void
}
)");
  ASSERT_TRUE(M);
  writeClassBodies(*M);
  ASSERT_EQ(vxtest::verify(*M), "");
  // The parsed text does not declare the three float names, so finding them with bodies shows that
  // the pass added and wrote them too.
  for (const char *Name : {"_Z3tanDh", "_Z9remainderDhDh", "_Z5hypotDhDh",
                           "_Z3tanf", "_Z9remainderff", "_Z5hypotff"})
    EXPECT_FALSE(M->getFunction(Name)->isDeclaration()) << Name;
  // Searches all blocks of Caller for a direct call to Callee by name. The null test passes over
  // indirect calls, which have no called function.
  auto calls = [&](const char *Caller, const char *Callee) {
    for (Instruction &I : instructions(*M->getFunction(Caller)))
      if (auto *CB = dyn_cast<CallBase>(&I))
        if (CB->getCalledFunction() &&
            CB->getCalledFunction()->getName() == Callee)
          return true;
    return false;
  };
  EXPECT_TRUE(calls("_Z9remainderDhDh", "_Z9remainderff"));
  EXPECT_TRUE(calls("_Z5hypotDhDh", "_Z5hypotff"));
  EXPECT_TRUE(calls("_Z3tanDh", "_Z3tanf"));
  EXPECT_TRUE(calls("_Z3tanf", "_Z21::KVT::RangeReductionf"));
}

} // namespace
