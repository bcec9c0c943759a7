//===- BuiltinBench.cpp ---------------------------------------------------===//

#include "test/common/BuiltinBench.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

#ifndef VX_LLVM_TOOLS_DIR
#define VX_LLVM_TOOLS_DIR ""
#endif

namespace vxtest {

void writeClassBodies(Module &M,
                      ArrayRef<const BuiltinClassWriterTable *> Tables,
                      bool FastMath, bool FiniteMathOnly) {
  // The override is state outside this function, so it has to be in place before the pass runs and
  // is emptied again below. Left set, it would still apply to the next module written.
  SetClassWriterTableOverride(Tables);
  {
    legacy::PassManager PM;
    PM.add(createBuiltinClassWritersPass(FastMath, FiniteMathOnly));
    PM.run(M);
  }
  SetClassWriterTableOverride({});
}

bool writeBuiltins(Module &M, const WriteOptions &O) {
  // Installed before either pass runs. The class writers also get the two math flags as arguments,
  // while ActualLocalSize is handed over only here.
  BuiltinsWriterPass::InstallWriterState(O.FastMath, O.FiniteMathOnly,
                                         O.ActualLocalSize);
  if (O.ClassWriters)
    writeClassBodies(M, O.ClassTables, O.FastMath, O.FiniteMathOnly);
  // With no tables given, no override is set and the API's own name tables apply; the clear after
  // the run is harmless then.
  if (!O.Tables.empty())
    BuiltinsWriterPass::SetTableOverride(O.Tables);
  bool Changed = false;
  {
    // The analysis changes nothing, so the run reports the writer.
    legacy::PassManager PM;
    // The pass manager takes ownership of the pass and deletes it.
    PM.add(new BuiltinsWriterPass());
    Changed = PM.run(M);
  }
  BuiltinsWriterPass::ClearTableOverride();
  return Changed;
}

std::unique_ptr<Module> optimiseO3(Module &In, LLVMContext &Ctx,
                                   std::string &Error) {
  // Given a directory list, findProgramByName looks only there; the fallback for the versioned
  // name has no list and searches PATH.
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
  // From here on both files are deleted on every return, the failing ones included.
  FileRemover RemoveBefore(Before), RemoveAfter(After);
  // The written bodies stay callable: opt drops a private one once inlined.
  for (Function &Fn : In)
    if (!Fn.isDeclaration())
      Fn.setLinkage(GlobalValue::ExternalLinkage);
  {
    // The inner scope closes the stream, so the whole text is on disk before opt reads it.
    std::error_code EC;
    raw_fd_ostream OS(Before, EC);
    In.print(OS, nullptr);
  }
  // The first entry is argv[0], so the program path is passed again here.
  StringRef Args[] = {*Opt, "-O3", "-S", Before, "-o", After};
  std::string ExecError;
  if (sys::ExecuteAndWait(*Opt, Args, None, {}, 0, 0, &ExecError) != 0) {
    Error = "opt -O3 failed on the written module " + ExecError;
    return nullptr;
  }
  SMDiagnostic Diag;
  std::unique_ptr<Module> Out = parseIRFile(After, Diag, Ctx);
  if (!Out)
    Error = "opt -O3 gave no module: " + Diag.getMessage().str();
  return Out;
}

// The stages stop at the first failure, so Bench stays null unless parsing, verifying and opt all
// succeed; check ok() before bench(). Prepare comes after opt, which therefore never sees or
// inlines the stubs it adds.
WrittenModule::WrittenModule(const std::string &IR, const WriteOptions &O,
                             const std::function<void(Module &)> &Prepare) {
  M = parseIR(Ctx, IR);
  if (!M) {
    Error = "the module does not parse";
    return;
  }
  writeBuiltins(*M, O);
  Error = verify(*M);
  if (!Error.empty())
    return;
  if (O.OptimiseO3) {
    // The optimised module replaces the old one, so pointers into the old one dangle. After a
    // failure M is null.
    M = optimiseO3(*M, Ctx, Error);
    if (!M)
      return;
  }
  if (Prepare)
    Prepare(*M);
  Bench = std::make_unique<vxbench::ExecutionBench>(*M);
  if (!Bench->ok())
    Error = Bench->error();
}

// Members are destroyed in reverse order: Bench, then M, then Ctx, which a module needs for its
// whole life.
WrittenModule::~WrittenModule() = default;

bool WrittenModule::written(const char *Name) const {
  // M is null after a failed parse or opt; that and an unknown name both answer false.
  const Function *Fn = M ? M->getFunction(Name) : nullptr;
  return Fn && !Fn->isDeclaration();
}

} // namespace vxtest
