//===- CompileAndSerialiseRSKernel.h - A RenderScript kernel to stream ----===//

#ifndef VX_HANDOFF_RENDERSCRIPT_COMPILEANDSERIALISERSKERNEL_H
#define VX_HANDOFF_RENDERSCRIPT_COMPILEANDSERIALISERSKERNEL_H

#include "generator/ComputeGlobal.h"

#include <cstdint>

struct VarnexCompileOptions;
struct VarnexKernelRecord;

namespace llvm {
class raw_ostream;

// The driver's fixed options for a RenderScript kernel.
void FillRSKernelCompileOptions(const VarnexKernelRecord &K,
                                VarnexCompileOptions &Options);

// Compiles the record, appends its kernel record to the stream and
// releases the record (its debug chain included) on every path. Mode 1 is
// the only mode; false, with the reason logged, when the library or the
// serialiser failed.
bool CompileAndSerialiseRSKernel(const ComputeGlobalMap &Globals,
                                 VarnexKernelRecord *K, uint32_t Mode,
                                 raw_ostream *OS);

} // namespace llvm

#endif
