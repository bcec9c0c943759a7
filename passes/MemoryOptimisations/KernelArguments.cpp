//===- KernelArguments.cpp - Read-only buffers and by-value copies --------===//
//
// A global buffer argument that the kernel never writes, and that no
// written argument of its type may overlap, is read through constant
// memory: its loads become constant loads, which burst without further
// questions. A structure passed by value is copied into the kernel's own
// stack first, so the body works on memory it owns.
//
//===----------------------------------------------------------------------===//

#include "MemoryOptimisations.h"

#include "ComputeInfo.h"
#include "utility/AddressSpaceReplace.h"
#include "utility/ByValueArguments.h"
#include "utility/Calls.h"

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <map>

using namespace llvm;

void MemoryOptimisationsPass::CollectDerivedPointers(
    Value *V, SmallPtrSetImpl<Value *> &Set, SmallVectorImpl<Value *> &Order) {
  for (User *U : V->users()) {
    if (!isa<GetElementPtrInst>(U) && !isa<PHINode>(U))
      continue;
    if (!Set.insert(U).second)
      continue;
    Order.push_back(U);
    CollectDerivedPointers(U, Set, Order);
  }
}

bool MemoryOptimisationsPass::RewriteReadOnlyArguments(Function &F) {
  struct Derived {
    SmallPtrSet<Value *, 16> Set;
    SmallVector<Value *, 16> Order; // the argument first
  };
  // By argument number; the map keeps references to its entries valid.
  std::map<unsigned, Derived> Args;
  SmallSetVector<Argument *, 8> ReadOnly;
  // Every argument that may write: the candidates and any other global
  // pointer of the same type, whether or not the analysis can follow it.
  auto DerivedOf = [&](Argument *A) -> Derived & {
    auto It = Args.find(A->getArgNo());
    if (It != Args.end())
      return It->second;
    Derived &D = Args[A->getArgNo()];
    D.Set.insert(A);
    D.Order.push_back(A);
    CollectDerivedPointers(A, D.Set, D.Order);
    return D;
  };

  for (Argument &A : F.args()) {
    auto *PT = dyn_cast<PointerType>(A.getType());
    if (A.use_empty() || !PT || PT->getAddressSpace() != 1)
      continue;
    if (ComputeInfo::isAPIType(mCI->mAPI, PT))
      continue;
    if (!mCI->isPointerIndependent(&A))
      continue;
    DerivedOf(&A);
    SmallPtrSet<Value *, 8> Visited;
    if (IsReadOnlyPointer(&A, Visited))
      ReadOnly.insert(&A);
  }
  if (ReadOnly.empty())
    return false;

  auto MayOverlap = [&](Argument *A, Argument *B) {
    Derived &DA = DerivedOf(A), &DB = DerivedOf(B);
    for (Value *X : DA.Order)
      for (Value *Y : DB.Order)
        if (!mAA->isNoAlias(MemoryLocation::getBeforeOrAfter(X),
                            MemoryLocation::getBeforeOrAfter(Y)))
          return true;
    return false;
  };
  for (bool Removed = true; Removed;) {
    Removed = false;
    for (Argument *A : ReadOnly) {
      for (Argument &B : F.args()) {
        if (&B == A || ReadOnly.count(&B) || B.getType() != A->getType() ||
            B.use_empty())
          continue;
        if (MayOverlap(A, &B)) {
          ReadOnly.remove(A);
          Removed = true;
          break;
        }
      }
      if (Removed)
        break;
    }
  }
  if (ReadOnly.empty())
    return false;

  Module &M = *F.getParent();
  BasicBlock &Entry = F.getEntryBlock();
  Instruction *Pos = &*Entry.getFirstInsertionPt();
  // Every chain is built before any argument is replaced: a replacement may
  // erase the instruction the chains are inserted before.
  struct Rewrite {
    Argument *A;
    Instruction *First;
    Value *Result;
  };
  SmallVector<Rewrite, 8> Rewrites;
  for (Argument *A : ReadOnly) {
    IRBuilder<> B(Pos);
    auto *PT = cast<PointerType>(A->getType());
    Type *Elt = PT->getPointerElementType();
    bool Struct = Elt->isStructTy();
    // The new instructions keep using A: they are built on a stand-in and
    // pointed at A once every other use has moved to the result.
    Value *StandIn = UndefValue::get(PT);
    Instruction *First = nullptr;
    Value *In = StandIn;
    if (Struct) {
      Elt = B.getInt8Ty();
      First = cast<Instruction>(
          B.Insert(CastInst::CreatePointerCast(StandIn, Elt->getPointerTo(1)),
                   "PtrValidate"));
      In = First;
    }
    Type *ResTy = Elt->getPointerTo(2);
    Function *Conv = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_ptradd,
                                                  {ResTy, In->getType()});
    if (!Conv)
      continue;
    CallInst *Call =
        Utility::CreateCall(B, Conv, {In, B.getInt32(0)}, "ReadOnlyArg");
    if (!First)
      First = Call;
    Value *Result = Call;
    if (Struct)
      Result = B.CreatePointerCast(
          Call, PT->getPointerElementType()->getPointerTo(2), "PtrValidate");
    Rewrites.push_back({A, First, Result});
  }
  for (Rewrite &R : Rewrites) {
    Utility::AddressSpaceReplace(R.A, R.Result);
    R.First->setOperand(0, R.A);
  }
  return true;
}

bool MemoryOptimisationsPass::CopyByValueArguments(Function &F) {
  bool Changed = false;
  Instruction *Pos = &*F.getEntryBlock().begin();
  for (Argument &A : F.args()) {
    auto *PT = dyn_cast<PointerType>(A.getType());
    if (!PT || PT->getAddressSpace() != 0 || !A.hasByValAttr())
      continue;
    Utility::CopyByValueArgument(A, Pos);
    Changed = true;
  }
  return Changed;
}
