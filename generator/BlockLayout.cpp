//===- BlockLayout.cpp - The order in which a function's blocks are written
//===//
//
// A topological sort over the forward edges that takes the ready block
// earliest in layout order, so that a layout that already fits is kept, and
// that finishes the innermost open loop before it places any block outside
// it.
//
//===----------------------------------------------------------------------===//

#include "generator/BlockLayout.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"

#include <queue>
#include <vector>

using namespace llvm;

namespace {
struct OpenLoop {
  const Loop *L;
  unsigned Left;                        // its blocks not placed yet
  std::vector<const BasicBlock *> Held; // ready blocks outside it
};
} // namespace

SmallVector<const BasicBlock *, 32> llvm::LayOutBlocks(const Function &F) {
  SmallVector<const BasicBlock *, 32> Order;
  if (F.empty())
    return Order;
  // The analyses only read the function.
  Function &G = const_cast<Function &>(F);
  DominatorTree DT(G);
  LoopInfo LI(DT);

  // Layout positions of the blocks reachable from the entry.
  DenseMap<const BasicBlock *, unsigned> Position, Number, PredsLeft;
  for (const BasicBlock &BB : F)
    Position[&BB] = unsigned(Position.size());
  for (const BasicBlock *BB : depth_first(&F.getEntryBlock()))
    Number[BB] = Position[BB];
  auto IsBackEdge = [&](const BasicBlock *From, const BasicBlock *To) {
    return DT.dominates(To, From);
  };
  for (const auto &Entry : Number) {
    unsigned Count = 0;
    for (const BasicBlock *P : predecessors(Entry.first))
      if (Number.count(P) && !IsBackEdge(P, Entry.first))
        ++Count;
    PredsLeft[Entry.first] = Count;
  }

  auto Later = [&](const BasicBlock *A, const BasicBlock *B) {
    return Number[A] > Number[B];
  };
  std::priority_queue<const BasicBlock *, std::vector<const BasicBlock *>,
                      decltype(Later)>
      Ready(Later);
  std::vector<OpenLoop> Open;
  Ready.push(&F.getEntryBlock());
  while (!Ready.empty()) {
    const BasicBlock *BB = Ready.top();
    Ready.pop();
    if (!Open.empty() && !Open.back().L->contains(BB)) {
      Open.back().Held.push_back(BB);
      continue;
    }
    Order.push_back(BB);
    if (const Loop *L = LI.getLoopFor(BB); L && L->getHeader() == BB)
      Open.push_back({L, L->getNumBlocks(), {}});
    for (OpenLoop &O : Open)
      if (O.L->contains(BB))
        --O.Left;
    while (!Open.empty() && Open.back().Left == 0) {
      for (const BasicBlock *H : Open.back().Held)
        Ready.push(H);
      Open.pop_back();
    }
    for (const BasicBlock *S : successors(BB))
      if (!IsBackEdge(BB, S) && --PredsLeft[S] == 0)
        Ready.push(S);
  }

  // A cycle that is not a natural loop leaves blocks that never became
  // ready: keep the layout order then.
  if (Order.size() != Number.size()) {
    Order.clear();
    for (const BasicBlock &BB : F)
      Order.push_back(&BB);
    return Order;
  }
  for (const BasicBlock &BB : F)
    if (!Number.count(&BB))
      Order.push_back(&BB);
  return Order;
}
