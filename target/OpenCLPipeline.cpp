//===- OpenCLPipeline.cpp - The pass pipeline of an OpenCL compile --------===//
//
// Takes an OpenCL C, SPIR or HSA module to Varnex: import, built-in body
// writing, inlining, LLVM's optimisers, the target's clean-ups and
// lowerings, and last the Varnex generator. The order is the contract:
// later passes rely on the shapes that earlier ones leave. A comment holds
// the place of each step whose pass comes with another part of the library.
//
//===----------------------------------------------------------------------===//

#include "ZRCTargetMachine.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

#include "generator/VarnexGenerator.h"
#include "opencl2/Passes.h"
#include "passes/Passes.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Transforms/IPO.h"
#include "llvm/Transforms/IPO/AlwaysInliner.h"
#include "llvm/Transforms/IPO/PassManagerBuilder.h"
#include "llvm/Transforms/Scalar.h"
#include "llvm/Transforms/Scalar/GVN.h"
#include "llvm/Transforms/Utils.h"

using namespace llvm;

void ZRCTargetMachine::addPassesToEmitOpenCL(legacy::PassManagerBase &PM,
                                             formatted_raw_ostream &Out) {
  const bool OptOn = !Options.DisableOptimisation;

  PM.add(createSPIRImportPass(this));
  PM.add(createZRCIntrinsicsLoweringPass());
  PM.add(createRemoveDeadFunctionsPass());
  PM.add(createRemovePointerCastsPass());
  PM.add(createPromoteMemoryToRegisterPass());
  PM.add(createMergeBlocksIntoPredecessorsPass());
  PM.add(createGVNPass(/*NoMemDepAnalysis=*/true));
  // Lower indirect calls.
  PM.add(createLowerIndirectCallsPass());
  PM.add(createDuplicateKernelsPass());
  PM.add(createPipeSupportPass());
  PM.add(createMarkupUsedIDsPass());
  PM.add(createBuiltinClassWritersPass(
      /*FastMath=*/TargetMachine::Options.UnsafeFPMath,
      /*FiniteMathOnly=*/TargetMachine::Options.NoInfsFPMath,
      /*ActualLocalSize=*/Options.EnableCoefficientUpdate != 0));
  BuiltinsWriterPass::InstallWriterState(
      /*FastMath=*/TargetMachine::Options.UnsafeFPMath,
      /*FiniteMathOnly=*/TargetMachine::Options.NoInfsFPMath,
      /*ActualLocalSize=*/Options.EnableCoefficientUpdate != 0);
  PM.add(new BuiltinsWriterPass());
  PM.add(createAtomicFuncSupportPass());
  PM.add(createDuplicateKernelsPass());
  PM.add(createGenericAddressSpacePass());
  PM.add(createFunctionCallInliningPass());
  PM.add(createAlwaysInlinerLegacyPass());
  PM.add(createRemoveDeadFunctionsPass());
  PM.add(createExpandWorkGroupSizeQueriesPass());
  if (OptOn) {
    PM.add(createReplaceSpuriousOpsPass());
    PM.add(createLoopSimplifyPass());
    PM.add(createExtractLoopInvariantOpsPass());
  } else {
    initializeAnalysis(*PassRegistry::getPassRegistry());
  }

  {
    PassManagerBuilder Builder;
    Builder.OptLevel = OptOn ? 3 : 0;
    Builder.DisableUnrollLoops = false;
    // The loop vectoriser was off in the optimisers the library was tuned
    // for; LLVM 14 turns it on by default.
    Builder.LoopVectorize = false;
    Builder.SLPVectorize = false;
    Builder.Inliner = createFunctionInliningPass(/*Threshold=*/50);
    Builder.populateModulePassManager(PM);
  }

  PM.add(createRemoveDeadFunctionsPass());
  PM.add(createZRCIntrinsicsLoweringPass());
  if (OptOn)
    PM.add(createPromoteMemoryToRegisterPass());
  PM.add(createReplaceSpuriousOpsPass());
  PM.add(createOptimiseSwitchesPass());
  PM.add(createOptimisePhisPass());
  PM.add(createBreakConstantExpressionsPass());
  PM.add(createAsyncCopyLowerPass());
  PM.add(createLowerPointerCastsPass());
  PM.add(createIntVectorPackPass());
  PM.add(createAggressiveDCEPass());
  PM.add(createCFGSimplificationPass(SimplifyCFGOptions(), nullptr));
  if (OptOn)
    PM.add(createMemoryOptimisationsPass());
  PM.add(createCopyWrittenByValueArgumentsPass());
  PM.add(createDeadStoreEliminationPass());
  PM.add(createGVNPass(/*NoMemDepAnalysis=*/true));
  PM.add(createAggressiveDCEPass());
  PM.add(createGlobalOptimizerPass());
  if (Options.EnableCoefficientUpdate ||
      (OptOn && Options.CoefficientOptimisation))
    PM.add(createCoeffOptPass(Options.EnableCoefficientUpdate != 0));
  if (!OptOn) {
    PM.add(CreateLowerImageStackSlots());
    PM.add(createAggressiveDCEPass());
  }
  PM.add(createSpecialiseKernelEnqueuePass());
  PM.add(createLowerShufflePass());
  PM.add(createDuplicateSamplerObjectsPass());
  PM.add(createBreakConstantExpressionsPass());
  PM.add(createFixInlinedArraysPass());
  PM.add(createLegaliseIntegerWidthsPass());
  PM.add(createExpandNewerIntrinsicsPass());
  PM.add(createHalfSupportPass());
  PM.add(new VarnexGenerator(this, &Out));
}
