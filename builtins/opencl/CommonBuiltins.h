//===- CommonBuiltins.h - Common writers other tables share ----*- C++ -*-===//

#ifndef VX_BUILTINS_OPENCL_COMMONBUILTINS_H
#define VX_BUILTINS_OPENCL_COMMONBUILTINS_H

#include "LLVMIRWriter.h"

// smoothstep(edge0, edge1, x) on whole values: the GLSL rows, and the
// work-item table's row where no class writer runs first.
void SmoothstepTableWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &Args);

#endif
