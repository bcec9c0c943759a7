//===- CallsTest.cpp - Calls keep their callee's convention ---------------===//

#include "Utility.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/InstCombine/InstCombine.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

// Builds calls through both forms of Utility::CreateCall, one taking a builder and one an
// insertion point, and checks that each call takes its calling convention from the callee.
// InstCombine then runs over the kernel as a practical test, and the three calls must survive it.
TEST(CreateCall, TakesCalleeConvention) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare spir_func i32 @_Z13get_global_idj(i32)
declare spir_func void @_Z7barrierj(i32)
declare i32 @plain(i32)
@out = global i32 0
define spir_kernel void @k() {
entry:
  ret void
}
)");
  ASSERT_TRUE(M);
  Function *GetId = M->getFunction("_Z13get_global_idj");
  Function *Barrier = M->getFunction("_Z7barrierj");
  Function *Plain = M->getFunction("plain");
  Instruction *Ret = M->getFunction("k")->getEntryBlock().getTerminator();

  IRBuilder<> B(Ret);
  CallInst *Id = Utility::CreateCall(B, GetId, {B.getInt32(0)}, "gid");
  // The builder also inserts before Ret, so mixing the two forms still yields the calls in source
  // order: Id, Bar, P.
  CallInst *Bar = Utility::CreateCall(Barrier, {B.getInt32(1)}, "unnamed", Ret);
  CallInst *P = Utility::CreateCall(B, Plain, {Id});
  B.CreateStore(P, M->getGlobalVariable("out"));

  EXPECT_EQ(Id->getCallingConv(), CallingConv::SPIR_FUNC);
  EXPECT_EQ(Bar->getCallingConv(), CallingConv::SPIR_FUNC);
  // A callee with the default convention shows that the value is copied and not fixed to
  // SPIR_FUNC.
  EXPECT_EQ(P->getCallingConv(), CallingConv::C);
  EXPECT_EQ(Id->getName(), "gid");
  EXPECT_FALSE(Bar->hasName()); // a void call carries no name
  EXPECT_EQ(Bar->getNextNode(), P);
  ASSERT_EQ(vxtest::verify(*M), "");

  // InstCombine leaves calls alone whose convention matches the callee's.
  legacy::FunctionPassManager FPM(M.get());
  FPM.add(createInstructionCombiningPass());
  FPM.doInitialization();
  FPM.run(*M->getFunction("k"));
  FPM.doFinalization();
  // A call whose convention differs from its callee's is undefined behaviour, which InstCombine
  // may remove, so a mismatch would lower the count of three.
  unsigned Calls = 0, Unreachables = 0;
  for (Instruction &I : instructions(*M->getFunction("k"))) {
    Calls += isa<CallInst>(I);
    Unreachables += isa<UnreachableInst>(I);
  }
  EXPECT_EQ(Calls, 3u);
  EXPECT_EQ(Unreachables, 0u);
  EXPECT_EQ(vxtest::verify(*M), "");
}

} // namespace
