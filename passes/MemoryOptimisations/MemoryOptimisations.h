//===- MemoryOptimisations.h - Kernel memory accesses in fewer records ----===//
//
// The generator turns every load and store into its own memory record. This
// pass gives it fewer: loads of one address become one load, loads and
// stores of nearby words of one base become one burst record of up to 16
// words, global data and kernel buffers that are only read move to constant
// memory, and constant tables of one element type share one global.
//
// The walk keeps pending lists of loads and of 32-bit global stores and
// empties them wherever something may observe or change the memory they
// touch; a list is only ever turned into bursts at such a point, so no
// access moves past anything that could tell.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PASSES_MEMORYOPTIMISATIONS_MEMORYOPTIMISATIONS_H
#define VX_PASSES_MEMORYOPTIMISATIONS_MEMORYOPTIMISATIONS_H

#include "utility/Lists.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/ValueMap.h"
#include "llvm/Pass.h"

#include <cstdint>
#include <map>
#include <vector>

namespace llvm {
class AAResults;
class Argument;
class BasicBlock;
class CallBase;
class ComputeInfo;
class DominatorTree;
class GetElementPtrInst;
class GlobalVariable;
class Instruction;
class LoadInst;
class LoopInfo;
class MDNode;
class StoreInst;
class Value;

// A base pointer and an offset from it in 32-bit words.
struct AddressKey {
  Value *Base = nullptr;
  int32_t Offset = 0;
  bool operator==(const AddressKey &O) const {
    return Base == O.Base && Offset == O.Offset;
  }
  bool operator!=(const AddressKey &O) const { return !(*this == O); }
};

// The address keys of a pending store list, by base (numbered by the walk).
// Two 32-bit stores of one base at other word offsets never overlap, so a
// new store needs the alias analysis only for the pending stores of other
// bases and those of its own word. Each store keeps the number of its
// access tags beside its key.
class PendingStoreKeys {
public:
  void clear() { Groups.clear(); }
  void add(StoreInst *S, unsigned Base, int32_t Offset, unsigned Tags);
  // Whether a pending store has the key.
  bool holds(unsigned Base, int32_t Offset) const;
  // Whether Conflict(T, TBase, TOffset, TTags) holds for a pending store T
  // that may overlap a store of the key.
  bool
  anyMayOverlap(unsigned Base, int32_t Offset,
                function_ref<bool(StoreInst *, unsigned, int32_t, unsigned)>
                    Conflict) const;

private:
  struct Entry {
    StoreInst *Store;
    int32_t Offset;
    unsigned Tags;
  };
  struct Group {
    unsigned Base;
    DenseMap<int64_t, SmallVector<Entry, 1>> ByOffset;
    SmallVector<Entry, 8> All;
  };
  SmallVector<Group, 2> Groups;
};

// Copies From's metadata to To, without the memory-access kinds when To is
// no plain load or store (a cast or a burst of several words).
void CopyAccessMetadata(Instruction *From, Instruction *To);

class MemoryOptimisationsPass : public ModulePass {
public:
  static char ID;
  enum ListKind { GlobalList, LocalList, ConstantList };

  MemoryOptimisationsPass();
  ~MemoryOptimisationsPass() override;

  StringRef getPassName() const override { return "Memory optimisations"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override;
  bool runOnModule(Module &M) override;

  // Whether nothing reached from the pointer writes through it or lets it
  // escape to where a write could follow.
  bool IsReadOnlyPointer(Value *Ptr, SmallPtrSetImpl<Value *> &Visited);
  bool MergeConstantGlobals(Module &M);

  // The function walk and the kernel argument rewrites.
  bool OptimiseFunction(Function &F);
  void CollectDerivedPointers(Value *V, SmallPtrSetImpl<Value *> &Set,
                              SmallVectorImpl<Value *> &Order);
  bool RewriteReadOnlyArguments(Function &F);
  bool CopyByValueArguments(Function &F);

  // Address keys and hoisting.
  AddressKey DecomposeAddress(Value *Ptr);
  Value *RebuildBaseAddress(GetElementPtrInst *G, ArrayRef<Value *> Indices);
  bool HoistWithOperands(Instruction *I, Instruction *Pos);
  bool CompareAddressKeys(const AddressKey &A, const AddressKey &B);

  // Flushing and bursts.
  // Empties a load list at a flush point; uses of local loads that come
  // before BarrierInst (all, without one) take aliases.
  void FlushLoadList(ListKind Kind, Instruction *BarrierInst);
  void FormBurstLoads(std::vector<AddressKey> &Keys,
                      std::map<std::pair<unsigned, int32_t>, LoadInst *> &Map);
  void FormBurstStores(SmallVectorImpl<StoreInst *> &List);

  // The address space an access works in, as the walk sees it.
  unsigned AddressSpaceOf(const Value *Ptr) const;
  // Whether the two accesses (loads, stores, or any instruction that
  // touches memory through a pointer) may touch one byte. Disjoint memories
  // never alias; otherwise the alias analysis is asked.
  bool MayAlias(Instruction *A, Instruction *B, bool Precise);

private:
  SmallVector<LoadInst *, 16> mLocalLoads;
  SmallVector<LoadInst *, 16> mGlobalLoads;
  SmallVector<LoadInst *, 16> mConstantLoads;
  Utility::DeleteList mStoreDeletions;
  // Loads left without uses. Only they are erased: the addresses they leave
  // unused may still be loaded by a pending list's loads.
  SmallSetVector<LoadInst *, 16> mLoadDeletions;
  SmallVector<StoreInst *, 16> mBlockStores;
  SmallVector<StoreInst *, 16> mStraightStores;
  // The keys of the two lists; stale once their list has been emptied.
  PendingStoreKeys mBlockKeys;
  PendingStoreKeys mStraightKeys;
  // Store key bases of the function walked; a replaced base keeps its
  // number, an erased one loses it.
  ValueMap<Value *, unsigned> mStoreBaseIds;
  unsigned mStoreBaseCount = 0;
  // The alias analysis's answers for two 32-bit stores by their key bases,
  // word distance and access tags: stores of the same bases and distance
  // are the same distance apart. Keyed by the two base numbers, the
  // distance and the two tag numbers, each pair packed in one word.
  DenseMap<std::tuple<uint64_t, int64_t, uint64_t>, bool> mStoreAliasMemo;
  // Access tags (TBAA, scope, no-alias) of the function's 32-bit stores,
  // numbered as they are first met.
  DenseMap<std::tuple<const MDNode *, const MDNode *, const MDNode *>, unsigned>
      mStoreTagIds;
  DominatorTree *mDT = nullptr;
  LoopInfo *mLI = nullptr;
  AAResults *mAA = nullptr;
  ComputeInfo *mCI = nullptr;
  // Bases numbered as they are first met, so that key order, and with it
  // what the pass writes, is the same on every run.
  DenseMap<Value *, unsigned> mBaseNumbers;
  bool mChanged = false;

  unsigned baseNumber(Value *Base);
  void flushGlobalAndLocal(Instruction *At);
  void formAllBurstStores();
  bool anyMayAlias(ArrayRef<LoadInst *> List, Instruction *I);
  bool anyPendingStoreMayAlias(Instruction *I);
  PendingStoreKeys &keysOf(SmallVectorImpl<StoreInst *> &List);
  unsigned storeBaseId(Value *Base);
  unsigned storeTagId(StoreInst *S);
  bool storesMayAlias(StoreInst *S, unsigned SBase, int32_t SOffset,
                      unsigned STags, StoreInst *T, unsigned TBase,
                      int32_t TOffset, unsigned TTags);
  // Flushes each load list that holds a load I may alias.
  void flushListsAliasing(Instruction *I);
  void visitLoad(LoadInst *LI);
  void visitStore(StoreInst *SI, bool StraightLine);
  void visitCall(CallBase *CB);
  void visitOrderedAccess(Instruction *I);
  void splitVectorStore(StoreInst *SI);
  void eraseReplacedLoads();
  void flushLocalList(Instruction *BarrierInst);
  void flushMergedList(SmallVectorImpl<LoadInst *> &List);
};

} // namespace llvm

#endif
