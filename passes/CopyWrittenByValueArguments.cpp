//===- CopyWrittenByValueArguments.cpp - Private by-value copies ----------===//
//
// A by-value kernel argument lives in memory every work-item of the launch
// shares, so it can only be read there. A kernel that writes its argument,
// or hands its address on, works on a private copy made at its entry
// instead; each work-item then sees only its own changes. With
// optimisation on, the memory optimisations have already copied every
// by-value argument, and their copies are only read.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "ComputeInfo.h"
#include "utility/ByValueArguments.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class CopyWrittenByValueArguments : public ModulePass {
public:
  static char ID;
  CopyWrittenByValueArguments() : ModulePass(ID) {}
  StringRef getPassName() const override {
    return "Copy written by-value arguments";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;
};

} // namespace

char CopyWrittenByValueArguments::ID = 0;

bool CopyWrittenByValueArguments::runOnModule(Module &M) {
  ComputeInfo &CI = getAnalysis<ComputeInfo>();
  bool Changed = false;
  for (Function &F : M) {
    if (F.isDeclaration() || !CI.IsKernelFunc(&F))
      continue;
    Instruction *Pos = &*F.getEntryBlock().begin();
    for (Argument &A : F.args()) {
      auto *PT = dyn_cast<PointerType>(A.getType());
      if (!PT || PT->getAddressSpace() != 0 || !A.hasByValAttr() ||
          !Utility::ByValueInPlaceFailure(A, &CI))
        continue;
      Utility::CopyByValueArgument(A, Pos);
      Changed = true;
    }
  }
  return Changed;
}

ModulePass *llvm::createCopyWrittenByValueArgumentsPass() {
  return new CopyWrittenByValueArguments();
}
