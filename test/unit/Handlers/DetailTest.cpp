//===- DetailTest.cpp - Operands, options and failures of the handlers ----===//

#include "HandlerFixture.h"

using namespace llvm;
using namespace vxtest;

namespace {

// Translates small LLVM IR kernels and checks what the generator makes of them. A test calls
// translate first and then looks at the whole printed listing, the opcode names alone, fragments
// of the listing, or the generator's state through G. Tests that translate in a loop check each
// result before the next round starts. The cases cover operand order, folding under floating-point
// options, atomics, private memory, narrow stores and instructions that make the kernel invalid.
class Details : public HandlerFixture {};

TEST_F(Details, XorWithTrueSelectsZeroOrOne) {
  translate("define void @k(i1 %t) {\n  %r = xor i1 %t, true\n  ret void\n}\n");
  // select takes its second operand when the condition holds, so %t = 1 gives 0 and %t = 0 gives
  // 1, which is what xor with true means.
  EXPECT_EQ(text(), "   1: select(56) r0.x___:s32 <- c0.xxxx:s32, "
                    "imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32\n"
                    "   2: ret(124)\n");
}

TEST_F(Details, SignedGreaterSwapsOperands) {
  translate("define void @k(i32 %x, i32 %y) {\n"
            "  %c = icmp sgt i32 %x, %y\n  %z = zext i1 %c to i32\n"
            "  ret void\n}\n");
  // x > y is emitted as y < x, hence c1 before c0. For x = 5 and y = 3, lt tests 3 < 5 and select
  // turns the result into 1; the mov is the zext of that value.
  EXPECT_EQ(text(), "   1: lt(54) r0.x___:s32 <- c1.xxxx:s32, c0.xxxx:s32\n"
                    "   2: select(56) r0.x___:s32 <- r0.xxxx:s32, "
                    "imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32\n"
                    "   3: mov(158) r1.x___:u32 <- r0.xxxx:u32\n"
                    "   4: ret(124)\n");
}

TEST_F(Details, WordPairReadsBothWordsAndWritesTwo) {
  translate("define void @k(<2 x i64> %x, <2 x i64> %y) {\n"
            "  %r = sdiv <2 x i64> %x, %y\n  ret void\n}\n");
  // Each 64-bit element fills two 32-bit components, so element 0 lies in x and y and element 1 in
  // z and w. One div64 per element reads both words of each operand and writes two destinations.
  EXPECT_EQ(text(), "   1: div64(250) r0.x___:s32, r0._y__:s32 <- c0.xxxx:s32, "
                    "c0.yyyy:s32, c1.xxxx:s32, c1.yyyy:s32\n"
                    "   2: div64(250) r0.__z_:s32, r0.___w:s32 <- c0.zzzz:s32, "
                    "c0.wwww:s32, c1.zzzz:s32, c1.wwww:s32\n"
                    "   3: ret(124)\n");
}

// x * 0 may fold only when neither NaN, infinity nor -0 can arise.
TEST_F(Details, FloatMultiplyByZeroFoldsOnlyWhenExact) {
  // NaN * 0 and infinity * 0 are NaN, and -1 * 0 is -0, so a plain zero is wrong for them.
  // UnsafeFPMath alone permits the fold; otherwise all three other flags are needed. The last row
  // lacks only NoSignedZeros and keeps its mul.
  struct {
    bool Unsafe, NoNaNs, NoInfs, NoSignedZeros;
    const char *Opcodes;
  } Cases[] = {{false, false, false, false, "mul(4)"},
               {true, false, false, false, "mov(158)"},
               {false, true, true, true, "mov(158)"},
               {false, false, true, false, "mul(4)"},
               {false, true, true, false, "mul(4)"}};
  for (const auto &C : Cases) {
    TargetOptions O;
    O.UnsafeFPMath = C.Unsafe;
    O.NoNaNsFPMath = C.NoNaNs;
    O.NoInfsFPMath = C.NoInfs;
    O.NoSignedZerosFPMath = C.NoSignedZeros;
    translate("define void @k(float %f) {\n  %r = fmul float %f, 0.0\n"
              "  ret void\n}\n",
              false, &O);
    // The closing ret, which text() prints, does not appear in opcodes().
    EXPECT_EQ(opcodes(), std::string(C.Opcodes));
  }
}

TEST_F(Details, ConversionsRoundTheirOwnWayUnderFastMath) {
  TargetOptions O;
  O.UnsafeFPMath = true;
  translate("define void @k(float %f, i32 %a) {\n"
            "  %u = fptoui float %f to i32\n"
            "  %s = uitofp i32 %a to float\n  ret void\n}\n",
            false, &O);
  // fptoui drops the fraction and uses the plain mov. uitofp may have to round, as 16777217 has no
  // exact float, and uses mov.rne. Unsafe math must not make the two alike.
  EXPECT_EQ(opcodes(), "mov(158) mov.rne(159)");
}

TEST_F(Details, AtomicsCarryOrderAndScope) {
  // \3A is the IR escape for a colon, so the metadata kind is KVT::MemoryScope. Only %b carries
  // it, with the value 3.
  translate("define void @k(i32 addrspace(1)* %g, i32 %v) {\n"
            "  %a = atomicrmw add i32 addrspace(1)* %g, i32 %v acquire\n"
            "  %b = atomicrmw sub i32 addrspace(1)* %g, i32 %v seq_cst, "
            "!KVT\\3A\\3AMemoryScope !0\n"
            "  ret void\n}\n!0 = !{i32 3}\n");
  auto *A = cast<AtomicRMWInst>(inst("a"));
  auto *B = cast<AtomicRMWInst>(inst("b"));
  // Acquire maps to 1 and seq_cst to 4. Without metadata the scope is 2; with it, the metadata
  // value is used.
  EXPECT_EQ(VarnexGenerator::GetMemoryOrderCode(*A), 1u);
  EXPECT_EQ(VarnexGenerator::GetMemoryScope(*A), 2u);
  EXPECT_EQ(VarnexGenerator::GetMemoryOrderCode(*B), 4u);
  EXPECT_EQ(VarnexGenerator::GetMemoryScope(*B), 3u);
  std::string T = text();
  EXPECT_NE(T.find("atomic.add(200) r0.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, "
                   "c1.xxxx:s32 type=" +
                   std::string("0x8100")),
            std::string::npos)
      << T;
  EXPECT_NE(T.find("type=0x10800"), std::string::npos) << T;
}

TEST_F(Details, AllocasReserveTheirWholeCount) {
  translate("declare void @use(float*)\n"
            "define void @k() {\n"
            "  %a = alloca <4 x float>\n  %b = alloca float, i32 8\n"
            "  %pa = bitcast <4 x float>* %a to float*\n"
            "  call void @use(float* %pa)\n  call void @use(float* %b)\n"
            "  ret void\n}\n");
  // The vector's components count as elements: one <4 x float> gives 4, and eight floats give 8.
  EXPECT_EQ(Utility::GetAllocaNumElements(*cast<AllocaInst>(inst("a"))), 4u);
  EXPECT_EQ(Utility::GetAllocaNumElements(*cast<AllocaInst>(inst("b"))), 8u);
  std::string T = text();
  EXPECT_NE(T.find("imm(0x00000004)"), std::string::npos) << T;
  EXPECT_NE(T.find("imm(0x00000008)"), std::string::npos) << T;
}

TEST_F(Details, RestrictedAllocasGetArraysOfTheirOwn) {
  translate("define void @k(i32 %i) {\n"
            "  %a = alloca [4 x i32]\n  %b = alloca [2 x float]\n"
            "  %p = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 %i\n"
            "  store i32 1, i32* %p\n"
            "  %q = getelementptr [2 x float], [2 x float]* %b, i32 0, i32 %i\n"
            "  store float 1.0, float* %q\n"
            "  ret void\n}\n");
  // Both allocas are reached only through a variable index and a store, and each gets an array,
  // numbered from 1 in the order of the allocas. The size is checked before indexing, since
  // looking up a missing key in a map can add it.
  auto &Arrays = G->getPrivateArrays();
  ASSERT_EQ(Arrays.size(), 2u);
  EXPECT_EQ(Arrays[inst("a")], 1u);
  EXPECT_EQ(Arrays[inst("b")], 2u);
  EXPECT_TRUE(G->isKernelValid());
}

TEST_F(Details, UntranslatableInstructionsInvalidate) {
  const char *Bodies[] = {
      "%r = frem float %f, %f",
      "%r = atomicrmw nand i32 addrspace(1)* %g, i32 1 seq_cst",
      "%r = atomicrmw fsub float addrspace(1)* %h, float %f seq_cst",
      "%r = addrspacecast i32 addrspace(1)* %g to i32 addrspace(3)*",
  };
  const char *Messages[] = {
      "Instruction not translated: frem",
      "Atomic operation not translated: nand",
      "Atomic operation not translated: fsub",
      "Invalid generic address space casting detected. Source program is "
      "invalid.",
  };
  // Bodies and Messages are paired by index, so a new case needs an entry in both and a higher
  // bound here.
  for (unsigned K = 0; K < 4; ++K) {
    ::testing::internal::CaptureStderr();
    translate(std::string("define void @k(float %f, i32 addrspace(1)* %g, "
                          "float addrspace(1)* %h) {\n  ") +
              Bodies[K] + "\n  ret void\n}\n");
    // The message goes to stderr during translate, so the capture encloses that call and must end
    // before the next round starts another.
    std::string Log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(G->isKernelValid()) << Bodies[K];
    EXPECT_NE(Log.find(Messages[K]), std::string::npos) << Log;
  }
}

TEST_F(Details, InsertionIntoArgumentCopiesFirst) {
  translate("define void @k(<4 x float> %v, float %f) {\n"
            "  %r = insertelement <4 x float> %v, float %f, i32 1\n"
            "  ret void\n}\n");
  // The argument must keep its value, so all four components are copied to r0 first and only then
  // is component 1, which is y, overwritten.
  EXPECT_EQ(text(), "   1: mov(158) r0.xyzw:f32 <- c0.xyzw:f32\n"
                    "   2: mov(158) r0._y__:f32 <- c1.xxxx:f32\n"
                    "   3: ret(124)\n");
}

TEST_F(Details, NarrowStoresCarryTheirFormat) {
  translate(
      "define void @k(i8 addrspace(1)* %p, i8 %c, <2 x i8> addrspace(1)* %q,\n"
      "               <2 x i8> %v) {\n"
      "  store i8 %c, i8 addrspace(1)* %p\n"
      "  store <2 x i8> %v, <2 x i8> addrspace(1)* %q\n"
      "  ret void\n}\n");
  std::string T = text();
  // The newline in the pattern ties the s8 operand to the end of its line, so it has to be the
  // last operand.
  EXPECT_NE(T.find("imm(0x00000003).xxxx:u32, c0.xxxx:s8\n"), std::string::npos)
      << T;
  // The two bytes of <2 x i8> are stored as one 16-bit value.
  EXPECT_NE(T.find(":u16\n"), std::string::npos) << T;
}

} // namespace
