//===- FixInlinedArrays.cpp - Private arrays the inliner left in place ----===//
//
// A callee whose private array is counted by a parameter has it outside its
// entry block; inlining it with a constant count (at -O0 nothing else moves
// it) leaves a fixed-size array there, bracketed by llvm.stacksave and
// llvm.stackrestore. Private memory is laid out once per kernel, so the
// generator has no stack to save. An array outside every cycle is made at
// most once a call, and one in a cycle whose bracket frees it on every way
// round is never live twice: either moves to the entry block. The brackets
// then go, unless a fixed-size array in a cycle still needs one (left for
// the generator to refuse rather than grow the stack each time round); a
// run-time count is refused by the generator either way.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "llvm/ADT/SCCIterator.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <algorithm>

using namespace llvm;

namespace {

class FixInlinedArrays : public ModulePass {
public:
  static char ID;
  FixInlinedArrays() : ModulePass(ID) {}
  StringRef getPassName() const override {
    return "Fix private arrays left by the inliner";
  }
  bool runOnModule(Module &M) override;
};

SmallPtrSet<const BasicBlock *, 8> blocksInCycles(Function &F) {
  SmallPtrSet<const BasicBlock *, 8> InCycle;
  for (auto SCC = scc_begin(&F); !SCC.isAtEnd(); ++SCC)
    if (SCC.hasCycle())
      InCycle.insert(SCC->begin(), SCC->end());
  return InCycle;
}

bool restores(const Instruction &I, const Value *Save) {
  const auto *II = dyn_cast<IntrinsicInst>(&I);
  return II && II->getIntrinsicID() == Intrinsic::stackrestore &&
         II->getArgOperand(0) == Save;
}

// Whether A, in a cycle, is freed before it runs again: a stack save just
// before it in its block (as the inliner puts one at the call) is restored
// on every way round.
bool freedEachTimeRound(AllocaInst &A) {
  BasicBlock *Home = A.getParent();
  const Value *Save = nullptr;
  for (Instruction *I = A.getPrevNode(); I && !Save; I = I->getPrevNode())
    if (auto *II = dyn_cast<IntrinsicInst>(I))
      if (II->getIntrinsicID() == Intrinsic::stacksave)
        Save = II;
  if (!Save)
    return false;
  for (Instruction *I = A.getNextNode(); I; I = I->getNextNode())
    if (restores(*I, Save))
      return true;
  SmallPtrSet<const BasicBlock *, 8> Seen;
  SmallVector<const BasicBlock *, 8> Work(succ_begin(Home), succ_end(Home));
  while (!Work.empty()) {
    const BasicBlock *BB = Work.pop_back_val();
    if (BB == Home)
      return false;
    if (!Seen.insert(BB).second ||
        any_of(*BB, [&](const Instruction &I) { return restores(I, Save); }))
      continue;
    Work.append(succ_begin(BB), succ_end(BB));
  }
  return true;
}

bool fixFunction(Function &F) {
  SmallVector<AllocaInst *, 4> Fixed;
  SmallVector<IntrinsicInst *, 4> Brackets;
  BasicBlock &Entry = F.getEntryBlock();
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      if (auto *A = dyn_cast<AllocaInst>(&I)) {
        if (&BB != &Entry && isa<ConstantInt>(A->getArraySize()))
          Fixed.push_back(A);
      } else if (auto *II = dyn_cast<IntrinsicInst>(&I)) {
        if (II->getIntrinsicID() == Intrinsic::stacksave ||
            II->getIntrinsicID() == Intrinsic::stackrestore)
          Brackets.push_back(II);
      }
    }
  if (Fixed.empty() && Brackets.empty())
    return false;

  bool Changed = false, BracketsNeeded = false;
  SmallPtrSet<const BasicBlock *, 8> InCycle = blocksInCycles(F);
  Instruction *Top = &*Entry.getFirstInsertionPt();
  for (AllocaInst *A : Fixed) {
    if (InCycle.count(A->getParent()) && !freedEachTimeRound(*A)) {
      BracketsNeeded = true;
      continue;
    }
    A->moveBefore(Top);
    Changed = true;
  }
  if (BracketsNeeded)
    return Changed;
  // A saved stack read by anything but a restore is left alone.
  for (IntrinsicInst *II : Brackets)
    if (II->getIntrinsicID() == Intrinsic::stacksave)
      for (const User *U : II->users())
        if (!isa<IntrinsicInst>(U) ||
            cast<IntrinsicInst>(U)->getIntrinsicID() != Intrinsic::stackrestore)
          return Changed;
  // Restores first: they use the saves.
  std::stable_partition(
      Brackets.begin(), Brackets.end(), [](IntrinsicInst *II) {
        return II->getIntrinsicID() == Intrinsic::stackrestore;
      });
  for (IntrinsicInst *II : Brackets)
    II->eraseFromParent();
  return true;
}

} // namespace

char FixInlinedArrays::ID = 0;

bool FixInlinedArrays::runOnModule(Module &M) {
  bool Changed = false;
  for (Function &F : M)
    if (!F.isDeclaration())
      Changed |= fixFunction(F);
  return Changed;
}

ModulePass *llvm::createFixInlinedArraysPass() {
  return new FixInlinedArrays();
}
