//===- ExtractLoopInvariantOpsTest.cpp - Hoisting reports what it did -----===//
//
// The legacy pass manager keeps every analysis of a loop pass that reports
// no change, so the pass must report each change it makes. A wrapper runs it
// on every loop, as loop-simplify leaves the loops in the pipeline, and
// compares what it reports with whether the function's text changed.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "test/common/ParseIR.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/LoopPass.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/InitializePasses.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/Utils.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace llvm;

namespace {

struct LoopRun {
  std::string Header;
  bool Reported;
  bool Changed;
};

class ReportCheck : public LoopPass {
public:
  static char ID;
  ReportCheck(std::vector<LoopRun> &Runs)
      : LoopPass(ID), Inner(createExtractLoopInvariantOpsPass()), Runs(Runs) {}
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    Inner->getAnalysisUsage(AU);
  }
  bool runOnLoop(Loop *L, LPPassManager &LPM) override {
    Function &F = *L->getHeader()->getParent();
    std::string Before = text(F);
    std::string Header = L->getHeader()->getName().str();
    bool Reported = static_cast<LoopPass &>(*Inner).runOnLoop(L, LPM);
    Runs.push_back({Header, Reported, text(F) != Before});
    return Reported;
  }

private:
  std::unique_ptr<Pass> Inner;
  std::vector<LoopRun> &Runs;

  static std::string text(const Function &F) {
    std::string S;
    raw_string_ostream OS(S);
    F.print(OS);
    return OS.str();
  }
};
char ReportCheck::ID = 0;

struct Case {
  const char *Name;
  const char *IR;
};

// @nested: the inner loop has no preheader, so loop-simplify adds one at the
// end of the outer loop's blocks. The inner run hoists %a into it; the outer
// run reaches %a first through %b, moves it on and fails on %j.
const Case Cases[] = {
    {"nested", R"(
  define void @nested(i32 %n, i32 %m, i32 %k, i32* %p) {
  entry:
    br label %outer
  outer:
    %i = phi i32 [ 0, %entry ], [ %i1, %latch ]
    %c0 = icmp slt i32 %i, %k
    br i1 %c0, label %inner, label %latch
  inner:
    %j = phi i32 [ 0, %outer ], [ %j1, %inner ]
    %a = add i32 %n, %m
    %b = mul i32 %a, %j
    store i32 %b, i32* %p
    %j1 = add i32 %j, 1
    %c1 = icmp slt i32 %j1, %m
    br i1 %c1, label %inner, label %latch
  latch:
    %i1 = add i32 %i, 1
    %c2 = icmp slt i32 %i1, %n
    br i1 %c2, label %outer, label %exit
  exit:
    ret void
  }
)"},
    {"split", R"(
  define void @split(<2 x i32> %v, i32 %a, i32 %b, i32 %n, <2 x i32>* %p) {
  entry:
    br label %loop
  loop:
    %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
    %first = insertelement <2 x i32> %v, i32 %i, i32 0
    %second = insertelement <2 x i32> %first, i32 %a, i32 1
    store <2 x i32> %second, <2 x i32>* %p
    %i1 = add i32 %i, 1
    %c = icmp slt i32 %i1, %n
    br i1 %c, label %loop, label %exit
  exit:
    ret void
  }
)"},
    {"unchanged", R"(
  define void @unchanged(i32 %n, i32* %p) {
  entry:
    br label %loop
  loop:
    %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
    store i32 %i, i32* %p
    %i1 = add i32 %i, 1
    %c = icmp slt i32 %i1, %n
    br i1 %c, label %loop, label %exit
  exit:
    ret void
  }
)"},
};

TEST(ExtractLoopInvariantOps, ReportsEveryChange) {
  PassRegistry &R = *PassRegistry::getPassRegistry();
  initializeCore(R);
  initializeAnalysis(R);
  initializeTransformUtils(R);
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    LLVMContext Ctx;
    std::unique_ptr<Module> M = vxtest::parseIR(Ctx, C.IR);
    ASSERT_TRUE(M);
    std::vector<LoopRun> Runs;
    legacy::PassManager PM;
    PM.add(createLoopSimplifyPass());
    PM.add(new ReportCheck(Runs));
    PM.run(*M);
    EXPECT_FALSE(Runs.empty());
    for (const LoopRun &Run : Runs)
      EXPECT_EQ(Run.Reported, Run.Changed) << "loop " << Run.Header;
    EXPECT_EQ(vxtest::verify(*M), "");
  }
}

} // namespace
