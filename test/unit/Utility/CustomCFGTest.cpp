//===- CustomCFGTest.cpp - Block order by earliest execution time ---------===//

#include "CustomCFG.h"
#include "test/common/ParseIR.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Module.h"

#include "gtest/gtest.h"

#include <random>

using namespace llvm;

namespace {

// Checks that TransversalBlockIterator lists the reachable blocks of a function level by level,
// where a block's level is its longest distance from the entry with loop back edges left out, and
// that CustomCFG derives the same levels from edges inserted by hand. The fixed cases go through
// order, which turns one traversal into block names, with or without a dominator tree. The random
// test has no expected lists and checks general properties against LLVM's dominator tree.
std::vector<std::string> order(Function &F, bool WithTree = true) {
  // The tree is declared before the iterator, so it outlives the pointer handed over.
  DominatorTree DT(F);
  Utility::TransversalBlockIterator It(F, WithTree ? &DT : nullptr);
  std::vector<std::string> Names;
  for (BasicBlock *BB : It) {
    EXPECT_NE(BB, nullptr);
    // A null block becomes a visible name, so the caller's comparison fails with readable output
    // instead of crashing here.
    Names.push_back(BB ? BB->getName().str() : "<null>");
  }
  return Names;
}

// One function @f and the levels expected for it. Blocks are compared by name, so the names in
// Levels must match the labels in the IR.
struct OrderCase {
  const char *Name;
  const char *IR;
  // Each inner list is one level; blocks within a level may come in any
  // order.
  std::vector<std::vector<std::string>> Levels;
};

// The longest path decides a level: in "chain with shortcut", c is one edge from the entry but
// also follows b, so it comes last. In "natural loop" the edge from latch to header is ignored,
// which leaves header on level 1. An unreachable block is neither listed nor able to delay its
// successor.
const OrderCase Cases[] = {
    {"single block",
     R"(
define void @f() {
entry:
  ret void
})",
     {{"entry"}}},
    {"diamond",
     R"(
define void @f(i1 %c) {
entry:
  br i1 %c, label %then, label %else
then:
  br label %join
else:
  br label %join
join:
  ret void
})",
     {{"entry"}, {"then", "else"}, {"join"}}},
    {"natural loop",
     R"(
define void @f(i1 %c) {
entry:
  br label %header
header:
  br i1 %c, label %body, label %exit
body:
  br label %latch
latch:
  br label %header
exit:
  ret void
})",
     {{"entry"}, {"header"}, {"body", "exit"}, {"latch"}}},
    {"self loop",
     R"(
define void @f(i1 %c) {
entry:
  br label %spin
spin:
  br i1 %c, label %spin, label %exit
exit:
  ret void
})",
     {{"entry"}, {"spin"}, {"exit"}}},
    {"chain with shortcut",
     R"(
define void @f(i1 %cond) {
entry:
  br i1 %cond, label %a, label %c
a:
  br label %b
b:
  br label %c
c:
  ret void
})",
     {{"entry"}, {"a"}, {"b"}, {"c"}}},
    {"unreachable block",
     R"(
define void @f(i1 %c) {
entry:
  br label %next
next:
  ret void
dead:
  br label %next
})",
     {{"entry"}, {"next"}}},
    {"switch",
     R"(
define void @f(i32 %x) {
entry:
  switch i32 %x, label %d [ i32 0, label %a
                            i32 1, label %b ]
a:
  br label %b
b:
  br label %d
d:
  ret void
})",
     {{"entry"}, {"a"}, {"b"}, {"d"}}},
};

TEST(TransversalBlockIterator, LevelOrders) {
  for (const OrderCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    LLVMContext Ctx;
    auto M = vxtest::parseIR(Ctx, Case.IR);
    ASSERT_TRUE(M);
    Function &F = *M->getFunction("f");
    // The caller may leave out the dominator tree, and the levels must be the same either way.
    for (bool WithTree : {true, false}) {
      std::vector<std::string> Got = order(F, WithTree);
      // Pos is where the current level starts in the flat list. For "diamond" the levels have 1, 2
      // and 1 blocks, so the slices are [0,1), [1,3) and [3,4), and Pos ends at 4.
      size_t Pos = 0;
      for (const auto &Level : Case.Levels) {
        // This must stop the test before the slice below would run past the end of Got.
        ASSERT_LE(Pos + Level.size(), Got.size());
        std::vector<std::string> Slice(Got.begin() + Pos,
                                       Got.begin() + Pos + Level.size());
        // Both sides are sorted because the order within a level is left open.
        std::sort(Slice.begin(), Slice.end());
        std::vector<std::string> Want = Level;
        std::sort(Want.begin(), Want.end());
        EXPECT_EQ(Slice, Want);
        Pos += Level.size();
      }
      EXPECT_EQ(Pos, Got.size()) << "no block beyond the reachable ones";
    }
  }
}

TEST(TransversalBlockIterator, EmptyFunction) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, "declare void @f()\n");
  ASSERT_TRUE(M);
  // A declaration has no entry block to root a dominator tree at, so none is passed.
  Utility::TransversalBlockIterator It(*M->getFunction("f"), nullptr);
  EXPECT_EQ(It.size(), 0u);
}

TEST(TransversalBlockIterator, IrreducibleCycleEnds) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
define void @f(i1 %c) {
entry:
  br i1 %c, label %a, label %b
a:
  br i1 %c, label %b, label %exit
b:
  br i1 %c, label %a, label %exit
exit:
  ret void
}
)");
  ASSERT_TRUE(M);
  // Both a and b can be entered from the entry block, so neither dominates the other and no edge
  // between them counts as a back edge. The traversal must still end and list each block once;
  // which of the two comes first is left open.
  std::vector<std::string> Got = order(*M->getFunction("f"));
  ASSERT_EQ(Got.size(), 4u);
  EXPECT_EQ(Got.front(), "entry");
  EXPECT_EQ(Got.back(), "exit");
  std::vector<std::string> Sorted = Got;
  std::sort(Sorted.begin(), Sorted.end());
  EXPECT_EQ(Sorted, (std::vector<std::string>{"a", "b", "entry", "exit"}));
}

TEST(CustomCFG, EETsAndParents) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
define void @f(i1 %cond) {
entry:
  br i1 %cond, label %a, label %c
a:
  br label %b
b:
  br label %c
c:
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  // The keys point at the names stored in the blocks, so the blocks must not be renamed while the
  // map is in use.
  DenseMap<StringRef, BasicBlock *> BB;
  for (BasicBlock &B : F)
    BB[B.getName()] = &B;

  CustomCFG Graph;
  // The link with a null parent brings in the entry block, which becomes the root.
  Graph.insertLink(BB["entry"], nullptr);
  Graph.insertLink(BB["a"], BB["entry"]);
  Graph.insertLink(BB["c"], BB["entry"]);
  Graph.insertLink(BB["b"], BB["a"]);
  Graph.insertLink(BB["c"], BB["b"]);
  Graph.insertLink(BB["c"], BB["b"]); // the same edge twice counts once
  // The two parents are entry and b.
  EXPECT_EQ(Graph.getNode(BB["c"])->mUnprocessedParents, 2u);
  EXPECT_EQ(Graph.getNode(BB["entry"])->getMaxParentEET(), 0u);

  SmallVector<BasicBlock *, 32> Blocks;
  // Despite the name, parents come before children: entry has EET 0, a 1, b 2 and c 3. The direct
  // edge from entry would give c only 1, but the latest parent, b with 2, decides.
  Graph.populateInPostOrder(Blocks);
  ASSERT_EQ(Blocks.size(), 4u);
  EXPECT_EQ(Blocks[3], BB["c"]);
  EXPECT_EQ(Graph.getNode(BB["c"])->mEET, 3u);
  EXPECT_EQ(Graph.getNode(BB["c"])->getMaxParentEET(), 2u);
  EXPECT_EQ(Graph.getRoot(), Graph.getNode(BB["entry"]));

  CustomCFG Empty;
  // Blocks still holds the four blocks of the first graph, so this also shows that the output list
  // is cleared first.
  Empty.populateInPostOrder(Blocks);
  EXPECT_TRUE(Blocks.empty());
}

// Random CFGs, irreducible ones included: every reachable block comes
// exactly once, after every block that dominates it; where no cycle is left
// once back edges are dropped, every remaining edge runs forward.
TEST(TransversalBlockIterator, RandomGraphs) {
  // The seed is fixed and the standard defines this generator's sequence, so a failing trial can
  // be repeated.
  std::mt19937 Rng(1234);
  unsigned Irreducible = 0;
  for (unsigned Trial = 0; Trial < 300; ++Trial) {
    LLVMContext Ctx;
    Module M("random", Ctx);
    IRBuilder<> B(Ctx);
    auto *FT = FunctionType::get(B.getVoidTy(), {B.getInt32Ty()}, false);
    Function *F = Function::Create(FT, Function::ExternalLinkage, "f", M);
    // This gives 2 to 31 blocks. Two is the least possible, because Pick takes a remainder by N -
    // 1.
    unsigned N = 2 + Rng() % 30;
    std::vector<BasicBlock *> Blocks;
    for (unsigned I = 0; I < N; ++I)
      Blocks.push_back(BasicBlock::Create(Ctx, "b" + std::to_string(I), F));
    for (unsigned I = 0; I < N; ++I) {
      B.SetInsertPoint(Blocks[I]);
      unsigned Succs = Rng() % 4;
      // An entry block that returned at once would leave a graph with a single reachable block.
      if (Succs == 0 && I == 0)
        Succs = 1;
      if (Succs == 0) {
        B.CreateRetVoid();
        continue;
      }
      // The entry block may have no predecessors.
      auto Pick = [&] { return Blocks[1 + Rng() % (N - 1)]; };
      // The default target is the first successor, so the cases start at 1: with Succs at 3 there
      // is a default and cases 1 and 2. Targets may repeat or be the block itself.
      SwitchInst *SI = B.CreateSwitch(F->getArg(0), Pick(), Succs);
      for (unsigned S = 1; S < Succs; ++S)
        SI->addCase(B.getInt32(S), Pick());
    }
    ASSERT_EQ(vxtest::verify(M), "");

    DominatorTree DT(*F);
    Utility::TransversalBlockIterator It(*F, &DT);
    DenseMap<BasicBlock *, unsigned> Pos;
    for (unsigned I = 0; I < It.size(); ++I) {
      ASSERT_NE(It[I], nullptr);
      EXPECT_TRUE(Pos.try_emplace(It[I], I).second) << "block listed twice";
    }
    unsigned Reachable = 0;
    for (BasicBlock &BB : *F)
      Reachable += DT.isReachableFromEntry(&BB);
    ASSERT_EQ(Pos.size(), Reachable);
    EXPECT_EQ(It[0], &F->getEntryBlock());

    // Forward edges, and whether they form a cycle (Kahn's count).
    DenseMap<BasicBlock *, unsigned> InDegree;
    std::vector<std::pair<BasicBlock *, BasicBlock *>> Forward;
    // An edge is a back edge if its target dominates its source; self loops fall under this as a
    // block dominates itself. Repeated switch targets are stored once, with InDegree raised in
    // step.
    for (auto &Entry : Pos)
      for (BasicBlock *Succ : successors(Entry.first))
        if (!DT.dominates(Succ, Entry.first) &&
            std::find(Forward.begin(), Forward.end(),
                      std::make_pair(Entry.first, Succ)) == Forward.end()) {
          Forward.emplace_back(Entry.first, Succ);
          ++InDegree[Succ];
        }
    // The entry can be the sole start: it has no predecessors, while each other reachable block
    // has at least one forward edge coming in.
    std::vector<BasicBlock *> Ready{&F->getEntryBlock()};
    unsigned Sorted = 0;
    while (!Ready.empty()) {
      BasicBlock *BB = Ready.back();
      Ready.pop_back();
      ++Sorted;
      for (auto &E : Forward)
        if (E.first == BB && --InDegree[E.second] == 0)
          Ready.push_back(E.second);
    }
    // Blocks on a remaining cycle, or behind one, never drop to in-degree zero, so Sorted then
    // stays below Reachable.
    bool Acyclic = Sorted == Reachable;
    Irreducible += !Acyclic;

    for (auto &Entry : Pos) {
      BasicBlock *BB = Entry.first;
      for (auto &Other : Pos) {
        if (Other.first != BB && DT.dominates(Other.first, BB)) {
          EXPECT_LT(Other.second, Entry.second) << "dominator first";
        }
      }
    }
    // With a cycle left, no order could satisfy every edge, so only the dominator rule is checked
    // for such graphs.
    if (Acyclic) {
      for (auto &E : Forward) {
        EXPECT_LT(Pos[E.first], Pos[E.second]) << "trial " << Trial;
      }
    }
  }
  // Without this, a change to the generator could leave the cyclic case untested while the test
  // still passed.
  EXPECT_GT(Irreducible, 10u) << "the sample must hold irreducible graphs";
}

} // namespace
