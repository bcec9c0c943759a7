//===- ProgramRelease.cpp - Free a program as a driver does ---------------===//

#include "ProgramRelease.h"

#include "CodeGenKernel.h"
#include "ComputeProgram.h"
#include "VarnexDebugRecord.h"

#include <cstdlib>
#include <cstring>

void vxtools::releaseDebugChain(VarnexKernelRecord &Kernel) {
  if (!Kernel.DebugInfo)
    return;
  for (VARNEX_DIE *R = *Kernel.DebugInfo; R;) {
    for (VARNEX_DIE_ATTRIBUTE *A = R->Attributes; A;) {
      if (A->ValueKind == VX_DIE_STRING)
        free(A->Value.String);
      VARNEX_DIE_ATTRIBUTE *Next = A->Next;
      free(A);
      A = Next;
    }
    VARNEX_DIE *Next = R->Next;
    free(R);
    R = Next;
  }
  free(Kernel.DebugInfo);
  Kernel.DebugInfo = nullptr;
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
