//===- ClangKernel.cpp - Real clang-14 kernels for unit tests -------------===//

#include "test/common/ClangKernel.h"

#include "Adapter.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Pass.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/Utils.h"

#include "gtest/gtest.h"

using namespace llvm;

#ifndef VX_SOURCE_DIR
// Without a definition from the build, relative paths resolve against the working directory.
#define VX_SOURCE_DIR "."
#endif

std::string vxtest::sourcePath(StringRef Relative) {
  SmallString<256> Path(VX_SOURCE_DIR);
  sys::path::append(Path, Relative);
  return Path.str().str();
}

std::unique_ptr<Module> vxtest::compileKernel(LLVMContext &Context,
                                              StringRef ClFile,
                                              const KernelOptions &Options) {
  std::string Path =
      sys::path::is_absolute(ClFile) ? ClFile.str() : sourcePath(ClFile);
  vxadapter::ClangOptions Clang;
  Clang.Standard = Options.Standard;
  Clang.Pointers32 = Options.Pointers32;
  Clang.ExtraArgs = Options.ClangArgs;
  std::string Error;
  std::unique_ptr<Module> M =
      vxadapter::compileOpenCL(Context, Path, Clang, Error);
  if (!M) {
    // ADD_FAILURE records the failure but does not leave the function, so the null return is
    // explicit and the calling test goes on running. It has to check the pointer before using the
    // module.
    ADD_FAILURE() << Path << ": " << Error;
    return nullptr;
  }
  if (Options.Adapt)
    vxadapter::adaptClangModule(*M);
  if (Options.Promote) {
    legacy::PassManager PM;
    PM.add(createPromoteMemoryToRegisterPass());
    PM.run(*M);
  }
  std::string Report;
  raw_string_ostream OS(Report);
  // verifyModule returns true when the module is broken. It runs last, so it covers what adapting
  // and promotion did as well as clang's output.
  if (verifyModule(*M, &OS)) {
    ADD_FAILURE() << Path << " does not verify:\n" << OS.str();
    return nullptr;
  }
  return M;
}

std::unique_ptr<Module>
vxtest::compileKernelSource(LLVMContext &Context, StringRef Source,
                            const KernelOptions &Options) {
  SmallString<128> Path;
  int FD;
  if (std::error_code EC =
          sys::fs::createTemporaryFile("vx-kernel", "cl", FD, Path)) {
    ADD_FAILURE() << "cannot create a temporary file: " << EC.message();
    return nullptr;
  }
  // Removes the file when this function returns, which is after compileKernel has finished reading
  // it.
  FileRemover Remove(Path);
  {
    // The stream owns FD and closes it at the end of this scope, so the source is completely
    // written before clang opens the file by its path.
    raw_fd_ostream OS(FD, /*shouldClose=*/true);
    OS << Source;
  }
  return compileKernel(Context, Path, Options);
}
