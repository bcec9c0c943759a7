//===- GLCompile.cpp - A graphics compile as a driver runs it -------------===//

#include "GLCompile.h"

#include "ComputeInfo.h"
#include "GLEntryReader.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Target/TargetOptions.h"

#include <memory>

using namespace llvm;

// Options.Pointers32 alone picks the target, and the module is modified in place, even when the
// result is false.
bool vxtools::runGLCompile(Module &M, ComputeProgram &Program,
                           const TargetOptions &TargetOpts,
                           const ZRCTargetMachine::ZRCTMOptions &Options,
                           unsigned Flags) {
  InitialiseVXWriter();
  StringRef TripleName = Options.Pointers32 ? "zrc" : "zrc64";
  const Target *T = FindTargetByName(TripleName);
  if (!T)
    return false;
  std::unique_ptr<TargetMachine> Machine(T->createTargetMachine(
      TripleName, "", "GL", TargetOpts, None, None, CodeGenOpt::Default));
  if (!Machine)
    return false;
  // The cast is unchecked: it relies on both target names creating a ZRCTargetMachine.
  auto &TM = static_cast<ZRCTargetMachine &>(*Machine);
  TM.setProgram(&Program);
  TM.setOptions(Options);
  // Code generation takes type sizes and alignments from the module's own layout, so it has to
  // agree with the machine before the passes run.
  M.setTargetTriple(TripleName);
  M.setDataLayout(TM.createDataLayout());
  legacy::PassManager PM;
  TM.addPassesToEmitOpenGL(PM, Flags);
  PM.run(M);
  // PM.run only reports whether the module changed, so success is judged from the machine's
  // failure flag and the records left in Program.
  if (TM.compileFailed() || !Program.Kernels || Program.KernelCount == 0)
    return false;
  // One entry without instructions fails the whole compile, even if the others have theirs.
  for (uint32_t I = 0; I < Program.KernelCount; ++I)
    if (!Program.Kernels[I].InputInstructions)
      return false;
  return true;
}

void vxtools::printGLEntryRecords(raw_ostream &OS,
                                  const ComputeProgram &Program) {
  // A null kernel array prints nothing whatever the count says, and records without a name are
  // skipped.
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    if (Program.Kernels[I].Name)
      printGLEntryRecord(OS, readGLEntryRecord(&Program.Kernels[I]));
}

// Calls the analysis directly, without a pass manager. For anything but a GLSL compute module the
// sizes keep their zeros.
vxtools::GLComputeShape vxtools::readGLComputeShape(Module &M) {
  GLComputeShape Shape;
  ComputeInfo Info;
  Info.runOnModule(M);
  Shape.Compute = Info.mAPI == ComputeInfo::API_GLSL &&
                  Info.mExecutionModel == ComputeInfo::EM_GLCompute;
  // Only the first kernel is asked for its size.
  if (Shape.Compute && !Info.mKernels.empty())
    Info.GetRequiredWGSize(Info.mKernels.front(), Shape.Size[0], Shape.Size[1],
                           Shape.Size[2]);
  return Shape;
}
