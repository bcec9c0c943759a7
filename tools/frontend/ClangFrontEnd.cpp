//===- ClangFrontEnd.cpp - clang-14's -cc1 front end as a loadable library ===//
//
// The adapter runs clang's front end in a child it forks rather than in a
// new clang-14 process: a new process maps, relocates and initialises
// LLVM's whole library again before it reads a byte, which is most of a
// small kernel's peak memory, while the child shares what the tool has
// already loaded. The adapter loads this library in the child only, so the
// tool itself never maps clang's.
//
// The steps are clang-14's own -cc1 entry point's for what a compile to IR
// reaches, so that the module written is the one clang-14 -cc1 writes.
//
//===----------------------------------------------------------------------===//

#include "clang/Basic/Diagnostic.h"
#include "clang/Basic/DiagnosticFrontend.h"
#include "clang/Basic/DiagnosticOptions.h"
#include "clang/Basic/Stack.h"
#include "clang/Driver/Driver.h"
#include "clang/Frontend/CompilerInstance.h"
#include "clang/Frontend/CompilerInvocation.h"
#include "clang/Frontend/TextDiagnosticBuffer.h"
#include "clang/FrontendTool/Utils.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Process.h"
#include "llvm/Support/Signals.h"

#include <memory>

using namespace clang;

namespace {
void reportBackEndError(void *UserData, const char *Message,
                        bool GenCrashDiag) {
  auto &Diags = *static_cast<DiagnosticsEngine *>(UserData);
  Diags.Report(diag::err_fe_error_backend) << Message;
  llvm::sys::RunInterruptHandlers();
  llvm::sys::Process::Exit(GenCrashDiag ? 70 : 1);
}
} // namespace

// Runs clang-14 -cc1 on the arguments that follow -cc1; Clang is the
// clang-14 executable whose resource directory (the OpenCL headers) the
// compile reads. Returns the exit status clang-14 -cc1 would.
extern "C" int vxClangFrontEnd(const char *Clang, int Argc,
                               const char *const *Argv) {
  noteBottomOfStack();
  auto Instance = std::make_unique<CompilerInstance>();
  IntrusiveRefCntPtr<DiagnosticIDs> IDs(new DiagnosticIDs());
  // Messages about the arguments wait until the instance's own engine,
  // set up from those arguments, can print them.
  IntrusiveRefCntPtr<DiagnosticOptions> ArgOptions = new DiagnosticOptions();
  auto *Buffer = new TextDiagnosticBuffer;
  DiagnosticsEngine ArgDiags(IDs, &*ArgOptions, Buffer);
  bool Success = CompilerInvocation::CreateFromArgs(
      Instance->getInvocation(), llvm::makeArrayRef(Argv, Argc), ArgDiags,
      Clang);

  HeaderSearchOptions &Search = Instance->getHeaderSearchOpts();
  if (Search.UseBuiltinIncludes && Search.ResourceDir.empty()) {
    llvm::SmallString<256> Real;
    if (llvm::sys::fs::real_path(Clang, Real))
      Real = Clang;
    Search.ResourceDir = driver::Driver::GetResourcesPath(Real);
  }

  Instance->createDiagnostics();
  if (!Instance->hasDiagnostics())
    return 1;
  llvm::remove_fatal_error_handler();
  llvm::install_fatal_error_handler(reportBackEndError,
                                    &Instance->getDiagnostics());
  Buffer->FlushDiagnostics(Instance->getDiagnostics());
  if (!Success) {
    Instance->getDiagnosticClient().finish();
    llvm::remove_fatal_error_handler();
    return 1;
  }
  Success = ExecuteCompilerInvocation(Instance.get());
  llvm::remove_fatal_error_handler();
  return Success ? 0 : 1;
}
