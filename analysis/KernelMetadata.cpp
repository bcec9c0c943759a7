//===- KernelMetadata.cpp - Reading a kernel's "opencl.kernels" entry -----===//

#include "utility/KernelList.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

// Looks up a kernel's metadata by key. A kernel node holds the function in operand 0 and, behind
// it, nodes whose own first operand is the key string; a lookup returns the whole matching node,
// key included, or null. GetKernelMetadata() walks the kernel list on each call, while KernelNodes
// indexes the list once and answers from its map.
const MDNode *Utility::GetMetadataFromKernelNode(const MDNode *KernelNode,
                                                 StringRef Key) {
  if (!KernelNode)
    return nullptr;
  for (unsigned I = 1, E = KernelNode->getNumOperands(); I < E; ++I) {
    auto *Node = dyn_cast_or_null<MDNode>(KernelNode->getOperand(I).get());
    if (!Node || Node->getNumOperands() == 0)
      continue;
    if (auto *Name = dyn_cast_or_null<MDString>(Node->getOperand(0).get()))
      if (Name->getString() == Key)
        return Node;
  }
  return nullptr;
}

namespace {
const Function *kernelOfNode(const MDNode *Node) {
  if (Node->getNumOperands() == 0)
    return nullptr;
  return mdconst::dyn_extract_or_null<Function>(Node->getOperand(0));
}
} // namespace

const MDNode *Utility::GetKernelMetadata(const Function *F, StringRef Key) {
  const Module *M = F ? F->getParent() : nullptr;
  const NamedMDNode *Kernels =
      M ? M->getNamedMetadata("opencl.kernels") : nullptr;
  if (!Kernels)
    return nullptr;
  // The first node of the function decides, even when it lacks the key.
  for (const MDNode *Node : Kernels->operands())
    if (kernelOfNode(Node) == F)
      return GetMetadataFromKernelNode(Node, Key);
  return nullptr;
}

Utility::KernelNodes::KernelNodes(const Module &M) {
  // try_emplace keeps the first node of a function listed twice, which matches
  // GetKernelMetadata(). Nodes added to the list after construction are not in the map.
  if (const NamedMDNode *Kernels = M.getNamedMetadata("opencl.kernels"))
    for (const MDNode *Node : Kernels->operands())
      if (const Function *F = kernelOfNode(Node))
        mNodes.try_emplace(F, Node);
}

const MDNode *Utility::KernelNodes::metadata(const Function *F,
                                             StringRef Key) const {
  return GetMetadataFromKernelNode(node(F), Key);
}
