//===- CustomCFG.h - Block order by earliest execution time ---------------===//
//
// Some passes need a function's blocks in an order in which every block
// comes after all blocks that can run before it on a path without loop back
// edges. The order is built from a small graph of the blocks without the
// back edges of natural loops: each block gets its earliest execution time
// (the longest edge path from the entry) and the blocks are listed level by
// level.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_CUSTOMCFG_H
#define VX_INCLUDE_CUSTOMCFG_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <map>
#include <memory>

namespace llvm {
class BasicBlock;
class DominatorTree;
class Function;
} // namespace llvm

class CustomCFGNode {
public:
  // Sets that keep insertion (successor) order, so the order within a level
  // is the same on every run.
  using NodeSet = llvm::SmallSetVector<CustomCFGNode *, 4>;
  using BlockSet = llvm::SmallSetVector<llvm::BasicBlock *, 4>;
  using LevelMap = std::map<unsigned, BlockSet>;

  explicit CustomCFGNode(llvm::BasicBlock *BB) : mBlock(BB) {}

  // The largest EET among the parents, 0 without parents.
  unsigned getMaxParentEET() const;

  // Enters the block of this node and of every node reachable from it under
  // their EETs, each once.
  void populateOrderedMap(LevelMap &Levels,
                          llvm::SmallPtrSetImpl<CustomCFGNode *> &Visited);

  unsigned mEET = 0;
  unsigned mUnprocessedParents = 0;
  llvm::BasicBlock *mBlock;
  NodeSet mChildren;
  NodeSet mParents;
};

class CustomCFG {
public:
  // Records the edge Parent -> Block; the first call makes Block the root
  // and ignores Parent.
  void insertLink(llvm::BasicBlock *Block, llvm::BasicBlock *Parent);

  // Gives every node its EET. A cycle that is not a natural loop (nothing
  // removed its closing edge) is broken where the walk stalls, so every node
  // gets an EET exactly once.
  void calculateEETs();

  // Computes the EETs and replaces the contents of Blocks with the reached
  // blocks in ascending EET.
  void populateInPostOrder(llvm::SmallVectorImpl<llvm::BasicBlock *> &Blocks);

  CustomCFGNode *getRoot() const { return mRoot; }
  CustomCFGNode *getNode(llvm::BasicBlock *BB) const;

private:
  CustomCFGNode *mRoot = nullptr;
  llvm::DenseMap<llvm::BasicBlock *, std::unique_ptr<CustomCFGNode>> mNodes;
};

namespace Utility {

// The blocks of a function reachable from its entry, each once, ordered by
// earliest execution time: a block follows every block that can run before
// it without crossing a loop back edge.
class TransversalBlockIterator {
public:
  using iterator = llvm::BasicBlock *const *;

  // Without a dominator tree one is computed for the function.
  TransversalBlockIterator(llvm::Function &F, llvm::DominatorTree *DT);

  iterator begin() const { return mBlocks.begin(); }
  iterator end() const { return mBlocks.end(); }
  size_t size() const { return mBlocks.size(); }
  llvm::BasicBlock *operator[](size_t I) const { return mBlocks[I]; }

private:
  llvm::SmallVector<llvm::BasicBlock *, 32> mBlocks;
};

} // namespace Utility

#endif
