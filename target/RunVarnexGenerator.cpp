//===- RunVarnexGenerator.cpp - One OpenCL or RenderScript compile --------===//
//
// Makes the target machine for the api and pointer width, assembles a legacy
// pass manager with the target's library information and cost model, lets
// the caller add passes, adds the api's pipeline and runs it.
//
//===----------------------------------------------------------------------===//

#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/FormattedStream.h"

#include <memory>
#include <mutex>

using namespace llvm;

namespace {
enum class ApiKind { OpenCL, RenderScript, Unknown };

ApiKind classifyApi(StringRef Api) {
  if (Api == "CL")
    return ApiKind::OpenCL;
  if (Api == "RS")
    return ApiKind::RenderScript;
  return ApiKind::Unknown;
}

// OpenCL: the last kernel record must hold a program. A kernel that failed
// translation claims no record, so the last one stays empty.
bool lastKernelHasProgram(const ComputeProgram &Program) {
  if (Program.KernelCount == 0)
    return true;
  if (!Program.Kernels)
    return false;
  return Program.Kernels[Program.KernelCount - 1].InputInstructions != nullptr;
}
} // namespace

bool llvm::RunVarnexGenerator(Module &M, ComputeProgram &Program, StringRef Api,
                              const TargetOptions &TargetOpts,
                              const ZRCTargetMachine::ZRCTMOptions &Options,
                              PassCallback Callback) {
  ApiKind Kind = classifyApi(Api);
  if (Kind == ApiKind::Unknown)
    return false;

  static std::once_flag Registered;
  std::call_once(Registered, InitialiseVXWriter);

  StringRef TripleName = Options.Pointers32 ? "zrc" : "zrc64";
  const Target *T = FindTargetByName(TripleName);
  // A "zrc" registered by other code makes machines of another class, which
  // this driver cannot drive.
  if (!T || !T->hasTargetMachine() ||
      (T != &TheZRCTarget && T != &TheZRC64Target))
    return false;

  std::unique_ptr<TargetMachine> Machine(T->createTargetMachine(
      TripleName, /*CPU=*/"", Api, TargetOpts, None, None, CodeGenOpt::None));
  if (!Machine)
    return false;
  auto &TM = static_cast<ZRCTargetMachine &>(*Machine);
  TM.setProgram(&Program);
  TM.setOptions(Options);

  legacy::PassManager PM;
  PM.add(new TargetLibraryInfoWrapperPass(TM.getLibraryInfo()));
  PM.add(createTargetTransformInfoWrapperPass(TM.getTargetIRAnalysis()));

  M.setDataLayout(TM.createDataLayout());

  // Whatever a pipeline prints is discarded.
  formatted_raw_ostream Discard(nulls());

  if (Callback)
    Callback(PM, TM);

  if (Kind == ApiKind::OpenCL)
    TM.addPassesToEmitOpenCL(PM, Discard);
  else
    TM.addPassesToEmitRS(PM, Discard);

  PM.run(M);
  if (TM.compileFailed())
    return false;

  // A RenderScript kernel that cannot be compiled stops the compile, and its
  // records go to the kernel stream, not to the caller's array.
  if (Kind == ApiKind::RenderScript)
    return true;
  return lastKernelHasProgram(Program);
}
