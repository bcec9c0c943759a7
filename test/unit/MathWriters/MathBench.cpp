//===- MathBench.cpp - Math bodies written and run on the bench -----------===//

#include "MathBench.h"

#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace mathtest {

namespace {
#ifndef VX_LLVM_TOOLS_DIR
#define VX_LLVM_TOOLS_DIR ""
#endif

// The module after opt-14 -O3, or null with Error set.
std::unique_ptr<Module> optimiseO3(Module &In, LLVMContext &Ctx,
                                   std::string &Error) {
  // Given a directory list, findProgramByName looks only there; the second lookup, without a list,
  // searches PATH for opt-14.
  ErrorOr<std::string> Opt = sys::findProgramByName("opt", {VX_LLVM_TOOLS_DIR});
  if (!Opt)
    Opt = sys::findProgramByName("opt-14");
  if (!Opt) {
    Error = "opt-14 not found";
    return nullptr;
  }
  SmallString<128> Before, After;
  if (sys::fs::createTemporaryFile("vx-written", "ll", Before) ||
      sys::fs::createTemporaryFile("vx-o3", "ll", After)) {
    Error = "no temporary file";
    return nullptr;
  }
  // Both files are deleted when the function returns, also on the failure paths below.
  FileRemover RemoveBefore(Before), RemoveAfter(After);
  // The written bodies stay callable: opt drops a private one once inlined.
  for (Function &Fn : In)
    if (!Fn.isDeclaration())
      Fn.setLinkage(GlobalValue::ExternalLinkage);
  {
    // The scope closes the stream, which flushes its buffer, before opt reads the file.
    std::error_code EC;
    raw_fd_ostream OS(Before, EC);
    In.print(OS, nullptr);
  }
  // ExecuteAndWait expects the program itself as the first argument.
  StringRef Args[] = {*Opt, "-O3", "-S", Before, "-o", After};
  std::string ExecError;
  if (sys::ExecuteAndWait(*Opt, Args, None, {}, 0, 0, &ExecError) != 0) {
    Error = "opt -O3 failed on the written module " + ExecError;
    return nullptr;
  }
  SMDiagnostic Diag;
  // Parsed into the caller's context, so the result can take the place of In.
  std::unique_ptr<Module> Out = parseIRFile(After, Diag, Ctx);
  if (!Out)
    Error = "opt -O3 gave no module: " + Diag.getMessage().str();
  return Out;
}
} // namespace

// Stops at the first step that fails, with Error set and Bench still null, so callers check Error
// before they use the bench.
Written::Written(const char *IR, ArrayRef<const BuiltinWriterTable *> Tables,
                 ArrayRef<const BuiltinClassWriterTable *> ClassTables,
                 Flags F) {
  M = vxtest::parseIR(Ctx, IR);
  if (!M) {
    Error = "the module does not parse";
    return;
  }
  BuiltinsWriterPass::InstallWriterState(F.FastMath, F.FiniteMathOnly, false);
  // The overrides live outside this object and affect later runs of the passes, so both are
  // cleared once the module is written.
  BuiltinsWriterPass::SetTableOverride(Tables);
  SetClassWriterTableOverride(ClassTables);
  {
    legacy::PassManager PM;
    // Passes run in the order added: a declaration that the class writers give a body is already a
    // definition when the name-table pass starts. The enclosing scope destroys both passes before
    // the overrides are cleared.
    PM.add(createBuiltinClassWritersPass(F.FastMath, F.FiniteMathOnly));
    PM.add(new BuiltinsWriterPass());
    PM.run(*M);
  }
  SetClassWriterTableOverride({});
  BuiltinsWriterPass::ClearTableOverride();
  Error = vxtest::verify(*M);
  if (!Error.empty())
    return;
  if (F.OptimiseO3) {
    // On failure M becomes null, a case written() allows for.
    M = optimiseO3(*M, Ctx, Error);
    if (!M)
      return;
  }
  Bench = std::make_unique<vxbench::ExecutionBench>(*M);
  if (!Bench->ok())
    Error = Bench->error();
}

Written::~Written() = default;

// True if the named function has a body, whether a pass wrote it or the IR defined it; false for
// an unknown name or when no module is left.
bool Written::written(const char *Name) const {
  const Function *Fn = M ? M->getFunction(Name) : nullptr;
  return Fn && !Fn->isDeclaration();
}

} // namespace mathtest
