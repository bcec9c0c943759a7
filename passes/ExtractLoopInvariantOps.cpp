//===- ExtractLoopInvariantOps.cpp - Hoist invariants, split insertions ---===//
//
// Besides what Loop::makeLoopInvariant hoists, a chain of insertions that
// puts a changing element and an invariant one into an invariant vector is
// split: the invariant insertion moves to the preheader and the loop keeps
// only the changing one.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "utility/Lists.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/LoopPass.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

namespace {

class ExtractLoopInvariantOps : public LoopPass {
public:
  static char ID;
  ExtractLoopInvariantOps() : LoopPass(ID) {}
  StringRef getPassName() const override {
    return "Extract Loop-invariant operations";
  }
  // Hoisting moves instructions only; the loop structure stays valid.
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.setPreservesCFG();
  }
  bool runOnLoop(Loop *L, LPPassManager &LPM) override;
};

// The insertion U of an invariant element at another constant lane that
// sits in the loop and is the only user of I, or null. With other users
// of I, rewiring I would show them U's element.
InsertElementInst *findSplittableUser(Loop &L, InsertElementInst &I) {
  auto *Lane = dyn_cast<ConstantInt>(I.getOperand(2));
  if (!Lane || !L.isLoopInvariant(I.getOperand(0)) || !I.hasOneUse())
    return nullptr;
  auto *U = dyn_cast<InsertElementInst>(I.user_back());
  if (!U || U->getOperand(0) != &I)
    return nullptr;
  auto *ULane = dyn_cast<ConstantInt>(U->getOperand(2));
  if (!ULane || ULane->getValue() == Lane->getValue() ||
      !L.contains(U->getParent()) || !L.isLoopInvariant(U->getOperand(1)))
    return nullptr;
  return U;
}

// One step on I; true when it changed anything.
bool visit(Loop &L, Instruction &I) {
  if (RecursivelyDeleteTriviallyDeadInstructions(&I))
    return true;
  bool Hoisted = false;
  if (L.makeLoopInvariant(&I, Hoisted))
    return Hoisted;
  auto *IE = dyn_cast<InsertElementInst>(&I);
  InsertElementInst *U = IE ? findSplittableUser(L, *IE) : nullptr;
  if (!U)
    return false;
  auto *NI = InsertElementInst::Create(IE->getOperand(0), U->getOperand(1),
                                       U->getOperand(2), "", IE);
  NI->takeName(U);
  Utility::CopyMetaData(U, NI);
  IE->setOperand(0, NI);
  U->replaceAllUsesWith(IE);
  U->eraseFromParent();
  bool Moved = false;
  L.makeLoopInvariant(NI, Moved);
  return true;
}

} // namespace

char ExtractLoopInvariantOps::ID = 0;

bool ExtractLoopInvariantOps::runOnLoop(Loop *L, LPPassManager &) {
  if (!L->getLoopPreheader())
    return false;
  bool Changed = false;
  for (BasicBlock *BB : L->blocks()) {
    bool Restart;
    do {
      Restart = false;
      for (Instruction &I : *BB)
        if (visit(*L, I)) {
          Restart = Changed = true;
          break;
        }
    } while (Restart);
  }
  return Changed;
}

Pass *llvm::createExtractLoopInvariantOpsPass() {
  return new ExtractLoopInvariantOps();
}
