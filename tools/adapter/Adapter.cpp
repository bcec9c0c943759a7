//===- Adapter.cpp - The adapter's steps in order -------------------------===//

#include "Adapter.h"
#include "AdapterSteps.h"

#include "llvm/IR/Module.h"

#include <cctype>

using namespace llvm;
using namespace vxadapter;

// For "_Z10ndrange_1Dj" the digits give 10 and the result is "ndrange_1D". A name with no length
// after "_Z", such as a nested "_ZN...", comes back whole, and a length past the end yields what
// is left.
StringRef vxadapter::plainName(StringRef Name) {
  if (!Name.startswith("_Z"))
    return Name;
  StringRef Rest = Name.drop_front(2);
  size_t Digits = 0;
  while (Digits < Rest.size() &&
         isdigit(static_cast<unsigned char>(Rest[Digits])))
    ++Digits;
  unsigned Length;
  if (Digits == 0 || Rest.take_front(Digits).getAsInteger(10, Length))
    return Name;
  return Rest.drop_front(Digits).take_front(Length);
}

const char *vxadapter::adapterStepFor(StringRef Name) {
  if (isClangPipeBuiltin(Name))
    return "pipe built-in names";
  if (hasMemoryOrderArguments(plainName(Name)))
    return "memory orders";
  if (isClangEnqueueBuiltin(Name))
    return "enqueue calls";
  return nullptr;
}

bool vxadapter::needsAdapting(const Module &M) {
  if (M.getNamedMetadata("opencl.kernels"))
    return false;
  for (const Function &F : M)
    if (!F.isDeclaration() && F.getCallingConv() == CallingConv::SPIR_KERNEL)
      return true;
  return false;
}

bool vxadapter::adaptClangModule(Module &M) {
  if (M.getNamedMetadata("opencl.kernels"))
    return false;
  retypeOpaqueValues(M);
  renamePipeBuiltins(M);
  mapMemoryOrders(M);
  rewriteEnqueueCalls(M);
  // Comes after the enqueue step, which erases per-block kernels that the list would otherwise
  // name. The node made here is also what turns a second run away at the check above.
  buildKernelList(M);
  return true;
}
