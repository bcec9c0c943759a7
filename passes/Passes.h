//===- Passes.h - The target's IR transformation passes -------------------===//

#ifndef VX_PASSES_PASSES_H
#define VX_PASSES_PASSES_H

#include "llvm/ADT/StringRef.h"

namespace llvm {
class Function;
class ModulePass;
class FunctionPass;
class Pass;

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

// Work-item values and work-group shapes.
// Records per query ("uses_*" nodes) which kernels reach it.
ModulePass *createMarkupUsedIDsPass();
// Folds local sizes and ids under a required work-group size.
ModulePass *createExpandWorkGroupSizeQueriesPass();
// Splits a work-group copy into per-work-item loads and stores.
ModulePass *createAsyncCopyLowerPass();

// Shape clean-ups around LLVM's optimisers.
// Merges each block into its only predecessor, as GVN would on entry.
FunctionPass *createMergeBlocksIntoPredecessorsPass();
// Sign-extending shift pairs, widened arithmetic, index pairs, read-back
// insertions and conversions that change nothing.
FunctionPass *createReplaceSpuriousOpsPass();
// Hoists loop invariants, splitting insertion chains (a loop pass).
Pass *createExtractLoopInvariantOpsPass();
// A switch on one bit as a conditional branch.
FunctionPass *createOptimiseSwitchesPass();
// PHIs of two insertions as a select; min/max selects as intrinsics.
FunctionPass *createOptimisePhisPass();
// Variable-index lane accesses through the stack; constant shuffles.
FunctionPass *createLowerShufflePass();

// Pointer casts and narrow elements: stack objects accessed with their own
// type; on-chip accesses of the elements the memory holds; global vectors
// of narrow elements as whole words.
FunctionPass *createRemovePointerCastsPass();
FunctionPass *createLowerPointerCastsPass();
FunctionPass *createIntVectorPackPass();

// Fixed-size private arrays that inlining left outside the entry block, and
// the stack save and restore calls around them.
ModulePass *createFixInlinedArraysPass();

// Integers of widths the registers lack (i24, i33, ...) carried in the next
// register width.
ModulePass *createLegaliseIntegerWidthsPass();

// Makes the form of every half value explicit: conversion calls between
// the 16-bit form and the form arithmetic works in.
ModulePass *createHalfSupportPass();

// Gives every image argument of a kernel sampler values of its own.
FunctionPass *createDuplicateSamplerObjectsPass();

// Follows image and sampler operands of the image built-ins back through
// their stack slots to the value first stored there.
ModulePass *CreateLowerImageStackSlots();

// Turns loads and stores of globals at constant offsets into calls that take
// the global and the offset (graphics modules).
ModulePass *createFoldStaticOffsetsPass();

// Merges and bursts kernel memory accesses and moves data that is only read
// to constant memory.
ModulePass *createMemoryOptimisationsPass();

// Gives each by-value kernel argument that is written or whose address
// escapes a private copy at the kernel's entry.
ModulePass *createCopyWrittenByValueArgumentsPass();

} // namespace llvm

#endif
