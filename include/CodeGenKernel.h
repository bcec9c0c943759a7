//===- CodeGenKernel.h - Compile kernel records to hardware code ----------===//
//
// The exported hand-off: a caller compiles each kernel record of a
// ComputeProgram with CodeGenKernel and releases it with
// GLSLFreeComputeKernel. The constant table that the compile builds and the
// debug-information chain stay the caller's to free.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_CODEGENKERNEL_H
#define VX_INCLUDE_CODEGENKERNEL_H

#include "ComputeProgram.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VarnexContext VarnexContext;

// Results of CodeGenKernel.
enum {
  VX_CODEGEN_OK = 0,
  VX_CODEGEN_OUT_OF_RESOURCES = 1, // the kernel does not fit the hardware
  VX_CODEGEN_FAILED = 2
};

// Compiles kernel record Index of the program into its hardware output and
// builds its constant table. An index outside the kernel count gives
// VX_CODEGEN_FAILED.
__attribute__((visibility("default"))) uint32_t
CodeGenKernel(ComputeProgram *Program, uint32_t Index);

// Releases one kernel record that the library filled and the shader
// compiler library compiled, the record itself included. Context is passed
// on to the library's cleanup and may be null.
__attribute__((visibility("default"))) void
GLSLFreeComputeKernel(VarnexContext *Context, VarnexKernelRecord *Kernel);

// Frees a kernel record's debug-information chain (every record, its
// attributes and strings, and the holder) and clears the record's pointer.
// The chain is the caller's under OpenCL; a record without one is left as
// it is.
__attribute__((visibility("default"))) void
ReleaseKernelDebugChain(VarnexKernelRecord *Kernel);

#ifdef __cplusplus
}

namespace llvm {

// The work-group limit of a kernel with a required flat size: 0 above 832
// work-items, else (8192 / the size rounded up to 16) rounded down to a
// multiple of 8, capped by the allowed limit (248 when outside 1..248).
uint32_t ComputeWorkGroupLimit(uint32_t FlatSize, uint32_t AllowedLimit);

// Fills the compile options of kernel K of program P as CodeGenKernel does.
void FillKernelCompileOptions(const ComputeProgram &P,
                              const VarnexKernelRecord &K,
                              VarnexCompileOptions &Options);

// Builds kernel Index's constant table from its hardware output's constant
// layout. Fatal "Out of memory!" when the table cannot be allocated. A table
// of an earlier compile is the caller's, like every table: it is replaced,
// not freed.
void BuildKernelConstantTable(ComputeProgram &P, uint32_t Index);

} // namespace llvm
#endif

#endif
