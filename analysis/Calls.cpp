//===- Calls.cpp - Creating calls that keep their callee's convention -----===//

#include "utility/Calls.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {
// A call without a result cannot carry a name.
const Twine &nameFor(const Function *Callee, const Twine &Name) {
  // Static because a reference to it is returned; a local Twine would be gone before the caller
  // used it.
  static const Twine NoName;
  return Callee->getReturnType()->isVoidTy() ? NoName : Name;
}
} // namespace

CallInst *Utility::CreateCall(IRBuilderBase &B, Function *Callee,
                              ArrayRef<Value *> Args, const Twine &Name) {
  CallInst *CI = B.CreateCall(Callee->getFunctionType(), Callee, Args,
                              nameFor(Callee, Name));
  // A new call starts with the C convention, and LLVM treats a mismatch with the callee's
  // convention as undefined behaviour.
  CI->setCallingConv(Callee->getCallingConv());
  return CI;
}

CallInst *Utility::CreateCall(Function *Callee, ArrayRef<Value *> Args,
                              const Twine &Name, Instruction *InsertBefore) {
  CallInst *CI = CallInst::Create(Callee->getFunctionType(), Callee, Args,
                                  nameFor(Callee, Name), InsertBefore);
  CI->setCallingConv(Callee->getCallingConv());
  return CI;
}

// PHIs must stay together at the top of a block, so the point after one is past them all.
// Arguments and constants have no position and use F's entry block. The result is null for an
// instruction that ends its block.
Instruction *Utility::InsertionPointAfter(Value *V, Function &F) {
  if (auto *I = dyn_cast<Instruction>(V))
    return isa<PHINode>(I) ? I->getParent()->getFirstNonPHIOrDbgOrLifetime()
                           : I->getNextNode();
  return F.getEntryBlock().getFirstNonPHIOrDbgOrLifetime();
}
