//===- EntryPointEditor.cpp - Editing a module's kernel list --------------===//

#include "utility/KernelList.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

// Loads a named metadata list into a map from each kernel function to its remaining operands,
// takes additions and removals there, and writes the list back as a whole. The module keeps its
// old list until doIt() runs, so edits without that call have no effect on it.
Utility::EntryPointEditor::EntryPointEditor(Module &M, StringRef MetadataName)
    : mModule(&M), mMetadataName(MetadataName.str()) {
  NamedMDNode *List = M.getNamedMetadata(mMetadataName);
  if (!List)
    return;
  for (MDNode *Node : List->operands()) {
    if (Node->getNumOperands() == 0)
      continue;
    auto *F = mdconst::dyn_extract_or_null<Function>(Node->getOperand(0));
    if (!F)
      continue;
    Operands &Ops = mKernels[F];
    // When two nodes name the same function, the operands of the later one win. Null operands are
    // left out, so those behind them move up.
    Ops.clear();
    for (unsigned I = 1, E = Node->getNumOperands(); I != E; ++I)
      if (Metadata *Op = Node->getOperand(I))
        Ops.push_back(Op);
  }
}

void Utility::EntryPointEditor::addKernel(Function &F,
                                          ArrayRef<Metadata *> Ops) {
  mKernels[&F].assign(Ops.begin(), Ops.end());
  mModified = true;
}

void Utility::EntryPointEditor::removeKernel(Function &F) {
  mKernels.erase(&F);
  mModified = true;
}

void Utility::EntryPointEditor::doIt() {
  if (!mModified)
    return;
  // addOperand() only appends, so the old list has to go first or its entries would stay beside
  // the new ones.
  if (NamedMDNode *Old = mModule->getNamedMetadata(mMetadataName))
    mModule->eraseNamedMetadata(Old);
  NamedMDNode *List = mModule->getOrInsertNamedMetadata(mMetadataName);
  LLVMContext &Ctx = mModule->getContext();
  SmallVector<Metadata *, 8> Node;
  for (auto &Entry : mKernels) {
    Node.clear();
    Node.push_back(ValueAsMetadata::get(Entry.first));
    Node.append(Entry.second.begin(), Entry.second.end());
    List->addOperand(MDTuple::get(Ctx, Node));
  }
  mModified = false;
}
