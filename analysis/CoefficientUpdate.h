//===- CoefficientUpdate.h - Finding coefficient update tasks -------------===//
//
// A coefficient update task is a function made for a kernel that runs once
// at the kernel's start and does the work that depends only on the kernel's
// arguments. Tasks and their kernels are paired in the named metadata
// "__KVT_CoefficientUpdateTasks" ({kernel, task} tuples); everything outside
// the pass that makes them finds them only through these queries.
//
//===----------------------------------------------------------------------===//

#ifndef VX_ANALYSIS_COEFFICIENTUPDATE_H
#define VX_ANALYSIS_COEFFICIENTUPDATE_H

namespace llvm {
class Function;
} // namespace llvm

namespace CoefficientUpdate {

// By name alone: "__KVT_CoefficientUpdateTask_" followed by the kernel name.
bool isCoefficientUpdateTask(const llvm::Function &F);

// The task paired with the kernel, or null.
llvm::Function *getCoefficientUpdateTaskFunction(const llvm::Function &Kernel);

// The kernel paired with the task, or null.
llvm::Function *getKernelFunction(const llvm::Function &Task);

// Whether the kernel's task uses its parameter ArgNo (false without a task).
bool isArgUsedInCoefficientUpdateTask(const llvm::Function &Kernel,
                                      unsigned ArgNo);

} // namespace CoefficientUpdate

#endif
