//===- WriterPassTest.cpp - The writing pass with injected tables ---------===//

#include "WriterHarness.h"

#include "LLVMIRWriter.h"
#include "platform/kvt/VxFastMath.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

using namespace llvm;
using namespace LLVMIRWriter;
using Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

// A writer computes nothing itself: the operators on its arguments emit instructions into the body
// being written, and Inst::Return emits the return.
void AddOne(Args &A) { Inst::Return(A[0] + Register(1)); }
// The body is left open on purpose; the framework closes it with a void return, so this writer
// suits only functions that return nothing.
void NoReturn(Args &A) { var T = A[0] * A[0]; }

const char *TwoDecls = R"(
declare i32 @used(i32)
declare i32 @unused(i32)
define i32 @k(i32 %x) {
  %r = call i32 @used(i32 %x)
  ret i32 %r
}
)";

TEST(BuiltinsWriterPass, UsedDeclarationGetsPrivateBody) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, TwoDecls);
  irwtest::OneRow T(AddOne);
  EXPECT_TRUE(irwtest::runWriter(*M, {&T.Table}));
  EXPECT_EQ(vxtest::verify(*M), "");
  Function *Used = M->getFunction("used");
  ASSERT_FALSE(Used->isDeclaration());
  // Private linkage keeps the written body inside this module, so it cannot clash with a
  // definition of the same name elsewhere at link time.
  EXPECT_EQ(Used->getLinkage(), GlobalValue::PrivateLinkage);
  EXPECT_TRUE(M->getFunction("unused")->isDeclaration());
  EXPECT_TRUE(isa<ReturnInst>(Used->back().getTerminator()));
}

TEST(BuiltinsWriterPass, NoMatchLeavesDeclarations) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, TwoDecls);
  irwtest::OneRow T(AddOne, "other");
  EXPECT_FALSE(irwtest::runWriter(*M, {&T.Table}));
  EXPECT_TRUE(M->getFunction("used")->isDeclaration());
}

TEST(BuiltinsWriterPass, FirstMatchingRowWins) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare void @_Z3fooj(i32)
define void @k() {
  call void @_Z3fooj(i32 1)
  ret void
}
)");
  // Being static, the variable can be set by lambdas that capture nothing. It keeps its value
  // between repeated runs of the test, hence the separate reset.
  static int Which;
  Which = 0;
  // Patterns are searched for inside the mangled name _Z3fooj. The first row fails on its last
  // letter, the second matches because the dot stands for any character, and the third would match
  // too but comes later.
  const BuiltinWriterEntry Rows[] = {{"fooi", [](Args &) { Which = 1; }, 0, 0},
                                     {"fo.j", [](Args &) { Which = 2; }, 0, 0},
                                     {"foo", [](Args &) { Which = 3; }, 0, 0}};
  const BuiltinWriterTable Table = {Rows, 3};
  EXPECT_TRUE(irwtest::runWriter(*M, {&Table}));
  EXPECT_EQ(Which, 2);
  // No writer returned: the framework closed the void body.
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST(BuiltinsWriterPass, WriterWithoutReturnGetsVoidReturn) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare void @f(i32)
define void @k() {
  call void @f(i32 1)
  ret void
}
)");
  irwtest::OneRow T(NoReturn);
  EXPECT_TRUE(irwtest::runWriter(*M, {&T.Table}));
  EXPECT_EQ(vxtest::verify(*M), "");
  auto *Ret = cast<ReturnInst>(M->getFunction("f")->back().getTerminator());
  EXPECT_EQ(Ret->getReturnValue(), nullptr);
}

// Generated helpers: one per writer and signature, numbered in order.
void Square(Args &A) { Inst::Return(A[0] * A[0]); }
// The two integer requests have the same writer and signature and share one helper. The float
// request has another signature and needs a second one.
void UsesSquareTwice(Args &A) {
  Args One = {A[0]};
  Register R1 = Inst::Call<0, NoType>(Square, One);
  Register R2 = Inst::Call<0, NoType>(Square, One);
  Register F = Inst::Call<1, NoType>(Square, To<Float>(A[0]));
  Inst::Return(R1 + R2 + To<Int>(F));
}

TEST(BuiltinsWriterPass, GeneratedFunctionsAreSharedPerSignature) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare i32 @a(i32)
declare i32 @b(i32)
define i32 @k(i32 %x) {
  %r = call i32 @a(i32 %x)
  %s = call i32 @b(i32 %r)
  ret i32 %s
}
)");
  irwtest::OneRow T(UsesSquareTwice);
  EXPECT_TRUE(irwtest::runWriter(*M, {&T.Table}));
  EXPECT_EQ(vxtest::verify(*M), "");
  Function *G0 = M->getFunction("__KVT_GeneratedBuiltinFunction0");
  Function *G1 = M->getFunction("__KVT_GeneratedBuiltinFunction1");
  ASSERT_TRUE(G0 && G1);
  // The body of the second built-in reuses both helpers made for the first, so a third number is
  // never given out.
  EXPECT_FALSE(M->getFunction("__KVT_GeneratedBuiltinFunction2"));
  EXPECT_TRUE(G0->getReturnType()->isIntegerTy(32));
  EXPECT_TRUE(G1->getReturnType()->isFloatTy());
  // Unlike the private body of a built-in, a generated helper has external linkage.
  EXPECT_EQ(G0->getLinkage(), GlobalValue::ExternalLinkage);
  // Two calls from each of the two bodies.
  EXPECT_EQ(G0->getNumUses(), 4u);
  EXPECT_EQ(G1->getNumUses(), 2u);
}

// This asks for a helper that is still being written. The helper must be known by then, or each
// request would start another one without end. The result is only verified, never run, as the
// recursion has no exit.
void CallsItself(Args &A) {
  Args One = {A[0]};
  Register R = Inst::Call<0, NoType>(CallsItself, One);
  Inst::Return(R);
}

TEST(BuiltinsWriterPass, SelfRequestGivesACall) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare i32 @a(i32)
define i32 @k(i32 %x) {
  %r = call i32 @a(i32 %x)
  ret i32 %r
}
)");
  irwtest::OneRow T(CallsItself);
  EXPECT_TRUE(irwtest::runWriter(*M, {&T.Table}));
  EXPECT_EQ(vxtest::verify(*M), "");
  Function *G = M->getFunction("__KVT_GeneratedBuiltinFunction0");
  ASSERT_TRUE(G);
  // The helper calls itself once; the built-in calls it once.
  EXPECT_EQ(G->getNumUses(), 2u);
}

// Relaxed rows mark their root-block operations; branch blocks do not, and
// LLVM's contract and afn are never used for it.
void RelaxedBody(Args &A) {
  // The first multiplication lies in the root block and the second in the branch block, which
  // gives the test one of each.
  var X = A[0] * A[0];
  Inst::If(X > Register(1.0f));
  X = X * A[0];
  Inst::EndIf();
  Inst::Return(X);
}

TEST(BuiltinsWriterPass, RelaxedBitOnlyInTheRootBlock) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare float @r(float)
define float @k(float %x) {
  %v = call float @r(float %x)
  ret float %v
}
)");
  irwtest::OneRow T(RelaxedBody, "", /*Relaxed=*/1);
  irwtest::Flags F;
  F.FastMath = true;
  EXPECT_TRUE(irwtest::runWriter(*M, {&T.Table}, F));
  EXPECT_EQ(vxtest::verify(*M), "");
  Function *R = M->getFunction("r");
  std::vector<unsigned> Words;
  // Blocks are visited in layout order with the entry block first, so Words[0] belongs to the
  // multiplication in the root block.
  for (BasicBlock &BB : *R)
    for (Instruction &I : BB)
      if (I.getOpcode() == Instruction::FMul) {
        Words.push_back(kvt::getVxFastMath(I));
        EXPECT_FALSE(I.getFastMathFlags().allowContract());
        EXPECT_FALSE(I.getFastMathFlags().approxFunc());
      }
  ASSERT_EQ(Words.size(), 2u);
  EXPECT_EQ(Words[0], 31u | kvt::VXFM_RelaxedPrecision);
  EXPECT_EQ(Words[1], 31u);
}

TEST(BuiltinsWriterPass, StateIsReleasedWithThePass) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, TwoDecls);
  irwtest::OneRow T(AddOne);
  irwtest::runWriter(*M, {&T.Table});
  EXPECT_EQ(BuiltinsWriterPass::mFlags.get(), nullptr);
  EXPECT_EQ(BuiltinsWriterPass::sFunctionStack.get(), nullptr);
  EXPECT_EQ(BuiltinsWriterPass::m_writtenFunctions.get(), nullptr);
  // Unlike the three members above, this one still names the module after the run. M keeps the
  // ownership, so the pointer is good only while M lives.
  EXPECT_EQ(BuiltinsWriterPass::currentModule.get(), M.get());
}

} // namespace
