//===- GeometricWritersTest.cpp - The geometric bodies on the bench -------===//
//
// length, distance and normalize of 2, 3 and 4 lanes against double
// references, with the inputs that the unscaled sums get wrong: the zero
// vector, 2^-64 and subnormal components, 2^63 and components near the
// largest float, infinities and NaN.
//
//===----------------------------------------------------------------------===//

#include "WriterHarness.h"

#include "BuiltinClassWriter.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Besides being an input, Inf gives nextafter its upward direction in ulps.
const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// These two spell one width in both notations the module needs: for 3 lanes, "<3 x float>" as the
// IR type and "Dv3_f" as its mangled form.
std::string vec(unsigned N) { return "<" + std::to_string(N) + " x float>"; }
std::string code(unsigned N) { return "Dv" + std::to_string(N) + "_f"; }

// For every width: len, flen, dist, norm (float* in, float* out).
std::string module() {
  std::string IR;
  for (unsigned N : {2u, 3u, 4u}) {
    std::string V = vec(N), C = code(N), S = std::to_string(N);
    IR += "declare float @_Z6length" + C + "(" + V + ")\n";
    IR += "declare float @_Z11fast_length" + C + "(" + V + ")\n";
    // S_ is the mangling's back reference to the vector type already named, so the second argument
    // does not repeat the code.
    IR += "declare float @_Z8distance" + C + "S_(" + V + ", " + V + ")\n";
    IR += "declare " + V + " @_Z9normalize" + C + "(" + V + ")\n";
    // Emits the cast and the load of one argument; the name "a" yields %ap for the pointer and %a
    // for the value. The alignment of 4 is needed because the callers pass plain float buffers,
    // while a vector load without it would assume the larger vector alignment.
    auto Load = [&](const char *Name, const char *Ptr) {
      return std::string("  %") + Name + "p = bitcast float* %" + Ptr + " to " +
             V + "*\n  %" + Name + " = load " + V + ", " + V + "* %" + Name +
             "p, align 4\n";
    };
    // Both wrappers share one text, and the first letter picks the builtin: 'l' for length,
    // otherwise fast_length.
    for (const char *F : {"len", "flen"})
      IR += std::string("define void @") + F + S +
            "(float* %x, float* %o) {\n" + Load("a", "x") +
            "  %r = call float @_Z" +
            (F[0] == 'l' ? "6length" : "11fast_length") + C + "(" + V +
            " %a)\n  store float %r, float* %o\n  ret void\n}\n";
    IR += "define void @dist" + S + "(float* %x, float* %y, float* %o) {\n" +
          Load("a", "x") + Load("b", "y") + "  %r = call float @_Z8distance" +
          C + "S_(" + V + " %a, " + V + " %b)\n" +
          "  store float %r, float* %o\n  ret void\n}\n";
    IR += "define void @norm" + S + "(float* %x, float* %o) {\n" +
          Load("a", "x") + "  %r = call " + V + " @_Z9normalize" + C + "(" + V +
          " %a)\n  %op = bitcast float* %o to " + V + "*\n  store " + V +
          " %r, " + V + "* %op, align 4\n  ret void\n}\n";
  }
  IR += R"(
declare float @_Z9normalizef(float)
declare float @_Z8distanceff(float, float)
declare i32 @_Z8vec_stepDv3_f(<3 x float>)
declare i32 @_Z8vec_stepDv16_f(<16 x float>)
declare i32 @_Z8vec_stepf(float)
declare float @_Z3dotDv4_fS_(<4 x float>, <4 x float>)
define float @norm1(float %x) {
  %r = call float @_Z9normalizef(float %x)
  ret float %r
}
define float @dist1(float %x, float %y) {
  %r = call float @_Z8distanceff(float %x, float %y)
  ret float %r
}
define i32 @steps() {
  %a = call i32 @_Z8vec_stepDv3_f(<3 x float> zeroinitializer)
  %b = call i32 @_Z8vec_stepDv16_f(<16 x float> zeroinitializer)
  %c = call i32 @_Z8vec_stepf(float 0.0)
  %ab = mul i32 %a, 100
  %abc = add i32 %ab, %b
  %r = mul i32 %abc, %c
  ret i32 %r
}
!opencl.ocl.version = !{!0}
!0 = !{i32 1, i32 2}
)";
  return IR;
}

// Holds one written module and its bench. Members are destroyed in reverse order, so the bench
// goes first and the context last, as the module must not outlive its context.
struct Bench {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<vxbench::ExecutionBench> B;
  // The whole module is written and built here, so flags have to be set before construction. Fatal
  // assertions cannot be used in a constructor, which is why each test checks B->ok() again before
  // its first call.
  explicit Bench(irwtest::Flags F = {}) {
    M = vxtest::parseIR(Ctx, module());
    irwtest::runWriter(*M, {}, F);
    EXPECT_EQ(vxtest::verify(*M), "");
    B = std::make_unique<vxbench::ExecutionBench>(*M);
    EXPECT_TRUE(B->ok()) << B->error();
  }
  // Size selects the wrapper, so it must be set before the call. Padding X to four elements lets a
  // test give two values for every width: with Size 4, {3, 4} is measured as (3, 4, 0, 0).
  float len(std::vector<float> X, bool Fast = false) {
    float R = 0;
    X.resize(4, 0.0f);
    B->call<void(float *, float *)>(
        (Fast ? "flen" : "len") + std::to_string(Size), X.data(), &R);
    return R;
  }
  std::vector<float> norm(std::vector<float> X) {
    X.resize(4, 0.0f);
    // The fill value -7 cannot be a lane of a normalized vector, so a lane that was never written
    // stands out. The resize below then drops the lanes beyond Size.
    std::vector<float> R(4, -7.0f);
    B->call<void(float *, float *)>("norm" + std::to_string(Size), X.data(),
                                    R.data());
    R.resize(Size);
    return R;
  }
  unsigned Size = 2;
};

double reference(const std::vector<float> &X) {
  // Squares of finite floats lie between 2^-298 and 2^256. That is outside the range of float but
  // well inside that of long double, so the plain sum needs no scaling.
  long double S = 0;
  for (float F : X)
    S += (long double)F * F;
  return double(std::sqrt(S));
}

// Measures the error in steps between neighbouring floats at the reference. The quotient is cut to
// an integer, so a limit of 1 admits any error below two steps. Infinities have no step: equal
// ones count as 0, and any other pairing as 2^30, which exceeds every limit used here.
int64_t ulps(float A, double Ref) {
  float R = float(Ref);
  if (std::isinf(R) || std::isinf(A))
    return A == R ? 0 : 1 << 30;
  float Gap = std::nextafter(R, Inf) - R;
  return int64_t(std::fabs(double(A) - Ref) / Gap);
}

TEST(GeometricWriters, LengthsAreAccurateFromTinyToHuge) {
  Bench T;
  ASSERT_TRUE(T.B->ok());
  const float Tiny = std::ldexp(1.0f, -64), Huge = std::ldexp(1.0f, 63);
  // Squaring Tiny gives 2^-128, below the normal floats, and squaring 1e-40 gives zero. 1e30
  // overflows when squared, and so does 2^126, although the length of three such lanes, about
  // 1.47e38, is still a finite float.
  std::vector<std::vector<float>> Cases = {
      {3, 4},
      {Tiny, Tiny},
      {Huge, Huge},
      {1e30f, 1e30f},
      {1e-40f, 1e-40f},
      {1e-45f, 0},
      {1, 1e-30f},
      {-2.5f, 7.25f},
      {0x1p126f, 0x1p126f, 0x1p126f},
      {3e38f, 1, 1},
      {1e-20f, -1e-20f},
      {0x1p-149f, 0x1p-149f, 0x1p-149f, 0x1p-149f}};
  for (unsigned N : {2u, 3u, 4u}) {
    T.Size = N;
    for (auto X : Cases) {
      // A case runs at its own width and at every larger one, filled up with zeros that leave the
      // length unchanged. The four-lane case therefore runs only for N = 4.
      if (X.size() > N)
        continue;
      X.resize(N, 0.0f);
      double Ref = reference(X);
      for (bool Fast : {false, true}) {
        float L = T.len(X, Fast);
        EXPECT_LE(ulps(L, Ref), Fast ? 4 : 1)
            << N << " lanes, " << X[0] << ", " << X[1] << (Fast ? ", fast" : "")
            << ": " << L << " for " << Ref;
      }
    }
  }
}

TEST(GeometricWriters, ZeroInfinityAndNaNLengths) {
  Bench T;
  ASSERT_TRUE(T.B->ok());
  for (unsigned N : {2u, 3u, 4u}) {
    T.Size = N;
    for (bool Fast : {false, true}) {
      // rsqrt(0) is infinite: without a guard 0 * inf is NaN.
      float Z = T.len({0, 0}, Fast);
      EXPECT_EQ(Z, 0.0f) << N << (Fast ? " fast" : "");
      // The comparison takes either sign of zero, so only the magnitude is fixed here.
      EXPECT_EQ(T.len({-0.0f, -0.0f}, Fast), 0.0f);
      EXPECT_EQ(T.len({Inf, 1}, Fast), Inf);
      EXPECT_EQ(T.len({1, -Inf}, Fast), Inf);
      // NaN is tried in both lanes because a maximum or comparison used for scaling can drop it
      // depending on its position.
      EXPECT_TRUE(std::isnan(T.len({NaN, 1}, Fast)));
      EXPECT_TRUE(std::isnan(T.len({1, NaN}, Fast)));
    }
  }
}

TEST(GeometricWriters, NormalizeZeroTinyInfiniteAndScalar) {
  Bench T;
  ASSERT_TRUE(T.B->ok());
  const float Tiny = std::ldexp(1.0f, -64);
  for (unsigned N : {2u, 3u, 4u}) {
    T.Size = N;
    // Dividing by the length would give 0/0 and so NaN; the zero vector has to come back as zeros.
    std::vector<float> Z = T.norm({0, 0});
    for (float F : Z)
      EXPECT_EQ(F, 0.0f) << N;
    std::vector<float> S = T.norm({Tiny, Tiny});
    EXPECT_NEAR(S[0], 0.70710678f, 1e-7f) << N;
    EXPECT_NEAR(S[1], 0.70710678f, 1e-7f) << N;
    // The smallest positive float has to give exactly 1, which requires scaling before the square
    // is taken.
    std::vector<float> D = T.norm({0x1p-149f, 0});
    EXPECT_EQ(D[0], 1.0f) << N;
    std::vector<float> H = T.norm({3e38f, 3e38f});
    EXPECT_NEAR(H[0], 0.70710678f, 1e-7f) << N;
    // An infinite lane keeps its sign and becomes 1 in size, while a finite lane beside it becomes
    // 0. Plain division would make the infinite lane NaN.
    std::vector<float> I = T.norm({-Inf, 5});
    EXPECT_EQ(I[0], -1.0f) << N;
    EXPECT_EQ(I[1], 0.0f) << N;
    std::vector<float> Q = T.norm({NaN, 5});
    // The lane read is not the one that held NaN, so this checks that NaN spreads over the whole
    // vector.
    EXPECT_TRUE(std::isnan(Q[1])) << N;
    std::vector<float> P = T.norm({3, 4});
    EXPECT_NEAR(P[0], 0.6f, 1e-7f);
    EXPECT_NEAR(P[1], 0.8f, 1e-7f);
  }
  auto Norm1 = [&](float X) { return T.B->call<float(float)>("norm1", X); };
  EXPECT_TRUE(std::isnan(Norm1(NaN)));
  EXPECT_EQ(Norm1(-3.0f), -1.0f);
  EXPECT_EQ(Norm1(1e-40f), 1.0f);
  EXPECT_EQ(Norm1(Inf), 1.0f);
  float NegZero = Norm1(-0.0f);
  EXPECT_EQ(NegZero, 0.0f);
  // -0.0 == 0.0 holds, so the comparison above cannot tell whether the sign survived; signbit can.
  EXPECT_TRUE(std::signbit(NegZero));
}

TEST(GeometricWriters, DistancesAndVecStep) {
  Bench T;
  ASSERT_TRUE(T.B->ok());
  for (unsigned N : {2u, 3u, 4u}) {
    std::vector<float> X = {1.5f, -2, 3, 4}, Y = {1.5f, -2, 3, 4};
    // A start value that no distance can take shows when the function stores nothing.
    float R = -1;
    T.B->call<void(float *, float *, float *)>("dist" + std::to_string(N),
                                               X.data(), Y.data(), &R);
    EXPECT_EQ(R, 0.0f) << N;
    // The differences are (3, 4, 0, 0), so the distance is 5 at every width.
    Y = {4.5f, 2, 3, 4};
    T.B->call<void(float *, float *, float *)>("dist" + std::to_string(N),
                                               X.data(), Y.data(), &R);
    EXPECT_EQ(R, 5.0f) << N;
  }
  EXPECT_EQ((T.B->call<float(float, float)>("dist1", 1.0f, 4.5f)), 3.5f);
  // A vector of three counts as four elements, so the steps are 4, 16 and 1, and (4 * 100 + 16) *
  // 1 = 416 checks all three in one number.
  EXPECT_EQ(T.B->call<int32_t()>("steps"), 416);
}

TEST(GeometricWriters, FastMathLengthIsTheReciprocalOfRsqrt) {
  irwtest::Flags F;
  F.FastMath = true;
  Bench T(F);
  ASSERT_TRUE(T.B->ok());
  T.Size = 2;
  EXPECT_EQ(T.len({3, 4}), 5.0f);
  // Zero needs its guard in this mode too, since the reciprocal square root of 0 is infinite.
  EXPECT_EQ(T.len({0, 0}), 0.0f);
}

TEST(GeometricWriters, GLSLLengthDistanceAndCross) {
  LLVMContext Ctx;
  // @len2 returns r + (r - d), where r is the length and d the distance from zero. When both agree
  // the result is r, here 5; a d of 6 would give 4. @cross folds two lanes into one number in the
  // same way.
  auto M = vxtest::parseIR(Ctx, R"(
declare float @"length_f:h"(float)
declare float @"length_vf2:m"(<2 x float>)
declare float @"distance_vf2:h"(<2 x float>, <2 x float>)
declare <3 x float> @"cross_vf3:h"(<3 x float>, <3 x float>)
define float @len1(float %x) {
  %r = call float @"length_f:h"(float %x)
  ret float %r
}
define float @len2(float %x, float %y) {
  %a = insertelement <2 x float> undef, float %x, i32 0
  %v = insertelement <2 x float> %a, float %y, i32 1
  %r = call float @"length_vf2:m"(<2 x float> %v)
  %d = call float @"distance_vf2:h"(<2 x float> %v, <2 x float> zeroinitializer)
  %s = fsub float %r, %d
  %t = fadd float %r, %s
  ret float %t
}
define float @cross(float %k) {
  %a = insertelement <3 x float> <float 1.0, float 0.0, float 0.0>, float %k, i32 2
  %r = call <3 x float> @"cross_vf3:h"(<3 x float> %a, <3 x float> <float 0.0, float 1.0, float 0.0>)
  %x = extractelement <3 x float> %r, i32 0
  %z = extractelement <3 x float> %r, i32 2
  %s = fmul float %x, 10.0
  %t = fadd float %s, %z
  ret float %t
}
!glsl.shader_type = !{!0}
!0 = !{!"compute"}
)");
  irwtest::runWriter(*M);
  ASSERT_EQ(vxtest::verify(*M), "");
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // For a scalar the length is the absolute value.
  EXPECT_EQ(Bench.call<float(float)>("len1", -2.0f), 2.0f);
  EXPECT_EQ((Bench.call<float(float, float)>("len2", 3.0f, 4.0f)), 5.0f);
  // (1, 0, k) x (0, 1, 0) = (-k, 0, 1).
  EXPECT_EQ(Bench.call<float(float)>("cross", 2.0f), -19.0f);
}

} // namespace
