//===- BreakConstantExpressionsTest.cpp - Result and the dead sweep -------===//

#include "passes/Passes.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Pass.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

// Runs this pass alone in a legacy pass manager, which takes ownership of it. run returns true
// when the pass reports a change, so the tests check that flag as well as the IR.
bool runPass(Module &M) {
  legacy::PassManager PM;
  PM.add(createBreakConstantExpressionsPass());
  return PM.run(M);
}

// The only constant expression is in the initialiser of @p, not in an instruction operand, so the
// pass must leave it and report no change.
TEST(BreakConstantExpressions, DeclarationsOnlyChangeNothing) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
@g = global [2 x i32] zeroinitializer
@p = global i32* getelementptr ([2 x i32], [2 x i32]* @g, i32 0, i32 1)
declare void @f(i32*)
)");
  EXPECT_FALSE(runPass(*M));
  EXPECT_EQ(vxtest::verify(*M), "");
  // The initialiser's expression still has its use.
  EXPECT_FALSE(M->getGlobalVariable("g")->use_empty());
}

TEST(BreakConstantExpressions, DeadExpressionsOverAGlobalAreDestroyed) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
@dead = internal global [2 x i32] zeroinitializer
declare void @f(i32*)
)");
  // The second argument lets the lookup find a global with internal linkage; without it the result
  // for @dead would be null.
  GlobalVariable *G = M->getGlobalVariable("dead", true);
  Type *I32 = Type::getInt32Ty(Ctx);
  // No instruction uses these expressions, yet they count as uses: the bitcast uses the GEP and
  // the GEP uses @dead. The global is free only once both are destroyed, the bitcast first.
  Constant *Gep = ConstantExpr::getInBoundsGetElementPtr(
      G->getValueType(), G,
      ArrayRef<Constant *>{ConstantInt::get(I32, 0), ConstantInt::get(I32, 1)});
  Constant *Cast = ConstantExpr::getBitCast(Gep, Type::getInt8PtrTy(Ctx));
  (void)Cast;
  ASSERT_FALSE(G->use_empty());
  EXPECT_TRUE(runPass(*M));
  EXPECT_TRUE(G->use_empty());
  EXPECT_EQ(vxtest::verify(*M), "");
}

// The element addresses recur across calls, inside vectors, as a plain argument and under nested
// casts. An instruction reused for a later call must still be defined ahead of every user, or the
// SSA form is invalid.
TEST(BreakConstantExpressions, ReusedInstructionsStayInOrder) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
@g = global [4 x i32] zeroinitializer
declare void @use(i32*)
declare void @usev(<2 x i32*>)
define void @k() {
entry:
  call void @usev(<2 x i32*> <i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 1), i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2)>)
  call void @usev(<2 x i32*> <i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 1), i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2)>)
  call void @use(i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2))
  call void @use(i32* bitcast (i8* getelementptr (i8, i8* bitcast (i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 1) to i8*), i32 4) to i32*))
  ret void
}
)");
  EXPECT_TRUE(runPass(*M));
  EXPECT_EQ(vxtest::verify(*M), "");
  // No constant expression is left in the function's operands.
  for (Instruction &I : M->getFunction("k")->getEntryBlock())
    for (Value *Op : I.operands())
      EXPECT_FALSE(isa<ConstantExpr>(Op));
}

} // namespace
