//===- OpenGLPipeline.cpp - The pass pipeline of a GLSL or SPIR-V shader --===//
//
// The graphics driver builds its own pass manager, creates the target
// machine through the registry and asks for this pipeline with a flag word
// that chooses the optional groups: built-in writing with inlining (0x44),
// the interprocedural group (0x100), jump threading (0x0A) and the loop
// group (0x10). Unlike the other pipelines this one adds the target's cost
// model itself. The order is the contract.
//
//===----------------------------------------------------------------------===//

#include "ZRCTargetMachine.h"

#include "BuiltinsWriterPass.h"

#include "generator/VarnexGenerator.h"
#include "graphics/Passes.h"
#include "passes/Passes.h"
#include "renderscript/Passes.h"

#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Transforms/IPO.h"
#include "llvm/Transforms/IPO/AlwaysInliner.h"
#include "llvm/Transforms/IPO/FunctionAttrs.h"
#include "llvm/Transforms/InstCombine/InstCombine.h"
#include "llvm/Transforms/Scalar.h"
#include "llvm/Transforms/Scalar/GVN.h"
#include "llvm/Transforms/Utils.h"
#include "llvm/Transforms/Utils/UnifyFunctionExitNodes.h"

using namespace llvm;

namespace {
enum : unsigned {
  GLWriteBuiltins = 0x44,
  GLInterprocedural = 0x100,
  GLJumpThreading = 0x0A,
  GLLoops = 0x10,
};

// The generator is added to a pass manager that the caller runs after this
// function returns: the stream it is given must outlive the call. Graphics
// entry points write nothing to it.
formatted_raw_ostream &discardStream() {
  static formatted_raw_ostream Discard(nulls());
  return Discard;
}
} // namespace

void ZRCTargetMachine::addPassesToEmitOpenGL(legacy::PassManagerBase &PM,
                                             unsigned Flags) {
  initializeAnalysis(*PassRegistry::getPassRegistry());
  PM.add(createTargetTransformInfoWrapperPass(getTargetIRAnalysis()));

  if (Flags & GLWriteBuiltins) {
    BuiltinsWriterPass::InstallWriterState(
        /*FastMath=*/TargetMachine::Options.UnsafeFPMath,
        /*FiniteMathOnly=*/TargetMachine::Options.NoInfsFPMath,
        /*ActualLocalSize=*/false);
    PM.add(new BuiltinsWriterPass());
    PM.add(createUserFunctionInliningAnalysisPass());
    PM.add(createFunctionCallInliningPass());
    PM.add(createAlwaysInlinerLegacyPass());
    PM.add(createRemoveDeadFunctionsPass());
    PM.add(createDeadArgEliminationPass());
  }
  // Ray payloads are still in memory here, where the store analysis of the
  // ray lowering needs them.
  PM.add(createLowerRayTracingPass());

  PM.add(createPromoteMemoryToRegisterPass());
  PM.add(createGVNPass(/*NoMemDepAnalysis=*/false));
  PM.add(createBasicAAWrapperPass());
  PM.add(createGlobalOptimizerPass());

  if (Flags & GLInterprocedural) {
    if (Flags & GLWriteBuiltins)
      PM.add(createPostOrderFunctionAttrsLegacyPass());
    PM.add(createIPSCCPPass());
    PM.add(createFunctionInliningPass(/*Threshold=*/50));
  }

  PM.add(createZRCIntrinsicsLoweringPass());
  PM.add(createEarlyCSEPass());
  PM.add(createSROAPass());
  PM.add(createEarlyCSEPass());
  if (Flags & GLJumpThreading)
    PM.add(createJumpThreadingPass(/*FreezeSelectCond=*/false,
                                   /*Threshold=*/-1));
  PM.add(createCFGSimplificationPass(SimplifyCFGOptions(), nullptr));
  PM.add(createInstructionCombiningPass());
  PM.add(createReassociatePass());

  if (Flags & GLLoops) {
    PM.add(createLoopRotatePass(/*MaxHeaderSize=*/-1));
    PM.add(createLoopUnswitchPass(/*OptimizeForSize=*/false));
    PM.add(createInstructionCombiningPass());
    PM.add(createEarlyCSEPass());
    PM.add(createIndVarSimplifyPass());
    PM.add(createLoopDeletionPass());
    PM.add(createLoopUnrollPass(/*OptLevel=*/3, /*OnlyWhenForced=*/false,
                                /*ForgetAllSCEV=*/false, /*Threshold=*/-1,
                                /*Count=*/-1, /*AllowPartial=*/-1,
                                /*Runtime=*/-1, /*UpperBound=*/-1,
                                /*AllowPeeling=*/-1));
  }

  PM.add(createSCCPPass());
  if (Flags & GLJumpThreading)
    PM.add(createJumpThreadingPass(/*FreezeSelectCond=*/false,
                                   /*Threshold=*/-1));

  PM.add(createRSExpandSelectsPass());
  PM.add(createDeadStoreEliminationPass());
  PM.add(createAggressiveDCEPass());
  PM.add(createUnifyFunctionExitNodesPass());
  PM.add(createBreakConstantExpressionsPass());
  PM.add(createLowerPointerCastsPass());
  PM.add(createIntVectorPackPass());
  PM.add(createLowerShufflePass());
  PM.add(createGLSLMetricsPass());
  PM.add(createAggressiveDCEPass());
  PM.add(createFoldStaticOffsetsPass());
  // LLVM 14's intrinsics reach the generator in the forms it translates.
  PM.add(createFixInlinedArraysPass());
  PM.add(createLegaliseIntegerWidthsPass());
  PM.add(createExpandNewerIntrinsicsPass());
  PM.add(new VarnexGenerator(this, &discardStream()));
}
