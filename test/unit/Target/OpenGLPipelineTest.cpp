//===- OpenGLPipelineTest.cpp - The graphics pipeline's passes by flag word //

#include "ZRCTargetMachine.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <memory>
#include <string>
#include <vector>

using namespace llvm;

namespace {
// Keeps the names of the passes it is given, in order, and runs none.
class PassNameRecorder : public legacy::PassManagerBase {
public:
  std::vector<std::string> Names;
  // A pass manager owns the passes it is given, so this one has to delete them. The name is copied
  // first, because the reference returned may point into the pass.
  void add(Pass *P) override {
    Names.push_back(P->getPassName().str());
    delete P;
  }
};

// Builds a new target machine for each call, so no state passes from one flag word to the next.
// Only the adding of passes is exercised; no module is involved.
std::vector<std::string> passesFor(unsigned Flags) {
  InitialiseVXWriter();
  const Target *T = FindTargetByName("zrc64");
  EXPECT_NE(T, nullptr);
  std::unique_ptr<TargetMachine> TM(
      T->createTargetMachine("zrc64", "", "GL", TargetOptions(), None, None));
  PassNameRecorder PM;
  // The registry hands back the base class, while addPassesToEmitOpenGL belongs to the derived
  // one. The cast holds because zrc64 creates that machine.
  static_cast<ZRCTargetMachine &>(*TM).addPassesToEmitOpenGL(PM, Flags);
  return PM.Names;
}

// The steps of the pipeline: a step's passes are added when the flag word
// has any bit of Any (every word when Any is 0) and all bits of All.
struct Step {
  // For example, {0x100, 0x44} accepts 0x144 but refuses 0x100 and 0x104, since both bits of All
  // must be set. {0x44, 0} is content with 0x04 or 0x40 alone.
  unsigned Any, All;
  std::vector<std::string> Passes;
};

// The order of the rows is the order of the pipeline, and the comparison is exact, so a pass
// added, moved or renamed must be changed here too. A group that occurs twice, such as jump
// threading, needs a row at each place.
const std::vector<Step> &steps() {
  static const std::vector<Step> Steps = {
      {0, 0, {"Target Transform Information"}},
      {0x44,
       0,
       {"Built-in function writing", "User Function inlining analysis",
        "Function call inlining", "Inliner for always_inline functions",
        "Dead function removal", "Dead Argument Elimination"}},
      {0, 0, {"Lower ray tracing operations"}},
      {0,
       0,
       {"Promote Memory to Register", "Global Value Numbering",
        "Basic Alias Analysis (stateless AA impl)",
        "Global Variable Optimizer"}},
      {0x100, 0x44, {"Deduce function attributes"}},
      {0x100,
       0,
       {"Interprocedural Sparse Conditional Constant Propagation",
        "Function Integration/Inlining"}},
      {0,
       0,
       {"ZRC LLVM intrinsics lowering pass", "Early CSE", "SROA", "Early CSE"}},
      {0x0A, 0, {"Jump Threading"}},
      {0,
       0,
       {"Simplify the CFG", "Combine redundant instructions",
        "Reassociate expressions"}},
      {0x10,
       0,
       {"Rotate Loops", "Unswitch loops", "Combine redundant instructions",
        "Early CSE", "Induction Variable Simplification", "Delete dead loops",
        "Unroll loops"}},
      {0, 0, {"Sparse Conditional Constant Propagation"}},
      {0x0A, 0, {"Jump Threading"}},
      {0,
       0,
       {"RS Expand Selects Pass", "Dead Store Elimination",
        "Aggressive Dead Code Elimination", "Unify function exit nodes",
        "Break constant expressions", "LowerPointerCasts",
        "Insert integer vector pack and unpack instructions",
        "Unnamed pass: implement Pass::getPassName()" /* shuffle lowering */,
        "GLSL metrics pass to break down non aligned",
        "Aggressive Dead Code Elimination", "Fold static offsets",
        "Fix private arrays left by the inliner", "Legalise integer widths",
        "Expand LLVM 14 intrinsics", "Varnex generator"}},
  };
  return Steps;
}

std::vector<std::string> expectedFor(unsigned Flags) {
  std::vector<std::string> Names;
  for (const Step &S : steps())
    if ((!S.Any || (Flags & S.Any)) && (Flags & S.All) == S.All)
      Names.insert(Names.end(), S.Passes.begin(), S.Passes.end());
  return Names;
}

// Compares whole names, so "Function call inlining" does not count towards a longer name that
// contains it.
size_t count(const std::vector<std::string> &Names, StringRef Name) {
  size_t N = 0;
  for (const std::string &S : Names)
    N += Name == S;
  return N;
}
} // namespace

TEST(OpenGLPipeline, PassesByFlagWord) {
  // The six bits that steps() tests are tried one at a time, and 0x15E sets them all. 0xFFFFFEA1
  // is the complement of 0x15E: it sets every other bit and must give the same list as 0.
  for (unsigned Flags : {0u, 0x44u, 0x100u, 0x144u, 0x02u, 0x08u, 0x10u, 0x15Eu,
                         0x04u, 0x40u, 0xFFFFFEA1u}) {
    SCOPED_TRACE(Flags);
    EXPECT_EQ(passesFor(Flags), expectedFor(Flags));
  }
}

TEST(OpenGLPipeline, FlagWordEdges) {
  // These counts are written out by hand and not taken from steps(), so a mistake in that table
  // cannot hide itself here.
  struct Row {
    unsigned Flags;
    const char *Pass;
    size_t Count;
  } Rows[] = {
      // Word 0: no built-in writing, no inlining.
      {0, "Built-in function writing", 0},
      {0, "Function call inlining", 0},
      {0, "Function Integration/Inlining", 0},
      {0, "Jump Threading", 0},
      {0, "Rotate Loops", 0},
      // 0x100 without 0x44: the interprocedural group without the
      // attribute deduction.
      {0x100, "Interprocedural Sparse Conditional Constant Propagation", 1},
      {0x100, "Function Integration/Inlining", 1},
      {0x100, "Deduce function attributes", 0},
      {0x144, "Deduce function attributes", 1},
      // Either jump-threading bit adds it twice.
      {0x02, "Jump Threading", 2},
      {0x08, "Jump Threading", 2},
      {0x10, "Unroll loops", 1},
      {0x15E, "Jump Threading", 2},
      {0x15E, "Built-in function writing", 1},
  };
  for (const Row &R : Rows) {
    // The word appears in decimal in a failure message: 0x15E is shown as 350.
    SCOPED_TRACE(std::to_string(R.Flags) + " " + R.Pass);
    EXPECT_EQ(count(passesFor(R.Flags), R.Pass), R.Count);
  }
  // The generator is last, the intrinsic rewrite directly before it.
  std::vector<std::string> Names = passesFor(0x15E);
  // Stops the test on a shorter list, for which the unsigned Names.size() - 2 below would wrap
  // round.
  ASSERT_GE(Names.size(), 2u);
  EXPECT_EQ(Names.back(), "Varnex generator");
  EXPECT_EQ(Names[Names.size() - 2], "Expand LLVM 14 intrinsics");
}
