//===- CustomCFG.cpp - Block order by earliest execution time -------------===//
//
// The EETs are longest path lengths in the graph without back edges, found
// by releasing a node once all its parents are done. An irreducible cycle
// leaves nodes that wait for each other; then the waiting node with the
// fewest unfinished parents (the earliest offered among equals) is released,
// which drops the edges that close the cycle.
//
//===----------------------------------------------------------------------===//

#include "CustomCFG.h"

#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"

#include <deque>
#include <set>
#include <tuple>

using namespace llvm;

unsigned CustomCFGNode::getMaxParentEET() const {
  unsigned Max = 0;
  for (const CustomCFGNode *Parent : mParents)
    Max = std::max(Max, Parent->mEET);
  return Max;
}

void CustomCFGNode::populateOrderedMap(
    LevelMap &Levels, SmallPtrSetImpl<CustomCFGNode *> &Visited) {
  // Depth first in child order, without recursion: CFGs can be deep.
  SmallVector<CustomCFGNode *, 32> Stack{this};
  while (!Stack.empty()) {
    CustomCFGNode *N = Stack.pop_back_val();
    if (!Visited.insert(N).second)
      continue;
    Levels[N->mEET].insert(N->mBlock);
    for (CustomCFGNode *Child : llvm::reverse(N->mChildren))
      if (!Visited.count(Child))
        Stack.push_back(Child);
  }
}

CustomCFGNode *CustomCFG::getNode(BasicBlock *BB) const {
  auto It = mNodes.find(BB);
  return It == mNodes.end() ? nullptr : It->second.get();
}

void CustomCFG::insertLink(BasicBlock *Block, BasicBlock *Parent) {
  if (!mRoot) {
    auto &Slot = mNodes[Block];
    Slot = std::make_unique<CustomCFGNode>(Block);
    mRoot = Slot.get();
    return;
  }
  CustomCFGNode *ParentNode = getNode(Parent);
  assert(ParentNode && "a parent is linked before its children");
  auto &Slot = mNodes[Block];
  if (!Slot)
    Slot = std::make_unique<CustomCFGNode>(Block);
  CustomCFGNode *Node = Slot.get();
  ParentNode->mChildren.insert(Node);
  if (Node->mParents.insert(ParentNode))
    ++Node->mUnprocessedParents;
}

void CustomCFG::calculateEETs() {
  if (!mRoot)
    return;

  DenseMap<CustomCFGNode *, unsigned> Pending; // unfinished parents
  for (auto &Entry : mNodes) {
    Entry.second->mEET = 0;
    Pending[Entry.second.get()] = Entry.second->mUnprocessedParents;
  }

  SmallPtrSet<CustomCFGNode *, 32> Done;
  std::deque<CustomCFGNode *> Ready;
  // Nodes offered by some but not all parents, by (unfinished parents,
  // order of first offer).
  using WaitKey = std::tuple<unsigned, unsigned, CustomCFGNode *>;
  std::set<WaitKey> Waiting;
  DenseMap<CustomCFGNode *, unsigned> OfferOrder;

  auto Offer = [&](CustomCFGNode *Child) {
    if (Done.count(Child))
      return; // the closing edge of a cycle already broken
    unsigned &Count = Pending[Child];
    auto Seq = OfferOrder.try_emplace(Child, OfferOrder.size());
    if (!Seq.second)
      Waiting.erase(WaitKey(Count, Seq.first->second, Child));
    if (Count)
      --Count;
    if (Count == 0)
      Ready.push_front(Child);
    else
      Waiting.insert(WaitKey(Count, Seq.first->second, Child));
  };

  Done.insert(mRoot);
  for (CustomCFGNode *Child : mRoot->mChildren)
    Offer(Child);

  for (;;) {
    CustomCFGNode *N;
    if (!Ready.empty()) {
      N = Ready.front();
      Ready.pop_front();
    } else if (!Waiting.empty()) {
      N = std::get<2>(*Waiting.begin());
      Waiting.erase(Waiting.begin());
    } else {
      break;
    }
    N->mEET = N->getMaxParentEET() + 1;
    Done.insert(N);
    for (CustomCFGNode *Child : N->mChildren)
      Offer(Child);
  }
}

void CustomCFG::populateInPostOrder(SmallVectorImpl<BasicBlock *> &Blocks) {
  Blocks.clear();
  if (!mRoot)
    return;
  calculateEETs();
  CustomCFGNode::LevelMap Levels;
  SmallPtrSet<CustomCFGNode *, 32> Visited;
  mRoot->populateOrderedMap(Levels, Visited);
  for (auto &Level : Levels)
    Blocks.append(Level.second.begin(), Level.second.end());
}

Utility::TransversalBlockIterator::TransversalBlockIterator(Function &F,
                                                            DominatorTree *DT) {
  if (F.empty())
    return;
  std::unique_ptr<DominatorTree> OwnDT;
  if (!DT) {
    OwnDT = std::make_unique<DominatorTree>(F);
    DT = OwnDT.get();
  }

  CustomCFG Graph;
  BasicBlock *Entry = &F.getEntryBlock();
  SmallPtrSet<BasicBlock *, 32> Seen;
  std::deque<BasicBlock *> Queue;
  Seen.insert(Entry);
  Queue.push_back(Entry);
  Graph.insertLink(Entry, nullptr);
  while (!Queue.empty()) {
    BasicBlock *BB = Queue.front();
    Queue.pop_front();
    for (BasicBlock *Succ : successors(BB)) {
      if (Seen.insert(Succ).second) {
        Queue.push_back(Succ);
        Graph.insertLink(Succ, BB);
      } else if (!DT->dominates(Succ, BB)) {
        Graph.insertLink(Succ, BB);
      }
      // An edge to a dominating block is a loop back edge and is dropped.
    }
  }
  Graph.populateInPostOrder(mBlocks);
}
