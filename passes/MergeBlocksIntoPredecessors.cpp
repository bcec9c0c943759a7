//===- MergeBlocksIntoPredecessors.cpp - GVN's block merging, done first --===//
//
// GVN starts by merging each block into its predecessor where that is the
// block's only predecessor and the block its only successor, and it keeps
// its dominator tree up to date at every merge, which costs time in
// proportion to the function: for a front end's output of many blocks that
// is quadratic. The same walk done here first, without a dominator tree,
// leaves GVN nothing to merge, and GVN builds its tree once.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "llvm/IR/Function.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

using namespace llvm;

namespace {

class MergeBlocksIntoPredecessors : public FunctionPass {
public:
  static char ID;
  MergeBlocksIntoPredecessors() : FunctionPass(ID) {}
  StringRef getPassName() const override {
    return "Merge blocks into their predecessors";
  }
  bool runOnFunction(Function &F) override {
    bool Changed = false;
    for (Function::iterator It = F.begin(), E = F.end(); It != E;) {
      BasicBlock *BB = &*It++;
      Changed |= MergeBlockIntoPredecessor(BB);
    }
    return Changed;
  }
};

} // namespace

char MergeBlocksIntoPredecessors::ID = 0;

FunctionPass *llvm::createMergeBlocksIntoPredecessorsPass() {
  return new MergeBlocksIntoPredecessors();
}
