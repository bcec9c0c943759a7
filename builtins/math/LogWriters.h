//===- LogWriters.h - The precise logarithm core ---------------*- C++ -*-===//

#ifndef VX_BUILTINS_MATH_LOGWRITERS_H
#define VX_BUILTINS_MATH_LOGWRITERS_H

#include "builtins/math/ForEachComponent.h"

// Writes the whole body: log_b of Args[0] (+ Args[1], the low part of an
// input pair, when present), b = 2, 10 or else e. Mode 1 returns a float,
// a larger mode the pair (hi, lo) as two float lanes.
void LogCore(vxmath::WriterArgs &Args, unsigned char Base, int Mode);

// ln of Args[0], or of the pair (Args[0], Args[1]): LogCore base e, mode 1.
void LogNaturalWriter(vxmath::WriterArgs &Args);

// The IEEE cases of powr(x, y), each returning; x leaves with its sign
// cleared for the ordinary case.
void PowrSpecialValues(LLVMIRWriter::var &X,
                       const LLVMIRWriter::Internal::Register &Y);

#endif
