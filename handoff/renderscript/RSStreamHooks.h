//===- RSStreamHooks.h - The kernel stream as the generator writes it -----===//
//
// The generator's RenderScript hooks: the target hands these to it, so
// that it never names the stream writer.
//
//===----------------------------------------------------------------------===//

#ifndef VX_HANDOFF_RENDERSCRIPT_RSSTREAMHOOKS_H
#define VX_HANDOFF_RENDERSCRIPT_RSSTREAMHOOKS_H

#include <cstdint>

struct VarnexKernelRecord;

namespace llvm {
class Module;
class VarnexGenerator;
class raw_ostream;

bool WriteRSLeadingSections(VarnexGenerator &G, Module &M, raw_ostream *OS,
                            uint32_t KernelCount);
bool CompileRSKernelIntoStream(VarnexGenerator &G, VarnexKernelRecord *K,
                               raw_ostream *OS);
// Writes the globals and releases their records.
bool SerialiseGlobalVariables(VarnexGenerator &G, raw_ostream *OS);

} // namespace llvm

#endif
