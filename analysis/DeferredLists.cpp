//===- DeferredLists.cpp - Deferred deletion and replacement --------------===//
//
// Deleting a value takes everything that depends on it along: its users go
// first into the same list, its remaining uses become undef, and operands it
// leaves dead follow it. The worklist holds weak handles because replacing a
// constant's uses rebuilds (and frees) the constants that use it.
//
//===----------------------------------------------------------------------===//

#include "utility/Lists.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Transforms/Utils/Local.h"

#include <cstdarg>

using namespace llvm;

namespace {

// Queues the users of V. Users that are plain constants are rebuilt, not
// kept, when V's uses are replaced, so what uses them is queued as well.
void queueUsers(Value *V, SmallVectorImpl<WeakVH> &Work) {
  SmallVector<User *, 8> Stack(V->user_begin(), V->user_end());
  SmallPtrSet<User *, 8> Seen(Stack.begin(), Stack.end());
  while (!Stack.empty()) {
    User *U = Stack.pop_back_val();
    Work.push_back(U);
    if (isa<Constant>(U) && !isa<GlobalValue>(U))
      for (User *UU : U->users())
        if (Seen.insert(UU).second)
          Stack.push_back(UU);
  }
}

// Operands that may be left dead once their user is gone.
void collectOperands(User *U, SmallVectorImpl<Value *> &Operands) {
  for (Value *Op : U->operands())
    if (isa<Instruction>(Op) || isa<ConstantExpr>(Op))
      Operands.push_back(Op);
}

} // namespace

unsigned Utility::DeleteList::doIt() {
  if (empty())
    return 0;
  SmallVector<WeakVH, 32> Work(begin(), end());
  clear();

  // Values that are dealt with but stay allocated (arguments, blocks); freed
  // values are recognised by their null handles instead.
  SmallPtrSet<Value *, 32> Kept;
  SmallVector<Value *, 8> Operands;
  unsigned Deleted = 0;

  while (!Work.empty()) {
    Value *V = Work.pop_back_val();
    // Uniqued constants belong to the context and every module's code.
    if (!V || isa<ConstantData>(V) || Kept.count(V))
      continue;

    queueUsers(V, Work);
    if (!V->use_empty() && !isa<BasicBlock>(V))
      V->replaceAllUsesWith(UndefValue::get(V->getType()));

    Operands.clear();
    ++Deleted;
    if (auto *I = dyn_cast<Instruction>(V)) {
      collectOperands(I, Operands);
      if (I->getParent())
        I->eraseFromParent();
      else
        I->deleteValue();
    } else if (auto *GV = dyn_cast<GlobalValue>(V)) {
      collectOperands(GV, Operands);
      if (!GV->getParent())
        Kept.insert(V);
      else if (auto *F = dyn_cast<Function>(GV))
        F->eraseFromParent();
      else if (auto *Var = dyn_cast<GlobalVariable>(GV))
        Var->eraseFromParent();
      else if (auto *GA = dyn_cast<GlobalAlias>(GV))
        GA->eraseFromParent();
      else if (auto *GI = dyn_cast<GlobalIFunc>(GV))
        GI->eraseFromParent();
      else
        Kept.insert(V);
    } else if (isa<ConstantExpr>(V) || isa<ConstantAggregate>(V)) {
      auto *C = cast<Constant>(V);
      collectOperands(C, Operands);
      C->destroyConstant();
    } else {
      // Arguments, blocks, inline assembly and metadata cannot be deleted on
      // their own; their users are.
      Kept.insert(V);
    }

    for (Value *Op : Operands) {
      if (auto *CE = dyn_cast<ConstantExpr>(Op)) {
        if (CE->use_empty())
          Work.push_back(CE);
      } else if (isInstructionTriviallyDead(cast<Instruction>(Op))) {
        Work.push_back(Op);
      }
    }
  }
  return Deleted;
}

void Utility::ReplaceList::doIt() {
  if (empty())
    return;
  // Deleting a dead old value may take operands along that a later pair
  // names.
  SmallVector<std::pair<WeakVH, WeakVH>, 16> Pairs;
  for (auto &P : *this)
    Pairs.emplace_back(P.first, P.second);
  clear();

  DeleteList Deferred;
  for (auto &P : Pairs) {
    Value *Old = P.first, *New = P.second;
    if (!Old || !New || Old == New)
      continue;
    auto *OldI = dyn_cast<Instruction>(Old);
    if (auto *NewI = dyn_cast<Instruction>(New))
      if (OldI)
        CopyMetaData(OldI, NewI);
    Old->replaceAllUsesWith(New);
    bool CanBeNamed = !isa<Constant>(New) || isa<GlobalValue>(New);
    if (!New->hasName() && CanBeNamed && !New->getType()->isVoidTy())
      New->takeName(Old);
    if (mDeferredDelete)
      Deferred.push_back(Old);
    else if (OldI)
      RecursivelyDeleteTriviallyDeadInstructions(OldI);
  }
  Deferred.doIt();
}

void Utility::ReplaceAllCalls(Function &F, Value *Replacement) {
  ReplaceList Calls;
  for (Use &U : F.uses())
    if (auto *CI = dyn_cast<CallInst>(U.getUser()))
      if (CI->isCallee(&U))
        Calls.add(CI, Replacement);
  Calls.doIt();
}

unsigned Utility::RecursivelyDeleteInstructions(ArrayRef<Instruction *> Insts) {
  SmallPtrSet<Instruction *, 32> Erased;
  SmallVector<Instruction *, 16> Stack;

  auto EraseAndQueueOperands = [&](Instruction *I) {
    for (Value *Op : I->operands())
      if (auto *OpI = dyn_cast<Instruction>(Op))
        Stack.push_back(OpI);
    Erased.insert(I);
    I->eraseFromParent();
  };

  bool Changed;
  do {
    Changed = false;
    for (Instruction *I : Insts) {
      if (Erased.count(I) || !I->use_empty())
        continue;
      EraseAndQueueOperands(I);
      Changed = true;
      while (!Stack.empty()) {
        Instruction *Op = Stack.pop_back_val();
        if (!Erased.count(Op) && isInstructionTriviallyDead(Op))
          EraseAndQueueOperands(Op);
      }
    }
  } while (Changed);
  return Erased.size();
}

void Utility::CopyMetaData(Instruction *From, Instruction *To,
                           ArrayRef<Instruction *> More) {
  SmallVector<std::pair<unsigned, MDNode *>, 8> MDs;
  From->getAllMetadata(MDs);
  if (MDs.empty())
    return;
  auto CopyTo = [&](Instruction *Dest) {
    for (auto &KindAndNode : MDs)
      Dest->setMetadata(KindAndNode.first, KindAndNode.second);
  };
  CopyTo(To);
  for (Instruction *Dest : More)
    CopyTo(Dest);
}

void Utility::CopyMetaData(Instruction *From, Instruction *To, size_t N, ...) {
  SmallVector<Instruction *, 4> More;
  va_list Args;
  va_start(Args, N);
  for (size_t I = 0; I < N; ++I)
    More.push_back(va_arg(Args, Instruction *));
  va_end(Args);
  CopyMetaData(From, To, More);
}

void Utility::InvalidateModule(Module &M) {
  if (NamedMDNode *Kernels = M.getNamedMetadata("opencl.kernels"))
    M.eraseNamedMetadata(Kernels);
}
