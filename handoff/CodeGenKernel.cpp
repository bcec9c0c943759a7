//===- CodeGenKernel.cpp - Compile one kernel record to hardware code -----===//
//
// Fills the shader compiler library's options from the program's driver
// fields and the kernel record, compiles the record's input instructions
// into its hardware output and builds the kernel's constant table from the
// constant layout that the library hands back.
//
//===----------------------------------------------------------------------===//

#include "CodeGenKernel.h"
#include "LogMessage.h"

#include "platform/zrc/zrc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace llvm;

namespace {

// Serves both as the default and as the ceiling: an allowed limit of 0 or above 248 is replaced by
// it.
constexpr uint32_t DefaultWorkGroupLimit = 248;
constexpr uint32_t MaxRequiredWorkGroupSize = 832;
constexpr uint32_t ReadWriteAccess = 2;

// The library's memory comes from calloc and must go back through releaseMemory, which pairs it
// with free.
void *allocateZeroed(void *, uint32_t Size) { return calloc(1, Size); }
void releaseMemory(void *, void *Ptr) { free(Ptr); }

// Appends one library message and a line feed to the compile's log.
void appendToLog(void *UserData, const char *Format, ...) {
  va_list Args;
  va_start(Args, Format);
  // The measuring pass consumes its argument list, so it works on a copy and leaves Args for the
  // second pass.
  va_list Measure;
  va_copy(Measure, Args);
  int Size = vsnprintf(nullptr, 0, Format, Measure);
  va_end(Measure);
  // A negative size is a formatting error; the message is then dropped.
  if (Size >= 0) {
    // The extra byte holds the terminator that vsnprintf writes, and the resize below cuts it off
    // again.
    std::string Text(static_cast<size_t>(Size) + 1, '\0');
    vsnprintf(&Text[0], Text.size(), Format, Args);
    Text.resize(static_cast<size_t>(Size));
    auto &Log = *static_cast<std::string *>(UserData);
    Log += Text;
    Log += '\n';
  }
  va_end(Args);
}

bool hasUsedReadWriteArgument(const VarnexKernelRecord &K) {
  if (!K.Arguments)
    return false;
  for (uint32_t I = 0; I < K.ArgumentCount; ++I)
    if (K.Arguments[I].Used == 1 &&
        K.Arguments[I].AccessQualifier == ReadWriteAccess)
      return true;
  return false;
}

// Used for both the flag and the pointer, so the options do not announce debug information without
// carrying it.
bool handsOverDebugInfo(const ComputeProgram &P, const VarnexKernelRecord &K) {
  return (P.DriverFlags & VX_DRIVER_DEBUG_INFO) && K.DebugInfo;
}

} // namespace

// Divides 8192 by the size rounded up to 16, then rounds down to a multiple of 8. A size of 100
// becomes 112, 8192 / 112 is 73, and the limit is 72. The largest accepted size, 832, gives 9 and
// so 8. Larger sizes return 0, and size 0 returns the allowed limit.
uint32_t llvm::ComputeWorkGroupLimit(uint32_t FlatSize, uint32_t AllowedLimit) {
  if (FlatSize > MaxRequiredWorkGroupSize)
    return 0;
  if (AllowedLimit < 1 || AllowedLimit > DefaultWorkGroupLimit)
    AllowedLimit = DefaultWorkGroupLimit;
  uint32_t Rounded = (FlatSize + 15) & ~15u;
  if (Rounded == 0)
    return AllowedLimit;
  uint32_t Limit = (8192 / Rounded) & ~7u;
  return Limit < AllowedLimit ? Limit : AllowedLimit;
}

void llvm::FillKernelCompileOptions(const ComputeProgram &P,
                                    const VarnexKernelRecord &K,
                                    VarnexCompileOptions &Options) {
  // Fields not assigned below reach the library as zero.
  memset(&Options, 0, sizeof(Options));
  Options.CompileFlags = P.DriverCompileFlags;
  if (hasUsedReadWriteArgument(K))
    Options.CompileFlags |= VX_COMPILE_FLAGS_READ_WRITE_ARGUMENT;
  Options.CompileFlags2 = P.DriverCompileFlags2;
  if (handsOverDebugInfo(P, K))
    Options.CompileFlags2 |= VX_COMPILE_FLAGS2_DEBUG_INFO;
  Options.Field00C = 3;
  Options.PresetConstantSlots = K.PresetConstantSlots;
  Options.DriverOption = P.DriverOption;
  Options.IndexableArrayCount = K.IndexableArrayCount;
  Options.IndexableArrays = K.IndexableArrays;
  Options.LocalMemoryCount = K.LocalMemoryCount;
  Options.LocalMemory = K.LocalMemory;
  Options.Field048 = 0;
  Options.Field04C = 1;
  Options.Field050 = 4;
  Options.Field054 = 1;

  // The flat size is computed wide: three large dimensions must not wrap
  // into a small one.
  uint64_t Flat = uint64_t(K.ReqdWorkGroupSize[0]) * K.ReqdWorkGroupSize[1] *
                  K.ReqdWorkGroupSize[2];
  // One zero dimension is enough to count as no required size, and the driver's limit is then
  // passed on without the clamping of ComputeWorkGroupLimit.
  if (Flat == 0)
    Options.WorkGroupLimit = P.DriverWorkGroupLimit;
  else
    Options.WorkGroupLimit = ComputeWorkGroupLimit(
        Flat > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(Flat),
        P.DriverWorkGroupLimit);

  uint32_t Keep = (P.DriverFlags & VX_DRIVER_KEEP_OPTIONS_320) ? 0 : ~0u;
  Options.Field320 = Keep;
  Options.Field324 = Keep;
  Options.Field328 = 8;
  Options.SamplerCount = K.SamplerCount;
  Options.SamplerParameters = K.SamplerParameters;
  Options.ImageCount = K.ImageCount;
  Options.ImageParameters = K.ImageParameters;
  memcpy(Options.RegisterRanges, K.RegisterRanges,
         sizeof(Options.RegisterRanges));
  if (handsOverDebugInfo(P, K))
    Options.DebugInfo = K.DebugInfo;
}

// Each call has its own log, context and options, because building the constant table can call
// back here for another kernel of the program.
extern "C" uint32_t CodeGenKernel(ComputeProgram *Program, uint32_t Index) {
  if (!Program || !Program->Kernels || Index >= Program->KernelCount)
    return VX_CODEGEN_FAILED;

  // The context keeps the log's address for its callback, so the log is declared first and
  // outlives it.
  std::string Log;
  VarnexContext *Context = DXMVarnexCreateContext(
      nullptr, allocateZeroed, releaseMemory, &Log, appendToLog, nullptr,
      nullptr, nullptr, nullptr, nullptr);
  if (!Context)
    return VX_CODEGEN_FAILED;

  VarnexKernelRecord &K = Program->Kernels[Index];
  // The options are 2.6 KB: keep them off small thread stacks.
  auto *Options = static_cast<VarnexCompileOptions *>(
      calloc(1, sizeof(VarnexCompileOptions)));
  // A failed allocation, or a library result not singled out below, is reported as this general
  // failure.
  uint32_t Result = VX_CODEGEN_FAILED;
  if (Options) {
    FillKernelCompileOptions(*Program, K, *Options);
    uint32_t LibraryResult = DXMVarnexCompileToHw(
        Context, K.InputInstructions, &K.StaticConstants, Options, &K.HwOutput);
    if (LibraryResult == ZRC_RESULT_OK) {
      // Must follow the compile, since the table is built from the HwOutput and StaticConstants
      // that the library was given to fill.
      BuildKernelConstantTable(*Program, Index);
      Result = VX_CODEGEN_OK;
    } else if (LibraryResult == ZRC_RESULT_OUT_OF_RESOURCES) {
      Result = VX_CODEGEN_OUT_OF_RESOURCES;
    }
    // The log is not kept, but a failure keeps its reasons.
    if (LibraryResult != ZRC_RESULT_OK && !Log.empty())
      LogMessage(VX_LOG_ERROR, "%s: %s", K.Name ? K.Name : "kernel",
                 Log.c_str());
    free(Options);
  }
  // Reached on success and failure alike once the context exists; an early return added above
  // would leak it.
  DXMVarnexDestroyContext(Context);
  return Result;
}
