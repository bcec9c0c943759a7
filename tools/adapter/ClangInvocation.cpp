//===- ClangInvocation.cpp - Running clang-14 on an OpenCL C source -------===//
//
// The options are those every fixture and tool uses: the SPIR triple of the
// pointer width, OpenCL C 1.2 unless told otherwise, the built-ins declared
// from clang's own tables (parsing the whole default header costs most of a
// small kernel's compile) with the small base header, the argument metadata,
// no doubles, and clang's -O2 output before any LLVM pass ran (-O0 would mark
// every function optnone). Under OpenCL C 3.0 clang offers every optional
// feature of the SPIR target: those the library cannot compile (doubles,
// sub-groups) are turned off, so a source tests for them as it would on a
// device without them; pipes and device-side enqueue stay, with the generic
// address space and program-scope globals they need.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "AdapterSteps.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace llvm;
using namespace vxadapter;

namespace {
// Stands for the temporary output file in an argument vector.
constexpr const char *OutputSlot = "<output>";
} // namespace

#ifndef VX_CLANG_DEFAULT
#define VX_CLANG_DEFAULT ""
#endif
#ifndef VX_CLANG_FRONTEND_LIBRARY
#define VX_CLANG_FRONTEND_LIBRARY ""
#endif

namespace {
bool isOpenCL3(StringRef Standard) {
  return Standard.equals_insensitive("CL3.0");
}

std::string clExtensions(StringRef Standard) {
  // 3.0 refuses cl_khr_fp64 and __opencl_c_fp64 set to different values.
  if (isOpenCL3(Standard))
    return "-cl-ext=-cl_khr_fp64,-__opencl_c_fp64,-cl_khr_subgroups,"
           "-__opencl_c_subgroups";
  return "-cl-ext=-cl_khr_fp64";
}
} // namespace

std::vector<std::string> vxadapter::clangArguments(const ClangOptions &Options,
                                                   StringRef Input,
                                                   StringRef Output) {
  std::vector<std::string> Args = {
      findClang(Options), "-cc1", "-triple",
      Options.Pointers32 ? "spir-unknown-unknown" : "spir64-unknown-unknown",
      "-cl-std=" + Options.Standard, "-finclude-default-header",
      "-cl-kernel-arg-info", clExtensions(Options.Standard),
      // The atomic forms take one word.
      "-cl-ext=-cl_khr_int64_base_atomics,-cl_khr_int64_extended_atomics",
      "-emit-llvm", "-O2", "-disable-llvm-passes"};
  if (!Options.FullHeader)
    Args.push_back("-fdeclare-opencl-builtins");
  for (const std::string &Extra : Options.ExtraArgs) {
    StringRef E = Extra;
    // Already there, and later -cl-std= options would override the
    // standard the caller chose through Options.
    if (E == "-cl-kernel-arg-info" || E.startswith("-cl-std="))
      continue;
    Args.push_back(Extra);
  }
  Args.insert(Args.end(), {"-x", "cl", Input.str(), "-o", Output.str()});
  return Args;
}

std::string vxadapter::findClang(const ClangOptions &Options) {
  if (!Options.ClangPath.empty())
    return Options.ClangPath;
  StringRef BuiltIn = VX_CLANG_DEFAULT;
  if (!BuiltIn.empty() && sys::fs::can_execute(BuiltIn))
    return BuiltIn.str();
  if (ErrorOr<std::string> Found = sys::findProgramByName("clang-14"))
    return *Found;
  return "";
}

namespace {
using FrontEndEntry = int (*)(const char *, int, const char *const *);

// Runs clang-14 -cc1 through the front-end library in a forked child, so
// that the child shares the libraries this process has loaded instead of
// loading LLVM's anew; where the library cannot be loaded the child becomes
// clang-14 itself. The status is that of ExecuteAndWait.
int runFrontEndInChild(StringRef Library, const std::vector<std::string> &Args,
                       std::string &Error) {
  std::vector<const char *> Argv;
  for (const std::string &A : Args)
    Argv.push_back(A.c_str());
  Argv.push_back(nullptr);
  std::string Path = Library.str();
  // Nothing buffered here may be written twice.
  outs().flush();
  errs().flush();
  fflush(nullptr);
  pid_t Child = fork();
  if (Child < 0) {
    Error = "cannot start the front end: " + std::string(strerror(errno));
    return -1;
  }
  if (Child == 0) {
    if (void *Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL))
      if (auto Entry =
              reinterpret_cast<FrontEndEntry>(dlsym(Handle, "vxClangFrontEnd")))
        _exit(Entry(Argv[0], int(Argv.size()) - 3, Argv.data() + 2));
    execv(Argv[0], const_cast<char *const *>(Argv.data()));
    _exit(127);
  }
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0)
    if (errno != EINTR) {
      Error = "lost the front end: " + std::string(strerror(errno));
      return -1;
    }
  if (WIFSIGNALED(Status)) {
    Error = strsignal(WTERMSIG(Status));
    return -2;
  }
  if (WEXITSTATUS(Status) == 127) {
    Error = "cannot execute it";
    return -1;
  }
  return WEXITSTATUS(Status);
}

// The build's clang-14 runs its -cc1 front end through the library built
// against it, where the build made one; another clang and the driver's runs
// (RenderScript) are started as they are.
int runFrontEnd(StringRef Clang, const std::vector<std::string> &Args,
                std::string &Error) {
  StringRef Library = VX_CLANG_FRONTEND_LIBRARY;
  StringRef BuiltIn = VX_CLANG_DEFAULT;
  if (Args.size() > 1 && Args[1] == "-cc1" && !Library.empty() &&
      !BuiltIn.empty() && sys::fs::equivalent(Clang, BuiltIn) &&
      sys::fs::exists(Library))
    return runFrontEndInChild(Library, Args, Error);
  std::vector<StringRef> ArgRefs(Args.begin(), Args.end());
  return sys::ExecuteAndWait(Clang, ArgRefs, /*Env=*/None, /*Redirects=*/{},
                             /*SecondsToWait=*/0, /*MemoryLimit=*/0, &Error);
}
} // namespace

std::unique_ptr<Module> vxadapter::runClang(LLVMContext &Context,
                                            StringRef Clang, StringRef Input,
                                            std::vector<std::string> Args,
                                            StringRef OutputSlot,
                                            std::string &Error) {
  SmallString<128> Output;
  if (std::error_code EC =
          sys::fs::createTemporaryFile("vx-clang", "ll", Output)) {
    Error = "cannot create a temporary file: " + EC.message();
    return nullptr;
  }
  FileRemover RemoveOutput(Output);
  for (std::string &A : Args)
    if (A == OutputSlot)
      A = Output.str().str();

  Args.front() = Clang.str();
  std::string ExecError;
  int Status = runFrontEnd(Clang, Args, ExecError);
  if (Status != 0) {
    Error = Status < 0 ? "cannot run " + Clang.str() + ": " + ExecError
                       : "clang failed on " + Input.str();
    return nullptr;
  }

  SMDiagnostic Diag;
  std::unique_ptr<Module> M = parseIRFile(Output, Diag, Context);
  if (!M) {
    raw_string_ostream OS(Error);
    Diag.print("clang output", OS);
    OS.flush();
    return nullptr;
  }
  M->setModuleIdentifier(Input);
  return M;
}

std::unique_ptr<Module> vxadapter::compileOpenCL(LLVMContext &Context,
                                                 StringRef Input,
                                                 const ClangOptions &Options,
                                                 std::string &Error) {
  std::string Clang = findClang(Options);
  if (Clang.empty()) {
    Error = "clang-14 not found";
    return nullptr;
  }
  return runClang(Context, Clang, Input,
                  clangArguments(Options, Input, OutputSlot), OutputSlot,
                  Error);
}
