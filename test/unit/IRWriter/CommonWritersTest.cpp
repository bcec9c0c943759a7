//===- CommonWritersTest.cpp - as_, GLSL common and common class bodies ---===//
//
// Each body is written by the library's own tables into a small module and
// run on the execution bench.
//
//===----------------------------------------------------------------------===//

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "WriterHarness.h"

#include "platform/kvt/VxFastMath.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace llvm;

namespace {

// Each tail brings its own !0 and one named node, so IR text that is joined to a tail must not
// define !0 itself. This one marks the module as OpenCL C 1.2; the GLSL tail names a compute stage
// instead.
const char *OpenCLTail = "\n!opencl.ocl.version = !{!0}\n"
                         "!0 = !{i32 1, i32 2}\n";
const char *GLSLTail = "\n!glsl.shader_type = !{!0}\n"
                       "!0 = !{!\"compute\"}\n";

// The class writers, then the name tables, as the OpenCL pipeline runs
// them.
std::unique_ptr<Module> written(LLVMContext &Ctx, const std::string &IR,
                                const char *Tail, irwtest::Flags F = {}) {
  auto M = vxtest::parseIR(Ctx, IR + Tail);
  if (!M)
    return nullptr;
  {
    // The inner block ends the pass manager's life before runWriter starts changing the same
    // module.
    legacy::PassManager PM;
    PM.add(createBuiltinClassWritersPass());
    PM.run(*M);
  }
  // The empty list adds no table of the test's own, so bodies come from the library's tables; a
  // test with its own writer passes its table here.
  irwtest::runWriter(*M, {}, F);
  // An empty string means that the module verified. A broken module is reported here and comes
  // back as null, so the caller's ASSERT_TRUE stops before the bench gets bad IR.
  std::string Problems = vxtest::verify(*M);
  EXPECT_EQ(Problems, "");
  return Problems.empty() ? std::move(M) : nullptr;
}

// Compares floats by pattern where == is too weak or too strict: -0.0f equals 0.0f under ==, and a
// NaN equals nothing. memcpy reads the bits without breaking the aliasing rules.
uint32_t bitsOf(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}
float floatOf(uint32_t B) {
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

//===----------------------------------------------------------------------===//
// as_
//===----------------------------------------------------------------------===//

TEST(AsType, BitsAndLaneOrder) {
  // k writes its results one after another into o: word 0 as_int, word 1 as_float, word 2
  // as_uchar4, word 3 as_half2, and words 4 and 5 the two halves of as_long.
  LLVMContext Ctx;
  auto M = written(Ctx, R"(
declare i32 @_Z6as_intf(float)
declare float @_Z8as_floatj(i32)
declare <4 x i8> @_Z9as_uchar4j(i32)
declare <2 x half> @_Z8as_half2f(float)
declare i64 @_Z7as_longm(i64)
define void @k(float %f, i32 %u, i64 %l, i32* %o) {
  %a = call i32 @_Z6as_intf(float %f)
  store i32 %a, i32* %o
  %b = call float @_Z8as_floatj(i32 %u)
  %bp = getelementptr i32, i32* %o, i32 1
  %bf = bitcast i32* %bp to float*
  store float %b, float* %bf
  %c = call <4 x i8> @_Z9as_uchar4j(i32 %u)
  %cp = getelementptr i32, i32* %o, i32 2
  %cv = bitcast i32* %cp to <4 x i8>*
  store <4 x i8> %c, <4 x i8>* %cv
  %d = call <2 x half> @_Z8as_half2f(float %f)
  %dp = getelementptr i32, i32* %o, i32 3
  %dv = bitcast i32* %dp to <2 x half>*
  store <2 x half> %d, <2 x half>* %dv
  %e = call i64 @_Z7as_longm(i64 %l)
  %ep = getelementptr i32, i32* %o, i32 4
  %ev = bitcast i32* %ep to i64*
  store i64 %e, i64* %ev
  ret void
}
)",
                   OpenCLTail);
  ASSERT_TRUE(M);
  // The one instruction left is the return: ulong and long are both i64 in LLVM, so no cast is
  // needed.
  EXPECT_EQ(M->getFunction("_Z7as_longm")->front().size(), 1u)
      << "the same LLVM type comes back unchanged";
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // The i64 store at word 4 states no alignment and so assumes the natural 8 bytes. Byte offset 16
  // meets that only if the array itself starts on an 8-byte boundary.
  alignas(8) uint32_t O[6] = {};
  // 1.0f has the bits 0x3F800000. 0x7FC00000 is a quiet NaN, whose bits must arrive unchanged as a
  // float. The 64-bit value sets its lowest and its highest bit, so a lost or swapped half shows
  // up.
  Bench.call<void(float, uint32_t, uint64_t, uint32_t *)>(
      "k", 1.0f, 0x7FC00000u, 0x8000000000000001ull, O);
  EXPECT_EQ(O[0], 0x3F800000u);
  EXPECT_EQ(O[1], 0x7FC00000u);
  uint8_t Bytes[4];
  std::memcpy(Bytes, &O[2], 4);
  EXPECT_EQ(Bytes[0], 0x00); // lane 0 holds the least significant byte
  EXPECT_EQ(Bytes[3], 0x7F);
  // As two halves, 1.0f is 0x0000 in lane 0 and 0x3F80 in lane 1. Stored again as a vector they
  // must give back the same word, which fails if the lanes are swapped.
  EXPECT_EQ(O[3], 0x3F800000u);
  // Little-endian order puts the low word of the i64 first.
  EXPECT_EQ(O[4], 1u);
  EXPECT_EQ(O[5], 0x80000000u);
}

// A 3-lane side goes through the 4-lane layout: int3 to float4 repeats lane
// 0, float4 to int3 drops lane 3, and an int or a char16 of another size
// than the 3-lane result still gives valid IR.
TEST(AsType, ThreeLanesThroughTheFourLaneLayout) {
  // k widens each 3-lane result to four lanes before storing it. Index 3 of those shuffles picks
  // lane 0 of the zero vector, so the zero in lane 3 of o2, o3 and o4 is put there by k.
  LLVMContext Ctx;
  auto M = written(Ctx, R"(
declare <4 x float> @_Z9as_float4Dv3_i(<3 x i32>)
declare <3 x i32> @_Z7as_int3Dv4_f(<4 x float>)
declare <3 x i8> @_Z8as_char3i(i32)
declare <3 x float> @_Z9as_float3Dv16_c(<16 x i8>)
declare <3 x i16> @_Z9as_short3Dv3_t(<3 x i16>)
define void @k(<4 x i32>* %p, <4 x float>* %q, i32 %n, <16 x i8>* %s,
               <4 x float>* %o1, <4 x i32>* %o2, <4 x i8>* %o3,
               <4 x float>* %o4) {
  %pv = load <4 x i32>, <4 x i32>* %p
  %p3 = shufflevector <4 x i32> %pv, <4 x i32> undef, <3 x i32> <i32 0, i32 1, i32 2>
  %a = call <4 x float> @_Z9as_float4Dv3_i(<3 x i32> %p3)
  store <4 x float> %a, <4 x float>* %o1
  %qv = load <4 x float>, <4 x float>* %q
  %b = call <3 x i32> @_Z7as_int3Dv4_f(<4 x float> %qv)
  %b4 = shufflevector <3 x i32> %b, <3 x i32> zeroinitializer, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
  store <4 x i32> %b4, <4 x i32>* %o2
  %c = call <3 x i8> @_Z8as_char3i(i32 %n)
  %c4 = shufflevector <3 x i8> %c, <3 x i8> zeroinitializer, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
  store <4 x i8> %c4, <4 x i8>* %o3
  %sv = load <16 x i8>, <16 x i8>* %s
  %d = call <3 x float> @_Z9as_float3Dv16_c(<16 x i8> %sv)
  %d4 = shufflevector <3 x float> %d, <3 x float> zeroinitializer, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
  store <4 x float> %d4, <4 x float>* %o4
  ret void
}
)",
                   OpenCLTail);
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // These are the bits of 1.0f, 2.0f and 3.0f. The IR loads and stores of 16-byte vectors state no
  // alignment and so assume 16, hence the alignas on the buffers.
  alignas(16) int32_t P[4] = {0x3F800000, 0x40000000, 0x40400000, 0};
  alignas(16) float Q[4] = {1.0f, -2.0f, 0.5f, 9.0f};
  // The bytes run from 0x10 to 0x1F without a repeat, so a lane taken from the wrong offset cannot
  // match by chance.
  alignas(16) uint8_t S[16];
  for (int I = 0; I < 16; ++I)
    S[I] = uint8_t(0x10 + I);
  alignas(16) float O1[4] = {}, O4[4] = {};
  alignas(16) int32_t O2[4] = {};
  alignas(16) uint8_t O3[4] = {};
  // 0x04030201 splits into the bytes 1, 2, 3, 4 from the low end; as_char3 keeps the first three
  // and loses the 4.
  Bench.call<void(int32_t *, float *, int32_t, uint8_t *, float *, int32_t *,
                  uint8_t *, float *)>("k", P, Q, 0x04030201, S, O1, O2, O3,
                                       O4);
  EXPECT_EQ(O1[0], 1.0f);
  EXPECT_EQ(O1[2], 3.0f);
  EXPECT_EQ(O1[3], 1.0f) << "lane 3 repeats lane 0";
  EXPECT_EQ(uint32_t(O2[1]), bitsOf(-2.0f));
  EXPECT_EQ(O2[3], 0) << "lane 3 is dropped";
  EXPECT_EQ(O3[0], 0x01);
  EXPECT_EQ(O3[2], 0x03);
  // Lane 1 of the float3 is bytes 4 to 7 of the source, 0x14 to 0x17, which read as the word
  // 0x17161514. The comparison is on bits because the value has no meaning as a number.
  uint32_t Lane1;
  std::memcpy(&Lane1, S + 4, 4);
  EXPECT_EQ(bitsOf(O4[1]), Lane1);
  EXPECT_EQ(O4[3], 0.0f);
}

// Checks the shape of the written body and runs nothing. k is there to give the declaration a
// caller with a literal argument.
TEST(AsType, OneCastAndTheReturn) {
  LLVMContext Ctx;
  auto M = written(Ctx, R"(
declare i32 @_Z6as_intf(float)
define i32 @k() {
  %a = call i32 @_Z6as_intf(float 1.0)
  ret i32 %a
}
)",
                   OpenCLTail);
  ASSERT_TRUE(M);
  Function *F = M->getFunction("_Z6as_intf");
  // Must come before front(), since a function that is still a declaration has no first block.
  ASSERT_FALSE(F->isDeclaration());
  // The argument is no constant in the body; the cast is its only work.
  EXPECT_EQ(F->front().size(), 2u);
}

//===----------------------------------------------------------------------===//
// GLSL common
//===----------------------------------------------------------------------===//

TEST(GLSLCommon, ClampOfUnsignedLanesIsUnsigned) {
  // LLVM's i32 carries no sign, so the u, i and uv2 in the names are what separates the three
  // clamps. The names are quoted because a colon is not allowed in a bare IR identifier.
  LLVMContext Ctx;
  auto M = written(Ctx, R"(
declare i32 @"clamp_u:h"(i32, i32, i32)
declare i32 @"clamp_i:h"(i32, i32, i32)
declare <2 x i32> @"clamp_uv2:m"(<2 x i32>, <2 x i32>, <2 x i32>)
define void @k(i32 %x, <2 x i32> %v, i32* %o) {
  %a = call i32 @"clamp_u:h"(i32 %x, i32 0, i32 10)
  store i32 %a, i32* %o
  %b = call i32 @"clamp_i:h"(i32 %x, i32 0, i32 10)
  %bp = getelementptr i32, i32* %o, i32 1
  store i32 %b, i32* %bp
  %c = call <2 x i32> @"clamp_uv2:m"(<2 x i32> %v, <2 x i32> zeroinitializer, <2 x i32> <i32 10, i32 10>)
  %cp = getelementptr i32, i32* %o, i32 2
  %cv = bitcast i32* %cp to <2 x i32>*
  store <2 x i32> %c, <2 x i32>* %cv
  ret void
}
)",
                   GLSLTail);
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  using V2 = int32_t __attribute__((vector_size(8)));
  // V2 is the host's match for <2 x i32>. Lane 0 is a large number when unsigned and the smallest
  // int when signed; lane 1 is already in range.
  V2 V = {int32_t(0x80000000), 5};
  alignas(8) int32_t O[4] = {};
  Bench.call<void(int32_t, V2, int32_t *)>("k", int32_t(0x80000000), V, O);
  EXPECT_EQ(O[0], 10) << "0x80000000 is above 10 when unsigned";
  // Signed, the same bits are -2147483648 and clamp to the lower bound 0.
  EXPECT_EQ(O[1], 0);
  EXPECT_EQ(O[2], 10);
  EXPECT_EQ(O[3], 5);
}

TEST(GLSLCommon, SignStepDegreesAndMix) {
  // Small wrappers give the bench plain scalar signatures. signh moves the half as an i16, so no
  // host half type is needed, and stepv adds lane 0 to lane 2 so that one float checks both.
  LLVMContext Ctx;
  auto M = written(Ctx, R"(
declare float @"sign_f:h"(float)
declare half @"sign_h:m"(half)
declare i32 @"sign_i:h"(i32)
declare <4 x float> @"step_f_vf4:h"(float, <4 x float>)
declare float @"step_f:h"(float, float)
declare float @"degrees_f:h"(float)
declare float @"mix_f:h"(float, float, float)
define float @sign(float %x) {
  %r = call float @"sign_f:h"(float %x)
  ret float %r
}
define i16 @signh(i16 %x) {
  %h = bitcast i16 %x to half
  %r = call half @"sign_h:m"(half %h)
  %b = bitcast half %r to i16
  ret i16 %b
}
define i32 @signi(i32 %x) {
  %r = call i32 @"sign_i:h"(i32 %x)
  ret i32 %r
}
define float @stepv(float %e, float %x) {
  %v = insertelement <4 x float> zeroinitializer, float %x, i32 2
  %r = call <4 x float> @"step_f_vf4:h"(float %e, <4 x float> %v)
  %l = extractelement <4 x float> %r, i32 2
  %z = extractelement <4 x float> %r, i32 0
  %s = fadd float %l, %z
  ret float %s
}
define float @step(float %e, float %x) {
  %r = call float @"step_f:h"(float %e, float %x)
  ret float %r
}
define float @degrees(float %x) {
  %r = call float @"degrees_f:h"(float %x)
  ret float %r
}
define float @mix(float %x, float %y, float %a) {
  %r = call float @"mix_f:h"(float %x, float %y, float %a)
  ret float %r
}
)",
                   GLSLTail);
  ASSERT_TRUE(M);
  // Without fast math: x * (1 - a) + y * a, the first two operations
  // precise.
  unsigned Precise = 0;
  // The comparison adds 0 or 1, so the sum counts the instructions that carry the metadata,
  // without telling which ones they are.
  for (Instruction &I : instructions(*M->getFunction("mix_f:h")))
    Precise += I.getMetadata(kvt::PreciseMDName) != nullptr;
  EXPECT_EQ(Precise, 2u);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  auto Sign = [&](float X) { return Bench.call<float(float)>("sign", X); };
  // Checked by bits because +0.0f would also pass a float comparison.
  EXPECT_EQ(bitsOf(Sign(-0.0f)), 0x80000000u);
  EXPECT_TRUE(std::isnan(Sign(NAN)));
  EXPECT_EQ(Sign(-3.5f), -1.0f);
  // 1e-40 is subnormal, so this fails if the input is flushed to zero before its sign is taken.
  EXPECT_EQ(Sign(1e-40f), 1.0f);
  // As half bits, 0x4000 is 2.0 and 0x3c00 is 1.0; the next line has the same pair with the sign
  // bit set.
  EXPECT_EQ(Bench.call<uint16_t(uint16_t)>("signh", 0x4000), 0x3c00);
  EXPECT_EQ(Bench.call<uint16_t(uint16_t)>("signh", 0xc000), 0xbc00);
  EXPECT_EQ(Bench.call<int32_t(int32_t)>("signi", 0), 0);
  EXPECT_EQ(Bench.call<int32_t(int32_t)>("signi", -7), -1);
  EXPECT_EQ(Bench.call<int32_t(int32_t)>("signi", 7), 1);
  // Lane 2 holds x, lane 0 holds 0 against the edge 0.5.
  EXPECT_EQ((Bench.call<float(float, float)>("stepv", 0.5f, 0.75f)), 1.0f);
  EXPECT_EQ((Bench.call<float(float, float)>("stepv", 0.5f, 0.25f)), 0.0f);
  // Comparisons with NaN are false, so "x < edge gives 0, otherwise 1" ends at 1 whichever operand
  // is the NaN. Testing x >= edge instead would give 0 in both cases.
  EXPECT_EQ((Bench.call<float(float, float)>("step", NAN, 1.0f)), 1.0f);
  EXPECT_EQ((Bench.call<float(float, float)>("step", 1.0f, NAN)), 1.0f);
  EXPECT_EQ((Bench.call<float(float, float)>("step", 1.0f, 0.5f)), 0.0f);
  // This is one step below the float nearest to 180/pi, which is 0x42652ee1. The OpenCL degrees
  // test further down expects that nearest value, so the two expectations are not interchangeable.
  EXPECT_EQ(bitsOf(Bench.call<float(float)>("degrees", 1.0f)), 0x42652ee0u);
  // 2 * 0.75 + 6 * 0.25 = 1.5 + 1.5 = 3, exact in binary.
  EXPECT_EQ((Bench.call<float(float, float, float)>("mix", 2.0f, 6.0f, 0.25f)),
            3.0f);
}

//===----------------------------------------------------------------------===//
// Common class writers
//===----------------------------------------------------------------------===//

TEST(CommonClass, MaxMinClampFollowTheMangledSignedness) {
  // In the mangled names j is unsigned int and i is int. The clamp takes a vector with scalar
  // bounds, and clamp4 picks the lane to return at run time, so one wrapper checks all four.
  LLVMContext Ctx;
  auto M = written(Ctx, R"(
declare i32 @_Z3maxjj(i32, i32)
declare i32 @_Z3maxii(i32, i32)
declare <4 x i32> @_Z5clampDv4_iii(<4 x i32>, i32, i32)
declare <4 x float> @_Z3maxDv4_fS_(<4 x float>, <4 x float>)
define i32 @umax(i32 %a, i32 %b) {
  %r = call i32 @_Z3maxjj(i32 %a, i32 %b)
  ret i32 %r
}
define i32 @smax(i32 %a, i32 %b) {
  %r = call i32 @_Z3maxii(i32 %a, i32 %b)
  ret i32 %r
}
define i32 @clamp4(i32 %x, i32 %lane) {
  %v = insertelement <4 x i32> <i32 -50, i32 0, i32 50, i32 7>, i32 %x, i32 3
  %r = call <4 x i32> @_Z5clampDv4_iii(<4 x i32> %v, i32 -5, i32 5)
  %e = extractelement <4 x i32> %r, i32 %lane
  ret i32 %e
}
define float @fmax4(float %a, float %b) {
  %x = insertelement <4 x float> zeroinitializer, float %a, i32 1
  %y = insertelement <4 x float> zeroinitializer, float %b, i32 1
  %r = call <4 x float> @_Z3maxDv4_fS_(<4 x float> %x, <4 x float> %y)
  %e = extractelement <4 x float> %r, i32 1
  ret float %e
}
)",
                   OpenCLTail);
  ASSERT_TRUE(M);
  // The vector max calls its scalar form, which the next sweep wrote.
  Function *Scalar = M->getFunction("_Z3maxff");
  // The IR text never mentions this function, so finding it shows that a writer created it; the
  // next check shows that it was also given a body.
  ASSERT_NE(Scalar, nullptr);
  EXPECT_FALSE(Scalar->isDeclaration());
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // A signed max would see a negative number and return 1. The smax line is the reverse case: an
  // unsigned max would return -1, which is 0xFFFFFFFF.
  EXPECT_EQ((Bench.call<uint32_t(uint32_t, uint32_t)>("umax", 0x80000000u, 1)),
            0x80000000u);
  EXPECT_EQ((Bench.call<int32_t(int32_t, int32_t)>("smax", -1, 1)), 1);
  // The call passes 3, which replaces the 7 in lane 3, so the input is -50, 0, 50, 3 and the
  // bounds are -5 and 5.
  int Want[] = {-5, 0, 5, 3};
  for (int L = 0; L < 4; ++L)
    EXPECT_EQ((Bench.call<int32_t(int32_t, int32_t)>("clamp4", 3, L)), Want[L]);
  // When one operand is NaN, the number is returned.
  EXPECT_EQ((Bench.call<float(float, float)>("fmax4", NAN, 2.0f)), 2.0f);
}

TEST(CommonClass, SignStepSmoothstepMixDegrees) {
  // Repeats many of the GLSL checks through the OpenCL names. The expectations differ for the sign
  // of NaN and the last bit of degrees, so don't copy them across.
  LLVMContext Ctx;
  auto M = written(Ctx, R"(
declare float @_Z4signf(float)
declare float @_Z4stepff(float, float)
declare <3 x float> @_Z10smoothstepffDv3_f(float, float, <3 x float>)
declare float @_Z3mixfff(float, float, float)
declare float @_Z7degreesf(float)
declare float @_Z7radiansf(float)
define float @sign(float %x) {
  %r = call float @_Z4signf(float %x)
  ret float %r
}
define float @step(float %e, float %x) {
  %r = call float @_Z4stepff(float %e, float %x)
  ret float %r
}
define float @smooth(float %x) {
  %v = insertelement <3 x float> <float 0.0, float 2.0, float -1.0>, float %x, i32 0
  %r = call <3 x float> @_Z10smoothstepffDv3_f(float 0.0, float 1.0, <3 x float> %v)
  %a = extractelement <3 x float> %r, i32 0
  %b = extractelement <3 x float> %r, i32 1
  %c = extractelement <3 x float> %r, i32 2
  %s = fadd float %a, %b
  %t = fadd float %s, %c
  ret float %t
}
define float @mix(float %x, float %y, float %a) {
  %r = call float @_Z3mixfff(float %x, float %y, float %a)
  ret float %r
}
define float @degrees(float %x) {
  %r = call float @_Z7degreesf(float %x)
  ret float %r
}
define float @radians(float %x) {
  %r = call float @_Z7radiansf(float %x)
  ret float %r
}
)",
                   OpenCLTail);
  ASSERT_TRUE(M);
  // smoothstep left a call of clamp(float3, float3, float3), written since.
  Function *Clamp = M->getFunction("_Z5clampDv3_fS_S_");
  // The IR declares no clamp at all, so this function too was made while smoothstep was being
  // written.
  ASSERT_NE(Clamp, nullptr);
  EXPECT_FALSE(Clamp->isDeclaration());
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  auto Sign = [&](float X) { return Bench.call<float(float)>("sign", X); };
  EXPECT_EQ(bitsOf(Sign(-0.0f)), 0x80000000u);
  // OpenCL's sign of NaN is 0, not the NaN itself.
  EXPECT_EQ(bitsOf(Sign(NAN)), 0u);
  EXPECT_EQ(Sign(-3.5f), -1.0f);
  EXPECT_EQ((Bench.call<float(float, float)>("step", NAN, 1.0f)), 1.0f);
  EXPECT_EQ((Bench.call<float(float, float)>("step", 1.0f, NAN)), 1.0f);
  // smoothstep(0, 1, x) + 1 (x = 2) + 0 (x = -1); at 0.5 it is 0.5.
  EXPECT_EQ(Bench.call<float(float)>("smooth", 0.5f), 1.5f);
  EXPECT_EQ((Bench.call<float(float, float, float)>("mix", 2.0f, 6.0f, 0.25f)),
            3.0f);
  // The double constant is rounded to the nearest float, giving 0x42652ee1.
  EXPECT_EQ(Bench.call<float(float)>("degrees", 1.0f),
            float(57.29577951308232));
  EXPECT_EQ(bitsOf(Bench.call<float(float)>("radians", 1.0f)), 0x3c8efa35u);
}

} // namespace
