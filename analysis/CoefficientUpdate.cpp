//===- CoefficientUpdate.cpp - Finding coefficient update tasks -----------===//

#include "analysis/CoefficientUpdate.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {
// Looks up kernels and their update tasks in the module's named metadata, in either direction.
// Both lookups share one search that differs only in which tuple entry is matched and which is
// returned, and the argument query builds on the kernel-to-task direction. The name test doesn't
// consult the metadata.
const char TaskPrefix[] = "__KVT_CoefficientUpdateTask_";
const char TaskList[] = "__KVT_CoefficientUpdateTasks";

Function *entry(const MDNode *Pair, unsigned I) {
  if (!Pair || Pair->getNumOperands() <= I)
    return nullptr;
  // Gives null when the operand is empty or holds something other than a function.
  return mdconst::dyn_extract_or_null<Function>(Pair->getOperand(I));
}

// Entry Other of the first pair whose entry Self is F.
Function *pairedWith(const Function &F, unsigned Self, unsigned Other) {
  const NamedMDNode *Tasks = F.getParent()->getNamedMetadata(TaskList);
  if (!Tasks)
    return nullptr;
  // The first match ends the search, even if its other entry turns out to be null.
  for (const MDNode *Pair : Tasks->operands())
    if (entry(Pair, Self) == &F)
      return entry(Pair, Other);
  return nullptr;
}
} // namespace

bool CoefficientUpdate::isCoefficientUpdateTask(const Function &F) {
  return F.getName().startswith(TaskPrefix);
}

Function *
CoefficientUpdate::getCoefficientUpdateTaskFunction(const Function &Kernel) {
  return pairedWith(Kernel, 0, 1);
}

Function *CoefficientUpdate::getKernelFunction(const Function &Task) {
  return pairedWith(Task, 1, 0);
}

bool CoefficientUpdate::isArgUsedInCoefficientUpdateTask(const Function &Kernel,
                                                         unsigned ArgNo) {
  const Function *Task = getCoefficientUpdateTaskFunction(Kernel);
  // A task with fewer parameters than the kernel simply doesn't use the rest.
  if (!Task || ArgNo >= Task->arg_size())
    return false;
  return !Task->getArg(ArgNo)->use_empty();
}
