//===- Bursts.cpp - Runs of 32-bit words in one memory record -------------===//
//
// One burst record reads or writes up to 16 consecutive words of one base.
// Loads may leave holes in a burst (words read and not used), so a few
// scattered loads still share one record; stores must cover their run
// exactly, since a burst writes every word it spans.
//
//===----------------------------------------------------------------------===//

#include "MemoryOptimisations.h"

#include "utility/Calls.h"

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace {
constexpr unsigned BurstWords = 16;
constexpr unsigned MaxHoles = 7;
constexpr unsigned MaxSpan = 15;

bool isPlainElementType(Type *T) {
  return T->isIntegerTy() || T->isFloatingPointTy() || T->isPointerTy() ||
         T->isVectorTy() || T->isX86_MMXTy();
}
} // namespace

void MemoryOptimisationsPass::FormBurstLoads(
    std::vector<AddressKey> &Keys,
    std::map<std::pair<unsigned, int32_t>, LoadInst *> &Map) {
  std::stable_sort(Keys.begin(), Keys.end(),
                   [&](const AddressKey &A, const AddressKey &B) {
                     return CompareAddressKeys(A, B);
                   });
  auto LoadOf = [&](const AddressKey &K) {
    return Map[std::make_pair(baseNumber(K.Base), K.Offset)];
  };
  Module &M = *mDT->getRoot()->getModule();

  // The bursts are chosen before any is written: a written burst changes
  // the block, and the next order query would number the block again, which
  // made a wide vector's loads quadratic. Writing one moves no load of
  // another, so the choices are those made one burst at a time.
  struct Planned {
    Value *Base;
    int32_t Start;
    SmallVector<LoadInst *, BurstWords> Slots;
    Instruction *X;
    bool BaseDominates;
  };
  std::vector<Planned> Plan;
  for (size_t I = 0; I < Keys.size();) {
    Value *Base = Keys[I].Base;
    int32_t Start = Keys[I].Offset;
    LoadInst *L0 = LoadOf(Keys[I]);
    SmallVector<LoadInst *, BurstWords> Slots = {L0};
    unsigned Holes = 0;
    size_t J = I + 1;
    for (; J < Keys.size() && Keys[J].Base == Base && Slots.size() < BurstWords;
         ++J) {
      LoadInst *Ln = LoadOf(Keys[J]);
      BasicBlock *B0 = L0->getParent(), *Bn = Ln->getParent();
      if (!mDT->dominates(B0, Bn) && !mDT->dominates(Bn, B0))
        break;
      int64_t Gap = int64_t(Keys[J].Offset) - (int64_t(Start) + Slots.size());
      if (Gap > 0) {
        if (Gap + Holes > MaxHoles || Holes + Slots.size() + Gap > MaxSpan)
          break;
        Slots.append(size_t(Gap), nullptr);
        Holes += unsigned(Gap);
      }
      Slots.push_back(Ln);
    }
    I = J;
    if (Slots.size() < 2)
      continue;

    Instruction *X = L0;
    for (LoadInst *L : Slots)
      if (L && !mDT->dominates(X, L))
        X = L;
    auto *BI = dyn_cast<Instruction>(Base);
    Plan.push_back({Base, Start, Slots, X, !BI || mDT->dominates(BI, X)});
  }

  for (Planned &P : Plan) {
    Value *Base = P.Base;
    Instruction *X = P.X;
    ArrayRef<LoadInst *> Slots = P.Slots;
    LoadInst *L0 = Slots.front();
    // An earlier burst may have hoisted the base already.
    if (!P.BaseDominates) {
      auto *BI = cast<Instruction>(Base);
      if (!mDT->dominates(BI, X) && !HoistWithOperands(BI, X))
        continue;
    }

    Type *T = L0->getType();
    auto *VT = FixedVectorType::get(T, BurstWords);
    IRBuilder<> B(X);
    Value *Ptr = Base;
    auto *BT = cast<PointerType>(Base->getType());
    if (!isPlainElementType(BT->getPointerElementType()))
      Ptr = B.CreatePointerCast(Base, VT->getPointerTo(BT->getAddressSpace()));
    Function *Burst = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_burstload,
                                                   {VT, Ptr->getType()});
    if (!Burst)
      continue;
    CallInst *Call = Utility::CreateCall(
        B, Burst, {Ptr, B.getInt32(Slots.size()), B.getInt32(P.Start)},
        "BurstLoad");
    CopyAccessMetadata(L0, Call);

    for (unsigned K = 0; K < Slots.size(); ++K) {
      LoadInst *L = Slots[K];
      if (!L)
        continue;
      B.SetInsertPoint(L);
      Value *V = B.CreateExtractElement(Call, B.getInt32(K));
      if (L->getType() != T) {
        V = B.CreateBitOrPointerCast(V, L->getType());
        if (auto *CI = dyn_cast<Instruction>(V))
          CopyAccessMetadata(L, CI);
      }
      if (auto *VI = dyn_cast<Instruction>(V)) {
        VI->takeName(L);
        CopyAccessMetadata(L, VI);
      }
      L->replaceAllUsesWith(V);
      L->eraseFromParent();
    }
    mChanged = true;
  }
}

void MemoryOptimisationsPass::FormBurstStores(
    SmallVectorImpl<StoreInst *> &List) {
  if (List.empty())
    return;
  std::map<std::pair<unsigned, int32_t>, StoreInst *> Map;
  std::vector<AddressKey> Keys;
  for (StoreInst *S : llvm::reverse(List)) {
    AddressKey K = DecomposeAddress(S->getPointerOperand());
    auto Slot = std::make_pair(baseNumber(K.Base), K.Offset);
    if (Map.count(Slot)) {
      // A later store of the list writes the same word.
      S->eraseFromParent();
      mChanged = true;
      continue;
    }
    Map[Slot] = S;
    Keys.push_back(K);
  }
  List.clear();
  std::stable_sort(Keys.begin(), Keys.end(),
                   [&](const AddressKey &A, const AddressKey &B) {
                     return CompareAddressKeys(A, B);
                   });
  auto StoreOf = [&](const AddressKey &K) {
    return Map[std::make_pair(baseNumber(K.Base), K.Offset)];
  };

  // Runs are chosen before any is written, as for loads.
  struct Planned {
    const AddressKey *E;
    SmallVector<StoreInst *, BurstWords> Run;
    StoreInst *X;
  };
  std::vector<Planned> Plan;
  for (size_t I = 0; I < Keys.size();) {
    const AddressKey &E = Keys[I];
    size_t J = I + 1;
    while (J < Keys.size() && J - I < BurstWords && Keys[J].Base == E.Base &&
           int64_t(Keys[J].Offset) == int64_t(E.Offset) + int64_t(J - I))
      ++J;
    if (J - I < 2) {
      I = J;
      continue;
    }
    SmallVector<StoreInst *, BurstWords> Run;
    for (size_t K = I; K < J; ++K)
      Run.push_back(StoreOf(Keys[K]));
    StoreInst *X = Run.back();
    for (StoreInst *S : Run)
      if (mDT->dominates(X, S))
        X = S;
    Plan.push_back({&E, Run, X});
    I = J;
  }

  for (Planned &P : Plan) {
    const AddressKey &E = *P.E;
    ArrayRef<StoreInst *> Run = P.Run;
    StoreInst *X = P.X;
    StoreInst *First = Run.front();
    Type *T = First->getValueOperand()->getType();
    auto *VT = FixedVectorType::get(T, BurstWords);
    IRBuilder<> B(X);
    Value *Ptr = E.Base;
    auto *BT = cast<PointerType>(Ptr->getType());
    PointerType *Want = T->getPointerTo(BT->getAddressSpace());
    if (BT != Want)
      Ptr = B.CreatePointerCast(Ptr, Want, "BurstStoreBitcast");
    Module &M = *X->getModule();
    Function *Burst = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_burststore,
                                                   {Ptr->getType(), VT});
    if (!Burst)
      continue;
    Value *Data = UndefValue::get(VT);
    for (unsigned K = 0; K < Run.size(); ++K) {
      Value *V = Run[K]->getValueOperand();
      if (V->getType() != T)
        V = B.CreateBitCast(V, T);
      Data = B.CreateInsertElement(Data, V, B.getInt32(K), "BurstPack");
    }
    CallInst *Call = Utility::CreateCall(
        B, Burst, {Ptr, B.getInt32(Run.size()), B.getInt32(E.Offset), Data});
    CopyAccessMetadata(First, Call);
    for (StoreInst *S : Run)
      S->eraseFromParent();
    mChanged = true;
  }
}
