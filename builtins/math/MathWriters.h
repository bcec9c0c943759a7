//===- MathWriters.h - Writers of the exact math built-ins ----------------===//
//
// The table writers and class-writer entries of the math family that work
// on the encoding of their argument or map onto one hardware operation.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_MATH_MATHWRITERS_H
#define VX_BUILTINS_MATH_MATHWRITERS_H

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

using MathWriterArgs = llvm::SmallVector<LLVMIRWriter::var, 16>;

// Rounding, decomposition and bit-level writers (scalar, applied per lane).
void RintWriter(MathWriterArgs &Args);

// Direct writers.
void SqrtWriter(MathWriterArgs &Args);

// Class-writer entries.
void FmodWriterEntry(BuiltinClassWriterArgs *Args);

#endif
