//===- OptimiseSwitches.cpp - Switches on one bit as branches -------------===//
//
// A switch on x & 1 has two live destinations; the generator handles a
// compare and a conditional branch far better than a switch. Cases of other
// values can never match, so their edges go.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class OptimiseSwitches : public FunctionPass {
public:
  static char ID;
  OptimiseSwitches() : FunctionPass(ID) {}
  StringRef getPassName() const override { return "OptimiseSwitches"; }
  bool runOnFunction(Function &F) override;
};

// The `and` with the constant 1 that the switch tests, or null.
Instruction *getOneBitCondition(SwitchInst &SI) {
  auto *And = dyn_cast<BinaryOperator>(SI.getCondition());
  if (!And || And->getOpcode() != Instruction::And)
    return nullptr;
  auto *C = dyn_cast<ConstantInt>(And->getOperand(0));
  if (!C)
    C = dyn_cast<ConstantInt>(And->getOperand(1));
  return C && C->isOne() ? And : nullptr;
}

// Keeps Keep entries for Pred in each PHI of BB; a PHI left empty goes.
void trimIncoming(BasicBlock *BB, BasicBlock *Pred, unsigned Keep) {
  SmallVector<PHINode *, 8> Phis;
  for (PHINode &PN : BB->phis())
    Phis.push_back(&PN);
  for (PHINode *PN : Phis) {
    unsigned Seen = 0;
    for (unsigned I = 0; I < PN->getNumIncomingValues();) {
      if (PN->getIncomingBlock(I) == Pred && ++Seen > Keep) {
        PN->removeIncomingValue(I, /*DeletePHIIfEmpty=*/false);
        continue;
      }
      ++I;
    }
    if (PN->getNumIncomingValues() == 0) {
      PN->replaceAllUsesWith(UndefValue::get(PN->getType()));
      PN->eraseFromParent();
    }
  }
}

bool rewrite(SwitchInst &SI) {
  Instruction *Cond = getOneBitCondition(SI);
  if (!Cond)
    return false;
  BasicBlock *Dest[2] = {SI.getDefaultDest(), SI.getDefaultDest()};
  for (auto Case : SI.cases()) {
    const APInt &V = Case.getCaseValue()->getValue();
    if (V.ult(2))
      Dest[V.getZExtValue()] = Case.getCaseSuccessor();
  }
  // Both values to one block: nothing is gained.
  if (Dest[0] == Dest[1])
    return false;

  BasicBlock *BB = SI.getParent();
  DenseMap<BasicBlock *, unsigned> OldEdges;
  for (BasicBlock *S : successors(BB))
    ++OldEdges[S];
  for (auto &Edge : OldEdges) {
    unsigned Keep = Edge.first == Dest[0] || Edge.first == Dest[1];
    if (Edge.second > Keep)
      trimIncoming(Edge.first, BB, Keep);
  }

  Value *Set = new ICmpInst(&SI, ICmpInst::ICMP_NE, Cond,
                            Constant::getNullValue(Cond->getType()));
  BranchInst::Create(Dest[1], Dest[0], Set, &SI);
  SI.eraseFromParent();
  return true;
}

} // namespace

char OptimiseSwitches::ID = 0;

bool OptimiseSwitches::runOnFunction(Function &F) {
  bool Changed = false;
  for (BasicBlock &BB : F)
    if (auto *SI = dyn_cast<SwitchInst>(BB.getTerminator()))
      Changed |= rewrite(*SI);
  return Changed;
}

FunctionPass *llvm::createOptimiseSwitchesPass() {
  return new OptimiseSwitches();
}
