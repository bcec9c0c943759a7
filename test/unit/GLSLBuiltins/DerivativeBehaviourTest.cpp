//===- DerivativeBehaviourTest.cpp - Derivatives, interpolation, geometry -===//
//
// Bodies run on the bench against C++ references of the GLSL definitions,
// written in the order the bodies compute (floats compared bit for bit).
// The target's dot product sums lane 0, then the lanes from the last down.
//
//===----------------------------------------------------------------------===//

#include "Stubs.h"

#include "test/bench/ExecutionBench.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>

using namespace llvm;
using glsltest::Call;
using glsltest::Recorder;

namespace {

// Wrappers that load their vector operands from memory and store the
// result, for each lane count.
std::string moduleText() {
  // The float arguments %f below are stored to _I6yscale before the builtin is called, so a body
  // that reads the global sees the factor of that run. A factor from an earlier call stays in
  // place until the next store.
  std::string T = R"(
@_I6yscale = global float 1.0
@_I4proj = global <4 x float> <float 2.0, float -1.0, float 0.5, float 3.0>
@_I2mv = global <4 x float> <float 1.5, float 4.0, float -2.0, float 0.25>
!yscale = !{!1}
!1 = !{!"88"}
!proj = !{!2}
!2 = !{!"24"}
!mv = !{!3}
!3 = !{!"12"}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
declare <4 x float> @"ftransform:h"()
define void @ftransform(<4 x float>* %o) {
  %r = call <4 x float> @"ftransform:h"()
  store <4 x float> %r, <4 x float>* %o, align 4
  ret void
}
declare <2 x float> @"interpolateAtOffset_v2_v2:h"(<2 x float>*, <2 x float>)
declare <2 x float> @"interpolateAtSample_v2_i:h"(<2 x float>*, i32)
declare <2 x float> @"interpolateAtCentroid_v2:h"(<2 x float>*)
@interp = global <2 x float> zeroinitializer
define void @atOffset(float %x, float %y, float %f) {
  store float %f, float* @_I6yscale
  %a = insertelement <2 x float> undef, float %x, i32 0
  %b = insertelement <2 x float> %a, float %y, i32 1
  %r = call <2 x float> @"interpolateAtOffset_v2_v2:h"(<2 x float>* @interp, <2 x float> %b)
  ret void
}
define void @atSample(i32 %s) {
  %r = call <2 x float> @"interpolateAtSample_v2_i:h"(<2 x float>* @interp, i32 %s)
  ret void
}
define void @atCentroid() {
  %r = call <2 x float> @"interpolateAtCentroid_v2:h"(<2 x float>* @interp)
  ret void
}
)";
  // A lane count of 1 gives scalar wrappers such as reflectf, the others vector ones such as
  // refractv3. The tests rebuild these names from floatCode, so a change to the naming here must
  // be made there too.
  for (unsigned N = 1; N <= 4; ++N) {
    std::string V = glsltest::floatType(N), C = glsltest::floatCode(N),
                P = V + "*";
    // Casts a float* parameter to the operand type and loads it as %Name. The load says align 4
    // because the tests pass plain float arrays, which need not have a vector's natural alignment.
    auto Load = [&](const char *Name, const char *From) {
      return "  %" + std::string(Name) + "p = bitcast float* %" + From +
             " to " + P + "\n  %" + Name + " = load " + V + ", " + P + " %" +
             Name + "p, align 4\n";
    };
    // This text also returns and closes the function, so it has to be appended last. It expects
    // the result to be called %r and the output parameter %o.
    auto Store = "  %op = bitcast float* %o to " + P + "\n  store " + V +
                 " %r, " + P + " %op, align 4\n  ret void\n}\n";
    // dFdx gets the factor as well, which lets the test show that its result is the same for both
    // signs.
    for (const char *D : {"dFdx", "dFdy", "fwidth"}) {
      std::string Name = std::string(D) + "_" + C + ":h";
      T += "declare " + V + " @\"" + Name + "\"(" + V + ")\n";
      T += std::string("define void @") + D + C +
           "(float* %a, float* %o, float %f) {\n" +
           "  store float %f, float* @_I6yscale\n" + Load("x", "a") +
           "  %r = call " + V + " @\"" + Name + "\"(" + V + " %x)\n" + Store;
    }
    // The name repeats the type code once per operand, as in reflect_v3_v3:h; refract below adds
    // _f for its scalar eta.
    std::string Reflect = "reflect_" + C + "_" + C + ":h";
    T += "declare " + V + " @\"" + Reflect + "\"(" + V + ", " + V + ")\n";
    T += "define void @reflect" + C + "(float* %a, float* %b, float* %o) {\n" +
         Load("i", "a") + Load("n", "b") + "  %r = call " + V + " @\"" +
         Reflect + "\"(" + V + " %i, " + V + " %n)\n" + Store;
    std::string Refract = "refract_" + C + "_" + C + "_f:h";
    T +=
        "declare " + V + " @\"" + Refract + "\"(" + V + ", " + V + ", float)\n";
    T += "define void @refract" + C +
         "(float* %a, float* %b, float %eta, float* %o) {\n" + Load("i", "a") +
         Load("n", "b") + "  %r = call " + V + " @\"" + Refract + "\"(" + V +
         " %i, " + V + " %n, float %eta)\n" + Store;
    std::string Face = "faceforward_" + C + "_" + C + "_" + C + ":h";
    T += "declare " + V + " @\"" + Face + "\"(" + V + ", " + V + ", " + V +
         ")\n";
    T += "define void @faceforward" + C +
         "(float* %a, float* %b, float* %c, float* %o) {\n" + Load("n", "a") +
         Load("i", "b") + Load("m", "c") + "  %r = call " + V + " @\"" + Face +
         "\"(" + V + " %n, " + V + " %i, " + V + " %m)\n" + Store;
  }
  return T;
}

// Each test builds its own bench from the text and asserts ok() before its first call through
// Bench.
struct Fixture : glsltest::WrittenBench {
  Fixture() : WrittenBench(moduleText()) {}
};

// Float addition is not associative, so this order is part of the expected result: for N of 4 the
// lanes are added as 0, 3, 2, 1. N must be at least 1, because N - 1 is unsigned; for N of 1 the
// loop does not run.
float dot(const float *A, const float *B, unsigned N) {
  float R = A[0] * B[0];
  for (unsigned I = N - 1; I >= 1; --I)
    R = R + A[I] * B[I];
  return R;
}

TEST(GLSLDerivatives, YFactorScalesDFdyAndFwidthSumsBothMagnitudes) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  std::mt19937 Rng(88);
  std::uniform_real_distribution<float> U(-8.0f, 8.0f);
  Recorder R;
  for (unsigned N = 1; N <= 4; ++N)
    for (float Factor : {-1.0f, 1.0f})
      for (unsigned T = 0; T < 20; ++T) {
        float P[4], Out[4];
        for (float &X : P)
          X = U(Rng);
        std::string C = glsltest::floatCode(N);
        F.Bench->call<void(float *, float *, float)>(("dFdx" + C).c_str(), P,
                                                     Out, Factor);
        for (unsigned L = 0; L < N; ++L)
          EXPECT_EQ(glsltest::bitsOf(Out[L]),
                    glsltest::bitsOf(glsltest::modelDsX(P[L], L)));
        F.Bench->call<void(float *, float *, float)>(("dFdy" + C).c_str(), P,
                                                     Out, Factor);
        // Multiplying by 1 or -1 is exact, so the bits can be compared without a tolerance.
        for (unsigned L = 0; L < N; ++L)
          EXPECT_EQ(glsltest::bitsOf(Out[L]),
                    glsltest::bitsOf(Factor * glsltest::modelDsY(P[L], L)));
        // The recorder has also collected the calls of dFdx and dFdy above; without this the count
        // of two below would not hold.
        R.Calls.clear();
        F.Bench->call<void(float *, float *, float)>(("fwidth" + C).c_str(), P,
                                                     Out, Factor);
        for (unsigned L = 0; L < N; ++L) {
          // The magnitude drops the sign of Factor, so fwidth has to come out the same for both
          // factors.
          float Y = std::fabs(Factor * glsltest::modelDsY(P[L], L));
          float X = std::fabs(glsltest::modelDsX(P[L], L));
          EXPECT_EQ(glsltest::bitsOf(Out[L]), glsltest::bitsOf(X + Y));
        }
        // The y derivative is taken first.
        ASSERT_EQ(R.Calls.size(), 2u);
        // rfind from position 0 finds the text at the start of the name or not at all, so a type
        // suffix may follow the prefix.
        EXPECT_EQ(R.Calls[0].Name.rfind("llvm.zrc.dsy", 0), 0u);
        EXPECT_EQ(R.Calls[1].Name.rfind("llvm.zrc.dsx", 0), 0u);
      }
}

TEST(GLSLDerivatives, InterpolationOffsetsAndSamples) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  for (float Factor : {-1.0f, 1.0f}) {
    // A new recorder for each factor keeps the count at one call.
    Recorder R;
    F.Bench->call<void(float, float, float)>("atOffset", 0.25f, 0.5f, Factor);
    ASSERT_EQ(R.Calls.size(), 1u);
    EXPECT_EQ(R.Calls[0].Name, "__KVT_InterPolateAtOffset");
    // Factor reaches y and leaves x alone: with -1 the offset (0.25, 0.5) arrives as (0.25, -0.5).
    // These values are exact in float, so they equal the double literals.
    EXPECT_EQ(R.Calls[0].Args[1], (std::vector<double>{0.25, 0.5 * Factor}));
  }
  // The sample number is capped at 7 by a signed minimum with no lower bound: 9 and 8 become 7,
  // while 7, 3 and -1 pass unchanged. An unsigned minimum would turn -1 into 7.
  for (int S : {9, 3, -1, 7, 8}) {
    Recorder R;
    F.Bench->call<void(int)>("atSample", S);
    ASSERT_EQ(R.Calls.size(), 1u);
    EXPECT_EQ(R.Calls[0].Name, "__KVT_InterPolateAtSample");
    EXPECT_EQ(R.Calls[0].Args[1][0], double(std::min(S, 7))) << S;
  }
  Recorder R;
  F.Bench->call<void()>("atCentroid");
  ASSERT_EQ(R.Calls.size(), 1u);
  EXPECT_EQ(R.Calls[0].Name, "__KVT_InterPolateAtCentroid");
}

TEST(GLSLDerivatives, FtransformMultipliesTheTwoMatrices) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  float Out[4];
  F.Bench->call<void(float *)>("ftransform", Out);
  // These repeat the initialisers of _I4proj and _I2mv in the module text and must change with
  // them. The lane products 3, -4, -1 and 0.75 are exact.
  const float P[4] = {2.0f, -1.0f, 0.5f, 3.0f},
              MV[4] = {1.5f, 4.0f, -2.0f, 0.25f};
  for (unsigned L = 0; L < 4; ++L)
    EXPECT_EQ(Out[L], P[L] * MV[L]);
}

void reflectRef(const float *I, const float *N, unsigned Lanes, float *R) {
  float D = dot(N, I, Lanes);
  for (unsigned L = 0; L < Lanes; ++L)
    R[L] = I[L] - (2.0f * N[L]) * D;
}

// K below zero means total internal reflection and gives zero in every lane; the conditional then
// skips the square root of a negative number. K equal to zero still takes the refracted arm. The
// grouping of the products follows the body, since another grouping could round differently.
void refractRef(const float *I, const float *N, float Eta, unsigned Lanes,
                float *R) {
  float D = dot(N, I, Lanes);
  float K = 1.0f - ((Eta * Eta) * (1.0f - D * D));
  for (unsigned L = 0; L < Lanes; ++L)
    R[L] = K < 0.0f ? 0.0f : Eta * I[L] - (Eta * D + std::sqrt(K)) * N[L];
}

// Nref decides the sign but the result is built from N. The comparison is strict, so a dot product
// of exactly zero returns -N.
void faceforwardRef(const float *N, const float *I, const float *Nref,
                    unsigned Lanes, float *R) {
  float D = dot(Nref, I, Lanes);
  for (unsigned L = 0; L < Lanes; ++L)
    R[L] = D < 0.0f ? N[L] : -N[L];
}

// Normal draws divided by their length give a direction with no preferred axis. A single lane is
// set to exactly 1 or -1 by its sign, so even a draw of zero gives 1 instead of 0 / 0.
void unitVector(std::mt19937 &Rng, unsigned N, float *V) {
  std::normal_distribution<float> G;
  float S = 0;
  for (unsigned L = 0; L < N; ++L) {
    V[L] = G(Rng);
    S += V[L] * V[L];
  }
  float Len = std::sqrt(S);
  for (unsigned L = 0; L < N; ++L)
    V[L] = N == 1 ? (V[L] < 0 ? -1.0f : 1.0f) : V[L] / Len;
}

TEST(GLSLGeometry, ReflectRefractFaceforwardMatchTheGLSLDefinitions) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  std::mt19937 Rng(105);
  std::uniform_real_distribution<float> Eta(0.0f, 2.0f);
  unsigned TotalReflections = 0;
  for (unsigned N = 1; N <= 4; ++N)
    for (unsigned T = 0; T < 100; ++T) {
      SCOPED_TRACE(N);
      float I[4], Nv[4], M[4], Out[4], Want[4];
      unitVector(Rng, N, I);
      unitVector(Rng, N, Nv);
      unitVector(Rng, N, M);
      float E = Eta(Rng);
      // The distribution can return its lower bound, so a drawn 0 is replaced by 2 and eta stays
      // positive.
      if (E == 0.0f)
        E = 2.0f;
      std::string C = glsltest::floatCode(N);
      F.Bench->call<void(float *, float *, float *)>(("reflect" + C).c_str(), I,
                                                     Nv, Out);
      reflectRef(I, Nv, N, Want);
      for (unsigned L = 0; L < N; ++L)
        EXPECT_EQ(glsltest::bitsOf(Out[L]), glsltest::bitsOf(Want[L]));
      F.Bench->call<void(float *, float *, float, float *)>(
          ("refract" + C).c_str(), I, Nv, E, Out);
      refractRef(I, Nv, E, N, Want);
      float D = dot(Nv, I, N);
      // Counts the cases that take refractRef's zero arm, adding the comparison as 0 or 1. The
      // expression must stay the same as K there.
      TotalReflections += 1.0f - ((E * E) * (1.0f - D * D)) < 0.0f;
      for (unsigned L = 0; L < N; ++L)
        EXPECT_EQ(glsltest::bitsOf(Out[L]), glsltest::bitsOf(Want[L]));
      F.Bench->call<void(float *, float *, float *, float *)>(
          ("faceforward" + C).c_str(), Nv, I, M, Out);
      faceforwardRef(Nv, I, M, N, Want);
      for (unsigned L = 0; L < N; ++L)
        EXPECT_EQ(glsltest::bitsOf(Out[L]), glsltest::bitsOf(Want[L]));
    }
  // Without one such case the random comparison would say nothing about the zero arm.
  EXPECT_GT(TotalReflections, 0u);

  // refract with eta 1 and N = -I gives I; reflect of (1, 1) gives -1.
  float I3[3] = {0.6f, 0.0f, 0.8f}, N3[3] = {-0.6f, -0.0f, -0.8f}, Out[4];
  F.Bench->call<void(float *, float *, float, float *)>("refractv3", I3, N3,
                                                        1.0f, Out);
  for (unsigned L = 0; L < 3; ++L)
    EXPECT_EQ(Out[L], I3[L]);
  float One = 1.0f;
  F.Bench->call<void(float *, float *, float *)>("reflectf", &One, &One, Out);
  EXPECT_EQ(Out[0], -1.0f);
  // Total internal reflection gives zeros of I's shape.
  float Grazing[2] = {1.0f, 0.0f}, Normal[2] = {0.0f, 1.0f};
  // The preset 7s show that the zeros are written by the call and were not there before.
  Out[0] = Out[1] = 7.0f;
  // D is 0, so K = 1 - 2.25 * (1 - 0) = -1.25, which is below zero.
  F.Bench->call<void(float *, float *, float, float *)>("refractv2", Grazing,
                                                        Normal, 1.5f, Out);
  EXPECT_EQ(Out[0], 0.0f);
  EXPECT_EQ(Out[1], 0.0f);
}

} // namespace
