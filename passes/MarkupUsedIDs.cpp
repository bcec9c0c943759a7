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

struct QueryRow {
  // The library's own mangling and clang's (with the empty parameter list).
  const char *Names[2];
  const char *Node;
};

const QueryRow Queries[] = {
    {{"_Z12get_local_idj", nullptr}, "uses_local_id"},
    {{"_Z13get_global_idj", nullptr}, "uses_global_id"},
    {{"_Z12get_group_idj", nullptr}, "uses_work_id"},
    {{"_Z14get_local_sizej", nullptr}, "uses_local_size"},
    {{"_Z15get_global_sizej", nullptr}, "uses_global_size"},
    {{"_Z17get_global_offsetj", nullptr}, "uses_global_offset"},
    {{"_Z12get_work_dim", "_Z12get_work_dimv"}, "uses_work_dim"},
};

} // namespace

char MarkupUsedIDs::ID = 0;

bool MarkupUsedIDs::runOnModule(Module &M) {
  const ComputeInfo &CI = getAnalysis<ComputeInfo>();
  bool Changed = false;
  for (const QueryRow &Row : Queries) {
    SmallVector<Function *, 2> Fns;
    for (const char *Name : Row.Names)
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
