//===- ExpandSelectsTest.cpp - Loads through choices of bases, run --------===//
//
// Every case runs on the IR execution bench before and after the pass over
// all conditions and a spread of indices; the module verifies and the
// dominator tree the pass kept up to date equals a fresh one.
//
//===----------------------------------------------------------------------===//

#include "RSFixture.h"

#include "platform/android/log.h"
#include "renderscript/Passes.h"
#include "test/bench/ExecutionBench.h"

#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include "gtest/gtest.h"

#include <random>

using namespace llvm;
using vxtest::parseScript;

namespace {

// Checks the pass that turns one load through a chosen pointer into one load for each possible
// base, so that each load has a known address space. The Cases table feeds a parameterized test
// that executes f before and after the rewrite and compares results, load counts and log text. Two
// further tests go through the pass manager and look at the exact block layout and at a base that
// cannot be placed. No value occurs in two of the arrays, so a load from the wrong base changes
// the result.
const char *Globals = R"(
@G2 = addrspace(2) global [8 x float] [float 1.0, float 2.0, float 3.0, float 4.0, float 5.0, float 6.0, float 7.0, float 8.0]
@G1 = addrspace(1) global [8 x float] [float 10.0, float 20.0, float 30.0, float 40.0, float 50.0, float 60.0, float 70.0, float 80.0]
@H1 = addrspace(1) global [8 x float] [float 0.5, float 0.25, float 0.125, float 1.5, float 2.5, float 3.5, float 4.5, float 5.5]
declare float @opaque()
)";
// Each of these macros is a string piece holding a constant expression: the array cast to the
// generic address space, then a pointer to its element 0. Adjacent literals join, so a macro can
// stand between two raw strings inside a Body.
#define CE2                                                                    \
  "getelementptr ([8 x float], [8 x float]* addrspacecast ([8 x "              \
  "float] addrspace(2)* @G2 to [8 x float]*), i32 0, i32 0)"
#define CE1                                                                    \
  "getelementptr ([8 x float], [8 x float]* addrspacecast ([8 x "              \
  "float] addrspace(1)* @G1 to [8 x float]*), i32 0, i32 0)"
// H1 shares address space 1 with G1, which lets the nested case choose among three bases that lie
// in only two spaces.
#define CH1                                                                    \
  "getelementptr ([8 x float], [8 x float]* addrspacecast ([8 x "              \
  "float] addrspace(1)* @H1 to [8 x float]*), i32 0, i32 0)"

// f(c, e, i): c and e are conditions, i an index in 0..7.
struct Case {
  // Also used as the parameter name in the test's full name, so it must be unique and hold no
  // spaces or punctuation.
  const char *Name;
  // Must define @f with three i32 parameters and a float result, because both benches call it
  // through that C++ signature.
  const char *Body;
  // Loads the pass must leave in f: 1 when it keeps the load.
  unsigned LoadsAfter;
  // Null means that the pass must report a change and log nothing. Otherwise the pass must report
  // no change and its log must contain this text.
  const char *Warning;
};

// In SelectOfTwoSpaces, c = 1 and i = 2 read 3.0 from G2, while c = 0 reads 30.0 from G1. The loop
// case tests its bound after the body, so i = 0 still runs once and i = 7 reads indices 0 to 6,
// inside the arrays. With c = 1, e = 0 and i = 3 it sums 0.5 + 0.25 + 0.125 = 0.875 from H1.
const Case Cases[] = {
    {"SelectOfTwoSpaces", R"(
define float @f(i32 %c, i32 %e, i32 %i) {
entry:
  %b = icmp ne i32 %c, 0
  %p = select i1 %b, float* )" CE2 ", float* " CE1 R"(
  %q = getelementptr float, float* %p, i32 %i
  %v = load float, float* %q, align 4
  ret float %v
})",
     2, nullptr},
    {"PHIOfIfElse", R"(
define float @f(i32 %c, i32 %e, i32 %i) {
entry:
  %b = icmp ne i32 %c, 0
  br i1 %b, label %then, label %else
then:
  %a = addrspacecast [8 x float] addrspace(2)* @G2 to [8 x float]*
  br label %join
else:
  %o = addrspacecast [8 x float] addrspace(1)* @G1 to [8 x float]*
  br label %join
join:
  %p = phi [8 x float]* [ %o, %else ], [ %a, %then ]
  %q = getelementptr [8 x float], [8 x float]* %p, i32 0, i32 %i
  %v = load float, float* %q
  ret float %v
})",
     2, nullptr},
    {"SwitchPredecessor", R"(
define float @f(i32 %c, i32 %e, i32 %i) {
entry:
  %b = icmp ne i32 %c, 0
  %p = select i1 %b, float* )" CE2 ", float* " CE1 R"(
  switch i32 %e, label %join [ i32 1, label %other ]
other:
  br label %join
join:
  %x = phi float [ 1.0, %entry ], [ 2.0, %other ]
  %q = getelementptr float, float* %p, i32 %i
  %v = load float, float* %q
  %r = fadd float %v, %x
  ret float %r
})",
     2, nullptr},
    {"NestedSelectsInALoop", R"(
define float @f(i32 %c, i32 %e, i32 %i) {
entry:
  br label %loop
loop:
  %n = phi i32 [ 0, %entry ], [ %n1, %loop ]
  %s = phi float [ 0.0, %entry ], [ %s1, %loop ]
  %b = icmp ne i32 %c, 0
  %d = icmp ne i32 %e, 0
  %in = select i1 %d, float* )" CE2 ", float* " CH1 R"(
  %p = select i1 %b, float* %in, float* )" CE1 R"(
  %q = getelementptr float, float* %p, i32 %n
  %v = load float, float* %q
  %s1 = fadd float %s, %v
  %n1 = add i32 %n, 1
  %more = icmp ult i32 %n1, %i
  br i1 %more, label %loop, label %exit
exit:
  ret float %s1
})",
     3, nullptr},
    // c && e: the false edge of c and of e both reach the else arm, so c
    // alone does not choose the PHI's value.
    {"AndConditionKeepsTheLoad", R"(
define float @f(i32 %c, i32 %e, i32 %i) {
entry:
  %bc = icmp ne i32 %c, 0
  br i1 %bc, label %s0, label %else
s0:
  %be = icmp ne i32 %e, 0
  br i1 %be, label %then, label %else
then:
  br label %join
else:
  br label %join
join:
  %p = phi float* [ )" CE2 R"(, %then ], [ )" CE1 R"(, %else ]
  %q = getelementptr float, float* %p, i32 %i
  %v = load float, float* %q
  ret float %v
})",
     1, "Unable to replace load instruction."},
    {"UnsupportedCallArm", R"(
define float @f(i32 %c, i32 %e, i32 %i) {
entry:
  %b = icmp ne i32 %c, 0
  %x = call float* @other()
  %p = select i1 %b, float* )" CE2 R"(, float* %x
  %q = getelementptr float, float* %p, i32 %i
  %v = load float, float* %q
  ret float %v
}
define float* @other() {
  ret float* )" CE1 R"(
})",
     1, "Unsupported function found while replacing load"},
    // The walk cannot pass an address-space cast of a choice.
    {"UnwalkableBaseKeepsTheLoad", R"(
define float @f(i32 %c, i32 %e, i32 %i) {
entry:
  %b = icmp ne i32 %c, 0
  %s = select i1 %b, [8 x float] addrspace(1)* @G1, [8 x float] addrspace(1)* @H1
  %a = addrspacecast [8 x float] addrspace(1)* %s to [8 x float]*
  %p = select i1 %b, [8 x float]* %a, [8 x float]* addrspacecast ([8 x float] addrspace(2)* @G2 to [8 x float]*)
  %q = getelementptr [8 x float], [8 x float]* %p, i32 0, i32 %i
  %v = load float, float* %q
  ret float %v
})",
     1, "Unable to replace load instruction."},
};

// Only carries the Case parameter for TEST_P. The plain TESTs that use the same suite name derive
// from ::testing::Test and have no GetParam().
class RSExpandSelects : public ::testing::TestWithParam<Case> {};

TEST_P(RSExpandSelects, SameResultsAndAValidTree) {
  const Case &C = GetParam();
  LLVMContext Ctx;
  auto S = parseScript(Ctx, std::string(Globals) + C.Body);
  ASSERT_TRUE(S.M);
  // Must be built before the pass runs, because the pass edits S.M in place and this bench
  // supplies the reference results.
  vxbench::ExecutionBench Before(*S.M);
  ASSERT_TRUE(Before.ok()) << Before.error();

  Function &F = *S.fn("f");
  // Built on the old control flow and handed over by reference. Recomputing it after the call
  // would hide an update that the pass missed.
  DominatorTree DT(F);
  // The log is shared by the whole process, so a message left by an earlier case could satisfy or
  // spoil the checks below.
  vxlog_clear();
  bool Changed = expandSelectsInFunction(F, *S.CI, DT);
  EXPECT_EQ(Changed, C.Warning == nullptr) << C.Name;
  EXPECT_EQ(vxtest::verify(*S.M), "") << C.Name;
  EXPECT_TRUE(DT.verify()) << C.Name;
  // Counts loads in the code, not loads executed: a split over two bases leaves 2 although one run
  // takes a single arm, and the nested selects leave 3.
  EXPECT_EQ(vxtest::countLoads(F), C.LoadsAfter) << C.Name;
  std::string Log = vxtest::logText();
  if (C.Warning)
    EXPECT_NE(Log.find(C.Warning), std::string::npos) << C.Name << ": " << Log;
  else
    EXPECT_EQ(Log, "") << C.Name;

  vxbench::ExecutionBench After(*S.M);
  ASSERT_TRUE(After.ok()) << After.error();
  // The fixed seed gives the same indices on each run, so a failure can be repeated.
  std::mt19937 Random(44);
  // The low bit of Cond is c and the high bit is e, so Cond = 2 means c = 0 and e = 1. Six indices
  // for each of the four pairs make 24 comparisons.
  for (int Cond = 0; Cond < 4; ++Cond)
    for (int K = 0; K < 6; ++K) {
      int I = static_cast<int>(Random() % 8);
      int Args[3] = {Cond & 1, Cond >> 1, I};
      float Want = Before.call<float(int, int, int)>("f", Args[0], Args[1], I);
      float Got = After.call<float(int, int, int)>("f", Args[0], Args[1], I);
      // Exact float comparison is right here: the rewrite changes where a value is loaded from,
      // not the order of the additions.
      EXPECT_EQ(Got, Want) << C.Name << " c=" << Args[0] << " e=" << Args[1]
                           << " i=" << I;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RSExpandSelects, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case> &I) {
                           return std::string(I.param.Name);
                         });

// H ends with the branch on c, each arm holds its own load, and BB starts
// with the PHI of the two; the loads keep their alignment and volatility.
TEST(RSExpandSelects, DiamondShapeKeepsTheLoadsFlags) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, std::string(Globals) + R"(
define float @f(i32 %c, i32 %e, i32 %i) {
entry:
  %b = icmp ne i32 %c, 0
  %p = select i1 %b, float* )" CE2 ", float* " CE1 R"(
  %q = getelementptr float, float* %p, i32 %i
  %v = load volatile float, float* %q, align 2
  ret float %v
})");
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createRSExpandSelectsPass()});
  ASSERT_EQ(vxtest::verify(*S.M), "");
  Function &F = *S.fn("f");
  // One split of the entry block gives four blocks: the head, two arms and the tail. The
  // references below rely on this count and on that order.
  ASSERT_EQ(F.size(), 4u);
  auto It = F.begin();
  BasicBlock &H = *It++, &TB = *It++, &FB = *It++, &BB = *It;
  auto *Br = dyn_cast<BranchInst>(H.getTerminator());
  ASSERT_TRUE(Br && Br->isConditional());
  // Successor 0 is the one taken when the condition is true, so TB must hold the load from the
  // select's first base.
  EXPECT_EQ(Br->getSuccessor(0), &TB);
  EXPECT_EQ(Br->getSuccessor(1), &FB);
  for (BasicBlock *Arm : {&TB, &FB}) {
    auto *L = dyn_cast<LoadInst>(&Arm->front());
    ASSERT_NE(L, nullptr);
    EXPECT_TRUE(L->isVolatile());
    EXPECT_EQ(L->getAlign().value(), 2u);
  }
  // GEPOperator matches both a GEP instruction and a constant expression. Either form will do, as
  // long as the arm indexes from its own base and no longer loads through the select.
  EXPECT_NE(
      dyn_cast<GEPOperator>(cast<LoadInst>(TB.front()).getPointerOperand()),
      nullptr);
  auto *PN = dyn_cast<PHINode>(&BB.front());
  ASSERT_NE(PN, nullptr);
  EXPECT_EQ(PN->getIncomingBlock(0), &TB);
  EXPECT_EQ(PN->getIncomingValue(0), &TB.front());
}

// In a script every global decides as constant memory; a base the
// address-space rules do not place leaves the load alone.
TEST(RSExpandSelects, UndecidedScriptBaseKeepsTheLoad) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
@g = global [4 x float] zeroinitializer
define float @f(i1 %b, i64 %x) {
  %r = inttoptr i64 %x to [4 x float]*
  %p = select i1 %b, [4 x float]* @g, [4 x float]* %r
  %q = getelementptr [4 x float], [4 x float]* %p, i32 0, i32 1
  %v = load float, float* %q
  ret float %v
}
!#rs_export_foreach_name = !{!0}
!0 = !{!"root"}
)");
  ASSERT_TRUE(S.M);
  // The metadata naming root makes the module a script. The outcome below depends on the script's
  // address-space rules, so the test stops if another API was detected.
  ASSERT_EQ(S.CI->mAPI, ComputeInfo::API_RenderScript);
  vxlog_clear();
  vxtest::runPasses(*S.M, {createRSExpandSelectsPass()});
  EXPECT_EQ(vxtest::verify(*S.M), "");
  EXPECT_EQ(vxtest::countLoads(*S.fn("f")), 1u);
  // A single block shows that the pass gave up before it split anything. %r comes from an integer,
  // so one arm has no base that could be placed, although @g on the other arm has one.
  EXPECT_EQ(S.fn("f")->size(), 1u);
  EXPECT_NE(vxtest::logText().find("Unable to replace load instruction."),
            std::string::npos);
}

} // namespace
