//===- PointerCastsBenchTest.cpp - Type punning computes the same ---------===//
//
// Each fixture reads words from %in, puns them through on-chip or global
// memory and writes words to %out. It runs on the execution bench before
// and after the pointer-cast and word-packing passes, for several indexes,
// and both runs must write the same words; afterwards no cast between
// element widths is left in private or local memory.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "utility/TypeLayout.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Pass.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <vector>

using namespace llvm;

namespace {

// IR has to define a function named f with the four parameters listed here, because run() looks it
// up by that name and calls it with three buffers and an index. Name ends up as the suffix of the
// generated test's name, so two entries must not share one.
struct Fixture {
  const char *Name;
  const char *IR; // defines @f(i32 addrspace(1)* %in, i32 addrspace(1)* %out,
                  // i32 addrspace(3)* %lds, i32 %i)
};

// The accesses have to stay inside their memory for the indexes 0 to 3 that the test uses, and
// inside the 16 words run() gives to each buffer. PrivateWordsReadAsBytes, for instance, steps i -
// 5 bytes from byte 8 of its 16-byte array: index 0 reads byte 3 and index 3 reads byte 6, so the
// offset is negative while the address stays in range.
const Fixture Fixtures[] = {
    {"PrivateWordsReadAsBytes", R"(
define void @f(i32 addrspace(1)* %in, i32 addrspace(1)* %out, i32 addrspace(3)* %lds, i32 %i) {
  %a = alloca [4 x i32], align 4
  %a0 = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 0
  %src = bitcast i32 addrspace(1)* %in to <4 x i32> addrspace(1)*
  %v = load <4 x i32>, <4 x i32> addrspace(1)* %src, align 4
  %av = bitcast [4 x i32]* %a to <4 x i32>*
  store <4 x i32> %v, <4 x i32>* %av, align 4
  %a2 = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 2
  %mid = bitcast i32* %a2 to i8*
  %k = sub i32 %i, 5
  %p = getelementptr i8, i8* %mid, i32 %k
  %x = load i8, i8* %p, align 1
  %xz = zext i8 %x to i32
  store i32 %xz, i32 addrspace(1)* %out, align 4
  %h = bitcast i32* %a0 to i16*
  %hp = getelementptr i16, i16* %h, i32 %i
  %y = load i16, i16* %hp, align 2
  %ys = sext i16 %y to i32
  %o1 = getelementptr i32, i32 addrspace(1)* %out, i32 1
  store i32 %ys, i32 addrspace(1)* %o1, align 4
  ret void
})"},
    {"PrivateWordsWrittenAsBytes", R"(
define void @f(i32 addrspace(1)* %in, i32 addrspace(1)* %out, i32 addrspace(3)* %lds, i32 %i) {
  %a = alloca [2 x i32], align 4
  %a0 = getelementptr [2 x i32], [2 x i32]* %a, i32 0, i32 0
  %a1 = getelementptr [2 x i32], [2 x i32]* %a, i32 0, i32 1
  %w0 = load i32, i32 addrspace(1)* %in, align 4
  store i32 %w0, i32* %a0
  store i32 %w0, i32* %a1
  %b = bitcast i32* %a0 to i8*
  %p = getelementptr i8, i8* %b, i32 %i
  store i8 -86, i8* %p, align 1
  %h = bitcast i32* %a0 to i16*
  %hp = getelementptr i16, i16* %h, i32 3
  store i16 4660, i16* %hp, align 2
  %c = bitcast i32* %a0 to <4 x i8>*
  %c1 = getelementptr <4 x i8>, <4 x i8>* %c, i32 1
  %v = load <4 x i8>, <4 x i8>* %c1, align 4
  %v2 = add <4 x i8> %v, <i8 1, i8 2, i8 3, i8 4>
  store <4 x i8> %v2, <4 x i8>* %c, align 4
  %r0 = load i32, i32* %a0
  %r1 = load i32, i32* %a1
  store i32 %r0, i32 addrspace(1)* %out, align 4
  %o1 = getelementptr i32, i32 addrspace(1)* %out, i32 1
  store i32 %r1, i32 addrspace(1)* %o1, align 4
  ret void
})"},
    {"LocalWordsAsUchar4AndBytes", R"(
define void @f(i32 addrspace(1)* %in, i32 addrspace(1)* %out, i32 addrspace(3)* %lds, i32 %i) {
  %w = load i32, i32 addrspace(1)* %in, align 4
  store i32 %w, i32 addrspace(3)* %lds, align 4
  %c = bitcast i32 addrspace(3)* %lds to <4 x i8> addrspace(3)*
  %v = load <4 x i8>, <4 x i8> addrspace(3)* %c, align 4
  %s = shufflevector <4 x i8> %v, <4 x i8> undef, <4 x i32> <i32 3, i32 2, i32 1, i32 0>
  %c1 = getelementptr <4 x i8>, <4 x i8> addrspace(3)* %c, i32 1
  store <4 x i8> %s, <4 x i8> addrspace(3)* %c1, align 4
  %b = bitcast i32 addrspace(3)* %lds to i8 addrspace(3)*
  %bi = add i32 %i, 8
  %p = getelementptr i8, i8 addrspace(3)* %b, i32 %bi
  %t = trunc i32 %w to i8
  store i8 %t, i8 addrspace(3)* %p, align 1
  %l1 = getelementptr i32, i32 addrspace(3)* %lds, i32 1
  %r1 = load i32, i32 addrspace(3)* %l1, align 4
  %l2 = getelementptr i32, i32 addrspace(3)* %lds, i32 2
  %r2 = load i32, i32 addrspace(3)* %l2, align 4
  store i32 %r1, i32 addrspace(1)* %out, align 4
  %o1 = getelementptr i32, i32 addrspace(1)* %out, i32 1
  store i32 %r2, i32 addrspace(1)* %o1, align 4
  ret void
})"},
    {"PrivateBytesAsWords", R"(
define void @f(i32 addrspace(1)* %in, i32 addrspace(1)* %out, i32 addrspace(3)* %lds, i32 %i) {
  %a = alloca [16 x i8], align 4
  %w = load i32, i32 addrspace(1)* %in, align 4
  %c = bitcast [16 x i8]* %a to i32*
  %j = and i32 %i, 3
  %p = getelementptr i32, i32* %c, i32 %j
  store i32 %w, i32* %p, align 4
  %e = getelementptr [16 x i8], [16 x i8]* %a, i32 0, i32 0
  %k = shl i32 %j, 2
  %kk = add i32 %k, 1
  %bp = getelementptr i8, i8* %e, i32 %kk
  %byte = load i8, i8* %bp, align 1
  %bz = zext i8 %byte to i32
  %r = load i32, i32* %p, align 4
  store i32 %r, i32 addrspace(1)* %out, align 4
  %o1 = getelementptr i32, i32 addrspace(1)* %out, i32 1
  store i32 %bz, i32 addrspace(1)* %o1, align 4
  ret void
})"},
    {"Float3ThroughFloat4", R"(
define void @f(i32 addrspace(1)* %in, i32 addrspace(1)* %out, i32 addrspace(3)* %lds, i32 %i) {
  %a = alloca <3 x float>, align 16
  %src = bitcast i32 addrspace(1)* %in to <3 x float> addrspace(1)*
  %x = load <3 x float>, <3 x float> addrspace(1)* %src, align 4
  %c = bitcast <3 x float>* %a to <4 x float>*
  %w = shufflevector <3 x float> %x, <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 undef>
  store <4 x float> %w, <4 x float>* %c, align 16
  %v = load <4 x float>, <4 x float>* %c, align 16
  %s = shufflevector <4 x float> %v, <4 x float> undef, <3 x i32> <i32 2, i32 1, i32 0>
  %dst = bitcast i32 addrspace(1)* %out to <3 x float> addrspace(1)*
  store <3 x float> %s, <3 x float> addrspace(1)* %dst, align 4
  ret void
})"},
    {"OneElementArrays", R"(
%struct.S = type { i32, i16, i32 }
define void @f(i32 addrspace(1)* %in, i32 addrspace(1)* %out, i32 addrspace(3)* %lds, i32 %i) {
  %a = alloca [1 x i32], align 4
  %s = alloca [1 x %struct.S], align 4
  %v = alloca [1 x <2 x i32>], align 8
  %w = load i32, i32 addrspace(1)* %in, align 4
  %ap = getelementptr [1 x i32], [1 x i32]* %a, i32 0, i32 0
  store i32 %w, i32* %ap
  %sp = getelementptr [1 x %struct.S], [1 x %struct.S]* %s, i32 0, i32 0, i32 2
  store i32 %i, i32* %sp
  %vp = getelementptr [1 x <2 x i32>], [1 x <2 x i32>]* %v, i32 0, i32 0, i32 1
  store i32 %w, i32* %vp
  %r0 = load i32, i32* %ap
  %r1 = load i32, i32* %sp
  %r2 = load i32, i32* %vp
  %x = add i32 %r0, %r1
  %y = xor i32 %x, %r2
  store i32 %y, i32 addrspace(1)* %out, align 4
  ret void
})"},
    {"GlobalCharAndShortVectors", R"(
declare spir_func <4 x float> @_Z14convert_float4Dv4_h(<4 x i8>)
declare spir_func <4 x float> @_Z14convert_float4Dv4_s(<4 x i16>)
declare spir_func <4 x i8> @_Z22convert_uchar4_sat_rteDv4_f(<4 x float>)
define void @f(i32 addrspace(1)* %in, i32 addrspace(1)* %out, i32 addrspace(3)* %lds, i32 %i) {
  %c = bitcast i32 addrspace(1)* %in to <4 x i8> addrspace(1)*
  %cp = getelementptr <4 x i8>, <4 x i8> addrspace(1)* %c, i32 %i
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %cp, align 4
  %f = call spir_func <4 x float> @_Z14convert_float4Dv4_h(<4 x i8> %v)
  %s = bitcast i32 addrspace(1)* %in to <4 x i16> addrspace(1)*
  %sp = getelementptr <4 x i16>, <4 x i16> addrspace(1)* %s, i32 1
  %w = load <4 x i16>, <4 x i16> addrspace(1)* %sp, align 8
  %g = call spir_func <4 x float> @_Z14convert_float4Dv4_s(<4 x i16> %w)
  %sum = fadd <4 x float> %f, %g
  %scaled = fmul <4 x float> %sum, <float 0.25, float 0.5, float 1.0, float 0.015625>
  %u = call spir_func <4 x i8> @_Z22convert_uchar4_sat_rteDv4_f(<4 x float> %scaled)
  %o = bitcast i32 addrspace(1)* %out to <4 x i8> addrspace(1)*
  store <4 x i8> %u, <4 x i8> addrspace(1)* %o, align 4
  %o2 = getelementptr i32, i32 addrspace(1)* %out, i32 2
  %os = bitcast i32 addrspace(1)* %o2 to <4 x i16> addrspace(1)*
  %w2 = xor <4 x i16> %w, <i16 1, i16 -1, i16 256, i16 -32768>
  store <4 x i16> %w2, <4 x i16> addrspace(1)* %os, align 8
  %o4 = getelementptr i32, i32 addrspace(1)* %out, i32 4
  %ob = bitcast i32 addrspace(1)* %o4 to <4 x i8> addrspace(1)*
  %v2 = add <4 x i8> %v, <i8 7, i8 7, i8 7, i8 7>
  store <4 x i8> %v2, <4 x i8> addrspace(1)* %ob, align 4
  ret void
})"},
    {"BitCastsBetweenVectorWidths", R"(
define void @f(i32 addrspace(1)* %in, i32 addrspace(1)* %out, i32 addrspace(3)* %lds, i32 %i) {
  %w = load i32, i32 addrspace(1)* %in, align 4
  %b = bitcast i32 %w to <4 x i8>
  %b2 = add <4 x i8> %b, <i8 1, i8 -1, i8 3, i8 -128>
  %h = bitcast <4 x i8> %b2 to <2 x i16>
  %h2 = mul <2 x i16> %h, <i16 3, i16 5>
  %f = bitcast <2 x i16> %h2 to float
  %fi = bitcast float %f to i32
  store i32 %fi, i32 addrspace(1)* %out, align 4
  %p = getelementptr i32, i32 addrspace(1)* %in, i32 1
  %q = bitcast i32 addrspace(1)* %p to <2 x i32> addrspace(1)*
  %v = load <2 x i32>, <2 x i32> addrspace(1)* %q, align 4
  %s = bitcast <2 x i32> %v to <8 x i8>
  %s2 = shufflevector <8 x i8> %s, <8 x i8> undef, <4 x i32> <i32 7, i32 0, i32 5, i32 2>
  %r = bitcast <4 x i8> %s2 to i32
  %o1 = getelementptr i32, i32 addrspace(1)* %out, i32 1
  store i32 %r, i32 addrspace(1)* %o1, align 4
  ret void
})"},
};

// Host bodies for the conversions the fixtures call, as OpenCL defines
// them for the inputs used: exact for small integers, rounded to nearest
// even and saturated back.
void defineConversions(Module &M) {
  // Creating an intrinsic call below may add a declaration to the module during this walk. That
  // leaves the iterator valid, and the added name starts with llvm, so the prefix test passes over
  // it.
  for (Function &F : M) {
    if (!F.isDeclaration() || !F.getName().startswith("_Z"))
      continue;
    // The new block turns the declaration into a definition, which the bench can execute like the
    // fixture's own code.
    IRBuilder<> B(BasicBlock::Create(M.getContext(), "entry", &F));
    Value *X = F.getArg(0);
    Type *RT = F.getReturnType();
    Value *R;
    // The target type in the mangled name picks the direction: convert_float4 takes integers to
    // floats, and convert_uchar4_sat_rte falls to the other branch.
    if (F.getName().contains("convert_float")) {
      // The mangled suffix h stands for unsigned char, so byte 0xFF must become 255.0; a signed
      // conversion would give -1.0. The short variant ends in s and keeps its sign.
      R = F.getName().endswith("_h") ? B.CreateUIToFP(X, RT)
                                     : B.CreateSIToFP(X, RT);
    } else {
      // Rounding has to come first because the conversion to integer truncates: 2.75 must become
      // 3, and 2.5 goes to the even 2. The saturating conversion then clamps to the result type,
      // so for bytes 300.0 gives 255 and -1.0 gives 0.
      Value *N = B.CreateUnaryIntrinsic(Intrinsic::rint, X);
      R = B.CreateIntrinsic(Intrinsic::fptoui_sat, {RT, X->getType()}, {N});
    }
    B.CreateRet(R);
    // The linkage changes only once the body is there, since a declaration with internal linkage
    // is invalid IR. As an internal function the helper stays local to its module.
    F.setLinkage(GlobalValue::InternalLinkage);
  }
}

// A cast between pointers to elements of different widths in private or
// local memory, as the generator would refuse it.
std::string punningCasts(Module &M) {
  // Collects the names of the offending casts, so a failing comparison with the empty string
  // prints them. The leading space makes the result non-empty even for a cast without a name.
  std::string Found;
  for (Function &F : M)
    for (Instruction &I : instructions(F)) {
      // Casts of values, such as i32 to <4 x i8>, do not concern memory and are skipped by the
      // pointer test.
      auto *B = dyn_cast<BitCastInst>(&I);
      if (!B || !B->getType()->isPointerTy())
        continue;
      // A bitcast cannot change the address space, so the destination's space is also the
      // source's.
      unsigned AS = B->getType()->getPointerAddressSpace();
      Type *S = Utility::GetPrimitiveType(B->getSrcTy());
      Type *D = Utility::GetPrimitiveType(B->getDestTy());
      // Spaces 0 and 3 are private and local memory; casts of global pointers (space 1), which the
      // fixtures use on %in and %out, may remain. i32 against float passes, both being 32 bits
      // wide, while i32 against i8 is reported. i16 and half have equal widths too, hence the
      // separate test for half.
      if ((AS == 0 || AS == 3) &&
          (S->getPrimitiveSizeInBits() != D->getPrimitiveSizeInBits() ||
           S->isHalfTy() != D->isHalfTy()))
        Found += " " + B->getName().str();
    }
  return Found;
}

using Words = std::vector<uint32_t>;

// Runs f on fresh buffers and returns 32 words: the output buffer followed by the local one. The
// inputs depend on Index alone, so two modules run with the same index can be compared word for
// word.
Words run(Module &M, uint32_t Index) {
  vxbench::ExecutionBench Bench(M);
  EXPECT_TRUE(Bench.ok()) << Bench.error();
  // The non-zero fills make untouched words recognisable, so a store to the wrong word or byte
  // shows in the comparison. In LocalWordsAsUchar4AndBytes with index 0, the byte store turns word
  // 2 of Lds from 0x01020304 into 0x01020301.
  Words In(16), Out(16, 0xDEADBEEF), Lds(16, 0x01020304);
  // The shift-and-xor generator below would stay at zero forever from a zero seed; 12345 plus a
  // small index avoids that and gives different words for each index.
  uint32_t X = 12345 + Index;
  for (uint32_t &W : In) {
    X ^= X << 13;
    X ^= X >> 17;
    X ^= X << 5;
    W = X;
  }
  // Has to follow the loop, which would overwrite it. In memory order the bytes are 0x01, 0x7F,
  // 0xFF and 0x80: 1, 127, 255 and 128 unsigned, but 1, 127, -1 and -128 signed, so a wrong
  // extension changes the result.
  In[0] = 0x80FF7F01; // bytes at the limits of both signs
  // The EXPECT above records the failure but does not leave the function, and an ASSERT cannot be
  // used where a value is returned. This return keeps f from being called on a bench that failed
  // to build.
  if (!Bench.ok())
    return Out;
  // The C++ signature has to match the IR parameters in number and type. The pointers to global
  // and local memory are both passed as plain host pointers.
  Bench.call<void(uint32_t *, uint32_t *, uint32_t *, uint32_t)>(
      "f", In.data(), Out.data(), Lds.data(), Index);
  // Appending the local buffer lets one vector comparison cover stores to local memory as well;
  // result word 16 + n is Lds[n].
  Out.insert(Out.end(), Lds.begin(), Lds.end());
  return Out;
}

class PointerCastsBench : public ::testing::TestWithParam<Fixture> {};

// Parses the fixture twice, transforms one copy and uses the other as the reference. The expected
// words are therefore never written down: whatever the untransformed module computes is the
// answer.
TEST_P(PointerCastsBench, SameWordsBeforeAndAfter) {
  // Declared before the modules so that it is destroyed after them; a module must not outlive its
  // context.
  LLVMContext Ctx;
  std::unique_ptr<Module> Before = vxtest::parseIR(Ctx, GetParam().IR);
  std::unique_ptr<Module> After = vxtest::parseIR(Ctx, GetParam().IR);
  ASSERT_TRUE(Before && After);
  legacy::PassManager PM;
  // The pass manager takes ownership of the passes and runs them in the order they are added.
  PM.add(createRemovePointerCastsPass());
  PM.add(createLowerPointerCastsPass());
  PM.add(createIntVectorPackPass());
  // run() returns true when some pass changed the module, so a fixture that the three passes leave
  // alone fails here instead of comparing two identical modules.
  EXPECT_TRUE(PM.run(*After));
  // Stops the test on invalid IR, which must not reach the bench. The check for leftover casts
  // that follows is an EXPECT, so the results are still compared when it fails.
  ASSERT_EQ(vxtest::verify(*After), "");
  EXPECT_EQ(punningCasts(*After), "");
  // The bodies are added after the passes have run, so the passes see the conversions as calls to
  // external functions, not as code they could rewrite.
  defineConversions(*Before);
  defineConversions(*After);
  // Four consecutive indexes reach the four byte positions of a word, and the four slots of
  // PrivateBytesAsWords, which masks its index with 3.
  for (uint32_t Index : {0u, 1u, 2u, 3u})
    EXPECT_EQ(run(*Before, Index), run(*After, Index)) << "index " << Index;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PointerCastsBench,
                         ::testing::ValuesIn(Fixtures),
                         [](const ::testing::TestParamInfo<Fixture> &I) {
                           // Without this generator the tests would be numbered. Test names may
                           // contain only letters, digits and underscores, which the fixture names
                           // must respect.
                           return I.param.Name;
                         });

// The pack and unpack models read fields little-endian, sign them as the
// intrinsic says, round to nearest even and saturate.
TEST(PackModels, FieldsSignsAndSaturation) {
  LLVMContext Ctx;
  // No pass runs here: the bench executes the intrinsic calls directly. The last operand is the
  // field width in bits. The function writes four signed bytes to o[0] to o[3], two unsigned
  // halves to o[4] and o[5], the packed bytes to p[0] and the packed halves to p[1] and p[2].
  std::unique_ptr<Module> M = vxtest::parseIR(Ctx, R"(
declare <4 x float> @llvm.zrc.unpacksi.v4f32.i32(i32, i32)
declare <2 x float> @llvm.zrc.unpackui.v2f32.i32(i32, i32)
declare i32 @llvm.zrc.packsi.i32.v4f32(<4 x float>, i32)
declare <2 x i32> @llvm.zrc.packui.v2i32.v4f32(<4 x float>, i32)
define void @f(i32 %w, float* %o, <4 x float>* %in, i32* %p) {
  %s = call <4 x float> @llvm.zrc.unpacksi.v4f32.i32(i32 %w, i32 8)
  %so = bitcast float* %o to <4 x float>*
  store <4 x float> %s, <4 x float>* %so
  %u = call <2 x float> @llvm.zrc.unpackui.v2f32.i32(i32 %w, i32 16)
  %o4 = getelementptr float, float* %o, i32 4
  %uo = bitcast float* %o4 to <2 x float>*
  store <2 x float> %u, <2 x float>* %uo
  %x = load <4 x float>, <4 x float>* %in
  %ps = call i32 @llvm.zrc.packsi.i32.v4f32(<4 x float> %x, i32 8)
  store i32 %ps, i32* %p
  %pu = call <2 x i32> @llvm.zrc.packui.v2i32.v4f32(<4 x float> %x, i32 16)
  %p1 = getelementptr i32, i32* %p, i32 1
  %puo = bitcast i32* %p1 to <2 x i32>*
  store <2 x i32> %pu, <2 x i32>* %puo
  ret void
})");
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  float O[6];
  // One value per rule: a tie that rounds down to even, a value below both ranges, a tie that
  // rounds up to 128 and so exceeds a signed byte, and a NaN.
  float In[4] = {2.5f, -300.0f, 127.5f, __builtin_nanf("")};
  uint32_t P[3];
  Bench.call<void(uint32_t, float *, float *, uint32_t *)>("f", 0x80FF7F01u, O,
                                                           In, P);
  // Field 0 is the lowest byte, 0x01. The next ones are 0x7F, 0xFF and 0x80, the last two negative
  // because this unpack is signed.
  EXPECT_EQ(O[0], 1.0f);
  EXPECT_EQ(O[1], 127.0f);
  EXPECT_EQ(O[2], -1.0f);
  EXPECT_EQ(O[3], -128.0f);
  // The low half is 0x7F01, that is 127 * 256 + 1.
  EXPECT_EQ(O[4], 32513.0f);
  // The high half is 0x80FF, that is 128 * 256 + 255; read as signed it would be negative.
  EXPECT_EQ(O[5], 33023.0f);
  // 2.5 to 2 (even), -300 to -128, 127.5 to 127, NaN to 0.
  EXPECT_EQ(P[0], 0x007F8002u);
  // Unsigned halves: 2, 0 | 128, 0.
  EXPECT_EQ(P[1], 0x00000002u);
  // 127.5 rounds to the even 128, which fits an unsigned half, whereas the signed byte above had
  // to clamp it to 127.
  EXPECT_EQ(P[2], 0x00000080u);
}

} // namespace
