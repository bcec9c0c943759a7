//===- ProgramRelease.h - Free a program as a driver does -----------------===//

#ifndef VX_TOOLS_COMMON_PROGRAMRELEASE_H
#define VX_TOOLS_COMMON_PROGRAMRELEASE_H

struct ComputeProgram;
struct VarnexKernelRecord;

namespace vxtools {

// Frees a kernel record's debug-record chain, its holder, every attribute
// and string, as the record's owner does; the slot is left null.
void releaseDebugChain(VarnexKernelRecord &Kernel);

// Releases everything a compile hung into the program: each kernel record
// (with its constant table and debug chain, which are the caller's) through
// GLSLFreeComputeKernel, the globals and the data buffers. The program is
// left zeroed.
void releaseProgram(ComputeProgram &Program);

} // namespace vxtools

#endif
