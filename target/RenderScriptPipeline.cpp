//===- RenderScriptPipeline.cpp - The pass pipeline of a RenderScript compile //
//
// Takes a RenderScript or Filterscript module to Varnex: object and
// argument handling, global-usage analysis, runtime constants and local
// memory, built-in body writing, LLVM's optimisers, the target's clean-ups
// and last the Varnex generator. The order is the contract.
//
//===----------------------------------------------------------------------===//

#include "ZRCTargetMachine.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

#include "generator/VarnexGenerator.h"
#include "passes/Passes.h"
#include "platform/kvt/ZrcTriple.h"
#include "renderscript/Passes.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Transforms/IPO.h"
#include "llvm/Transforms/IPO/AlwaysInliner.h"
#include "llvm/Transforms/IPO/PassManagerBuilder.h"
#include "llvm/Transforms/Scalar.h"
#include "llvm/Transforms/Scalar/GVN.h"
#include "llvm/Transforms/Utils.h"

using namespace llvm;

void ZRCTargetMachine::addPassesToEmitRS(legacy::PassManagerBase &PM,
                                         formatted_raw_ostream &Out) {
  PM.add(createRemoveDeadFunctionsPass());
  PM.add(createAlwaysInlinerLegacyPass());
  PM.add(createCoercedArgumentFixupPass());
  PM.add(createRSObjectLoweringPass(this));
  PM.add(createFilterscriptFunctionConversionPass());
  PM.add(createFunctionCallInliningPass());
  PM.add(createAlwaysInlinerLegacyPass());
  if (kvt::isZrc64Triple(getTargetTriple())) {
    PM.add(createSROAPass());
  } else {
    PM.add(createGVNPass(/*NoMemDepAnalysis=*/false));
    PM.add(createCFGSimplificationPass(SimplifyCFGOptions(), nullptr));
  }
  PM.add(createRemoveDeadFunctionsPass());
  PM.add(createDeadCodeEliminationPass());
  PM.add(createBreakConstantExpressionsPass());
  PM.add(createArgumentProcessingPass());
  PM.add(createStoreGlobalInfoPass());
  PM.add(createModuleFunctionalitiesCheckingPass());
  PM.add(createRemoveDeadFunctionsPass());
  PM.add(createGlobalOptimizerPass());
  PM.add(createBreakConstantExpressionsPass());
  PM.add(createRSTransformationPass());
  PM.add(createRSReplaceRsGetElementAtPass());
  PM.add(createReplaceRuntimeConstantsPass());
  PM.add(createRSCreateLocalMemoryPass());
  PM.add(createLCSSAPass());
  PM.add(createLoopSimplifyPass());
  PM.add(createIndVarSimplifyPass());
  PM.add(createRSLoopUnrollPass());
  PM.add(createConstantOffsetSimplifierPass());
  PM.add(createBuiltinClassWritersPass(
      /*FastMath=*/TargetMachine::Options.UnsafeFPMath,
      /*FiniteMathOnly=*/TargetMachine::Options.NoInfsFPMath,
      /*ActualLocalSize=*/false));
  // The table writers see no fast-math flags.
  BuiltinsWriterPass::InstallWriterState(false, false, false);
  PM.add(new BuiltinsWriterPass());

  {
    PassManagerBuilder Builder;
    Builder.OptLevel = 3;
    Builder.DisableUnrollLoops = false;
    // As in the OpenCL pipeline: the vectorisers were off in the optimisers
    // the library was tuned for.
    Builder.LoopVectorize = false;
    Builder.SLPVectorize = false;
    Builder.Inliner = createFunctionInliningPass(/*Threshold=*/50);
    Builder.populateModulePassManager(PM);
  }

  PM.add(createZRCIntrinsicsLoweringPass());
  PM.add(createFunctionCallInliningPass());
  PM.add(createAlwaysInlinerLegacyPass());
  PM.add(createRemoveDeadFunctionsPass());
  PM.add(createPromoteMemoryToRegisterPass());
  PM.add(createBreakConstantExpressionsPass());
  PM.add(createLowerPointerCastsPass());
  PM.add(createIntVectorPackPass());
  PM.add(createMemoryOptimisationsPass());
  PM.add(createComputeMemoryLoadOptimiserPass());
  PM.add(createRSExpandSelectsPass());
  PM.add(createDeadStoreEliminationPass());
  PM.add(createAggressiveDCEPass());
  PM.add(createLowerShufflePass());
  PM.add(createBreakConstantExpressionsPass());
  PM.add(createFixInlinedArraysPass());
  PM.add(createLegaliseIntegerWidthsPass());
  PM.add(createExpandNewerIntrinsicsPass());
  PM.add(createHalfSupportPass());
  PM.add(new VarnexGenerator(this, &Out));
}
