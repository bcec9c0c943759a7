//===- ExpWriters.h - The exponential core ---------------------*- C++ -*-===//

#ifndef VX_BUILTINS_MATH_EXPWRITERS_H
#define VX_BUILTINS_MATH_EXPWRITERS_H

#include "builtins/math/ForEachComponent.h"

// b^x * 2^-s for x = Args[0], s = Args[1] (0 when absent); Base 10 selects
// base ten, any other value base e. Returns the result, or assigns it to
// *Out when Out is not null (the underflow to 0 still returns).
void ExpCore(vxmath::WriterArgs &Args, unsigned char Base,
             LLVMIRWriter::var *Out);
// e^x / 2, the helper the hyperbolic writers call.
void ExpHalfWriter(vxmath::WriterArgs &Args);

#endif
