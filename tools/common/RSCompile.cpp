//===- RSCompile.cpp - A RenderScript compile as a driver runs it ---------===//

#include "RSCompile.h"

#include "ComputeProgram.h"
#include "ProgramRelease.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Target/TargetOptions.h"

#include <memory>

using namespace llvm;

// Runs one module through the target's RenderScript pass pipeline and returns the emitted bytes.
// The passes hang their results into a local ComputeProgram, which is released before the verdict
// is read, so only the bytes outlive the call. Stream is assigned on success alone, while M gets a
// new data layout and is changed by the passes.
bool vxtools::compileRenderScriptStream(
    Module &M, const TargetOptions &TargetOpts,
    const ZRCTargetMachine::ZRCTMOptions &Options, std::string &Stream) {
  InitialiseVXWriter();
  StringRef TripleName = Options.Pointers32 ? "zrc" : "zrc64";
  const Target *T = FindTargetByName(TripleName);
  if (!T || verifyModule(M, &errs()))
    return false;
  std::unique_ptr<TargetMachine> Machine(T->createTargetMachine(
      TripleName, "", "RS", TargetOpts, None, None, CodeGenOpt::None));
  if (!Machine)
    return false;
  auto &TM = static_cast<ZRCTargetMachine &>(*Machine);
  ComputeProgram Program = {};
  TM.makeCurrent();
  TM.setProgram(&Program);
  TM.setOptions(Options);
  M.setDataLayout(TM.createDataLayout());
  std::string Bytes;
  raw_string_ostream OS(Bytes);
  {
    // Scoped so that the pass manager goes first and the formatted stream after it, whose
    // destructor pushes its buffered text into OS before the flush.
    formatted_raw_ostream Out(OS);
    legacy::PassManager PM;
    PM.add(new TargetLibraryInfoWrapperPass(TM.getLibraryInfo()));
    PM.add(createTargetTransformInfoWrapperPass(TM.getTargetIRAnalysis()));
    TM.addPassesToEmitRS(PM, Out);
    PM.run(M);
  }
  OS.flush();
  TM.setProgram(nullptr);
  vxtools::releaseProgram(Program);
  if (TM.compileFailed())
    return false;
  Stream = std::move(Bytes);
  return true;
}
