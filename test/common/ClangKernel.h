//===- ClangKernel.h - Real clang-14 kernels for unit tests ---------------===//
//
// Tests that need real front-end output compile a .cl file that sits next to
// them during the test run, with the options every fixture uses, and adapt
// it to the driver's layout. clang stores every argument to an alloca first;
// promotion to registers (on by default) gives the values back.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_COMMON_CLANGKERNEL_H
#define VX_TEST_COMMON_CLANGKERNEL_H

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <memory>
#include <string>
#include <vector>

namespace vxtest {

struct KernelOptions {
  std::string Standard = "CL1.2";
  bool Pointers32 = false;
  bool Adapt = true;
  bool Promote = true;                // mem2reg after adapting
  std::vector<std::string> ClangArgs; // -D, -I, ...
};

// The path of a file in the source tree ("test/unit/Adapter/Inputs/k.cl").
std::string sourcePath(llvm::StringRef RelativeToSourceRoot);

// Compiles the file (a path, absolute or relative to the source root). The
// test fails, and the result is null, when clang fails or the result does
// not verify.
std::unique_ptr<llvm::Module> compileKernel(llvm::LLVMContext &Context,
                                            llvm::StringRef ClFile,
                                            const KernelOptions &Options = {});

// The same for source text, written to a temporary file first.
std::unique_ptr<llvm::Module>
compileKernelSource(llvm::LLVMContext &Context, llvm::StringRef Source,
                    const KernelOptions &Options = {});

} // namespace vxtest

#endif
