//===- NoiseTest.cpp - noise1 to noise4 against a reference ---------------===//
//
// The noise texture is a fixed seeded 256 x 256 table read at the nearest
// texel; the reference computes the writers' lattice gradient noise in the
// same operation order, so results agree bit for bit.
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

// The stub and the reference read this same table, so the tests do not depend on the exact numbers
// the distribution draws.
struct NoiseTexture {
  float Texel[256][256][4];
  NoiseTexture() {
    std::mt19937 Rng(80);
    std::uniform_real_distribution<float> U(0.0f, 1.0f);
    for (auto &Row : Texel)
      for (auto &T : Row)
        for (float &C : T)
          C = U(Rng);
  }
  // Y selects the row and X the column. The mask wraps coordinates outside 0 to 1, negative ones
  // too: -6.5 / 256 scales to -6.5, floors to -7 and becomes column 249.
  const float *at(float X, float Y) const {
    auto Index = [](float C) {
      return unsigned(int(std::floor(C * 256.0f)) & 255);
    };
    return Texel[Index(Y)][Index(X)];
  }
};
// Built on first use and then shared; at 256 * 256 * 4 floats the table takes 1 MiB, which is a
// lot for a stack.
const NoiseTexture &texture() {
  static NoiseTexture T;
  return T;
}

// Answers a recorded sample call one lane at a time. The coordinates are held as doubles, and
// narrowing them gives back the floats that the body computed.
double sampleModel(const Call &C, unsigned Lane) {
  return texture().at(float(C.Args[1][0]), float(C.Args[1][1]))[Lane];
}

// The reference, step by step as the bodies write it.
struct Ref {
  // Runs on over the whole life of the object, so after components it holds the total for all K
  // evaluations.
  unsigned Samples = 0;
  // One texel and half a texel. Both are powers of two and therefore exact; the half keeps lookups
  // in the middle of a texel, away from the edge where floor could pick its neighbour.
  const float Step = 1.0f / 256, Centre = 1.0f / 512;
  // Per axis: the texture coordinate of the lower lattice point, the fraction within the cell, and
  // the blend weight made from that fraction.
  float Pi[4], Pf[4], W[4];

  // Reads a gradient, maps its channels from 0..1 to -1..3, and projects the distance to the
  // corner on it. For two or three lanes the caller leaves the unused entries of D at zero, so
  // their terms add nothing.
  float gradientDot(float Q0, float Q1, const float *D, unsigned N) {
    ++Samples;
    const float *S = texture().at(Q0, Q1);
    float G[4];
    for (unsigned L = 0; L < 4; ++L)
      G[L] = S[L] * 4.0f - 1.0f;
    if (N == 1)
      return G[0] * D[0];
    // The target's dot product: lane 0, then lanes 3, 2, 1.
    return G[0] * D[0] + G[3] * D[3] + G[2] * D[2] + G[1] * D[1];
  }
  static float lerp(float A, float B, float T) { return A + (B - A) * T; }
  // The first channel of this texel becomes a coordinate of the next lookup, which is how more
  // than two axes fit a 2D texture.
  float hash(float X, float Y) {
    ++Samples;
    return texture().at(X, Y)[0];
  }
  float at(unsigned Axis, unsigned Corner) const {
    return Corner ? Pi[Axis] + Step : Pi[Axis];
  }
  // The far corner lies one cell further on, so its distance is the fraction minus 1.
  float dist(unsigned Axis, unsigned Corner) const {
    return Corner ? Pf[Axis] - 1.0f : Pf[Axis];
  }

  float noise(const float *P, unsigned N) {
    for (unsigned L = 0; L < 4; ++L) {
      float Fl = std::floor(P[L]);
      Pi[L] = Fl * Step + Centre;
      Pf[L] = P[L] - std::floor(P[L]);
      // The weight is 6t^5 - 15t^4 + 10t^3 in factored form, running from 0 to 1. For t = 0.5 it
      // is 0.125 * (0.5 * -12 + 10) = 0.5.
      float Cube = Pf[L] * Pf[L] * Pf[L];
      W[L] = Cube * (Pf[L] * (Pf[L] * 6.0f - 15.0f) + 10.0f);
    }
    if (N == 1) {
      float D0[4] = {dist(0, 0), 0, 0, 0}, D1[4] = {dist(0, 1), 0, 0, 0};
      float C0 = gradientDot(at(0, 0), 0.0f, D0, 1);
      float C1 = gradientDot(at(0, 1), 0.0f, D1, 1);
      return lerp(C0, C1, W[0]);
    }
    if (N == 2) {
      float C[4];
      // The bits of K name the corner, the first axis in the highest bit: K = 2 is far in x and
      // near in y. That is why C[0] and C[2] are blended along x.
      for (unsigned K = 0; K < 4; ++K) {
        float D[4] = {dist(0, K >> 1), dist(1, K & 1), 0, 0};
        C[K] = gradientDot(at(0, K >> 1), at(1, K & 1), D, 2);
      }
      float X0 = lerp(C[0], C[2], W[0]), X1 = lerp(C[1], C[3], W[0]);
      return lerp(X0, X1, W[1]);
    }
    if (N == 3) {
      float H[4], C[8];
      for (unsigned K = 0; K < 4; ++K)
        H[K] = hash(at(0, K >> 1), at(1, K & 1));
      // Dropping the z bit selects the hash of the xy corner. K = 5 is far in x, near in y and far
      // in z, so it uses H[2] and at(2, 1).
      for (unsigned K = 0; K < 8; ++K) {
        float D[4] = {dist(0, K >> 2), dist(1, (K >> 1) & 1), dist(2, K & 1),
                      0};
        C[K] = gradientDot(H[K >> 1], at(2, K & 1), D, 3);
      }
      float X[4];
      for (unsigned L = 0; L < 4; ++L)
        X[L] = lerp(C[L], C[L + 4], W[0]);
      float Y0 = lerp(X[0], X[2], W[1]), Y1 = lerp(X[1], X[3], W[1]);
      return lerp(Y0, Y1, W[2]);
    }
    float HXY[4], HZW[4], C[16];
    for (unsigned K = 0; K < 4; ++K) {
      HXY[K] = hash(at(0, K >> 1), at(1, K & 1));
      HZW[K] = hash(at(2, K >> 1), at(3, K & 1));
    }
    // The upper two bits select the xy hash and the lower two the zw hash: K = 9 uses HXY[2] and
    // HZW[1].
    for (unsigned K = 0; K < 16; ++K) {
      float D[4] = {dist(0, K >> 3), dist(1, (K >> 2) & 1),
                    dist(2, (K >> 1) & 1), dist(3, K & 1)};
      C[K] = gradientDot(HXY[K >> 2], HZW[K & 3], D, 4);
    }
    float X0[4], X1[4], Y[4];
    for (unsigned L = 0; L < 4; ++L) {
      X0[L] = lerp(C[L], C[L + 8], W[0]);
      X1[L] = lerp(C[L + 4], C[L + 12], W[0]);
      Y[L] = lerp(X0[L], X1[L], W[1]);
    }
    float Z0 = lerp(Y[0], Y[2], W[2]), Z1 = lerp(Y[1], Y[3], W[2]);
    return lerp(Z0, Z1, W[3]);
  }

  // noiseK of an argument of N lanes: component k offsets lane 0.
  void components(const float *X, unsigned N, unsigned K, float *Out) {
    // The offsets are whole numbers, so a shifted point keeps its place within the cell apart from
    // rounding.
    const float Offsets[4] = {0.0f, 26.0f, 197.0f, 62.0f};
    for (unsigned C = 0; C < K; ++C) {
      // Lanes beyond N must be zero, since noise computes its cell data for all four.
      float P[4] = {0, 0, 0, 0};
      std::memcpy(P, X, N * sizeof(float));
      if (K > 1)
        P[0] = X[0] + Offsets[C];
      Out[C] = noise(P, N);
    }
  }
};

std::string moduleText() {
  std::string T = R"(
%sampler_s2d = type opaque
@_I5noise = global %sampler_s2d* null
!noise = !{!1}
!1 = !{!"80"}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";
  // Gives 32 wrappers, such as noise3v2 for the :h form and noise3v2m for the :m form.
  for (unsigned K = 1; K <= 4; ++K)
    for (unsigned N = 1; N <= 4; ++N)
      for (const char *Precision : {":h", ":m"}) {
        std::string A = glsltest::floatType(N), R = glsltest::floatType(K);
        std::string Name = "noise" + std::to_string(K) + "_" +
                           glsltest::floatCode(N) + Precision;
        std::string W = "noise" + std::to_string(K) + glsltest::floatCode(N) +
                        (Precision[1] == 'm' ? "m" : "");
        T += "declare " + R + " @\"" + Name + "\"(" + A + ")\n";
        T += "define void @" + W +
             "(float* %a, float* %o) {\n  %ap = bitcast "
             "float* %a to " +
             A + "*\n  %x = load " + A + ", " + A +
             "* %ap, align 4\n  %r = call " + R + " @\"" + Name + "\"(" + A +
             " %x)\n  %op = bitcast float* %o to " + R + "*\n  store " + R +
             " %r, " + R + "* %op, align 4\n  ret void\n}\n";
      }
  return T;
}

struct Fixture : glsltest::WrittenBench {
  Fixture() : WrittenBench(moduleText()) {}
  // Runs noiseK on the lanes; the number of texture samples it took.
  unsigned run(unsigned K, unsigned N, const float *X, float *Out,
               bool Relaxed = false) {
    Recorder R;
    R.Result = sampleModel;
    std::string Name = "noise" + std::to_string(K) + glsltest::floatCode(N) +
                       (Relaxed ? "m" : "");
    Bench->call<void(const float *, float *)>(Name.c_str(), X, Out);
    for (const Call &C : R.Calls)
      EXPECT_EQ(C.Name.rfind("__KVT_Sample.Offset.Offset.noise", 0), 0u)
          << C.Name;
    return R.Calls.size();
  }
};

TEST(GLSLNoise, AgreesWithTheReferenceAtRandomPoints) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  std::mt19937 Rng(106);
  std::uniform_real_distribution<float> U(-300.0f, 300.0f);
  // Indexed by lane count, entry 0 being unused. One and two lanes read their 2 or 4 corners;
  // three read 4 hashes and 8 corners, four read 8 hashes and 16 corners.
  const unsigned PerEvaluation[5] = {0, 2, 4, 12, 24};
  for (unsigned K = 1; K <= 4; ++K)
    for (unsigned N = 1; N <= 4; ++N)
      for (unsigned T = 0; T < 10; ++T) {
        SCOPED_TRACE("noise" + std::to_string(K) + " of " + std::to_string(N));
        float X[4], Out[4], Relaxed[4], Want[4];
        for (float &V : X)
          V = U(Rng);
        unsigned Samples = F.run(K, N, X, Out);
        EXPECT_EQ(Samples, K * PerEvaluation[N]);
        Ref R;
        R.components(X, N, K, Want);
        EXPECT_EQ(R.Samples, Samples);
        // The :m form has to match the :h form bit for bit, not merely closely.
        F.run(K, N, X, Relaxed, true);
        for (unsigned C = 0; C < K; ++C) {
          EXPECT_EQ(glsltest::bitsOf(Out[C]), glsltest::bitsOf(Want[C]))
              << "component " << C;
          EXPECT_EQ(glsltest::bitsOf(Relaxed[C]), glsltest::bitsOf(Out[C]))
              << "component " << C;
        }
      }
}

TEST(GLSLNoise, ScalarNoiseSamplesTwoTexelCentres) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  // The call goes through Bench directly because run keeps its recorder to itself, and the
  // arguments are needed here.
  Recorder R;
  R.Result = sampleModel;
  float X = 37.625f, Out;
  F.Bench->call<void(const float *, float *)>("noise1f", &X, &Out);
  ASSERT_EQ(R.Calls.size(), 2u);
  // 37.625 floors to 37, so the samples sit at the centres of texels 37 and 38. The fraction
  // affects the weight but not the coordinates.
  EXPECT_EQ(float(R.Calls[0].Args[1][0]), 37.0f / 256 + 1.0f / 512);
  EXPECT_EQ(float(R.Calls[1].Args[1][0]),
            37.0f / 256 + 1.0f / 512 + 1.0f / 256);
  for (const Call &C : R.Calls) {
    EXPECT_EQ(C.Args[1][1], 0.0);
    EXPECT_EQ(C.Args.size(), 8u);
    EXPECT_EQ(C.Args[6][0], 1.0); // sample flags
  }
}

TEST(GLSLNoise, LatticePointsGiveZero) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  // With whole numbers the fractions and weights are 0, so each blend returns its near corner,
  // whose distances are zero. The offsets of the later components are whole too, so they land on
  // lattice points as well.
  float X[4] = {3.0f, -7.0f, 12.0f, 0.0f}, Out[4];
  for (unsigned K = 1; K <= 4; ++K)
    for (unsigned N = 1; N <= 4; ++N) {
      F.run(K, N, X, Out);
      for (unsigned C = 0; C < K; ++C)
        EXPECT_EQ(Out[C], 0.0f) << K << " " << N;
    }
}

TEST(GLSLNoise, ContinuousAcrossCellBoundaries) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  std::mt19937 Rng(12);
  std::uniform_int_distribution<int> Cell(-200, 200);
  std::uniform_real_distribution<float> U(-50.0f, 50.0f);
  // 2^-12 is coarse enough that K - Eps and K + Eps are exact floats for cells up to 200, where
  // neighbouring floats are 2^-16 apart.
  const float Eps = std::ldexp(1.0f, -12);
  for (unsigned N = 1; N <= 4; ++N)
    for (unsigned Axis = 0; Axis < N; ++Axis)
      for (unsigned T = 0; T < 10; ++T) {
        float Below[4], Above[4], A[4], B[4];
        // The two points share the other lanes and differ on the tested axis alone, one on each
        // side of the cell boundary.
        for (unsigned L = 0; L < 4; ++L)
          Below[L] = Above[L] = U(Rng);
        float K = float(Cell(Rng));
        Below[Axis] = K - Eps;
        Above[Axis] = K + Eps;
        F.run(1, N, Below, A);
        F.run(1, N, Above, B);
        // The points are 2 * Eps apart, so the bound allows an average slope of 4 between them
        // while a jump at the boundary would exceed it.
        EXPECT_LE(std::fabs(A[0] - B[0]), 8 * Eps)
            << N << " lanes, axis " << Axis << " at " << K;
      }
}

} // namespace
