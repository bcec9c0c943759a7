//===- CompileAndSerialiseRSKernel.cpp - A RenderScript kernel to stream --===//
//
// A RenderScript kernel record never reaches the caller: it is compiled at
// once with the driver's fixed options, written into the kernel stream and
// released. Nothing else under RenderScript frees a kernel's debug chain,
// so it goes with the record here, once the library has read it, and on
// every failure path the record goes too.
//
//===----------------------------------------------------------------------===//

#include "handoff/renderscript/CompileAndSerialiseRSKernel.h"

#include "CodeGenKernel.h"
#include "ComputeProgram.h"
#include "LogMessage.h"
#include "VarnexDebugRecord.h"
#include "handoff/renderscript/RSKernelStream.h"
#include "platform/zrc/zrc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace llvm;

namespace {

constexpr uint32_t DebugChainWord = 2;

void *allocateZeroed(void *, uint32_t Size) { return calloc(1, Size); }
void releaseMemory(void *, void *Ptr) { free(Ptr); }

// One library message, cut at 512 bytes, and a line feed.
void appendToLog(void *UserData, const char *Format, ...) {
  char Line[512];
  va_list Args;
  va_start(Args, Format);
  int Size = vsnprintf(Line, sizeof(Line), Format, Args);
  va_end(Args);
  if (Size < 0)
    return;
  auto &Log = *static_cast<std::string *>(UserData);
  Log += Line;
  Log += '\n';
}

// The record, its buffers and its hardware output.
void releaseRecord(VarnexContext *Context, VarnexKernelRecord *K) {
  ReleaseKernelDebugChain(K);
  GLSLFreeComputeKernel(Context, K);
}

} // namespace

void llvm::FillRSKernelCompileOptions(const VarnexKernelRecord &K,
                                      VarnexCompileOptions &Options) {
  memset(&Options, 0, sizeof(Options));
  Options.CompileFlags = 0x280148;
  Options.CompileFlags2 = K.UsesAtomics ? 0x210080 : 0x10080;
  Options.Field00C = 3;
  Options.DriverOption = 0x800;
  Options.IndexableArrayCount = K.IndexableArrayCount;
  Options.IndexableArrays = K.IndexableArrays;
  Options.LocalMemoryCount = K.LocalMemoryCount;
  Options.LocalMemory = K.LocalMemory;
  Options.WorkGroupLimit = 248;
  Options.Field320 = ~0u;
  Options.Field324 = ~0u;
  Options.Field328 = 8;
  if (K.ImageCount) {
    Options.SamplerCount = K.SamplerCount;
    Options.SamplerParameters = K.SamplerParameters;
    Options.ImageCount = K.ImageCount;
    Options.ImageParameters = K.ImageParameters;
  }
  memcpy(Options.RegisterRanges, K.RegisterRanges,
         sizeof(Options.RegisterRanges));
  if (K.DebugInfo)
    Options.DebugInfo = K.DebugInfo;
}

bool llvm::CompileAndSerialiseRSKernel(const ComputeGlobalMap &Globals,
                                       VarnexKernelRecord *K, uint32_t Mode,
                                       raw_ostream *OS) {
  std::string Log;
  VarnexContext *Context = DXMVarnexCreateContext(
      nullptr, allocateZeroed, releaseMemory, &Log, appendToLog, nullptr,
      nullptr, nullptr, nullptr, nullptr);
  if (!Context) {
    releaseRecord(nullptr, K);
    return false;
  }
  // The options are 2.6 KB: keep them off small thread stacks.
  auto *Options = static_cast<VarnexCompileOptions *>(
      calloc(1, sizeof(VarnexCompileOptions)));
  if (!Options) {
    releaseRecord(Context, K);
    DXMVarnexDestroyContext(Context);
    return false;
  }
  FillRSKernelCompileOptions(*K, *Options);
  K->RSDebugWord = K->DebugInfo ? DebugChainWord : 0;
  uint32_t Result =
      DXMVarnexCompileToHw(Context, K->InputInstructions, &K->StaticConstants,
                           Options, &K->HwOutput);
  free(Options);
  // The library has read the chain; nothing later does.
  ReleaseKernelDebugChain(K);
  bool Ok = false;
  if (Result != ZRC_RESULT_OK) {
    LogMessage(VX_LOG_ERROR, "DXMVarnexCompileToBTQBin failed.");
    if (!Log.empty())
      LogMessage(VX_LOG_ERROR, "%s: %s", K->Name ? K->Name : "kernel",
                 Log.c_str());
  } else {
    free(K->RSCompileLog);
    K->RSCompileLog = strdup(Log.c_str());
    zeved::StreamWriter W(OS);
    Ok = RSSerialiseKernel(Globals, *K, W);
    if (!Ok)
      LogMessage(Mode, "RSSerialiseKernel failed.");
  }
  releaseRecord(Context, K);
  DXMVarnexDestroyContext(Context);
  return Ok;
}
