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
// Tested only when a gap is filled: at most 15 slots then leave room for the load behind the gap,
// so a run never exceeds 16.
constexpr unsigned MaxSpan = 15;

bool isPlainElementType(Type *T) {
  return T->isIntegerTy() || T->isFloatingPointTy() || T->isPointerTy() ||
         T->isVectorTy() || T->isX86_MMXTy();
}
} // namespace

// Sorts the accesses by base and word, cuts them into runs, then puts one burst before the
// earliest load of each run and replaces the loads by extracts from it. Each key must occur once
// and have its load in Map. The other loads are in effect read earlier, so the caller must rule
// out conflicting writes in between.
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

  // Every run and its first load are found before any burst is built: each
  // burst inserts instructions, after which the dominator tree would number
  // the whole block again for the next run's question. The loads never move,
  // so the answers stay the same.
  struct Run {
    // Slot K holds the load of word Start + K, or null for a hole.
    SmallVector<LoadInst *, BurstWords> Slots;
    Value *Base;
    int32_t Start;
    Instruction *First;
  };
  SmallVector<Run, 8> Runs;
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
      // Comparing with L0 alone is enough. The blocks that dominate its block form a chain, and
      // the topmost of them also dominates those below L0, so one load of the run comes before all
      // the others.
      if (!mDT->dominates(B0, Bn) && !mDT->dominates(Bn, B0))
        break;
      // Words between the end of the run and this load. For offsets 4, 5 and 8 the gaps are 0 and
      // 2: two null slots are added, and the burst reads 5 words from 4, of which lanes 0, 1 and 4
      // are used.
      int64_t Gap = int64_t(Keys[J].Offset) - (int64_t(Start) + Slots.size());
      if (Gap > 0) {
        if (Gap + Holes > MaxHoles || Holes + Slots.size() + Gap > MaxSpan)
          break;
        Slots.append(size_t(Gap), nullptr);
        Holes += unsigned(Gap);
      }
      Slots.push_back(Ln);
    }
    // The load that ended the run starts the next one.
    I = J;
    if (Slots.size() < 2)
      continue;

    Instruction *X = L0;
    for (LoadInst *L : Slots)
      if (L && !mDT->dominates(X, L))
        X = L;
    Runs.push_back({std::move(Slots), Base, Start, X});
  }

  for (Run &R : Runs) {
    Value *Base = R.Base;
    Instruction *X = R.First;
    LoadInst *L0 = R.Slots.front();
    // The base may be computed after the earliest load, for example when it was found through a
    // later one. If it cannot be moved up, the loads stay as they are.
    if (auto *BI = dyn_cast<Instruction>(Base))
      if (!mDT->dominates(BI, X) && !HoistWithOperands(BI, X))
        continue;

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
        B, Burst, {Ptr, B.getInt32(R.Slots.size()), B.getInt32(R.Start)},
        "BurstLoad");
    CopyAccessMetadata(L0, Call);

    for (unsigned K = 0; K < R.Slots.size(); ++K) {
      LoadInst *L = R.Slots[K];
      if (!L)
        continue;
      // Each extract takes its load's own place, which the burst dominates, so the existing uses
      // stay valid.
      B.SetInsertPoint(L);
      Value *V = B.CreateExtractElement(Call, B.getInt32(K));
      // The vector has the element type of the lowest word's load; a float load in an i32 run gets
      // its lane cast back.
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

// Expects the stores in program order and empties the list. Repeated writes of a word are dropped,
// and each gapless run of two or more words becomes one burst.
void MemoryOptimisationsPass::FormBurstStores(
    SmallVectorImpl<StoreInst *> &List) {
  if (List.empty())
    return;
  std::map<std::pair<unsigned, int32_t>, StoreInst *> Map;
  std::vector<AddressKey> Keys;
  // Walking backwards keeps the last value: of stores to words 0, 1 and 0, the first is erased.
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
  // The list may still point to erased stores.
  List.clear();
  std::stable_sort(Keys.begin(), Keys.end(),
                   [&](const AddressKey &A, const AddressKey &B) {
                     return CompareAddressKeys(A, B);
                   });
  auto StoreOf = [&](const AddressKey &K) {
    return Map[std::make_pair(baseNumber(K.Base), K.Offset)];
  };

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
    // Finds the store that all others dominate. Every value and the base are defined by then, so
    // nothing needs hoisting, but the earlier writes are delayed to this point and the caller must
    // ensure that no access in between depends on them.
    StoreInst *X = Run.back();
    for (StoreInst *S : Run)
      if (mDT->dominates(X, S))
        X = S;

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
    if (!Burst) {
      I = J;
      continue;
    }
    // Lanes past the run stay undefined; the word count passed to the burst leaves them out.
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
    I = J;
  }
}
