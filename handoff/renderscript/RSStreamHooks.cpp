//===- RSStreamHooks.cpp - The kernel stream as the generator writes it ---===//

#include "handoff/renderscript/RSStreamHooks.h"

#include "ComputeInfo.h"
#include "generator/VarnexGenerator.h"
#include "handoff/renderscript/CompileAndSerialiseRSKernel.h"
#include "handoff/renderscript/RSKernelStream.h"

using namespace llvm;

// The sections are written in this fixed order, and the && chain stops at the first that fails;
// what was written before it stays in OS. With runtime info present, the export and usage sections
// keep their fields but mostly hold zero counts.
bool llvm::WriteRSLeadingSections(VarnexGenerator &G, Module &M,
                                  raw_ostream *OS, uint32_t KernelCount) {
  bool RuntimeInfo = G.getComputeInfo()->mHasRSGlobalRuntimeInfo;
  return WriteRSStreamHeader(KernelCount, 1, OS) &&
         WriteGlobalRuntimeInfo(M, OS) && WriteWorkGroupShapeTable(OS) &&
         WriteExportCounts(M, OS, RuntimeInfo) &&
         WriteGlobalUsages(M, OS, RuntimeInfo);
}

bool llvm::CompileRSKernelIntoStream(VarnexGenerator &G, VarnexKernelRecord *K,
                                     raw_ostream *OS) {
  return CompileAndSerialiseRSKernel(G.getComputeGlobals(), K, 1, OS);
}

bool llvm::SerialiseGlobalVariables(VarnexGenerator &G, raw_ostream *OS) {
  bool RuntimeInfo = G.getComputeInfo()->mHasRSGlobalRuntimeInfo;
  bool Ok = WriteComputeGlobals(G.getComputeGlobals(), OS, RuntimeInfo);
  // The records are released even when writing failed, so this must be the last use of the
  // generator's globals.
  ReleaseComputeGlobals(G.getComputeGlobals());
  return Ok;
}
