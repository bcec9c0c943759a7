//===- KernelList.cpp - "opencl.kernels" from clang's kernel attachments --===//
//
// clang attaches a kernel's argument lists and properties to the function;
// the driver lists each kernel in "opencl.kernels" as one tuple: the
// function, then the argument lists, each led by its name, in the order
// below (readers take operand 3 as the type list), then the properties.
//
//===----------------------------------------------------------------------===//

#include "AdapterSteps.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace vxadapter;

namespace {

const char *const ArgumentLists[] = {
    "kernel_arg_addr_space", "kernel_arg_access_qual", "kernel_arg_type",
    "kernel_arg_type_qual",  "kernel_arg_name",        "kernel_arg_base_type",
};

const char *const KernelProperties[] = {
    "reqd_work_group_size",
    "work_group_size_hint",
    "vec_type_hint",
};

StringRef stringAt(const MDNode *N, unsigned I) {
  if (!N || I >= N->getNumOperands())
    return "";
  auto *S = dyn_cast_or_null<MDString>(N->getOperand(I));
  return S ? S->getString() : "";
}

// The driver's type list names a pipe argument "pipe(T)"; clang writes T and
// marks the pipe in the qualifier list.
Metadata *argumentEntry(LLVMContext &C, StringRef List, const MDNode *Values,
                        unsigned I, const MDNode *Qualifiers) {
  Metadata *Entry = Values->getOperand(I);
  if (List != "kernel_arg_type" || !stringAt(Qualifiers, I).contains("pipe"))
    return Entry;
  StringRef Type = stringAt(Values, I);
  if (Type.startswith("pipe("))
    return Entry;
  return MDString::get(C, ("pipe(" + Type + ")").str());
}

} // namespace

bool vxadapter::buildKernelList(Module &M) {
  LLVMContext &C = M.getContext();
  NamedMDNode *Kernels = M.getOrInsertNamedMetadata("opencl.kernels");
  bool Changed = false;
  for (Function &F : M) {
    // clang's own kernels for enqueued blocks carry no argument lists; they
    // are not entry points the host can launch.
    if (F.isDeclaration() || F.getCallingConv() != CallingConv::SPIR_KERNEL ||
        !F.getMetadata("kernel_arg_addr_space"))
      continue;
    SmallVector<Metadata *, 12> Tuple{ValueAsMetadata::get(&F)};
    const MDNode *Qualifiers = F.getMetadata("kernel_arg_type_qual");
    for (StringRef List : ArgumentLists) {
      const MDNode *Values = F.getMetadata(List);
      if (!Values)
        continue;
      SmallVector<Metadata *, 8> Node{MDString::get(C, List)};
      for (unsigned I = 0, E = Values->getNumOperands(); I != E; ++I)
        Node.push_back(argumentEntry(C, List, Values, I, Qualifiers));
      Tuple.push_back(MDTuple::get(C, Node));
    }
    for (StringRef Property : KernelProperties) {
      const MDNode *Values = F.getMetadata(Property);
      if (!Values)
        continue;
      SmallVector<Metadata *, 4> Node{MDString::get(C, Property)};
      Node.append(Values->op_begin(), Values->op_end());
      Tuple.push_back(MDTuple::get(C, Node));
    }
    for (StringRef Key : ArgumentLists)
      F.setMetadata(Key, nullptr);
    for (StringRef Key : KernelProperties)
      F.setMetadata(Key, nullptr);
    Kernels->addOperand(MDTuple::get(C, Tuple));
    Changed = true;
  }
  return Changed;
}
