//===- RemoveDeadFunctions.cpp - Drop functions no entry point reaches ----===//
//
// Kernels are the only roots of a device module: anything they cannot reach
// is removed so that later passes and the generator never see it. Inlining
// and kernel duplication leave such functions behind. OpenCL and HSA
// program-scope variables are the program's own, so they become internal.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "ComputeInfo.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <vector>

using namespace llvm;

namespace {

class RemoveDeadFunctions : public ModulePass {
public:
  static char ID;
  RemoveDeadFunctions() : ModulePass(ID) {}
  StringRef getPassName() const override { return "Dead function removal"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;

private:
  ComputeInfo *CI = nullptr;
  SmallPtrSet<const Function *, 16> Live;

  bool isLive(Function *F);
};

char RemoveDeadFunctions::ID = 0;

// Destroys the constants (other than globals) that use V and have no uses
// themselves; one level only. Returns whether any was destroyed.
bool removeDeadConstantUsers(Value *V) {
  SmallVector<Constant *, 8> Dead;
  for (User *U : V->users())
    if (auto *C = dyn_cast<Constant>(U))
      if (!isa<GlobalValue>(C) && C->use_empty())
        Dead.push_back(C);
  for (Constant *C : reverse(Dead))
    C->destroyConstant();
  return !Dead.empty();
}

// Program-scope variables of the program itself. Declarations stay external
// and LLVM's own globals (llvm.used, llvm.global_ctors) keep their
// appending linkage: either change would make the module invalid.
bool internaliseGlobals(Module &M) {
  bool Changed = false;
  for (GlobalVariable &G : M.globals()) {
    if (G.isDeclaration() || G.getName().startswith("llvm."))
      continue;
    if (G.hasInternalLinkage() || G.hasCommonLinkage())
      continue;
    G.setLinkage(GlobalValue::InternalLinkage);
    Changed = true;
  }
  return Changed;
}

bool RemoveDeadFunctions::isLive(Function *F) {
  if (Live.count(F))
    return true;
  if (CI->IsKernelFunc(F) || CI->isEnqueued(F)) {
    Live.insert(F);
    return true;
  }
  for (User *U : F->users()) {
    auto *Call = dyn_cast<CallInst>(U);
    if (!Call) {
      if (CI->mAPI == ComputeInfo::API_OpenCL) {
        Live.insert(F);
        return true;
      }
      continue;
    }
    // F stays in the set while its caller is decided, so a cycle of calls
    // answers live.
    Live.insert(F);
    if (isLive(Call->getFunction()))
      return true;
    Live.erase(F);
  }
  return false;
}

bool RemoveDeadFunctions::runOnModule(Module &M) {
  CI = &getAnalysis<ComputeInfo>();
  Live.clear();
  bool Changed = false;

  if (CI->mAPI == ComputeInfo::API_OpenCL || CI->mAPI == ComputeInfo::API_HSA)
    Changed |= internaliseGlobals(M);

  std::vector<Function *> Candidates;
  for (Function &F : M)
    if (!isLive(&F))
      Candidates.push_back(&F);

  for (Function *K : CI->mKernels)
    Changed |= removeDeadConstantUsers(K);

  for (bool Erased = true; Erased;) {
    Erased = false;
    for (auto It = Candidates.begin(); It != Candidates.end(); ++It) {
      Function *F = *It;
      removeDeadConstantUsers(F);
      if (!F->use_empty())
        continue;
      Candidates.erase(It);
      F->eraseFromParent();
      // An erased function is a change the pass manager must hear of, or
      // analyses would keep pointing at it.
      Changed = true;
      Erased = true;
      break;
    }
  }
  Live.clear();
  return Changed;
}

} // namespace

ModulePass *llvm::createRemoveDeadFunctionsPass() {
  return new RemoveDeadFunctions();
}
