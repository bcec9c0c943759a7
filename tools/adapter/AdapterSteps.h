//===- AdapterSteps.h - The single rewrites the adapter applies -----------===//
//
// Each step is one file. adaptClangModule runs them in the order below: the
// types first, since the later steps look at the rewritten calls and kernels.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_ADAPTER_ADAPTERSTEPS_H
#define VX_TOOLS_ADAPTER_ADAPTERSTEPS_H

#include "llvm/ADT/Optional.h"
#include "llvm/ADT/StringRef.h"

#include <memory>
#include <string>
#include <vector>

namespace llvm {
class LLVMContext;
class Module;
class StructType;
} // namespace llvm

namespace vxadapter {

// The driver's name of an opaque type clang names differently, or None.
// LLVM's uniquing suffix (".1") is ignored.
llvm::Optional<std::string> driverTypeName(llvm::StringRef ClangName);

// True for clang's sampler type, whose pointers become i32.
bool isClangSamplerType(const llvm::StructType *ST);

// Samplers to i32, renamed image and pipe types; replaces every
// __translate_sampler_initializer call by its constant.
bool retypeOpaqueValues(llvm::Module &M);

// clang's pipe built-ins ("__read_pipe_2" and kin, with packet size and
// alignment last) to the built-ins the library knows ("read_pipe").
bool renamePipeBuiltins(llvm::Module &M);

// C11 memory-order arguments of the atomic built-ins and fences to the
// driver's numbering.
bool mapMemoryOrders(llvm::Module &M);

// The driver's memory-order number of clang's.
unsigned driverMemoryOrder(unsigned ClangOrder);

// ndrange_ND and __enqueue_kernel_* calls with clang's ndrange struct and
// block literals to the opaque "opencl.ndrange_t", enqueue_kernel and the
// library's block literal. Deletes clang's per-block kernels it replaced.
bool rewriteEnqueueCalls(llvm::Module &M);

// Builds "opencl.kernels" from the kernels' attachments (always creates the
// node, empty when the module has no kernel).
bool buildKernelList(llvm::Module &M);

// The steps' name tests, for the built-in route listing: clang's pipe
// built-ins, the built-ins with memory-order arguments (by identifier), and
// clang's enqueue, ndrange and kernel-query built-ins.
bool isClangPipeBuiltin(llvm::StringRef Name);
bool hasMemoryOrderArguments(llvm::StringRef Identifier);
bool isClangEnqueueBuiltin(llvm::StringRef Name);

// The adapter step that rewrites calls of the named function, or null.
const char *adapterStepFor(llvm::StringRef Name);

// The identifier of an Itanium-mangled name, the name itself otherwise.
llvm::StringRef plainName(llvm::StringRef Name);

// Runs clang with the arguments (program name first), where the argument
// equal to OutputSlot is replaced by a temporary output file, and reads the
// module it wrote; null with the reason in Error.
std::unique_ptr<llvm::Module>
runClang(llvm::LLVMContext &Context, llvm::StringRef Clang,
         llvm::StringRef Input, std::vector<std::string> Args,
         llvm::StringRef OutputSlot, std::string &Error);

} // namespace vxadapter

#endif
