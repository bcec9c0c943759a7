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

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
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

// One step on I; true when it changed anything. AboutToDelete sees each
// instruction a deletion takes, Split the rewired insertion and the one
// about to go.
bool visit(Loop &L, Instruction &I,
           const std::function<void(Value *)> &AboutToDelete,
           function_ref<void(InsertElementInst *, InsertElementInst *)> Split) {
  if (RecursivelyDeleteTriviallyDeadInstructions(&I, nullptr, nullptr,
                                                 AboutToDelete))
    return true;
  // A failed attempt may still have hoisted some of I's operands.
  bool Hoisted = false;
  if (L.makeLoopInvariant(&I, Hoisted))
    return Hoisted;
  auto *IE = dyn_cast<InsertElementInst>(&I);
  InsertElementInst *U = IE ? findSplittableUser(L, *IE) : nullptr;
  if (!U)
    return Hoisted;
  auto *NI = InsertElementInst::Create(IE->getOperand(0), U->getOperand(1),
                                       U->getOperand(2), "", IE);
  NI->takeName(U);
  Utility::CopyMetaData(U, NI);
  IE->setOperand(0, NI);
  U->replaceAllUsesWith(IE);
  Split(IE, U);
  U->eraseFromParent();
  bool Moved = false;
  L.makeLoopInvariant(NI, Moved);
  return true;
}

// Steps on BB's instructions until none changes anything, as scans from the
// top that start over after every change would, but a scan skips what no
// change since its last step can have reached. A step's outcome on an
// instruction that stays in the loop can only change through its own uses
// (deletion, splitting), its operand 0 or its user's operand 1 turning
// invariant: whether makeLoopInvariant can hoist something depends only on
// properties that hoisting does not change.
class BlockWalk {
public:
  BlockWalk(Loop &L, BasicBlock &BB) : L(L), BB(BB) { renumber(); }

  bool run() {
    bool Changed = false;
    BasicBlock *Preheader = L.getLoopPreheader();
    unsigned From = 0;
    auto AboutToDelete = [&](Value *V) {
      auto *D = cast<Instruction>(V);
      for (Value *Op : D->operands())
        mark(Op);
      forget(D);
    };
    InsertElementInst *SplitAt = nullptr;
    auto Split = [&](InsertElementInst *IE, InsertElementInst *Gone) {
      SplitAt = IE;
      forget(Gone);
      mark(IE);
      for (User *W : IE->users()) {
        mark(W);
        if (isa<InsertElementInst>(W))
          mark(cast<Instruction>(W)->getOperand(0));
      }
    };
    while (From < Slots.size()) {
      int Next = Dirty.find_first_in(From, Slots.size());
      if (Next < 0)
        break;
      Dirty.reset(Next);
      Instruction *I = Slots[Next];
      if (!I || I->getParent() != &BB) {
        From = Next + 1;
        continue;
      }
      Instruction *Tail = Preheader->getTerminator()->getPrevNode();
      bool Deleted = false;
      SplitAt = nullptr;
      bool Step = visit(
          L, *I,
          [&](Value *V) {
            Deleted = true;
            AboutToDelete(V);
          },
          Split);
      // Deletion happens alone and may take the preheader's tail with it.
      if (!Deleted)
        for (Instruction *H = Tail ? Tail->getNextNode() : &Preheader->front();
             H != Preheader->getTerminator(); H = H->getNextNode())
          markHoisted(H);
      if (!Step) {
        From = Next + 1;
        continue;
      }
      Changed = true;
      From = 0;
      // The new insertion of a split is hoisted at once; should it stay,
      // number the block afresh.
      if (SplitAt &&
          cast<Instruction>(SplitAt->getOperand(0))->getParent() == &BB)
        renumber();
    }
    return Changed;
  }

private:
  Loop &L;
  BasicBlock &BB;
  // Null where the instruction was deleted: every deletion comes through
  // forget().
  std::vector<Instruction *> Slots;
  DenseMap<Instruction *, unsigned> Index;
  BitVector Dirty;

  void forget(Instruction *D) {
    auto It = Index.find(D);
    if (It == Index.end())
      return;
    Slots[It->second] = nullptr;
    Index.erase(It);
  }

  void mark(Value *V) {
    auto *I = dyn_cast<Instruction>(V);
    if (!I)
      return;
    auto It = Index.find(I);
    if (It != Index.end())
      Dirty.set(It->second);
  }

  // Users of a hoisted instruction may now have an invariant operand 0, and
  // an insertion taking it as element may make its vector splittable.
  void markHoisted(Instruction *H) {
    for (User *W : H->users()) {
      mark(W);
      if (isa<InsertElementInst>(W) && W->getOperand(1) == H)
        mark(W->getOperand(0));
    }
  }

  void renumber() {
    Slots.clear();
    Index.clear();
    size_t N = BB.size();
    Slots.reserve(N);
    Index.reserve(N);
    for (Instruction &I : BB) {
      Index[&I] = Slots.size();
      Slots.emplace_back(&I);
    }
    Dirty.clear();
    Dirty.resize(Slots.size(), true);
  }
};

} // namespace

char ExtractLoopInvariantOps::ID = 0;

bool ExtractLoopInvariantOps::runOnLoop(Loop *L, LPPassManager &) {
  if (!L->getLoopPreheader())
    return false;
  bool Changed = false;
  for (BasicBlock *BB : L->blocks())
    Changed |= BlockWalk(*L, *BB).run();
  return Changed;
}

Pass *llvm::createExtractLoopInvariantOpsPass() {
  return new ExtractLoopInvariantOps();
}
