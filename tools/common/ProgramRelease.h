//===- ProgramRelease.h - Free a program as a driver does -----------------===//

#ifndef VX_TOOLS_COMMON_PROGRAMRELEASE_H
#define VX_TOOLS_COMMON_PROGRAMRELEASE_H

struct ComputeProgram;

namespace vxtools {

// Releases everything a compile hung into the program: each kernel record
// (with its constant table, which is the caller's) through
// GLSLFreeComputeKernel, the globals and the data buffers. The program is
// left zeroed.
void releaseProgram(ComputeProgram &Program);

} // namespace vxtools

#endif
