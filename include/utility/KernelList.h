//===- KernelList.h - Kernel list editing and kernel metadata -------------===//
//
// An OpenCL module names its kernels in "opencl.kernels": one node per kernel
// whose operand 0 wraps the function and whose further operands are nodes
// that begin with a key string ("kernel_arg_type", ...). Passes that clone,
// duplicate or remove kernels rewrite that list with EntryPointEditor.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_KERNELLIST_H
#define VX_INCLUDE_UTILITY_KERNELLIST_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
class Function;
class MDNode;
class Metadata;
class Module;
class Value;
} // namespace llvm

namespace Utility {

// Reads a named kernel list, edits it and writes it back. The rebuilt list
// keeps the order in which kernels were read, then the order in which new
// ones were added, so that one input always gives the same output.
class EntryPointEditor {
public:
  using Operands = llvm::SmallVector<llvm::Metadata *, 4>;

  EntryPointEditor(llvm::Module &M, llvm::StringRef MetadataName);

  // Adds the kernel, or replaces the operands of its entry (which keeps its
  // place).
  void addKernel(llvm::Function &F, llvm::ArrayRef<llvm::Metadata *> Ops);
  void removeKernel(llvm::Function &F);

  // Writes the list back when it was changed.
  void doIt();

  bool isModified() const { return mModified; }
  const llvm::MapVector<llvm::Function *, Operands> &kernels() const {
    return mKernels;
  }

private:
  llvm::MapVector<llvm::Function *, Operands> mKernels;
  llvm::Module *mModule;
  bool mModified = false;
  std::string mMetadataName;
};

// The operand node of F's "opencl.kernels" entry whose key is Key; null when
// the module has no such list, F no entry or the entry no such node.
const llvm::MDNode *GetKernelMetadata(const llvm::Function *F,
                                      llvm::StringRef Key);

// Each function's first "opencl.kernels" entry, read once: a module of many
// kernels asks for each kernel's entry, and one walk of the list per kernel
// grows with the square of their number.
class KernelNodes {
public:
  explicit KernelNodes(const llvm::Module &M);

  // F's entry, or null.
  const llvm::MDNode *node(const llvm::Function *F) const {
    return mNodes.lookup(F);
  }
  // As GetKernelMetadata.
  const llvm::MDNode *metadata(const llvm::Function *F,
                               llvm::StringRef Key) const;

private:
  llvm::DenseMap<const llvm::Function *, const llvm::MDNode *> mNodes;
};

// The first of the kernel node's operand nodes (after the function) whose
// operand 0 is the string Key; null when none is.
const llvm::MDNode *GetMetadataFromKernelNode(const llvm::MDNode *KernelNode,
                                              llvm::StringRef Key);

// The constant value of a sampler, seen through "__DuplicateSampler" copies;
// 0xFFFFFFFF when it is not a constant.
unsigned GetSamplerValue(const llvm::Value *V);

// The one base a pointer is derived from through address computations,
// casts, selects and PHIs; null when the paths disagree or an expression of
// another kind is met.
const llvm::Value *GetOriginalPointer(const llvm::Value *V);

// Whether the memory a pointer addresses may be reached where the compiler
// cannot follow it (an argument, a call, a PHI without a single base).
bool RangeNeedsSpilling(const llvm::Value *V);

} // namespace Utility

#endif
