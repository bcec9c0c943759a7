//===- TrigReductionTest.cpp - x = q * pi/2 + r on the bench --------------===//
//
// The reduction helper is run on the host for the edge cases and for
// arguments across the whole exponent range; q and r are checked through the
// host's long double sine, which reduces exactly.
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

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

using namespace llvm;

namespace {

using mathtest::bitsOf;
using mathtest::writeClassBodies;
using mathtest::writeTableBodies;

const char *ReductionIR = R"(
declare { float, i32 } @"_Z21::KVT::RangeReductionf"(float)
declare float @llvm.rint.f32(float)
define float @_Z4rintf(float %x) {
  %r = call float @llvm.rint.f32(float %x)
  ret float %r
}
define void @reduce(float %x, float* %r, i32* %q) {
  %p = call { float, i32 } @"_Z21::KVT::RangeReductionf"(float %x)
  %p0 = extractvalue { float, i32 } %p, 0
  %p1 = extractvalue { float, i32 } %p, 1
  store float %p0, float* %r
  store i32 %p1, i32* %q
  ret void
}
)";

struct Reduced {
  float R;
  int Q;
};

class Reduction : public ::testing::Test {
protected:
  void SetUp() override {
    M = vxtest::parseIR(Ctx, ReductionIR);
    ASSERT_TRUE(M);
    writeClassBodies(*M);
    ASSERT_EQ(vxtest::verify(*M), "");
    ASSERT_FALSE(M->getFunction("_Z21::KVT::RangeReductionf")->isDeclaration());
    Bench = std::make_unique<vxbench::ExecutionBench>(*M);
    ASSERT_TRUE(Bench->ok()) << Bench->error();
  }
  Reduced reduce(float X) {
    Reduced Out;
    Bench->call<void(float, float *, int *)>("reduce", X, &Out.R, &Out.Q);
    return Out;
  }

  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
};

// The exact x - q * pi/2 (modulo 2 pi), from the host's long double sine and
// cosine, which reduce exactly, rotated back by q quadrants.
long double exactRemainder(float X, int Q) {
  long double S = sinl((long double)X), C = cosl((long double)X);
  for (int K = 0; K < (Q & 3); ++K) {
    long double T = S;
    S = -C;
    C = T;
  }
  return atan2l(S, C);
}

// The error of r in units of the last place of the exact remainder.
double ulpError(float X, const Reduced &P) {
  long double Exact = exactRemainder(X, P.Q);
  int E;
  std::frexp(double(Exact), &E);
  return double(((long double)P.R - Exact) / std::ldexp(1.0L, E - 24));
}

TEST_F(Reduction, EdgeCases) {
  struct Case {
    float X;
    int QMod4;
    double R;
  } Cases[] = {
      {1.0f, 1, -0.570796327},
      {-3.0f, 2, 0.141592654},
      {6.28318548f, 0, 1.7484556e-7},
      {7.0f, 0, 0.716814693},
      {100.0f, 0, -0.530964915},
      {1e30f, 3, -0.658087391},
      {-1e30f, 1, 0.658087391},
      {FLT_MAX, 0, -0.54904933},
      {6.28f, 0, double(6.28f) - 2 * M_PI},
  };
  for (const Case &C : Cases) {
    Reduced P = reduce(C.X);
    EXPECT_EQ(P.Q & 3, C.QMod4) << C.X;
    EXPECT_NEAR(P.R, C.R, 2e-8) << C.X;
  }
  // The small path counts whole quadrants, the large one modulo 4.
  EXPECT_EQ(reduce(6.28f).Q, 4);
  EXPECT_EQ(reduce(-3.0f).Q, -2);
  int QLarge = reduce(FLT_MAX).Q;
  EXPECT_TRUE(QLarge >= -4 && QLarge <= 4) << QLarge;
}

TEST_F(Reduction, AgreesWithAnExactReductionOverTheExponentRange) {
  std::mt19937 Gen(28);
  double Worst = 0;
  for (int Exp = -10; Exp <= 127; ++Exp) {
    for (int K = 0; K < 24; ++K) {
      float X = std::ldexp(1.0f + float(Gen() & 0x7fffff) / 8388608.0f, Exp);
      if (K & 1)
        X = -X;
      Reduced P = reduce(X);
      ASSERT_LE(std::fabs(P.R), 0.786f) << X;
      double Err = ulpError(X, P);
      ASSERT_LE(std::fabs(Err), 1.0) << X << " q " << P.Q << " r " << P.R;
      Worst = std::max(Worst, std::fabs(Err));
    }
  }
  RecordProperty("worst_ulp", std::to_string(Worst));
}

// The GLSL tangent's own reduction, a float2 {r, bits of q}, reproduces
// the class helper's pairs.
TEST_F(Reduction, TheGraphicsReductionGivesTheSamePairs) {
  LLVMContext Ctx2;
  auto M2 = vxtest::parseIR(Ctx2, R"(
declare <2 x float> @lar(float)
define void @reduce2(float %x, float* %r, i32* %q) {
  %p = call <2 x float> @lar(float %x)
  %p0 = extractelement <2 x float> %p, i32 0
  %p1 = extractelement <2 x float> %p, i32 1
  %q1 = bitcast float %p1 to i32
  store float %p0, float* %r
  store i32 %q1, i32* %q
  ret void
}
)");
  ASSERT_TRUE(M2);
  static const BuiltinWriterEntry Row = {"lar", LargeArgumentReduction, 0, 0};
  static const BuiltinWriterTable Table = {&Row, 1};
  writeTableBodies(*M2, {&Table, &MathBuiltinTable});
  ASSERT_EQ(vxtest::verify(*M2), "");
  if (M2->getFunction("lar")->isDeclaration())
    GTEST_SKIP() << "rint is not written yet";
  vxbench::ExecutionBench Bench2(*M2);
  ASSERT_TRUE(Bench2.ok()) << Bench2.error();
  std::mt19937 Gen(7);
  std::vector<float> In = {1.0f,   -3.0f, 6.28f,  6.28318548f, 7.0f,
                           100.0f, 1e30f, -1e30f, FLT_MAX,     0.5f};
  for (int K = 0; K < 2000; ++K)
    In.push_back(std::ldexp(1.0f + float(Gen() & 0x7fffff) / 8388608.0f,
                            int(Gen() % 140) - 10) *
                 ((K & 1) ? -1.0f : 1.0f));
  for (float X : In) {
    Reduced G;
    Bench2.call<void(float, float *, int *)>("reduce2", X, &G.R, &G.Q);
    Reduced C = reduce(X);
    EXPECT_EQ(G.Q, C.Q) << X;
    EXPECT_EQ(bitsOf(G.R), bitsOf(C.R)) << X;
  }
}

} // namespace
