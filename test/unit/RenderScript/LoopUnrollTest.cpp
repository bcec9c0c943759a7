//===- LoopUnrollTest.cpp - Factors, limits and results of the unroller ---===//
//
// Each loop sums a[i] + i over its trip count; the factor shows as the
// number of loads left, and the bench runs the function before and after on
// random arrays.
//
//===----------------------------------------------------------------------===//

#include "RSFixture.h"

#include "renderscript/Passes.h"
#include "test/bench/ExecutionBench.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <random>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// START and STEP make the induction variable; BOUND ends it; EXTRA holds
// instructions for the entry block.
std::string loopIR(const std::string &Start, const std::string &Step,
                   const std::string &Bound, const std::string &Extra = "") {
  return R"(
define i32 @f(i32* %a, i32 %n) {
entry:
)" + Extra +
         R"(
  br label %loop
loop:
  %i = phi i32 [ )" +
         Start + R"(, %entry ], [ %i1, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s1, %loop ]
  %p = getelementptr i32, i32* %a, i32 %i
  %v = load i32, i32* %p
  %m = add i32 %v, %i
  %s1 = add i32 %s, %m
  %i1 = add i32 %i, )" +
         Step + R"(
  %c = icmp ult i32 %i1, )" +
         Bound + R"(
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %s1, %loop ]
  ret i32 %r
}
)";
}

const char *TwoExits = R"(
define i32 @f(i32* %a, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %latch ]
  %s = phi i32 [ 0, %entry ], [ %s1, %latch ]
  %p = getelementptr i32, i32* %a, i32 %i
  %v = load i32, i32* %p
  %neg = icmp slt i32 %v, -1000
  br i1 %neg, label %early, label %latch
latch:
  %s1 = add i32 %s, %v
  %i1 = add i32 %i, 1
  %c = icmp ult i32 %i1, 32
  br i1 %c, label %loop, label %exit
early:
  ret i32 -1
exit:
  %r = phi i32 [ %s1, %latch ]
  ret i32 %r
}
)";

// Runs the pass on IR and compares the bench before and after; answers the
// loads left in f.
unsigned unrollAndCompare(const std::string &IR, const std::string &Name) {
  LLVMContext Ctx;
  auto S = vxtest::parseScript(Ctx, IR);
  EXPECT_TRUE(S.M) << Name;
  if (!S.M)
    return 0;
  vxbench::ExecutionBench Before(*S.M);
  vxtest::runPasses(*S.M, {createRSLoopUnrollPass()});
  EXPECT_EQ(vxtest::verify(*S.M), "") << Name;
  vxbench::ExecutionBench After(*S.M);
  EXPECT_TRUE(Before.ok() && After.ok()) << Before.error() << After.error();
  std::mt19937 Random(114);
  std::vector<int32_t> A(512);
  for (int K = 0; K < 3; ++K) {
    for (int32_t &X : A)
      X = static_cast<int32_t>(Random() % 200) - 100;
    int32_t Want = Before.call<int32_t(int32_t *, int32_t)>("f", A.data(), 40);
    int32_t Got = After.call<int32_t(int32_t *, int32_t)>("f", A.data(), 40);
    EXPECT_EQ(Got, Want) << Name;
  }
  return vxtest::countLoads(*S.fn("f"));
}

TEST(RSLoopUnroll, FactorsOverTripCounts) {
  // Trip count and the loads left: the factor, the trip count itself when
  // it is fully unrolled, 1 when the loop stays.
  struct Row {
    unsigned TripCount, Loads;
  } const Rows[] = {{16, 16}, {32, 16}, {48, 16}, {30, 15}, {28, 14},
                    {26, 13}, {24, 12}, {22, 11}, {20, 10}, {27, 9},
                    {56, 14}, {35, 7},  {25, 5},  {34, 2},  {9, 9},
                    {1, 1},   {17, 1},  {19, 1},  {437, 1}};
  for (const Row &R : Rows) {
    std::string N = std::to_string(R.TripCount);
    EXPECT_EQ(unrollAndCompare(loopIR("0", "1", N), "trip count " + N), R.Loads)
        << "trip count " << N;
  }
}

TEST(RSLoopUnroll, LoopsItLeavesAlone) {
  struct Row {
    const char *Name;
    std::string IR;
  } const Rows[] = {
      {"NoCanonicalInductionVariable", loopIR("1", "1", "33")},
      {"StepOfTwo", loopIR("0", "2", "64")},
      {"UnknownTripCount", loopIR("0", "1", "%n")},
      {"TwoExitBlocks", TwoExits},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(unrollAndCompare(R.IR, R.Name), 1u) << R.Name;
}

// The function's size decides, loop included: 3000 instructions unroll,
// 3001 do not.
TEST(RSLoopUnroll, FunctionSizeLimit) {
  for (unsigned Size : {3000u, 3001u}) {
    std::string Base = loopIR("0", "1", "8");
    LLVMContext Ctx;
    auto Probe = vxtest::parseScript(Ctx, Base);
    ASSERT_TRUE(Probe.M);
    unsigned Own = Probe.fn("f")->getInstructionCount();
    std::string Pad = "  %pad0 = add i32 %n, 1\n";
    for (unsigned I = 1; I < Size - Own; ++I)
      Pad += "  %pad" + std::to_string(I) + " = add i32 %pad" +
             std::to_string(I - 1) + ", 1\n";
    std::string IR = loopIR("0", "1", "8", Pad);
    LLVMContext Ctx2;
    auto S = vxtest::parseScript(Ctx2, IR);
    ASSERT_TRUE(S.M);
    ASSERT_EQ(S.fn("f")->getInstructionCount(), Size);
    EXPECT_EQ(unrollAndCompare(IR, std::to_string(Size)),
              Size == 3000 ? 8u : 1u)
        << Size;
  }
}

} // namespace
