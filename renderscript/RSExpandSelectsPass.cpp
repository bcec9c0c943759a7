//===- RSExpandSelectsPass.cpp - Loads through a choice of bases ----------===//
//
// A constant-memory or uniform-block access needs one static base, so a load
// whose address picks between bases (a select or a PHI) is replayed on every
// base and the loaded values are chosen instead; each such choice then
// becomes a branch diamond so that every load runs only on its own path.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "ComputeInfo.h"
#include "LogMessage.h"
#include "Utility.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/CFG.h"
#include "llvm/Analysis/DomTreeUpdater.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

using AddressChain = SmallVector<Instruction *, 16>;

class RSExpandSelectsPass : public ModulePass {
public:
  static char ID;
  RSExpandSelectsPass() : ModulePass(ID) {}

  StringRef getPassName() const override { return "RS Expand Selects Pass"; }
  // The tree is updated edge by edge as the diamonds are made.
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.addRequired<DominatorTreeWrapperPass>();
    AU.addPreserved<DominatorTreeWrapperPass>();
  }
  bool runOnModule(Module &M) override;
};

char RSExpandSelectsPass::ID = 0;

bool isInterestingAddressSpace(unsigned AS) { return AS == 2 || AS == 11; }

StringRef calleeName(const CallBase &Call) {
  const Function *Callee = Call.getCalledFunction();
  return Callee ? Utility::DemangleFunctionName(Callee->getName()) : "";
}

// The incoming block of the first entry that brings V; null when none does.
BasicBlock *GetIncomingBlockForValue(const PHINode &PN, const Value *V) {
  for (unsigned I = 0, E = PN.getNumIncomingValues(); I < E; ++I)
    if (PN.getIncomingValue(I) == V)
      return PN.getIncomingBlock(I);
  return nullptr;
}

class SelectExpander {
public:
  SelectExpander(Function &F, const ComputeInfo &CI, DominatorTree &DT)
      : F(F), M(*F.getParent()), CI(CI), DT(DT),
        RS(CI.mAPI == ComputeInfo::API_RenderScript) {}

  bool run();

private:
  Function &F;
  Module &M;
  const ComputeInfo &CI;
  DominatorTree &DT;
  bool RS;
  // Loads made on paths that failed.
  Utility::DeleteList Cleanup;
  // Every select this run made: the arms of one may be selects again.
  SmallPtrSet<SelectInst *, 8> Made;

  // False when the walk or the address-space rules cannot place a base:
  // such a load stays as it is.
  bool isCandidate(LoadInst &L, bool &Undecided) const;
  Value *ReplaceLoadThroughSelects(LoadInst &L, Value *P, AddressChain &Chain);
  Value *choosePHIArms(LoadInst &L, PHINode &PN, Value *R0, Value *R1);
  bool arrivesWithout(BasicBlock *From, BasicBlock *Incoming,
                      BasicBlock *PHIBlock, BasicBlock *D) const;
  void expand(SelectInst &S, DomTreeUpdater &DTU,
              SmallVectorImpl<SelectInst *> &Work);
  void moveIntoArm(Value *V, BasicBlock *Arm,
                   SmallVectorImpl<SelectInst *> &Work);
};

bool SelectExpander::isCandidate(LoadInst &L, bool &Undecided) const {
  SmallVector<const Value *, 4> Bases;
  bool MetTwice = false;
  if (!CI.TryGetOriginalPointers(L.getPointerOperand(), Bases, MetTwice)) {
    Undecided = true;
    return false;
  }
  if (MetTwice || Bases.size() < 2)
    return false;
  bool Interesting = false;
  for (const Value *B : Bases) {
    unsigned AS = 0;
    if (RS) {
      Optional<unsigned> Decided = CI.RSTryDecideAddressSpace(B);
      if (!Decided) {
        Undecided = true;
        return false;
      }
      AS = *Decided;
    } else {
      AS = B->getType()->getPointerAddressSpace();
    }
    const auto *G = dyn_cast<GlobalVariable>(B);
    Interesting |= G && G->getParent() == &M && isInterestingAddressSpace(AS);
  }
  return Interesting;
}

// The chain is replayed from the entry nearest to the base; L's alignment
// and volatility stay, since the new address proves no more than the old.
LoadInst *RebuildLoadOnBase(LoadInst &L, Value *Base,
                            const AddressChain &Chain) {
  Value *Ptr = Base;
  for (auto It = Chain.rbegin(), E = Chain.rend(); It != E; ++It) {
    if (auto *GEP = dyn_cast<GetElementPtrInst>(*It)) {
      SmallVector<Value *, 4> Indices(GEP->idx_begin(), GEP->idx_end());
      auto *New = GetElementPtrInst::Create(
          Ptr->getType()->getPointerElementType(), Ptr, Indices, "", &L);
      New->setIsInBounds(GEP->isInBounds());
      Ptr = New;
    } else {
      Ptr = CastInst::CreatePointerBitCastOrAddrSpaceCast(Ptr, (*It)->getType(),
                                                          "", &L);
    }
  }
  return new LoadInst(L.getType(), Ptr, "", L.isVolatile(), L.getAlign(),
                      L.getOrdering(), L.getSyncScopeID(), &L);
}

Value *SelectExpander::ReplaceLoadThroughSelects(LoadInst &L, Value *P,
                                                 AddressChain &Chain) {
  auto *Call = dyn_cast<CallBase>(P);
  StringRef Callee = Call ? calleeName(*Call) : "";
  auto *G = dyn_cast<GlobalVariable>(P);
  if ((G && G->getParent() == &M) || isa<AllocaInst>(P) ||
      isa<ConstantExpr>(P) || Callee.startswith("__rsGetLocalBuffer") ||
      Callee.startswith("rsGetAllocationBasePtr"))
    return RebuildLoadOnBase(L, P, Chain);
  if (Call) {
    LogMessage(VX_LOG_WARNING,
               "Unsupported function found while replacing load");
    return nullptr;
  }
  // One arm failing leaves the other's loads without a user.
  auto Both = [&](Value *A, Value *B, Value *&RA, Value *&RB) {
    RA = ReplaceLoadThroughSelects(L, A, Chain);
    if (!RA)
      return false;
    RB = ReplaceLoadThroughSelects(L, B, Chain);
    if (!RB) {
      Cleanup.push_back(RA);
      return false;
    }
    return true;
  };
  if (auto *Sel = dyn_cast<SelectInst>(P)) {
    Value *RT, *RF;
    if (!Both(Sel->getTrueValue(), Sel->getFalseValue(), RT, RF))
      return nullptr;
    auto *New = SelectInst::Create(Sel->getCondition(), RT, RF, "", &L);
    Made.insert(New);
    return New;
  }
  // An address-space cast is replayed as a bitcast is: a choice between
  // spaces can only be written through one.
  if (isa<BitCastInst>(P) || isa<AddrSpaceCastInst>(P) ||
      isa<GetElementPtrInst>(P)) {
    Chain.push_back(cast<Instruction>(P));
    Value *R =
        ReplaceLoadThroughSelects(L, cast<User>(P)->getOperand(0), Chain);
    Chain.pop_back();
    return R;
  }
  if (auto *PN = dyn_cast<PHINode>(P)) {
    if (PN->getNumIncomingValues() != 2) {
      LogMessage(VX_LOG_WARNING,
                 "Only PHI Nodes of two branches are supported");
      return nullptr;
    }
    Value *R0, *R1;
    if (!Both(PN->getIncomingValue(0), PN->getIncomingValue(1), R0, R1))
      return nullptr;
    if (Value *R = choosePHIArms(L, *PN, R0, R1))
      return R;
    Cleanup.push_back(R0);
    Cleanup.push_back(R1);
    return nullptr;
  }
  LogMessage(VX_LOG_WARNING, "Load replacement: Found unknown instruction.");
  return nullptr;
}

// Whether control that left D for From can enter the PHI's block from
// Incoming before it passes D again. A successor that is the PHI's block
// itself enters from D.
bool SelectExpander::arrivesWithout(BasicBlock *From, BasicBlock *Incoming,
                                    BasicBlock *PHIBlock, BasicBlock *D) const {
  if (From == PHIBlock)
    return Incoming == D;
  if (From == D)
    return true;
  SmallPtrSet<BasicBlock *, 1> Exclude;
  Exclude.insert(D);
  return isPotentiallyReachable(From, Incoming, &Exclude, &DT);
}

// The condition of the nearest common dominator chooses the PHI's value
// only when each of its successors leads to one incoming block alone.
Value *SelectExpander::choosePHIArms(LoadInst &L, PHINode &PN, Value *R0,
                                     Value *R1) {
  BasicBlock *B0 = GetIncomingBlockForValue(PN, PN.getIncomingValue(0));
  BasicBlock *B1 = GetIncomingBlockForValue(PN, PN.getIncomingValue(1));
  if (!B0 || !B1 || B0 == B1 || !DT.isReachableFromEntry(B0) ||
      !DT.isReachableFromEntry(B1))
    return nullptr;
  BasicBlock *D = DT.findNearestCommonDominator(B0, B1);
  auto *T = D ? dyn_cast<BranchInst>(D->getTerminator()) : nullptr;
  if (!T || !T->isConditional())
    return nullptr;
  BasicBlock *PB = PN.getParent();
  BasicBlock *S0 = T->getSuccessor(0), *S1 = T->getSuccessor(1);
  Value *TrueR = nullptr, *FalseR = nullptr;
  if (!arrivesWithout(S0, B1, PB, D) && !arrivesWithout(S1, B0, PB, D)) {
    TrueR = R0;
    FalseR = R1;
  } else if (!arrivesWithout(S0, B0, PB, D) && !arrivesWithout(S1, B1, PB, D)) {
    TrueR = R1;
    FalseR = R0;
  } else {
    return nullptr;
  }
  auto *New = SelectInst::Create(T->getCondition(), TrueR, FalseR, "", &L);
  Made.insert(New);
  return New;
}

// Loads and selects this run made for an arm run only on that arm.
void SelectExpander::moveIntoArm(Value *V, BasicBlock *Arm,
                                 SmallVectorImpl<SelectInst *> &Work) {
  if (auto *S = dyn_cast<SelectInst>(V)) {
    if (!Made.count(S))
      return;
    moveIntoArm(S->getTrueValue(), Arm, Work);
    moveIntoArm(S->getFalseValue(), Arm, Work);
    S->moveBefore(Arm->getTerminator());
    Work.push_back(S);
    return;
  }
  if (auto *L = dyn_cast<LoadInst>(V))
    L->moveBefore(Arm->getTerminator());
}

void SelectExpander::expand(SelectInst &S, DomTreeUpdater &DTU,
                            SmallVectorImpl<SelectInst *> &Work) {
  BasicBlock *BB = S.getParent();
  LLVMContext &C = F.getContext();
  BasicBlock *H = BasicBlock::Create(C, "", &F, BB);
  BasicBlock *TB = BasicBlock::Create(C, "", &F, BB);
  BasicBlock *FB = BasicBlock::Create(C, "", &F, BB);

  // Every kind of terminator: a switch that named BB would leave the PHI
  // below without its edge.
  SmallVector<DominatorTree::UpdateType, 8> Updates;
  SmallPtrSet<BasicBlock *, 8> Preds;
  for (BasicBlock *P : predecessors(BB))
    Preds.insert(P);
  for (BasicBlock *P : Preds) {
    P->getTerminator()->replaceSuccessorWith(BB, H);
    Updates.push_back({DominatorTree::Delete, P, BB});
    Updates.push_back({DominatorTree::Insert, P, H});
  }
  BranchInst *HeadBranch = BranchInst::Create(TB, FB, S.getCondition(), H);
  while (&BB->front() != &S)
    BB->front().moveBefore(HeadBranch);
  BranchInst::Create(BB, TB);
  BranchInst::Create(BB, FB);
  Updates.push_back({DominatorTree::Insert, H, TB});
  Updates.push_back({DominatorTree::Insert, H, FB});
  Updates.push_back({DominatorTree::Insert, TB, BB});
  Updates.push_back({DominatorTree::Insert, FB, BB});
  DTU.applyUpdates(Updates);

  moveIntoArm(S.getTrueValue(), TB, Work);
  moveIntoArm(S.getFalseValue(), FB, Work);
  PHINode *PN = PHINode::Create(S.getType(), 2, "", &BB->front());
  PN->addIncoming(S.getTrueValue(), TB);
  PN->addIncoming(S.getFalseValue(), FB);
  S.replaceAllUsesWith(PN);
  Made.erase(&S);
  S.eraseFromParent();
}

bool SelectExpander::run() {
  SmallVector<LoadInst *, 16> Candidates;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB)
      if (auto *L = dyn_cast<LoadInst>(&I)) {
        bool Undecided = false;
        if (isCandidate(*L, Undecided))
          Candidates.push_back(L);
        else if (Undecided)
          LogMessage(VX_LOG_WARNING, "Unable to replace load instruction.");
      }
  if (Candidates.empty())
    return false;

  SmallVector<SelectInst *, 8> Selects;
  Utility::DeleteList Replaced;
  for (LoadInst *L : Candidates) {
    AddressChain Chain;
    Value *R = ReplaceLoadThroughSelects(*L, L->getPointerOperand(), Chain);
    auto *S = dyn_cast_or_null<SelectInst>(R);
    if (!S) {
      LogMessage(VX_LOG_WARNING, "Unable to replace load instruction.");
      if (R)
        Cleanup.push_back(R);
      continue;
    }
    L->replaceAllUsesWith(S);
    Replaced.push_back(L);
    Selects.push_back(S);
  }
  Replaced.doIt();
  Cleanup.doIt();
  if (Selects.empty())
    return false;

  DomTreeUpdater DTU(DT, DomTreeUpdater::UpdateStrategy::Eager);
  // Outer selects first: expanding one moves its nested selects into its
  // arms, where they are expanded in turn.
  for (size_t I = 0; I < Selects.size(); ++I)
    expand(*Selects[I], DTU, Selects);
  return true;
}

bool RSExpandSelectsPass::runOnModule(Module &M) {
  const ComputeInfo &CI = getAnalysis<ComputeInfo>();
  bool Changed = false;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    DominatorTree &DT = getAnalysis<DominatorTreeWrapperPass>(F).getDomTree();
    Changed |= expandSelectsInFunction(F, CI, DT);
  }
  return Changed;
}

} // namespace

bool llvm::expandSelectsInFunction(Function &F, const ComputeInfo &CI,
                                   DominatorTree &DT) {
  return SelectExpander(F, CI, DT).run();
}

ModulePass *llvm::createRSExpandSelectsPass() {
  return new RSExpandSelectsPass();
}
