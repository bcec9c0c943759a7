//===- FunctionWalk.cpp - Sorting accesses into pending lists -------------===//
//
// Blocks are walked in execution order. Loads wait in one list per memory
// and 32-bit global stores in a list of the current block or, in blocks
// every path runs through, in a list that spans such blocks. A list is
// emptied (merged, bursts formed) at the first thing that may observe or
// change what it holds: a barrier or fence, an atomic or volatile access, a
// call that may touch memory, an access that may alias, a block that leaves
// the function, and the function's end.
//
//===----------------------------------------------------------------------===//

#include "MemoryOptimisations.h"

#include "ComputeInfo.h"
#include "CustomCFG.h"
#include "utility/Lists.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/ValueHandle.h"

using namespace llvm;

namespace {
// Intrinsics that touch no memory the lists hold, whatever LLVM's
// attributes say.
bool isNoFlushIntrinsic(const CallBase &CB) {
  if (isa<DbgInfoIntrinsic>(CB))
    return true;
  switch (CB.getIntrinsicID()) {
  case Intrinsic::lifetime_start:
  case Intrinsic::lifetime_end:
  case Intrinsic::assume:
  case Intrinsic::experimental_noalias_scope_decl:
  case Intrinsic::expect:
  case Intrinsic::sideeffect:
    return true;
  default:
    return false;
  }
}

// Fence flags in the library's numbering.
constexpr uint64_t LocalFence = 1, GlobalFence = 2;
} // namespace

void PendingStoreKeys::add(StoreInst *S, unsigned Base, int32_t Offset,
                           unsigned Tags) {
  auto It = find_if(Groups, [&](const Group &G) { return G.Base == Base; });
  if (It == Groups.end()) {
    Groups.emplace_back();
    It = std::prev(Groups.end());
    It->Base = Base;
  }
  It->ByOffset[Offset].push_back({S, Offset, Tags});
  It->All.push_back({S, Offset, Tags});
}

bool PendingStoreKeys::holds(unsigned Base, int32_t Offset) const {
  for (const Group &G : Groups)
    if (G.Base == Base && G.ByOffset.count(Offset))
      return true;
  return false;
}

bool PendingStoreKeys::anyMayOverlap(
    unsigned Base, int32_t Offset,
    function_ref<bool(StoreInst *, unsigned, int32_t, unsigned)> Conflict)
    const {
  for (const Group &G : Groups) {
    if (G.Base != Base) {
      for (const Entry &T : G.All)
        if (Conflict(T.Store, G.Base, T.Offset, T.Tags))
          return true;
      continue;
    }
    auto It = G.ByOffset.find(Offset);
    if (It != G.ByOffset.end())
      for (const Entry &T : It->second)
        if (Conflict(T.Store, Base, Offset, T.Tags))
          return true;
  }
  return false;
}

PendingStoreKeys &
MemoryOptimisationsPass::keysOf(SmallVectorImpl<StoreInst *> &List) {
  PendingStoreKeys &Keys =
      &List == &mStraightStores ? mStraightKeys : mBlockKeys;
  // Bursts empty a list without telling its keys.
  if (List.empty())
    Keys.clear();
  return Keys;
}

unsigned MemoryOptimisationsPass::storeBaseId(Value *Base) {
  auto Inserted = mStoreBaseIds.insert({Base, 0});
  if (Inserted.second)
    Inserted.first->second = ++mStoreBaseCount;
  return Inserted.first->second;
}

unsigned MemoryOptimisationsPass::storeTagId(StoreInst *S) {
  AAMDNodes A = S->getAAMetadata();
  auto Inserted = mStoreTagIds.try_emplace(
      std::make_tuple(A.TBAA, A.Scope, A.NoAlias), mStoreTagIds.size());
  return Inserted.first->second;
}

bool MemoryOptimisationsPass::storesMayAlias(StoreInst *S, unsigned SBase,
                                             int32_t SOffset, unsigned STags,
                                             StoreInst *T, unsigned TBase,
                                             int32_t TOffset, unsigned TTags) {
  auto Key =
      std::make_tuple(uint64_t(SBase) << 32 | TBase, int64_t(SOffset) - TOffset,
                      uint64_t(STags) << 32 | TTags);
  auto Inserted = mStoreAliasMemo.try_emplace(Key, false);
  if (Inserted.second)
    Inserted.first->second = MayAlias(S, T, /*Precise=*/true);
  return Inserted.first->second;
}

void MemoryOptimisationsPass::formAllBurstStores() {
  FormBurstStores(mBlockStores);
  FormBurstStores(mStraightStores);
}

void MemoryOptimisationsPass::flushGlobalAndLocal(Instruction *At) {
  FlushLoadList(GlobalList, At);
  FlushLoadList(LocalList, At);
}

bool MemoryOptimisationsPass::anyMayAlias(ArrayRef<LoadInst *> List,
                                          Instruction *I) {
  for (LoadInst *L : List)
    if (MayAlias(L, I, /*Precise=*/false))
      return true;
  return false;
}

bool MemoryOptimisationsPass::anyPendingStoreMayAlias(Instruction *I) {
  for (auto *List : {&mBlockStores, &mStraightStores})
    for (StoreInst *S : *List)
      if (MayAlias(I, S, /*Precise=*/false))
        return true;
  return false;
}

void MemoryOptimisationsPass::flushListsAliasing(Instruction *I) {
  if (anyMayAlias(mGlobalLoads, I))
    FlushLoadList(GlobalList, nullptr);
  if (anyMayAlias(mLocalLoads, I))
    FlushLoadList(LocalList, I);
  if (anyMayAlias(mConstantLoads, I))
    FlushLoadList(ConstantList, nullptr);
}

// Atomics and fences order memory: nothing pending moves across them.
void MemoryOptimisationsPass::visitOrderedAccess(Instruction *I) {
  formAllBurstStores();
  flushGlobalAndLocal(I);
}

void MemoryOptimisationsPass::visitLoad(LoadInst *L) {
  if (L->isAtomic()) {
    visitOrderedAccess(L);
    return;
  }
  unsigned AS = AddressSpaceOf(L->getPointerOperand());
  if (AS == 0)
    return;
  if (anyPendingStoreMayAlias(L))
    formAllBurstStores();
  if (L->isVolatile()) {
    // Nothing pending moves across it, and it joins no list.
    formAllBurstStores();
    flushListsAliasing(L);
    return;
  }
  switch (AS) {
  case 1:
  case 5:
    mGlobalLoads.push_back(L);
    break;
  case 2:
    mConstantLoads.push_back(L);
    break;
  case 3:
    mLocalLoads.push_back(L);
    break;
  default:
    break;
  }
}

void MemoryOptimisationsPass::visitStore(StoreInst *S, bool StraightLine) {
  if (S->isAtomic()) {
    visitOrderedAccess(S);
    return;
  }
  unsigned AS = AddressSpaceOf(S->getPointerOperand());
  if (AS == 0)
    return;
  // A store that may write what a pending load read ends that load's list:
  // the loads may not be merged or moved across it.
  flushListsAliasing(S);

  if (S->isVolatile())
    formAllBurstStores();

  Type *VT = S->getValueOperand()->getType();
  auto *VecTy = dyn_cast<FixedVectorType>(VT);
  if (AS == 1 && VecTy) {
    unsigned Bytes = Utility::GetByteSizeOfType(VT, /*NoPad3=*/true);
    if (Bytes < 4 || Bytes % 4) {
      if (!S->isVolatile() && anyPendingStoreMayAlias(S))
        formAllBurstStores();
      splitVectorStore(S);
      return;
    }
  }

  bool Listable =
      AS == 1 && !S->isVolatile() && (VT->isIntegerTy(32) || VT->isFloatTy());
  if (!Listable) {
    // A pending store that this one may overwrite in part must not move
    // below it.
    if (!S->isVolatile() && anyPendingStoreMayAlias(S))
      formAllBurstStores();
    return;
  }

  AddressKey Key = DecomposeAddress(S->getPointerOperand());
  unsigned Base = storeBaseId(Key.Base);
  unsigned Tags = storeTagId(S);
  if (!StraightLine && keysOf(mStraightStores).holds(Base, Key.Offset))
    FormBurstStores(mStraightStores);
  // A pending store to another word that may still be this one (another
  // base) would be written after it once its burst is formed.
  auto Conflicts = [&](SmallVectorImpl<StoreInst *> &List, bool Joins) {
    return keysOf(List).anyMayOverlap(
        Base, Key.Offset,
        [&](StoreInst *T, unsigned TBase, int32_t TOffset, unsigned TTags) {
          bool SameKey = TBase == Base && TOffset == Key.Offset;
          return storesMayAlias(S, Base, Key.Offset, Tags, T, TBase, TOffset,
                                TTags) &&
                 !(Joins && SameKey);
        });
  };
  if (Conflicts(mStraightStores, StraightLine))
    FormBurstStores(mStraightStores);
  if (Conflicts(mBlockStores, !StraightLine))
    FormBurstStores(mBlockStores);
  SmallVectorImpl<StoreInst *> &List =
      StraightLine ? mStraightStores : mBlockStores;
  keysOf(List).add(S, Base, Key.Offset, Tags);
  List.push_back(S);
}

void MemoryOptimisationsPass::visitCall(CallBase *CB) {
  if (isNoFlushIntrinsic(*CB))
    return;
  Function *Callee = CB->getCalledFunction();
  bool M0 = CB->doesNotAccessMemory();
  bool M1 = M0 || CB->onlyReadsMemory();
  StringRef Name =
      Callee ? Utility::DemangleFunctionName(Callee->getName()) : StringRef();
  if (Callee && Callee->isDeclaration() && Name.contains("_image"))
    return;
  if (!M0)
    formAllBurstStores();

  if (Name == "barrier" || Name == "mem_fence") {
    bool Global = true, Local = true;
    auto *C =
        CB->arg_size() ? dyn_cast<ConstantInt>(CB->getArgOperand(0)) : nullptr;
    if (C) {
      // Bits the library gives no meaning flush both lists.
      uint64_t Flags = C->getValue().getLimitedValue();
      bool Unknown = C->getValue().getActiveBits() > 64 ||
                     (Flags & ~(LocalFence | GlobalFence));
      Global = Unknown || (Flags & GlobalFence);
      Local = Unknown || (Flags & LocalFence);
    }
    if (Global)
      FlushLoadList(GlobalList, CB);
    if (Local)
      FlushLoadList(LocalList, CB);
    return;
  }
  if (!M1)
    flushGlobalAndLocal(CB);
}

void MemoryOptimisationsPass::splitVectorStore(StoreInst *S) {
  IRBuilder<> B(S);
  Value *V = S->getValueOperand();
  Value *P = S->getPointerOperand();
  auto *VT = cast<FixedVectorType>(V->getType());
  Type *E = VT->getElementType();
  unsigned AS = P->getType()->getPointerAddressSpace();
  Value *EP = B.CreateBitCast(P, E->getPointerTo(AS));
  if (auto *I = dyn_cast<Instruction>(EP))
    if (I != P)
      Utility::CopyMetaData(S, I);
  for (unsigned K = 0; K < VT->getNumElements(); ++K) {
    Value *Addr = B.CreateGEP(E, EP, B.getInt32(K));
    Value *Elt = B.CreateExtractElement(V, B.getInt32(K));
    StoreInst *NS = B.CreateStore(Elt, Addr, S->isVolatile());
    Utility::CopyMetaData(S, NS);
  }
  mStoreDeletions.push_back(S);
  mChanged = true;
}

void MemoryOptimisationsPass::eraseReplacedLoads() {
  for (LoadInst *L : mLoadDeletions)
    if (L->use_empty())
      L->eraseFromParent();
  mLoadDeletions.clear();
}

bool MemoryOptimisationsPass::OptimiseFunction(Function &F) {
  mChanged = false;
  mBlockKeys.clear();
  mStraightKeys.clear();
  mStoreBaseIds.clear();
  mStoreBaseCount = 0;
  mStoreAliasMemo.clear();
  mStoreTagIds.clear();
  if (mCI->IsKernelFunc(&F) || mCI->isEnqueued(&F))
    mChanged |= RewriteReadOnlyArguments(F);

  const bool OpenCL = mCI->mAPI == ComputeInfo::API_OpenCL;
  Utility::TransversalBlockIterator Order(F, mDT);
  SmallPtrSet<BasicBlock *, 32> Seen, Pending;
  for (BasicBlock *BB : Order) {
    Pending.erase(BB);
    bool StraightLine = !mLI->getLoopFor(BB) && Pending.empty();
    for (BasicBlock *Succ : successors(BB))
      if (Seen.insert(Succ).second)
        Pending.insert(Succ);

    // Bursts and hoisting create, move and erase instructions while the
    // block is walked; the walk sees the block as it was.
    SmallVector<WeakVH, 64> Insts;
    for (Instruction &I : *BB)
      Insts.push_back(&I);
    for (WeakVH &H : Insts) {
      auto *I = cast_or_null<Instruction>(H);
      if (!I)
        continue;
      if (auto *L = dyn_cast<LoadInst>(I))
        visitLoad(L);
      else if (auto *S = dyn_cast<StoreInst>(I))
        visitStore(S, StraightLine);
      else if (auto *CB = dyn_cast<CallBase>(I))
        visitCall(CB);
      else if (isa<AtomicRMWInst>(I) || isa<AtomicCmpXchgInst>(I) ||
               isa<FenceInst>(I))
        visitOrderedAccess(I);
    }

    // Elsewhere the lists span blocks, but never into a loop: a load before
    // it is not the value a later iteration reads.
    bool EntersLoop = any_of(successors(BB), [&](BasicBlock *Succ) {
      Loop *L = mLI->getLoopFor(Succ);
      return L && L->getHeader() == Succ && !L->contains(BB);
    });
    if (OpenCL || EntersLoop) {
      FlushLoadList(GlobalList, nullptr);
      FlushLoadList(ConstantList, nullptr);
    }
    FormBurstStores(mBlockStores);
    // A store pending from an earlier block must be written on the paths
    // that leave here, not only where a later store would take it.
    Instruction *T = BB->getTerminator();
    if (T && (isa<ReturnInst>(T) || isa<UnreachableInst>(T)))
      FormBurstStores(mStraightStores);
    eraseReplacedLoads();
    mStoreDeletions.doIt();
  }

  FormBurstStores(mStraightStores);
  eraseReplacedLoads();
  mStoreDeletions.doIt();
  FlushLoadList(GlobalList, nullptr);
  FlushLoadList(LocalList, nullptr);
  FlushLoadList(ConstantList, nullptr);
  eraseReplacedLoads();

  if (mCI->IsKernelFunc(&F))
    mChanged |= CopyByValueArguments(F);
  return mChanged;
}
