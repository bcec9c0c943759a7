//===- ByValueArguments.cpp - Reading a by-value argument in place --------===//

#include "utility/ByValueArguments.h"

#include "ComputeInfo.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

using namespace llvm;

// Checks whether a by-value argument can be read where it lies, and offers the stack copy to use
// when it can't. The check follows each pointer derived from the argument through GEPs, casts and
// merges, and stops at the first use it can't accept, returning its message; null means that all
// uses passed. The copy sends the argument's users to a new slot and fills that slot with one load
// and store.
const char *Utility::ByValueInPlaceFailure(const Argument &A,
                                           const ComputeInfo *CI) {
  SmallVector<const Value *, 8> Work{&A};
  SmallPtrSet<const Value *, 8> Seen;
  while (!Work.empty()) {
    const Value *V = Work.pop_back_val();
    // PHIs in a loop can lead back to a pointer already walked; without this test the walk would
    // not end.
    if (!Seen.insert(V).second)
      continue;
    for (const User *U : V->users()) {
      if (const auto *L = dyn_cast<LoadInst>(U)) {
        if (L->getPointerOperand() == V)
          continue;
      } else if (isa<GetElementPtrInst>(U) || isa<BitCastInst>(U) ||
                 isa<AddrSpaceCastInst>(U)) {
        Work.push_back(U);
        continue;
      } else if (isa<PHINode>(U) || isa<SelectInst>(U)) {
        // Without CI a merge is refused outright; with it, each incoming pointer must trace back
        // to A.
        if (!CI || CI->GetOriginalPointer(U) != &A)
          return "A pointer that may be a by-value argument or another "
                 "pointer is not supported";
        Work.push_back(U);
        continue;
      } else if (isa<ICmpInst>(U)) {
        continue;
      } else if (const auto *Call = dyn_cast<CallInst>(U)) {
        const Function *Callee = Call->getCalledFunction();
        Intrinsic::ID Id =
            Callee ? Callee->getIntrinsicID() : Intrinsic::not_intrinsic;
        if (Id == Intrinsic::lifetime_start || Id == Intrinsic::lifetime_end)
          continue;
        // Reading through the copy's source is fine. As destination, V falls through to the
        // general message below.
        if ((Id == Intrinsic::memcpy || Id == Intrinsic::memmove) &&
            Call->getArgOperand(0) != V)
          continue;
      }
      if (const auto *S = dyn_cast<StoreInst>(U))
        if (S->getPointerOperand() == V)
          return "Writing a by-value kernel argument is not supported";
      return "A by-value kernel argument used other than by loads is not "
             "supported";
    }
  }
  return nullptr;
}

AllocaInst *Utility::CopyByValueArgument(Argument &A, Instruction *Pos) {
  IRBuilder<> B(Pos);
  Type *T = A.getType()->getPointerElementType();
  AllocaInst *Slot = B.CreateAlloca(T, B.getInt32(1), "ByValArgAlloca");
  // Must come before the load is created: done later, it would also redirect that load, and the
  // slot would be filled from itself.
  A.replaceAllUsesWith(Slot);
  LoadInst *V = B.CreateLoad(T, &A, "ArgLoad");
  B.CreateStore(V, Slot);
  return Slot;
}
