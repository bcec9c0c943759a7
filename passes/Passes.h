//===- Passes.h - The target's IR transformation passes -------------------===//

#ifndef VX_PASSES_PASSES_H
#define VX_PASSES_PASSES_H

namespace llvm {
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

// Merges and bursts kernel memory accesses and moves data that is only read
// to constant memory.
ModulePass *createMemoryOptimisationsPass();

} // namespace llvm

#endif
