//===- DuplicateKernels.cpp - Kernels that code also calls ----------------===//
//
// A kernel that another function calls has two roles: entry point, and
// ordinary function that the inliner may take apart. Every use of such a
// kernel moves to an ordinary copy of it, so the kernel itself stays whole
// and keeps its entry in the kernel list (metadata is not a use).
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "ComputeInfo.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class DuplicateKernels : public ModulePass {
public:
  static char ID;
  DuplicateKernels() : ModulePass(ID) {}
  StringRef getPassName() const override { return "Duplicate Kernels Pass"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;
};

char DuplicateKernels::ID = 0;

// Points every use of From at To. A constant user is rebuilt through
// handleOperandChange, which keeps constants uniqued (setting its operand
// in place would leave it filed under From); the kernel itself is never
// RAUW'd, which would retarget its metadata.
void moveUses(Function *From, Function *To) {
  SmallVector<Use *, 32> Uses;
  SmallVector<WeakVH, 8> Constants;
  SmallPtrSet<Constant *, 8> Seen;
  for (Use &U : From->uses()) {
    auto *C = dyn_cast<Constant>(U.getUser());
    if (!C || isa<GlobalValue>(C))
      Uses.push_back(&U);
    else if (Seen.insert(C).second)
      Constants.push_back(C);
  }
  for (Use *U : Uses)
    U->set(To);
  // One rebuild replaces every operand of a constant at once and frees the
  // old constant, which may take other listed ones with it.
  for (WeakVH &H : Constants)
    if (auto *C = cast_or_null<Constant>(H))
      if (is_contained(C->operands(), From))
        C->handleOperandChange(From, To);
}

bool DuplicateKernels::runOnModule(Module &M) {
  ComputeInfo &CI = getAnalysis<ComputeInfo>();
  bool Changed = false;
  for (Function *K : CI.mKernels) {
    if (K->use_empty())
      continue;
    Function *Copy = CloneFunctionWithSuffix(K, "_duplicate");
    moveUses(K, Copy);
    Changed = true;
  }
  return Changed;
}

} // namespace

ModulePass *llvm::createDuplicateKernelsPass() {
  return new DuplicateKernels();
}
