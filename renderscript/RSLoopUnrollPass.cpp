//===- RSLoopUnrollPass.cpp - Unrolling by a divisor of the trip count ----===//
//
// Scripts loop a fixed number of times over small neighbourhoods. A factor
// that divides the trip count needs no remainder loop, and the constant
// offsets it exposes are what the constant offset simplifier folds next.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/LoopPass.h"
#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"
#include "llvm/Transforms/Utils/LoopUtils.h"
#include "llvm/Transforms/Utils/UnrollLoop.h"

using namespace llvm;

namespace {

// Above this many instructions the function is not grown further.
constexpr unsigned FunctionSizeLimit = 3000;
constexpr unsigned LargestFactor = 16;

class RSLoopUnrollPass : public LoopPass {
public:
  static char ID;
  // The loop passes it needs register on first use, not at load time.
  RSLoopUnrollPass() : LoopPass(ID) {
    PassRegistry &R = *PassRegistry::getPassRegistry();
    initializeLoopPassPass(R);
    initializeAssumptionCacheTrackerPass(R);
    initializeTargetTransformInfoWrapperPassPass(R);
  }

  StringRef getPassName() const override { return "RS Loop Unroll Pass"; }
  // The unroller keeps the loop information, the tree and scalar evolution
  // up to date, as the loop pass manager around it needs.
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<AssumptionCacheTracker>();
    AU.addRequired<TargetTransformInfoWrapperPass>();
    getLoopAnalysisUsage(AU);
  }
  bool runOnLoop(Loop *L, LPPassManager &LPM) override;
};

char RSLoopUnrollPass::ID = 0;

// The largest factor up to 16 that divides the trip count; 0 for none (and
// for an unknown trip count, 0).
unsigned chooseFactor(unsigned TripCount) {
  for (unsigned Factor = LargestFactor; TripCount && Factor >= 2; --Factor)
    if (TripCount % Factor == 0)
      return Factor;
  return 0;
}

bool RSLoopUnrollPass::runOnLoop(Loop *L, LPPassManager &LPM) {
  if (skipLoop(L))
    return false;
  DominatorTree &DT = getAnalysis<DominatorTreeWrapperPass>().getDomTree();
  BasicBlock *Exit = L->getUniqueExitBlock();
  if (!L->isLoopSimplifyForm() || !Exit ||
      !L->getCanonicalInductionVariable() || !L->isLCSSAForm(DT))
    return false;
  Function &F = *Exit->getParent();
  if (F.getInstructionCount() > FunctionSizeLimit)
    return false;
  ScalarEvolution &SE = getAnalysis<ScalarEvolutionWrapperPass>().getSE();
  unsigned Factor = chooseFactor(SE.getSmallConstantTripCount(L));
  if (!Factor)
    return false;

  LoopInfo &LI = getAnalysis<LoopInfoWrapperPass>().getLoopInfo();
  AssumptionCache &AC =
      getAnalysis<AssumptionCacheTracker>().getAssumptionCache(F);
  const TargetTransformInfo &TTI =
      getAnalysis<TargetTransformInfoWrapperPass>().getTTI(F);
  OptimizationRemarkEmitter ORE(&F);
  UnrollLoopOptions Options;
  Options.Count = Factor;
  Options.Force = false;
  Options.Runtime = false;
  Options.AllowExpensiveTripCount = false;
  Options.UnrollRemainder = false;
  Options.ForgetAllSCEV = false;
  LoopUnrollResult R = UnrollLoop(L, Options, &LI, &SE, &DT, &AC, &TTI, &ORE,
                                  /*PreserveLCSSA=*/true);
  if (R == LoopUnrollResult::FullyUnrolled)
    LPM.markLoopAsDeleted(*L);
  return R != LoopUnrollResult::Unmodified;
}

} // namespace

Pass *llvm::createRSLoopUnrollPass() { return new RSLoopUnrollPass(); }
