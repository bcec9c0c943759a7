//===- Adapter.h - clang-14 OpenCL output into the driver's layout --------===//
//
// The library reads modules in the layout the driver's own front end made.
// clang-14 writes another one: kernel properties as function attachments,
// samplers as pointers made by __translate_sampler_initializer, image and
// pipe types named after their access qualifier, pipe built-ins with packet
// size and alignment appended, and memory orders numbered as in C11. The
// adapter rewrites such a module in place; it also runs clang for the tools
// and the tests. It is no part of the library itself.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_ADAPTER_ADAPTER_H
#define VX_TOOLS_ADAPTER_ADAPTER_H

#include "llvm/ADT/StringRef.h"

#include <memory>
#include <string>
#include <vector>

namespace llvm {
class LLVMContext;
class Module;
} // namespace llvm

namespace vxadapter {

// Rewrites clang-14 output into the driver's layout. A module that already
// has "opencl.kernels" is taken to be in that layout and left alone, so the
// rewrite never runs twice; false then. The triple, the data layout and the
// version metadata stay as clang wrote them.
bool adaptClangModule(llvm::Module &M);

// True for clang's own output not yet adapted: kernels with the spir_kernel
// convention and no "opencl.kernels".
bool needsAdapting(const llvm::Module &M);

// How clang is run on an OpenCL C source.
struct ClangOptions {
  std::string Standard = "CL1.2"; // -cl-std=
  bool Pointers32 = false;        // spir instead of spir64
  // Passed on as given: -D, -I and the like.
  std::vector<std::string> ExtraArgs;
  // Empty: the clang-14 found at build time, else on the PATH.
  std::string ClangPath;
  // Parse clang's whole opencl-c.h instead of declaring the built-ins from
  // clang's own tables (which gives the same module, several times faster).
  bool FullHeader = false;
};

// The argument vector of one clang run, program name first.
std::vector<std::string> clangArguments(const ClangOptions &Options,
                                        llvm::StringRef Input,
                                        llvm::StringRef Output);

// The clang-14 to run; empty when there is none.
std::string findClang(const ClangOptions &Options);

// Compiles the source with clang and reads clang's module (not yet adapted).
// On failure returns null and says why in Error; clang's own diagnostics go
// to standard error.
std::unique_ptr<llvm::Module> compileOpenCL(llvm::LLVMContext &Context,
                                            llvm::StringRef Input,
                                            const ClangOptions &Options,
                                            std::string &Error);

} // namespace vxadapter

#endif
