//===- Passes.h - The target's IR transformation passes -------------------===//

#ifndef VX_PASSES_PASSES_H
#define VX_PASSES_PASSES_H

#include "llvm/ADT/StringRef.h"

namespace llvm {
class Function;
class ModulePass;
class FunctionPass;

// Turns constant expressions into instructions so that every operand the
// generator meets is a plain value.
ModulePass *createBreakConstantExpressionsPass();

// Expands the memory intrinsics and the target intrinsics that need no
// generator support.
ModulePass *createZRCIntrinsicsLoweringPass();

// Rewrites the intrinsics that LLVM 14's optimisers create into the forms
// the generator translates.
ModulePass *createExpandNewerIntrinsicsPass();

// Call-graph passes: which user functions are inlined, which functions no
// entry point reaches, kernels that code also calls, and RenderScript
// signatures that the front end coerced.
ModulePass *createFunctionCallInliningPass();
ModulePass *createUserFunctionInliningAnalysisPass();
ModulePass *createRemoveDeadFunctionsPass();
ModulePass *createDuplicateKernelsPass();
ModulePass *createCoercedArgumentFixupPass();

// A copy of F named F's name followed by Suffix, appended to F's module;
// F keeps its uses.
Function *CloneFunctionWithSuffix(Function *F, StringRef Suffix);

} // namespace llvm

#endif
