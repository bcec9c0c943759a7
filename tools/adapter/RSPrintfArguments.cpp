//===- RSPrintfArguments.cpp - Float arguments of a script's printf -------===//
//
// C promotes a float passed to printf's "..." to double, and the device has
// no double: a kernel holding the conversion would be refused. The record
// the driver formats carries a float as its one word, so each promoted
// argument is passed as the float it was made from, and a double constant
// as the float nearest to it.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

bool vxadapter::narrowPrintfArguments(Module &M) {
  Function *Printf = M.getFunction("printf");
  if (!Printf || !Printf->isVarArg())
    return false;
  Type *Float = Type::getFloatTy(M.getContext());
  bool Changed = false;
  SmallVector<Instruction *, 8> Dead;
  for (User *U : Printf->users()) {
    auto *Call = dyn_cast<CallInst>(U);
    if (!Call || Call->getCalledOperand() != Printf)
      continue;
    for (unsigned A = Printf->arg_size(); A < Call->arg_size(); ++A) {
      Value *V = Call->getArgOperand(A);
      if (!V->getType()->isDoubleTy())
        continue;
      Value *Narrow = nullptr;
      if (auto *Ext = dyn_cast<FPExtInst>(V)) {
        if (Ext->getSrcTy()->isFloatTy())
          Narrow = Ext->getOperand(0);
      } else if (auto *C = dyn_cast<ConstantFP>(V)) {
        Narrow = ConstantExpr::getFPTrunc(C, Float);
      }
      if (!Narrow)
        continue;
      Call->setArgOperand(A, Narrow);
      if (auto *Ext = dyn_cast<FPExtInst>(V))
        if (Ext->use_empty())
          Dead.push_back(Ext);
      Changed = true;
    }
  }
  for (Instruction *I : Dead)
    if (I->use_empty())
      I->eraseFromParent();
  return Changed;
}
