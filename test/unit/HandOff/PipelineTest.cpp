//===- PipelineTest.cpp - The OpenCL pipeline's order ---------------------===//

#include "ZRCTargetMachine.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Pass.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Keeps the name of every pass added, in order, and runs nothing.
class RecordingPassManager : public legacy::PassManagerBase {
public:
  // Holds the names in the order of the add calls; record() cuts this list into three parts.
  std::vector<std::string> Names;
  // A pass manager owns the passes it is given, so each one is deleted here. The name is copied
  // into a string first and so outlives its pass. Analyses that a real manager would schedule on
  // demand do not appear, only passes added explicitly.
  void add(Pass *P) override {
    Names.push_back(P->getPassName().str());
    delete P;
  }
};

struct Recorded {
  // Builder includes both of its marker passes, "Annotation2Metadata" and "Annotation Remarks";
  // Before and After exclude them.
  std::vector<std::string> Before, Builder, After;
};

// The passes before LLVM's module pipeline, the pipeline, and after it.
// The RenderScript pipeline when RS is set, on the triple given.
Recorded record(const ZRCTargetMachine::ZRCTMOptions &Options,
                const char *Triple = "zrc64", bool RS = false,
                TargetOptions TO = TargetOptions()) {
  InitialiseVXWriter();
  // The feature string is "RS" or "CL", matching the entry point called further down, so the
  // machine is created for the same language as the pipeline.
  std::unique_ptr<TargetMachine> TM(
      FindTargetByName(Triple)->createTargetMachine(
          Triple, "", RS ? "RS" : "CL", TO, None, None));
  // The cast is not checked at run time, so Triple has to name a target whose machine is a
  // ZRCTargetMachine.
  auto &ZTM = static_cast<ZRCTargetMachine &>(*TM);
  ZTM.setOptions(Options);
  RecordingPassManager PM;
  // Passes may take a reference to the stream when they are created, but none of them runs, so a
  // null stream is enough.
  formatted_raw_ostream Out(nulls());
  if (RS)
    ZTM.addPassesToEmitRS(PM, Out);
  else
    ZTM.addPassesToEmitOpenCL(PM, Out);
  Recorded R;
  // The start marker is searched from the front and the end marker from the back, so the middle
  // part spans everything from the first "Annotation2Metadata" to the last "Annotation Remarks".
  auto First =
      std::find(PM.Names.begin(), PM.Names.end(), "Annotation2Metadata");
  auto Last =
      std::find(PM.Names.rbegin(), PM.Names.rend(), "Annotation Remarks");
  EXPECT_NE(First, PM.Names.end());
  EXPECT_NE(Last, PM.Names.rend());
  // The EXPECT lines above record a failure but do not stop the function, and ASSERT cannot be
  // used where a value is returned. Without this return a missing marker would give the
  // assignments below wrong or reversed iterator ranges.
  if (First == PM.Names.end() || Last == PM.Names.rend())
    return R;
  R.Before.assign(PM.Names.begin(), First);
  // base() of a reverse iterator points one past the element found, so the end marker falls into
  // Builder. For the names A, Annotation2Metadata, X, Annotation Remarks, B this gives Before =
  // {A}, Builder = the three in the middle, and After = {B}.
  R.Builder.assign(First, Last.base());
  R.After.assign(Last.base(), PM.Names.end());
  return R;
}

using Names = std::vector<std::string>;

// The passes that open the OpenCL pipeline whether the optimisers are on or off. A name may stand
// here twice because the pass is added twice, and the position counts. An entry with LLVM's
// default name proves only that some pass without a name of its own sits there, not which one.
const Names Head = {
    "SPIR import pass", "ZRC LLVM intrinsics lowering pass",
    "Dead function removal", "RemovePointerCasts", "Promote Memory to Register",
    // GVN's own block merging, done without its per-merge
    // dominator tree update.
    "Merge blocks into their predecessors", "Global Value Numbering",
    "Lower indirect function calls", "Duplicate Kernels Pass",
    "PipeSupportPass", "Markup used IDs",
    // The class writers keep LLVM's default name.
    "Unnamed pass: implement Pass::getPassName()", "Built-in function writing",
    "AtomicFuncSupportPass", "Duplicate Kernels Pass",
    "Generic address space support", "Function call inlining",
    "Inliner for always_inline functions", "Dead function removal",
    "ExpandWorkGroupSizeQueries"};

// The shuffle lowering keeps LLVM's default pass name.
const char *const LowerShuffleName =
    "Unnamed pass: implement Pass::getPassName()";

// Joins the parts in the order given and keeps duplicates, since the expected lists depend on
// both.
Names concat(std::initializer_list<Names> Parts) {
  Names All;
  for (const Names &P : Parts)
    All.insert(All.end(), P.begin(), P.end());
  return All;
}

TEST(OpenCLPipeline, OptimisationOn) {
  // Zeroed options leave DisableOptimisation at 0, which is the optimising case.
  ZRCTargetMachine::ZRCTMOptions Options = {};
  Recorded R = record(Options);
  // With the optimisers on, three loop passes follow the common head; with them off, the head
  // stands alone.
  EXPECT_EQ(R.Before, concat({Head,
                              {"Replace spurious operations",
                               "Canonicalize natural loops",
                               "Extract Loop-invariant operations"}}));
  EXPECT_EQ(R.After,
            Names({"Dead function removal",
                   "ZRC LLVM intrinsics lowering pass",
                   "Promote Memory to Register",
                   "Replace spurious operations",
                   "OptimiseSwitches",
                   "OptimisePhis",
                   "Break constant expressions",
                   "AsyncCopyLower",
                   "LowerPointerCasts",
                   "Insert integer vector pack and unpack instructions",
                   "Aggressive Dead Code Elimination",
                   "Simplify the CFG",
                   "Memory optimisations",
                   "Copy written by-value arguments",
                   "Dead Store Elimination",
                   "Global Value Numbering",
                   "Aggressive Dead Code Elimination",
                   "Global Variable Optimizer",
                   "Specialise KernelEnqueue per KernelID",
                   LowerShuffleName,
                   "Duplicate sampler objects",
                   "Break constant expressions",
                   "Fix private arrays left by the inliner",
                   "Legalise integer widths",
                   "Expand LLVM 14 intrinsics",
                   "HalfSupportPass",
                   "Varnex generator"}));
  // Level 3 with the inliner of threshold 50 and loop unrolling.
  auto Has = [&](const char *Name) {
    // LLVM's own pipeline is checked for presence, not order or number, so a pass that is added
    // several times still counts as found.
    return std::count(R.Builder.begin(), R.Builder.end(), Name) > 0;
  };
  EXPECT_TRUE(Has("Function Integration/Inlining"));
  EXPECT_TRUE(Has("Unroll loops"));
  EXPECT_FALSE(Has("SLP Vectorizer"));
}

TEST(OpenCLPipeline, OptimisationOff) {
  ZRCTargetMachine::ZRCTMOptions Options = {};
  Options.DisableOptimisation = 1;
  Recorded R = record(Options);
  EXPECT_EQ(R.Before, Head);
  // With the optimisers off, LLVM's pipeline shrinks to these five names. The inliner is still
  // among them, but "Unroll loops" is gone.
  EXPECT_EQ(R.Builder,
            Names({"Annotation2Metadata", "Force set function attributes",
                   "Function Integration/Inlining", "A No-Op Barrier Pass",
                   "Annotation Remarks"}));
  // Compared with the optimising list, "Promote Memory to Register" and "Memory optimisations" are
  // missing, while "Lower image stack slots" and one more "Aggressive Dead Code Elimination"
  // follow the global optimiser.
  EXPECT_EQ(R.After,
            Names({"Dead function removal",
                   "ZRC LLVM intrinsics lowering pass",
                   "Replace spurious operations",
                   "OptimiseSwitches",
                   "OptimisePhis",
                   "Break constant expressions",
                   "AsyncCopyLower",
                   "LowerPointerCasts",
                   "Insert integer vector pack and unpack instructions",
                   "Aggressive Dead Code Elimination",
                   "Simplify the CFG",
                   "Copy written by-value arguments",
                   "Dead Store Elimination",
                   "Global Value Numbering",
                   "Aggressive Dead Code Elimination",
                   "Global Variable Optimizer",
                   "Lower image stack slots",
                   "Aggressive Dead Code Elimination",
                   "Specialise KernelEnqueue per KernelID",
                   LowerShuffleName,
                   "Duplicate sampler objects",
                   "Break constant expressions",
                   "Fix private arrays left by the inliner",
                   "Legalise integer widths",
                   "Expand LLVM 14 intrinsics",
                   "HalfSupportPass",
                   "Varnex generator"}));
}

// The coefficient-update pass is not part of the pipeline yet: the options
// that choose it leave the order as it is.
// Coefficient update, or coefficient optimisation with the optimisers on,
// adds the task pass after the global optimiser; nothing else moves.
TEST(OpenCLPipeline, CoefficientOptionsAddTheTaskPass) {
  // Four cases run: each option with the optimisers on and off. The extra pass is expected in
  // three of them; CoefficientOptimisation with Disable = 1 is the one that leaves the list as it
  // was.
  for (uint8_t Disable : {0, 1}) {
    ZRCTargetMachine::ZRCTMOptions Plain = {};
    Plain.DisableOptimisation = Disable;
    // The baseline is recorded with the same Disable value, so any difference comes from the
    // coefficient option alone.
    Recorded Base = record(Plain);
    for (int Which = 0; Which < 2; ++Which) {
      // The conditional below yields one of the two fields itself, not a copy, so the assignment
      // sets exactly one: CoefficientOptimisation when Which is 0, EnableCoefficientUpdate when it
      // is 1.
      ZRCTargetMachine::ZRCTMOptions Options = Plain;
      (Which ? Options.EnableCoefficientUpdate
             : Options.CoefficientOptimisation) = 1;
      Recorded R = record(Options);
      EXPECT_EQ(R.Before, Base.Before);
      Names Expected = Base.After;
      if (Which || !Disable) {
        auto At = std::find(Expected.begin(), Expected.end(),
                            "Global Variable Optimizer");
        // This stops the test if the name is gone, because At + 1 past the end would be invalid.
        ASSERT_NE(At, Expected.end());
        // Inserting at At + 1 puts the pass directly behind the global optimiser: before
        // "Specialise KernelEnqueue per KernelID" with the optimisers on, before "Lower image
        // stack slots" with them off.
        Expected.insert(At + 1, "CoeffOptPass");
      }
      EXPECT_EQ(R.After, Expected);
    }
  }
}

TEST(RenderScriptPipeline, StepsInOrderByTriple) {
  // Step 8 by the pointer width: SROA on "zrc64", GVN and CFG
  // simplification on "zrc". The optimiser level is 3 whatever the options.
  ZRCTargetMachine::ZRCTMOptions Options = {};
  // In the OpenCL pipeline this option removes "Unroll loops" from LLVM's part. Finding that pass
  // below shows that the RenderScript pipeline ignores the option.
  Options.DisableOptimisation = 1;
  for (bool Wide : {true, false}) {
    // Adds the triple to every failure message in this round, since both rounds share the same
    // checks.
    SCOPED_TRACE(Wide ? "zrc64" : "zrc");
    Recorded R = record(Options, Wide ? "zrc64" : "zrc", /*RS=*/true);
    // Seven passes come before this one, which makes it the eighth step. It is one pass on "zrc64"
    // and two on "zrc", so everything after it sits one place later on "zrc".
    Names Step8 = Wide ? Names({"SROA"})
                       : Names({"Global Value Numbering", "Simplify the CFG"});
    EXPECT_EQ(
        R.Before,
        concat(
            {{"Dead function removal", "Inliner for always_inline functions",
              // The fix-up and the object lowering keep LLVM's default name.
              "Unnamed pass: implement Pass::getPassName()",
              "Unnamed pass: implement Pass::getPassName()",
              "Filterscript Function Conversion Pass", "Function call inlining",
              "Inliner for always_inline functions"},
             Step8,
             {"Dead function removal",
              "Dead Code Elimination",
              "Break constant expressions",
              "Argument Processing Pass",
              "Store global info pass",
              "Module functionalities checking",
              "Dead function removal",
              "Global Variable Optimizer",
              "Break constant expressions",
              "RS Transformation Pass",
              "RS Replace rsGetElementAt Pass",
              "Replace Runtime Constants Pass",
              "RS Create Local Memory Pass",
              "Loop-Closed SSA Form Pass",
              "Canonicalize natural loops",
              "Induction Variable Simplification",
              "RS Loop Unroll Pass",
              "Constant Offset Simplifier",
              "Unnamed pass: implement Pass::getPassName()",
              "Built-in function writing"}}));
    // This list does not depend on the triple. Its last six names, from the second "Break constant
    // expressions" on, are also the last six of the OpenCL lists.
    EXPECT_EQ(R.After,
              Names({"ZRC LLVM intrinsics lowering pass",
                     "Function call inlining",
                     "Inliner for always_inline functions",
                     "Dead function removal",
                     "Promote Memory to Register",
                     "Break constant expressions",
                     "LowerPointerCasts",
                     "Insert integer vector pack and unpack instructions",
                     "Memory optimisations",
                     "Compute Memory Load Optimiser Pass",
                     "RS Expand Selects Pass",
                     "Dead Store Elimination",
                     "Aggressive Dead Code Elimination",
                     LowerShuffleName,
                     "Break constant expressions",
                     "Fix private arrays left by the inliner",
                     "Legalise integer widths",
                     "Expand LLVM 14 intrinsics",
                     "HalfSupportPass",
                     "Varnex generator"}));
    auto Has = [&](const char *Name) {
      return std::count(R.Builder.begin(), R.Builder.end(), Name) > 0;
    };
    EXPECT_TRUE(Has("Function Integration/Inlining"));
    EXPECT_TRUE(Has("Unroll loops"));
    EXPECT_FALSE(Has("SLP Vectorizer"));
  }
}

} // namespace
