//===- Passes.h - The passes of RenderScript modules ----------------------===//

#ifndef VX_RENDERSCRIPT_PASSES_H
#define VX_RENDERSCRIPT_PASSES_H

#include "llvm/ADT/StringRef.h"

namespace llvm {
class ComputeInfo;
class DominatorTree;
class Function;
class FunctionPass;
class FunctionType;
class GlobalVariable;
class Module;
class ModulePass;
class Pass;
class TargetMachine;
class Type;

// Keys for the script's allocation and sampler globals, with query and
// forwarding functions that reach an object's global through its key.
// The object form follows TM's triple ("zrc64": by pointer, else
// [1 x i32]); without a machine, the 64-bit form.
ModulePass *createRSObjectLoweringPass(const TargetMachine *TM);
// The same with the form given.
ModulePass *createRSObjectLoweringPass(bool Form64);

// Gives every kernel-form foreach kernel a pointer-form wrapper that takes
// its name and its foreach row.
ModulePass *createFilterscriptFunctionConversionPass();

// Kernel parameters become element addresses in the allocation globals
// ".input" + i and ".output0" at the work item's global ids.
ModulePass *createArgumentProcessingPass();

// Writes which globals each export reads, writes or only asks the
// dimensions of, and which foreach kernels may run relaxed.
ModulePass *createStoreGlobalInfoPass();

// Renames the entry points that depend on what the GPU cannot run
// "KVT::UnsupportedKernel".
ModulePass *createModuleFunctionalitiesCheckingPass();

// Element writes become rsGetElementAt addresses plus stores; lifetime
// markers go and struct copies copy through the typed pointers.
FunctionPass *createRSTransformationPass();

// rsGetElementAt calls become byte addresses over the allocation queries;
// with runtime information, loads of other elements get a placeholder.
ModulePass *createRSReplaceRsGetElementAtPass();

// Folds the allocation queries of allocations the driver describes into
// its constants; unshared allocations get a no-alias base pointer.
ModulePass *createReplaceRuntimeConstantsPass();

// Gives every __rsGetLocalBuffer call of a kernel its own array global in
// the local address space.
ModulePass *createRSCreateLocalMemoryPass();

// Loads through selects and PHI nodes of bases in constant memory or uniform
// blocks become one load per base, chosen by branch diamonds.
ModulePass *createRSExpandSelectsPass();

// The same for one function, whose dominator tree is kept up to date; true
// when a load was replaced.
bool expandSelectsInFunction(Function &F, const ComputeInfo &CI,
                             DominatorTree &DT);

// Unrolls loops of a constant trip count by its largest divisor up to 16,
// in functions of at most 3000 instructions.
Pass *createRSLoopUnrollPass();

// Distributes constant products over sums holding a constant and folds
// chains of constant additions into one constant added last.
FunctionPass *createConstantOffsetSimplifierPass();

// Loads of described allocations marked by sample placeholders become
// samples of the allocation as an image; the placeholders go.
ModulePass *createComputeMemoryLoadOptimiserPass();

} // namespace llvm

// The module's first global of that name, whatever its type; else a new
// zero-initialised external global of type T at the end of the list.
llvm::GlobalVariable *getOrCreateGlobal(llvm::Module &M, llvm::Type *T,
                                        llvm::StringRef Name);

// The declaration of that name and type, readnone and nounwind; null when
// the module has the name with another type (LLVM would hand back a cast).
llvm::Function *declareReadNone(llvm::Module &M, llvm::StringRef Name,
                                llvm::FunctionType *FT);

#endif
