//===- ProgramRelease.cpp - Free a program as a driver does ---------------===//

#include "ProgramRelease.h"

#include "CodeGenKernel.h"
#include "ComputeProgram.h"
#include "VarnexDebugRecord.h"

#include <cstdlib>
#include <cstring>

void vxtools::releaseDebugChain(VarnexKernelRecord &Kernel) {
  ReleaseKernelDebugChain(&Kernel);
}

void vxtools::releaseProgram(ComputeProgram &Program) {
  // GLSLFreeComputeKernel frees the record it is given, while the records
  // live in one array: each goes to it as a heap copy.
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I) {
    free(Program.Kernels[I].ConstantTable);
    releaseDebugChain(Program.Kernels[I]);
    auto *Copy =
        static_cast<VarnexKernelRecord *>(malloc(sizeof(VarnexKernelRecord)));
    if (!Copy)
      continue;
    memcpy(Copy, &Program.Kernels[I], sizeof(VarnexKernelRecord));
    GLSLFreeComputeKernel(nullptr, Copy);
  }
  free(Program.Kernels);
  for (uint32_t I = 0; Program.Globals && I < Program.GlobalCount; ++I)
    free(Program.Globals[I].Name);
  free(Program.Globals);
  free(Program.GlobalData);
  free(Program.Relocations);
  free(Program.AgentBuffer);
  memset(&Program, 0, sizeof(Program));
}
