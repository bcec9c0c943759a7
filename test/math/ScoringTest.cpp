//===- ScoringTest.cpp - The harness scores as the conformance suite ------===//

#include "test/math/MathAccuracy.h"

#include "gtest/gtest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace vxacc;

namespace {

float intBits(int32_t N) {
  float F;
  std::memcpy(&F, &N, 4);
  return F;
}

Output result(double F) {
  Output O;
  O.F = F;
  return O;
}

double score(const char *Name, Input I, Output Got) {
  const Function *F = findFunction(Name);
  EXPECT_NE(F, nullptr) << Name;
  return F ? scoreOne(*F, I, Got, false) : 0;
}

TEST(Scoring, ExactFunctionsCompareBitsWithTheSignOfZero) {
  EXPECT_EQ(score("rint", {2.5f}, result(2.0)), 0);
  EXPECT_TRUE(std::isinf(score("rint", {2.5f}, result(3.0))));
  EXPECT_TRUE(std::isinf(score("rint", {-0.5f}, result(0.0))));
  EXPECT_EQ(score("rint", {-0.5f}, result(-0.0)), 0);
  EXPECT_EQ(score("rint", {NAN}, result(-NAN)), 0);
  EXPECT_TRUE(std::isinf(score("rint", {NAN}, result(0.0))));
}

TEST(Scoring, UlpOfTheReference) {
  float X = 2.0f, R = std::sqrt(X);
  float Next = std::nextafter(R, 2.0f);
  double E = score("sqrt", {X}, result(Next));
  EXPECT_GT(E, 0.5);
  EXPECT_LT(E, 1.5);
  EXPECT_LE(score("sqrt", {X}, result(R)), 0.5);
  EXPECT_TRUE(std::isinf(score("sqrt", {-1.0f}, result(0.0))));
  EXPECT_EQ(score("sqrt", {-1.0f}, result(NAN)), 0);
  EXPECT_EQ(score("sqrt", {INFINITY}, result(INFINITY)), 0);
}

TEST(Scoring, ReferencesPastTheLargestFloat) {
  // lgamma here is a little past the largest float: that float and infinity
  // are both within an ulp; a reference that is itself infinite takes only
  // infinity.
  float X = 0x1.895f1cp+121f;
  EXPECT_LT(score("lgamma", {X}, result(0x1.fffffep+127)), 1);
  EXPECT_LT(score("lgamma", {X}, result(INFINITY)), 1);
  EXPECT_TRUE(std::isinf(score("lgamma", {X}, result(0x1.fffffcp+127))) ||
              score("lgamma", {X}, result(0x1.fffffcp+127)) > 1);
  EXPECT_TRUE(std::isinf(score("lgamma", {X}, result(NAN))));
  EXPECT_TRUE(std::isinf(score("exp", {1000.0f}, result(0x1.fffffep+127))));
  EXPECT_EQ(score("exp", {1000.0f}, result(INFINITY)), 0);
}

TEST(Scoring, FlushToZeroAlternatives) {
  // A subnormal result may be flushed to a zero of its sign.
  EXPECT_EQ(score("ldexp", {1.0f, intBits(-130)}, result(0.0)), 0);
  EXPECT_EQ(score("ldexp", {1.0f, intBits(-130)}, result(0x1p-130)), 0);
  // The sign of a flushed result is kept: ldexp(-1, -200) is -0.
  EXPECT_TRUE(std::isinf(score("ldexp", {-1.0f, intBits(-200)}, result(0.0))));
  EXPECT_EQ(score("ldexp", {-1.0f, intBits(-200)}, result(-0.0)), 0);
  // nextafter(0, 1) is 2^-149, or 0 flushed; never the smallest normal.
  EXPECT_EQ(score("nextafter", {0.0f, 1.0f}, result(0x1p-149)), 0);
  EXPECT_EQ(score("nextafter", {0.0f, 1.0f}, result(0.0)), 0);
  EXPECT_TRUE(std::isinf(score("nextafter", {0.0f, 1.0f}, result(0x1p-126))));
  // The result for flushed operands counts too.
  EXPECT_EQ(score("nextafter", {0x1p-149f, 1.0f}, result(0x1p-149)), 0);
  EXPECT_EQ(score("rint", {-0x1p-140f}, result(-0.0)), 0);
}

TEST(Scoring, SecondResults) {
  Output Q = result(-1.0);
  Q.HasSecond = true;
  Q.Second = 2;
  EXPECT_EQ(score("remquo", {5.0f, 3.0f}, Q), 0);
  Q.Second = -2;
  EXPECT_TRUE(std::isinf(score("remquo", {5.0f, 3.0f}, Q)));
  Q.Second = 130; // congruent modulo 2^7
  EXPECT_EQ(score("remquo", {5.0f, 3.0f}, Q), 0);

  Output M = result(-0.25);
  M.HasSecond = M.SecondIsFloat = true;
  M.SecondF = -3.0;
  EXPECT_EQ(score("modf", {-3.25f}, M), 0);
  M.SecondF = 3.0;
  EXPECT_TRUE(std::isinf(score("modf", {-3.25f}, M)));
}

TEST(Scoring, EachResultOfSincosAlone) {
  // sin(0.5) right, cos(0.5) two units off.
  float X = 0.5f, S = std::sin(X), C = std::cos(X);
  Output Got = result(S);
  Got.HasSecond = Got.SecondIsFloat = true;
  Got.SecondF = std::nextafter(std::nextafter(C, 2.0f), 2.0f);
  const Function *F = findFunction("sincos");
  ASSERT_NE(F, nullptr);
  EXPECT_LE(scoreOne(*F, {X}, Got, false, Results::First), 0.5);
  double Cos = scoreOne(*F, {X}, Got, false, Results::Second);
  EXPECT_GT(Cos, 1.5);
  EXPECT_LT(Cos, 2.5);
  EXPECT_EQ(scoreOne(*F, {X}, Got, false, Results::Both), Cos);
}

TEST(Scoring, LgammaIsAbsoluteNearItsZeros) {
  // lgamma(1) is +0: 2^-21 away is within the absolute bound.
  EXPECT_LE(score("lgamma", {1.0f}, result(0x1p-21)), 16);
  EXPECT_GT(score("lgamma", {1.0f}, result(0x1p-19)), 16);
}

// The sweep's double references decide a float result alone only where
// they are far closer to MPFR's than the 2^-20 ulp that sends an input to
// MPFR; lgamma near its zeros, held to an absolute bound, is checked there
// ulp by ulp.
TEST(Scoring, FastReferencesAgreeWithMpfr) {
  auto Close = [](const char *Name, double Fast, double Ref, float X) {
    if (std::isnan(Ref))
      return std::isnan(Fast);
    if (std::fabs(Ref) > 0x1.fffffep127)
      return std::fabs(Fast) > 0x1.fffffep127 &&
             std::signbit(Fast) == std::signbit(Ref);
    int E = Ref == 0 ? -126 : std::max(std::ilogb(Ref), -126);
    double Tolerance = std::ldexp(1.0, E - 23 - 24);
    if (!std::strncmp(Name, "lgamma", 6) && std::fabs(Ref) < 0.5)
      Tolerance = std::min(Tolerance, 0x1p-44);
    bool Ok = std::fabs(Fast - Ref) <= Tolerance;
    EXPECT_TRUE(Ok) << Name << "(" << X << "): " << Fast << " against " << Ref;
    return Ok;
  };
  // lgamma's zeros, where its relative error is the hardest to keep.
  std::vector<Input> Zeros;
  for (float Z : {1.0f, 2.0f, -2.4570247f, -2.7476826f, -3.1435248f,
                  -3.9552790f, -4.0390380f, -4.9975305f})
    for (float Dir : {-INFINITY, INFINITY}) {
      float X = Z;
      for (int K = 0; K < 64; ++K)
        Zeros.push_back({X = std::nextafter(X, Dir)});
    }
  for (const Function &F : functions()) {
    if (!F.Fast || F.FastIsExact || F.Sig == Shape::F_U)
      continue;
    std::vector<Input> In = sampleInputs(F, 4096, 7);
    if (!std::strncmp(F.Name, "lgamma", 6) || !std::strcmp(F.Name, "tgamma"))
      In.insert(In.end(), Zeros.begin(), Zeros.end());
    unsigned Bad = 0;
    for (const Input &I : In) {
      Output Fast = F.Fast(I), Ref = F.Reference(I);
      Bad += !Close(F.Name, Fast.F, Ref.F, I.A);
      if (Ref.SecondIsFloat)
        Bad += !Close(F.Name, Fast.SecondF, Ref.SecondF, I.A);
      else if (Ref.HasSecond)
        EXPECT_EQ(Fast.Second, Ref.Second) << F.Name << "(" << I.A << ")";
      if (Bad > 8)
        break;
    }
  }
}

TEST(Scoring, SamplesCoverSpecialsAndStrata) {
  const Function *F = findFunction("rint");
  ASSERT_NE(F, nullptr);
  std::vector<Input> In = sampleInputs(*F, 4096, 1);
  ASSERT_GE(In.size(), 4096u);
  unsigned Exponents[256] = {};
  bool NegZero = false, NaN = false;
  for (const Input &I : In) {
    uint32_t B;
    std::memcpy(&B, &I.A, 4);
    ++Exponents[(B >> 23) & 255];
    NegZero |= B == 0x80000000u;
    NaN |= std::isnan(I.A);
  }
  EXPECT_TRUE(NegZero);
  EXPECT_TRUE(NaN);
  for (unsigned E = 0; E < 256; ++E)
    EXPECT_GT(Exponents[E], 0u) << E;
}

} // namespace
