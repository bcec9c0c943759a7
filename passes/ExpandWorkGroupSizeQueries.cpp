//===- ExpandWorkGroupSizeQueries.cpp - Fold sizes a kernel requires ------===//
//
// Under reqd_work_group_size the local size is a constant, and the local id
// of a dimension of size 1 is 0. Folding them early lets LLVM's optimisers
// simplify the index arithmetic built on them. A call in a helper is folded
// only when every kernel reaching it requires the same size.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "passes/RequiredWorkGroupSize.h"

#include "ComputeInfo.h"
#include "utility/Lists.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class ExpandWorkGroupSizeQueries : public ModulePass {
public:
  static char ID;
  ExpandWorkGroupSizeQueries() : ModulePass(ID) {}
  StringRef getPassName() const override {
    return "ExpandWorkGroupSizeQueries";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.addPreserved<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;
};

enum class Query { LocalSize, LocalId };

const struct {
  const char *Name;
  Query Q;
} QueryFunctions[] = {
    {"llvm.zrc.ugetlocalsize", Query::LocalSize},
    {"llvm.zrc.ugetlocalid", Query::LocalId},
    {"_Z12get_local_idj", Query::LocalId},
};

// The fold of one call under the required size, or null to keep it.
Value *foldQuery(Query Q, CallInst *Call, const unsigned Size[3]) {
  Type *Ty = Call->getType();
  if (!Ty->isIntegerTy() || Call->arg_size() != 1)
    return nullptr;
  Value *Dim = Call->getArgOperand(0);
  auto *CDim = dyn_cast<ConstantInt>(Dim);
  if (Q == Query::LocalId) {
    // Outside the dimensions the id is 0 as well.
    if (!CDim)
      return nullptr;
    uint64_t D = CDim->getZExtValue();
    if (D < 3 && Size[D] != 1)
      return nullptr;
    return ConstantInt::get(Ty, 0);
  }
  if (CDim) {
    uint64_t D = CDim->getZExtValue();
    return ConstantInt::get(Ty, D < 3 ? Size[D] : 1);
  }
  // A variable dimension of 3 or more asks beyond the vector: its size is 1.
  Constant *Sizes[3];
  for (unsigned D = 0; D < 3; ++D)
    Sizes[D] = ConstantInt::get(Ty, Size[D]);
  Value *Extract = ExtractElementInst::Create(ConstantVector::get(Sizes), Dim,
                                              "GetLocalSize", Call);
  Value *InRange = new ICmpInst(Call, ICmpInst::ICMP_ULT, Dim,
                                ConstantInt::get(Dim->getType(), 3));
  return SelectInst::Create(InRange, Extract, ConstantInt::get(Ty, 1), "",
                            Call);
}

} // namespace

char ExpandWorkGroupSizeQueries::ID = 0;

bool ExpandWorkGroupSizeQueries::runOnModule(Module &M) {
  const ComputeInfo &CI = getAnalysis<ComputeInfo>();
  bool Changed = false;
  for (const auto &Row : QueryFunctions) {
    Function *F = M.getFunction(Row.Name);
    if (!F)
      continue;
    Utility::ReplaceList Replace;
    for (Use &U : F->uses()) {
      auto *Call = dyn_cast<CallInst>(U.getUser());
      if (!Call || !Call->isCallee(&U))
        continue;
      unsigned Size[3];
      if (!getCommonRequiredWGSize(CI, *Call, Size))
        continue;
      if (Value *New = foldQuery(Row.Q, Call, Size))
        Replace.add(Call, New);
    }
    Changed |= !Replace.empty();
    Replace.doIt();
  }
  return Changed;
}

ModulePass *llvm::createExpandWorkGroupSizeQueriesPass() {
  return new ExpandWorkGroupSizeQueries();
}
