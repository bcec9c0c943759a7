//===- KernelRecordRelease.cpp - Release one kernel record ----------------===//
//
// Returns every buffer that the library hung into a kernel record, hands the
// hardware output's memory back to the shader compiler library and frees
// the record. The constant table and the debug-information chain are the
// caller's: the caller may still hold them when it releases the record.
//
// Argument entries come in three layouts that share the 88 bytes, and the
// entry itself tells which one it is, from fields every layout already has:
//  - a graphics global entry keeps bytes 0 to 31 reserved (zero), while an
//    OpenCL, HSA or RenderScript entry always has a non-zero element count
//    at offset 12: its one pointer is the name at offset 32;
//  - a RenderScript entry has its role (1 to 6) at offset 48 and zero at
//    52, where an OpenCL or HSA entry has its type-name pointer, which is
//    null or a real address: its one pointer is the name at offset 32;
//  - every other entry is an OpenCL or HSA entry, whose offset 32 holds the
//    kind and address space: its pointers are the type name (48) and the
//    name (56).
// A record whose entries include a RenderScript entry is a RenderScript
// record: its bytes from 3648 on hold flags and ranges, not the format
// strings and initialisers, and offset 3704 holds its compile log.
//
//===----------------------------------------------------------------------===//

#include "CodeGenKernel.h"

#include "VarnexDebugRecord.h"
#include "platform/zrc/zrc.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class EntryLayout { OpenCL, Graphics, RenderScript };

constexpr uint32_t MaxRenderScriptRole = 6;

EntryLayout classifyEntry(const VarnexKernelArgument &Arg) {
  const auto *Bytes = reinterpret_cast<const uint8_t *>(&Arg);
  bool ReservedZero = true;
  for (size_t I = 0; I < offsetof(VarnexKernelArgument, Reserved28) + 4; ++I)
    ReservedZero &= Bytes[I] == 0;
  if (ReservedZero)
    return EntryLayout::Graphics;
  if (Arg.RSRole >= 1 && Arg.RSRole <= MaxRenderScriptRole &&
      Arg.RSReserved52 == 0)
    return EntryLayout::RenderScript;
  return EntryLayout::OpenCL;
}

} // namespace

extern "C" void GLSLFreeComputeKernel(VarnexContext *Context,
                                      VarnexKernelRecord *K) {
  if (!K)
    return;

  free(K->InputInstructions);
  free(K->StaticConstants.UsedComponents);
  free(K->SamplerParameters);
  free(K->ImageParameters);
  free(K->IndexableArrays);

  if (K->HwOutput.LibraryMemory)
    DXMCleanupVarnexHw(Context, &K->HwOutput);

  bool RenderScript = false;
  for (uint32_t I = 0; K->Arguments && I < K->ArgumentCount; ++I) {
    VarnexKernelArgument &Arg = K->Arguments[I];
    switch (classifyEntry(Arg)) {
    case EntryLayout::Graphics:
      free(K->GLGlobals[I].Name);
      break;
    case EntryLayout::RenderScript:
      RenderScript = true;
      free(Arg.RSName);
      break;
    case EntryLayout::OpenCL:
      free(Arg.TypeName);
      free(Arg.Name);
      break;
    }
  }

  for (VarnexRegisterRangeRecord &Ranges : K->RegisterRanges)
    if (Ranges.Ranges) {
      free(Ranges.Ranges);
      break;
    }

  free(K->Arguments);
  free(K->Name);
  free(K->StaticConstants.Values);
  free(K->ImageSources);
  free(K->SamplerSources);
  free(K->ImageIntCoords);
  free(K->SamplerIntCoords);
  free(K->SamplerImages);
  free(K->LocalMemory);
  if (RenderScript) {
    free(K->RSCompileLog);
  } else {
    for (uint32_t I = 0; K->FormatStrings && I < K->FormatStringCount; ++I)
      free(K->FormatStrings[I]);
    free(K->FormatStrings);
    for (uint32_t I = 0;
         K->ConstantInitialisers && I < K->ConstantInitialiserCount; ++I)
      free(K->ConstantInitialisers[I].Bytes);
    free(K->ConstantInitialisers);
    free(K->ImageStatePairs);
  }
  free(K);
}

void ReleaseKernelDebugChain(VarnexKernelRecord *Kernel) {
  if (!Kernel || !Kernel->DebugInfo)
    return;
  for (VARNEX_DIE *R = *Kernel->DebugInfo; R;) {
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
  free(Kernel->DebugInfo);
  Kernel->DebugInfo = nullptr;
}
