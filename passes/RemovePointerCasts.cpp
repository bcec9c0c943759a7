//===- RemovePointerCasts.cpp - Single-element stack objects by own type --===//
//
// OpenCL reads and writes a three-lane vector through a four-lane pointer,
// and front ends wrap scalars in one-element arrays. Both leave a stack
// object that is only ever accessed through a pointer of another type;
// rewritten to be accessed with its own type, it promotes to registers and
// never reaches the generator as a cast.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "passes/PointerCastRewrites.h"
#include "utility/Lists.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class RemovePointerCasts : public FunctionPass {
public:
  static char ID;
  RemovePointerCasts() : FunctionPass(ID) {}
  StringRef getPassName() const override { return "RemovePointerCasts"; }
  bool runOnFunction(Function &F) override;
};

bool isConstantZero(const Value *V) {
  const auto *C = dyn_cast<ConstantInt>(V);
  return C && C->isZero();
}

//===----------------------------------------------------------------------===//
// Three-lane vectors accessed through wider vectors
//===----------------------------------------------------------------------===//

// The cast of A to a vector of more than three lanes of A's own element
// type, or null.
BitCastInst *widerVectorCast(User *U, FixedVectorType *VT) {
  auto *C = dyn_cast<BitCastInst>(U);
  if (!C)
    return nullptr;
  auto *WT = dyn_cast<FixedVectorType>(C->getType()->getPointerElementType());
  if (!WT || WT->getNumElements() <= 3 ||
      WT->getElementType() != VT->getElementType())
    return nullptr;
  return C;
}

// The three lanes of a four-lane value that widens a three-lane one.
Value *threeLaneSource(Value *V) {
  auto *SV = dyn_cast<ShuffleVectorInst>(V);
  if (!SV || cast<FixedVectorType>(SV->getType())->getNumElements() != 4)
    return nullptr;
  auto *Src = dyn_cast<FixedVectorType>(SV->getOperand(0)->getType());
  ArrayRef<int> Mask = SV->getShuffleMask();
  if (!Src || Src->getNumElements() != 3 || Mask[0] != 0 || Mask[1] != 1 ||
      Mask[2] != 2)
    return nullptr;
  return SV->getOperand(0);
}

bool rewriteThreeLaneVector(AllocaInst *A, FixedVectorType *VT) {
  SmallVector<Instruction *, 8> Erase;
  SmallVector<BitCastInst *, 4> Casts;
  for (User *U : A->users())
    if (BitCastInst *C = widerVectorCast(U, VT))
      Casts.push_back(C);
  for (BitCastInst *C : Casts) {
    unsigned N = cast<FixedVectorType>(C->getType()->getPointerElementType())
                     ->getNumElements();
    for (User *CU : C->users()) {
      IRBuilder<> B(cast<Instruction>(CU));
      if (auto *L = dyn_cast<LoadInst>(CU)) {
        LoadInst *NL = B.CreateAlignedLoad(VT, A, A->getAlign());
        NL->setVolatile(L->isVolatile());
        Utility::CopyMetaData(L, NL);
        SmallVector<int, 8> Mask = {0, 1, 2};
        Mask.resize(N, 3);
        Value *Wide = B.CreateShuffleVector(NL, UndefValue::get(VT), Mask);
        L->replaceAllUsesWith(Wide);
        Erase.push_back(L);
      } else if (auto *S = dyn_cast<StoreInst>(CU)) {
        if (S->getPointerOperand() != C)
          continue;
        Value *V = threeLaneSource(S->getValueOperand());
        if (!V)
          V = B.CreateShuffleVector(
              S->getValueOperand(),
              UndefValue::get(S->getValueOperand()->getType()),
              ArrayRef<int>{0, 1, 2});
        StoreInst *NS = B.CreateAlignedStore(V, A, Align(4));
        NS->setVolatile(S->isVolatile());
        Utility::CopyMetaData(S, NS);
        Erase.push_back(S);
      }
    }
  }
  bool Changed = !Erase.empty();
  for (auto It = Erase.rbegin(); It != Erase.rend(); ++It)
    (*It)->eraseFromParent();
  for (auto It = Casts.rbegin(); It != Casts.rend(); ++It)
    if ((*It)->use_empty()) {
      (*It)->eraseFromParent();
      Changed = true;
    }
  return Changed;
}

} // namespace

//===----------------------------------------------------------------------===//
// One-element arrays
//===----------------------------------------------------------------------===//

// E an array, pointer or vector: the array index becomes the pointer step.
static bool isFirstFormUser(const User *U, const AllocaInst *A) {
  if (const auto *GEP = dyn_cast<GetElementPtrInst>(U))
    return GEP->getPointerOperand() == A && isConstantZero(GEP->getOperand(1));
  if (isa<CastInst>(U))
    return true;
  if (const auto *S = dyn_cast<StoreInst>(U))
    return S->getPointerOperand() == A && S->getValueOperand() != A;
  return false;
}

// E a scalar or struct: the pointer step and the array index both go.
static bool isSecondFormUser(const User *U, const AllocaInst *A) {
  if (const auto *GEP = dyn_cast<GetElementPtrInst>(U))
    return GEP->getPointerOperand() == A &&
           isConstantZero(GEP->getOperand(1)) &&
           (GEP->getNumIndices() < 2 || isa<ConstantInt>(GEP->getOperand(2)));
  return isa<CastInst>(U) && U->getType()->isPointerTy();
}

bool vxpasses::RewriteSingleElementArray(AllocaInst *A) {
  auto *AT = dyn_cast<ArrayType>(A->getAllocatedType());
  if (!AT || AT->getNumElements() != 1 || A->isArrayAllocation())
    return false;
  Type *E = AT->getElementType();
  bool FirstForm = E->isArrayTy() || E->isPointerTy() || E->isVectorTy();
  // Every user is checked before anything changes, so that an object is
  // never left split between two allocations.
  for (const User *U : A->users()) {
    bool Handled = FirstForm ? isFirstFormUser(U, A) : isSecondFormUser(U, A);
    if (!Handled)
      return false;
    // A one-element array holds element 0 only.
    if (const auto *GEP = dyn_cast<GetElementPtrInst>(U))
      if (!FirstForm && GEP->getNumIndices() >= 2 &&
          !isConstantZero(GEP->getOperand(2)))
        return false;
  }

  auto *A2 = new AllocaInst(E, A->getType()->getAddressSpace(), nullptr,
                            A->getAlign(), "", A->getNextNode());
  A2->takeName(A);
  Utility::CopyMetaData(A, A2);
  Type *I32 = Type::getInt32Ty(A->getContext());

  Utility::ReplaceList Replace;
  SmallVector<User *, 8> Users(A->users());
  for (User *U : Users) {
    auto *UI = cast<Instruction>(U);
    IRBuilder<> B(UI);
    Value *New = nullptr;
    if (auto *GEP = dyn_cast<GetElementPtrInst>(UI)) {
      SmallVector<Value *, 4> Idx;
      if (FirstForm) {
        Idx.append(GEP->idx_begin() + 1, GEP->idx_end());
      } else if (E->isStructTy() && GEP->getNumIndices() > 2) {
        Idx.push_back(ConstantInt::get(I32, 0));
        Idx.append(GEP->idx_begin() + 2, GEP->idx_end());
      }
      New = Idx.empty() ? static_cast<Value *>(A2) : B.CreateGEP(E, A2, Idx);
    } else if (auto *C = dyn_cast<CastInst>(UI)) {
      if (!FirstForm)
        New = A2;
      else if (C->getOpcode() == Instruction::BitCast ||
               C->getOpcode() == Instruction::AddrSpaceCast)
        New = B.CreatePointerBitCastOrAddrSpaceCast(A2, C->getType());
      else
        New = B.CreateCast(C->getOpcode(), A2, C->getType());
    } else {
      auto *S = cast<StoreInst>(UI);
      Value *Elt = B.CreateExtractValue(S->getValueOperand(), 0);
      StoreInst *NS = B.CreateAlignedStore(Elt, A2, S->getAlign());
      NS->setVolatile(S->isVolatile());
      Utility::CopyMetaData(S, NS);
      S->eraseFromParent();
      continue;
    }
    if (New->getType() != UI->getType())
      New = B.CreatePointerCast(New, UI->getType());
    Replace.add(UI, New);
  }
  WeakVH Old(A);
  Replace.doIt();
  if (Old && A->use_empty())
    A->eraseFromParent();
  return true;
}

bool RemovePointerCasts::runOnFunction(Function &F) {
  SmallVector<AllocaInst *, 8> Objects;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB)
      if (auto *A = dyn_cast<AllocaInst>(&I))
        if (!A->isArrayAllocation())
          Objects.push_back(A);
  bool Changed = false;
  for (auto It = Objects.rbegin(); It != Objects.rend(); ++It) {
    AllocaInst *A = *It;
    Type *T = A->getAllocatedType();
    if (auto *VT = dyn_cast<FixedVectorType>(T)) {
      if (VT->getNumElements() == 3)
        Changed |= rewriteThreeLaneVector(A, VT);
    } else if (T->isArrayTy()) {
      Changed |= vxpasses::RewriteSingleElementArray(A);
    }
  }
  return Changed;
}

char RemovePointerCasts::ID = 0;

FunctionPass *llvm::createRemovePointerCastsPass() {
  return new RemovePointerCasts();
}
