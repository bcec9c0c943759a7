//===- MarkupUsedIDs.cpp - Record which kernels ask for work-item values --===//
//
// The driver supplies a kernel's local ids, group ids, sizes and offsets only
// when the kernel asks for them. While the queries are still calls of
// declared built-ins, this pass writes one module node per query ("uses_*")
// holding the kernels that reach it; the generator reads the first operand.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "ComputeInfo.h"
#include "utility/UsedIds.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class MarkupUsedIDs : public ModulePass {
public:
  static char ID;
  MarkupUsedIDs() : ModulePass(ID) {}
  StringRef getPassName() const override { return "Markup used IDs"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;
};

} // namespace

char MarkupUsedIDs::ID = 0;

bool MarkupUsedIDs::runOnModule(Module &M) {
  const ComputeInfo &CI = getAnalysis<ComputeInfo>();
  bool Changed = false;
  for (const Utility::UsedIdQuery &Row : Utility::UsedIdQueries) {
    SmallVector<Function *, 2> Fns;
    for (const char *Name : Row.Functions)
      if (Name)
        if (Function *F = M.getFunction(Name))
          Fns.push_back(F);
    if (Fns.empty())
      continue;
    SmallVector<Metadata *, 8> Kernels;
    for (Function *K : CI.mKernels)
      for (Function *F : Fns)
        if (CI.IsCalledFromFunction(F, K)) {
          Kernels.push_back(ValueAsMetadata::get(K));
          break;
        }
    if (Kernels.empty())
      continue;
    M.getOrInsertNamedMetadata(Row.Node)->addOperand(
        MDTuple::get(M.getContext(), Kernels));
    Changed = true;
  }
  return Changed;
}

ModulePass *llvm::createMarkupUsedIDsPass() { return new MarkupUsedIDs(); }
