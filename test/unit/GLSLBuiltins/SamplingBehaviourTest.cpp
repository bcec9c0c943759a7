//===- SamplingBehaviourTest.cpp - Sample calls run on the bench ----------===//
//
// The written bodies run with recording stubs in place of the generated
// sampling functions; the operands they pass are compared with C++
// references of the GLSL definitions.
//
//===----------------------------------------------------------------------===//

#include "Stubs.h"

#include "test/bench/ExecutionBench.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <cstring>
#include <random>

using namespace llvm;
using glsltest::Call;
using glsltest::Recorder;

namespace {

// Each defined function wraps one or two builtin calls and loads its vectors through a scalar
// pointer, so the host can pass plain arrays. The seven entries of the shadowsat array line up
// with the seven sampler globals in declaration order: entry 4, the one holding 1, belongs to
// @shadowOn. Adding or moving a sampler global means moving the entries too.
const char *Module = R"(
%sampler_s2d = type opaque
%sampler_s3d = type opaque
%sampler_s1d = type opaque
%sampler_s2dS = type opaque
%sampler_s1dS = type opaque
%sampler_is2dMS = type opaque
@s2d = global %sampler_s2d* null
@s3d = global %sampler_s3d* null
@s1d = global %sampler_s1d* null
@shadowOff = global %sampler_s2dS* null
@shadowOn = global %sampler_s2dS* null
@s1dS = global %sampler_s1dS* null
@ms = global %sampler_is2dMS* null
@_I9shadowsat = global [7 x { i32 }] [{ i32 } { i32 0 }, { i32 } { i32 0 }, { i32 } { i32 0 }, { i32 } { i32 0 }, { i32 } { i32 1 }, { i32 } { i32 0 }, { i32 } { i32 0 }]
!shadowsat = !{!2}
!2 = !{!"158"}

declare <4 x float> @"textureOffset_s2d_v2_iv2:h"(%sampler_s2d**, <2 x float>, <2 x i32>)
declare <4 x float> @"textureOffset_s3d_v3_iv3:h"(%sampler_s3d**, <3 x float>, <3 x i32>)
declare float @"texture_s2dS_v3:h"(%sampler_s2dS**, <3 x float>)
declare <4 x float> @"textureProjLod_s2d_v4_f:h"(%sampler_s2d**, <4 x float>, float)
declare <4 x float> @"textureProjLod_s2d_v3_f:h"(%sampler_s2d**, <3 x float>, float)
declare <4 x float> @"textureProjLod_s1d_v2_f:h"(%sampler_s1d**, <2 x float>, float)
declare float @"textureProjLod_s2dS_v4_f:h"(%sampler_s2dS**, <4 x float>, float)
declare float @"textureProj_s1dS_v4_f:h"(%sampler_s1dS**, <4 x float>, float)
declare float @"textureProj_s2dS_v4:h"(%sampler_s2dS**, <4 x float>)
declare <4 x i32> @"texelFetch_is2dMS_iv2_i:h"(%sampler_is2dMS**, <2 x i32>, i32)
declare <4 x i32> @"texelFetch_is2dMS_iv2_i_i:h"(%sampler_is2dMS**, <2 x i32>, i32, i32)
declare <4 x float> @"textureGatherOffset_s2d_v2_iv2_i:h"(%sampler_s2d**, <2 x float>, <2 x i32>, i32)
declare <4 x float> @"textureGatherOffset_s2dS_v2_f_iv2:h"(%sampler_s2dS**, <2 x float>, float, <2 x i32>)

define void @offset2(i32* %p) {
  %v = bitcast i32* %p to <2 x i32>*
  %o = load <2 x i32>, <2 x i32>* %v
  %r = call <4 x float> @"textureOffset_s2d_v2_iv2:h"(%sampler_s2d** @s2d, <2 x float> zeroinitializer, <2 x i32> %o)
  ret void
}
define void @offset3(i32* %p) {
  %v = bitcast i32* %p to <3 x i32>*
  %o = load <3 x i32>, <3 x i32>* %v
  %r = call <4 x float> @"textureOffset_s3d_v3_iv3:h"(%sampler_s3d** @s3d, <3 x float> zeroinitializer, <3 x i32> %o)
  ret void
}
define void @shadow(float* %p, i32 %on) {
  %v = bitcast float* %p to <3 x float>*
  %c = load <3 x float>, <3 x float>* %v
  %t = icmp ne i32 %on, 0
  br i1 %t, label %a, label %b
a:
  %r = call float @"texture_s2dS_v3:h"(%sampler_s2dS** @shadowOn, <3 x float> %c)
  ret void
b:
  %q = call float @"texture_s2dS_v3:h"(%sampler_s2dS** @shadowOff, <3 x float> %c)
  ret void
}
define void @proj4(float* %p) {
  %v = bitcast float* %p to <4 x float>*
  %c = load <4 x float>, <4 x float>* %v
  %r = call <4 x float> @"textureProjLod_s2d_v4_f:h"(%sampler_s2d** @s2d, <4 x float> %c, float 0.0)
  ret void
}
define void @proj3(float* %p) {
  %v = bitcast float* %p to <3 x float>*
  %c = load <3 x float>, <3 x float>* %v
  %r = call <4 x float> @"textureProjLod_s2d_v3_f:h"(%sampler_s2d** @s2d, <3 x float> %c, float 0.0)
  ret void
}
define void @proj2(float* %p) {
  %v = bitcast float* %p to <2 x float>*
  %c = load <2 x float>, <2 x float>* %v
  %r = call <4 x float> @"textureProjLod_s1d_v2_f:h"(%sampler_s1d** @s1d, <2 x float> %c, float 0.0)
  ret void
}
define void @projShadowLod(float* %p) {
  %v = bitcast float* %p to <4 x float>*
  %c = load <4 x float>, <4 x float>* %v
  %r = call float @"textureProjLod_s2dS_v4_f:h"(%sampler_s2dS** @shadowOff, <4 x float> %c, float 0.0)
  ret void
}
define void @projShadowBias(float* %p) {
  %v = bitcast float* %p to <4 x float>*
  %c = load <4 x float>, <4 x float>* %v
  %r = call float @"textureProj_s1dS_v4_f:h"(%sampler_s1dS** @s1dS, <4 x float> %c, float 0.5)
  ret void
}
define void @projShadow(float* %p) {
  %v = bitcast float* %p to <4 x float>*
  %c = load <4 x float>, <4 x float>* %v
  %r = call float @"textureProj_s2dS_v4:h"(%sampler_s2dS** @shadowOff, <4 x float> %c)
  ret void
}
define void @fetchMS(i32 %s) {
  %r = call <4 x i32> @"texelFetch_is2dMS_iv2_i:h"(%sampler_is2dMS** @ms, <2 x i32> zeroinitializer, i32 %s)
  %q = call <4 x i32> @"texelFetch_is2dMS_iv2_i_i:h"(%sampler_is2dMS** @ms, <2 x i32> zeroinitializer, i32 0, i32 %s)
  ret void
}
define void @gatherOffset(i32* %p, i32 %comp) {
  %v = bitcast i32* %p to <2 x i32>*
  %o = load <2 x i32>, <2 x i32>* %v
  %r = call <4 x float> @"textureGatherOffset_s2d_v2_iv2_i:h"(%sampler_s2d** @s2d, <2 x float> zeroinitializer, <2 x i32> %o, i32 %comp)
  ret void
}
define void @gatherShadowOffset(i32* %p, float %ref) {
  %v = bitcast i32* %p to <2 x i32>*
  %o = load <2 x i32>, <2 x i32>* %v
  %r = call <4 x float> @"textureGatherOffset_s2dS_v2_f_iv2:h"(%sampler_s2dS** @shadowOff, <2 x float> zeroinitializer, float %ref, <2 x i32> %o)
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

// Compiles the shared module anew for each test. A test must check ok() before it uses Bench.
struct Fixture : glsltest::WrittenBench {
  Fixture() : WrittenBench(Module) {}
};

// Reference for the offset word: lanes 0 and 1 take six bits each and lane 2 takes four, at bits
// 0, 6 and 12. For {1, -1} that is 0x01 | 0x3F << 6 = 0xFC1.
uint32_t packed(const int *Lanes, unsigned N) {
  uint32_t W = 0;
  // Converting to unsigned before masking keeps the low two's complement bits of a negative lane
  // and stops its sign from spilling into the next field. Lane 2 can lose value bits here: 31
  // becomes 15 and -32 becomes 0.
  for (unsigned I = 0; I < N; ++I)
    W |= (uint32_t(Lanes[I]) & (I < 2 ? 0x3Fu : 0xFu)) << (6 * I);
  return W;
}

// Feeds offsets known only at run time to the 2D and 3D forms and compares the word that reaches
// the sample call with packed().
TEST(GLSLSampling, RunTimeOffsetsPackLikeConstantOnes) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  int Fixed2[2] = {1, -1}, Fixed3[3] = {-1, -1, -1};
  // Literal values check the helper itself before it serves as the reference below.
  EXPECT_EQ(packed(Fixed2, 2), 0xFC1u);
  EXPECT_EQ(packed(Fixed3, 3), 0xFFFFu);
  // The fixed seed makes a failure repeatable. The range -32 to 31 is what a signed six-bit field
  // holds, so lanes 0 and 1 fit while lane 2 also exercises the cut to four bits.
  std::mt19937 Rng(48);
  std::uniform_int_distribution<int> Lane(-32, 31);
  for (unsigned T = 0; T < 200; ++T) {
    int O[3] = {Lane(Rng), Lane(Rng), Lane(Rng)};
    // Round 0 runs the two fixed offsets through the compiled code as well: Fixed3 by way of O,
    // Fixed2 directly in the call below.
    if (T == 0)
      std::memcpy(O, Fixed3, sizeof(O));
    for (unsigned N : {2u, 3u}) {
      // The recorder has to exist before the call, and a new one per call starts with an empty
      // list, so the count of one below covers just this call.
      Recorder R;
      if (N == 2)
        F.Bench->call<void(int *)>("offset2", T == 0 ? Fixed2 : O);
      else
        F.Bench->call<void(int *)>("offset3", O);
      ASSERT_EQ(R.Calls.size(), 1u);
      const Call &C = R.Calls[0];
      ASSERT_EQ(C.Args.size(), 8u);
      // The stub hands the word over as a double converted from a signed integer, hence the way
      // back through int32_t. At most 16 bits are set, so the double holds it exactly.
      EXPECT_EQ(uint32_t(int32_t(C.Args[2][0])),
                packed(N == 2 && T == 0 ? Fixed2 : O, N));
      EXPECT_EQ(C.Args[6][0], 1.0); // sample flags
    }
  }
}

// textureGatherOffset(sampler, P, offset, comp) and, for a shadow sampler,
// (sampler, P, refZ, offset): the offset packs into the offset word either
// way, the component or the reference goes to the slot after it.
TEST(GLSLSampling, GatherOffsetPacksTheOffsetWhereverTheReferenceIs) {
  // Runs both parameter orders on the same offsets, so a writer that took the offset from a fixed
  // parameter position would fail one of them.
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  std::mt19937 Rng(39);
  std::uniform_int_distribution<int> Lane(-32, 31);
  for (unsigned T = 0; T < 50; ++T) {
    int O[2] = {Lane(Rng), Lane(Rng)};
    for (bool Shadow : {false, true}) {
      Recorder R;
      // Multiples of 0.125 are exact in float and double, which allows the equality test below.
      // They climb to 6.125 in round 49; @shadowOff has its saturation flag clear, so values above
      // 1 must arrive unchanged.
      float Ref = 0.125f * float(T);
      if (Shadow)
        F.Bench->call<void(int *, float)>("gatherShadowOffset", O, Ref);
      else
        F.Bench->call<void(int *, int)>("gatherOffset", O, int(T % 4));
      // The number of gather calls is left open and each one found is checked. The test for
      // emptiness keeps the loop from passing with nothing to look at.
      std::vector<Call> Gathers = R.named("__KVT_Sample.Gather.");
      ASSERT_FALSE(Gathers.empty()) << Shadow;
      for (const Call &C : Gathers) {
        ASSERT_EQ(C.Args.size(), 8u);
        EXPECT_EQ(uint32_t(int32_t(C.Args[2][0])), packed(O, 2)) << Shadow;
        // Slot 3 is shared: it holds the reference for a shadow sampler and otherwise the
        // component, which cycles through 0 to 3.
        EXPECT_EQ(C.Args[3][0], Shadow ? double(Ref) : double(T % 4)) << Shadow;
      }
    }
  }
}

// The same coordinate goes through two samplers that differ in their shadowsat entry, so a clamp
// that ignored the flag, or read the wrong entry, shows up.
TEST(GLSLSampling, ShadowReferenceSaturatesExactlyUnderTheSamplerFlag) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  // One reference lies above the range, one below and one inside. With the flag set they become 1,
  // 0 and 0.25; without it they pass unchanged.
  for (float Ref : {1.75f, -0.5f, 0.25f})
    for (int On : {0, 1}) {
      float C[3] = {0.5f, 0.25f, Ref};
      Recorder R;
      F.Bench->call<void(float *, int)>("shadow", C, On);
      // The prefix leaves out the saturating add, which is recorded as a call of its own when the
      // flag is set.
      ASSERT_EQ(R.named("__KVT_Sample.").size(), 1u);
      const Call S = R.named("__KVT_Sample.")[0];
      float Want = On ? std::min(1.0f, std::max(0.0f, Ref)) : Ref;
      EXPECT_EQ(float(S.Args[1][2]), Want) << Ref << " " << On;
      // The clamp must touch the reference lane and leave the spatial lane alone.
      EXPECT_EQ(float(S.Args[1][0]), 0.5f);
      // The add runs once with the flag set and not at all without it, so the clamp is really
      // skipped and not just without effect.
      EXPECT_EQ(R.named("llvm.zrc.addsat").size(), unsigned(On));
    }
}

// The target's float division: the dividend times the rounded reciprocal.
float targetDivide(float A, float B) { return A * (1.0f / B); }

// GLSL's textureProj: the coordinate's spatial lanes, and a shadow
// sampler's reference, divided by its last lane.
std::vector<float> glslProjective(const std::vector<float> &P, unsigned Dim,
                                  bool Shadow) {
  // The divisor is the last lane whatever the width: lane 1, 2 or 3.
  float Q = P.back();
  std::vector<float> R;
  for (unsigned I = 0; I < Dim; ++I)
    R.push_back(targetDivide(P[I], Q));
  // The reference sits in lane 2 even for a 1D shadow sampler, where lane 1 goes unused. With P =
  // {2, 4, 1, 2} the result is {1, 2, 0.5} for Dim 2 and {1, 0.5} for Dim 1.
  if (Shadow)
    R.push_back(targetDivide(P[2], Q));
  return R;
}

// Runs six projective forms on random coordinates and compares the lanes of the passed coordinate
// with glslProjective().
TEST(GLSLSampling, ProjectiveDivisionFollowsGLSL) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  std::mt19937 Rng(7);
  // The divisor is drawn from 0.25 to 3, away from zero, so its reciprocal stays finite.
  std::uniform_real_distribution<float> U(-4.0f, 4.0f), W(0.25f, 3.0f);
  // Compared pairs the results of glslProjective() with lanes of the sample call's operand, in
  // order. For projShadowBias it is {0, 2}: the 1D shadow form passes its reference in lane 2, and
  // lane 1 is not checked.
  struct Form {
    const char *Fn;
    unsigned Lanes, Dim;
    bool Shadow;
    std::vector<unsigned> Compared; // lanes of the passed coordinate
  } Forms[] = {
      {"proj4", 4, 2, false, {0, 1}},
      {"proj3", 3, 2, false, {0, 1}},
      {"proj2", 2, 1, false, {0}},
      {"projShadowLod", 4, 2, true, {0, 1, 2}},
      {"projShadowBias", 4, 1, true, {0, 2}},
      {"projShadow", 4, 2, true, {0, 1, 2}},
  };
  for (const Form &Fm : Forms)
    for (unsigned T = 0; T < 50; ++T) {
      SCOPED_TRACE(Fm.Fn);
      std::vector<float> P(Fm.Lanes);
      for (float &X : P)
        X = U(Rng);
      // The last lane was filled from the wider range with the others and is replaced here by a
      // usable divisor.
      P.back() = W(Rng);
      Recorder R;
      F.Bench->call<void(float *)>(Fm.Fn, P.data());
      ASSERT_EQ(R.named("__KVT_Sample.").size(), 1u);
      // A copy, because named() returns a temporary vector and a reference into it would dangle
      // after this statement.
      const std::vector<double> Got = R.named("__KVT_Sample.")[0].Args[1];
      std::vector<float> Want = glslProjective(P, Fm.Dim, Fm.Shadow);
      ASSERT_EQ(Want.size(), Fm.Compared.size());
      for (unsigned I = 0; I < Want.size(); ++I) {
        ASSERT_LT(Fm.Compared[I], Got.size());
        // Exact equality works because targetDivide() rounds the way the target does; a plain A /
        // B could differ in the last bit. The double came from a float, so narrowing it loses
        // nothing.
        EXPECT_EQ(float(Got[Fm.Compared[I]]), Want[I]) << "lane " << I;
      }
    }
}

// Covers the two texelFetch forms for a multisample sampler: with three parameters the sample
// index is the last, and with four it follows an integer that is passed as 0.
TEST(GLSLSampling, MultisampleIndexIsTheLastParameterWhenNoneFollows) {
  Fixture F;
  ASSERT_TRUE(F.ok()) << F.error();
  Recorder R;
  // The index 5 differs from the 0 used for the other integers, so picking the wrong parameter is
  // visible.
  F.Bench->call<void(int)>("fetchMS", 5);
  std::vector<Call> C = R.named("__KVT_Sample.LOD.Offset.texelFetch");
  ASSERT_EQ(C.size(), 2u);
  for (const Call &S : C) {
    // Both forms must deliver the index in slot 2, the slot that holds the packed offset word in
    // the other sample calls, and leave slot 7 at 0.
    EXPECT_EQ(S.Args[2][0], 5.0) << S.Name;
    EXPECT_EQ(S.Args[7][0], 0.0) << S.Name;
  }
}

} // namespace
