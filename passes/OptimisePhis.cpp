//===- OptimisePhis.cpp - PHIs of insertions and min/max selects ----------===//
//
// Two shapes the generator handles poorly: a PHI choosing between two
// insertions into one vector at one index becomes one insertion of a
// select, and a select of the smaller or larger of its compared values
// becomes the target's minimum or maximum.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "platform/kvt/VxIntrinsics.h"
#include "utility/Calls.h"
#include "utility/Lists.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class OptimisePhis : public FunctionPass {
public:
  static char ID;
  OptimisePhis() : FunctionPass(ID) {}
  StringRef getPassName() const override { return "OptimisePhis"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<DominatorTreeWrapperPass>();
    AU.addPreserved<DominatorTreeWrapperPass>();
    AU.setPreservesCFG();
  }
  bool runOnFunction(Function &F) override;
};

// Which side of D's branch the PHI's incoming edge I lies on: 0 true,
// 1 false, -1 when the edge is reached from both or neither.
int sideOf(const DominatorTree &DT, const BranchInst &Br, const PHINode &PN,
           unsigned I) {
  const Use &U = PN.getOperandUse(I);
  bool T = DT.dominates(BasicBlockEdge(Br.getParent(), Br.getSuccessor(0)), U);
  bool F = DT.dominates(BasicBlockEdge(Br.getParent(), Br.getSuccessor(1)), U);
  return T == F ? -1 : T ? 0 : 1;
}

// phi [insert V, a, i], [insert V, b, i] -> insert V, (select c, a, b), i
// when the branch on c decides which edge the PHI is reached by.
bool rewritePhi(const DominatorTree &DT, PHINode &PN, Instruction *InsertPt) {
  if (PN.getNumIncomingValues() != 2)
    return false;
  auto *First = dyn_cast<InsertElementInst>(PN.getIncomingValue(0));
  auto *Second = dyn_cast<InsertElementInst>(PN.getIncomingValue(1));
  if (!First || !Second || First == Second)
    return false;
  if (First->getOperand(0) != Second->getOperand(0) ||
      First->getOperand(2) != Second->getOperand(2))
    return false;
  if (!DT.dominates(First, &PN) || !DT.dominates(Second, &PN))
    return false;
  BasicBlock *D =
      DT.findNearestCommonDominator(First->getParent(), Second->getParent());
  auto *Br = D ? dyn_cast<BranchInst>(D->getTerminator()) : nullptr;
  if (!Br || !Br->isConditional() || Br->getSuccessor(0) == Br->getSuccessor(1))
    return false;
  int S0 = sideOf(DT, *Br, PN, 0), S1 = sideOf(DT, *Br, PN, 1);
  if (S0 < 0 || S1 < 0 || S0 == S1)
    return false;
  Value *TrueV = (S0 == 0 ? First : Second)->getOperand(1);
  Value *FalseV = (S0 == 0 ? Second : First)->getOperand(1);
  auto *Sel = SelectInst::Create(Br->getCondition(), TrueV, FalseV,
                                 "PhiOptSelect", InsertPt);
  auto *Ins =
      InsertElementInst::Create(First->getOperand(0), Sel, First->getOperand(2),
                                "PhiOptInsert", InsertPt);
  Utility::CopyMetaData(&PN, Sel, {Ins});
  PN.replaceAllUsesWith(Ins);
  return true;
}

// select (A > B), B, A -> min(B, A); select (A < B), B, A -> max(B, A).
// Scalars of 8 bits or more: the target's minimum and maximum have no
// one-bit or lane-wise form.
bool rewriteSelect(SelectInst &SI) {
  auto *Cmp = dyn_cast<ICmpInst>(SI.getCondition());
  if (!Cmp || !SI.getType()->isIntegerTy() ||
      SI.getType()->getIntegerBitWidth() < 8)
    return false;
  Value *A = Cmp->getOperand(0), *B = Cmp->getOperand(1);
  if (SI.getTrueValue() != B || SI.getFalseValue() != A)
    return false;
  kvt::VxIntrinsic V;
  const char *Name;
  switch (Cmp->getPredicate()) {
  case CmpInst::ICMP_SGT:
    V = kvt::zrc_min, Name = "Min";
    break;
  case CmpInst::ICMP_UGT:
    V = kvt::zrc_umin, Name = "Min";
    break;
  case CmpInst::ICMP_SLT:
    V = kvt::zrc_max, Name = "Max";
    break;
  case CmpInst::ICMP_ULT:
    V = kvt::zrc_umax, Name = "Max";
    break;
  default:
    return false;
  }
  Function *Fn =
      kvt::getOrDeclareVxIntrinsic(*SI.getModule(), V, {SI.getType()});
  if (!Fn)
    return false;
  CallInst *Call = Utility::CreateCall(Fn, {B, A}, Name, &SI);
  SI.replaceAllUsesWith(Call);
  Utility::CopyMetaData(&SI, Call);
  return true;
}

} // namespace

char OptimisePhis::ID = 0;

bool OptimisePhis::runOnFunction(Function &F) {
  const DominatorTree &DT =
      getAnalysis<DominatorTreeWrapperPass>().getDomTree();
  bool Changed = false;
  for (BasicBlock &BB : F) {
    Instruction *InsertPt = BB.getFirstNonPHI();
    SmallVector<PHINode *, 8> Phis;
    for (PHINode &PN : BB.phis())
      Phis.push_back(&PN);
    for (PHINode *PN : Phis)
      Changed |= rewritePhi(DT, *PN, InsertPt);
    // The selects just made are candidates too.
    for (Instruction &I :
         make_range(BB.getFirstNonPHI()->getIterator(), BB.end()))
      if (auto *SI = dyn_cast<SelectInst>(&I))
        Changed |= rewriteSelect(*SI);
  }
  return Changed;
}

FunctionPass *llvm::createOptimisePhisPass() { return new OptimisePhis(); }
