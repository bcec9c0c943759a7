//===- MathWriters.h - Writers of the direct and exact math built-ins -----===//
//
// The table writers and class-writer entries of the math family that map
// onto one or a few hardware operations, or work on the encoding of their
// argument. Per-lane writers see one lane; the others see the arguments
// as declared.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_MATH_MATHWRITERS_H
#define VX_BUILTINS_MATH_MATHWRITERS_H

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

using MathWriterArgs = llvm::SmallVector<LLVMIRWriter::var, 16>;

// Direct writers.
void FmaWriter(MathWriterArgs &Args);
void InterpolateKVTWriter(MathWriterArgs &Args);
void FabsWriter(MathWriterArgs &Args);
void GLSLMinWriter(MathWriterArgs &Args);
void GLSLMaxWriter(MathWriterArgs &Args);
void GLSLFractWriter(MathWriterArgs &Args);
void TgammaWriter(MathWriterArgs &Args);
void LgammaWriter(MathWriterArgs &Args);
void GLSLModWriter(MathWriterArgs &Args);
void FloorWriter(MathWriterArgs &Args);
void Log2Writer(MathWriterArgs &Args);
void Exp2Writer(MathWriterArgs &Args);
void RsqrtWriter(MathWriterArgs &Args);
void GLSLNormalizeWriter(MathWriterArgs &Args);
void FindMSBIntWriter(MathWriterArgs &Args);
void FindMSBUintWriter(MathWriterArgs &Args);
void FindLSBWriter(MathWriterArgs &Args);
void TruncWriter(MathWriterArgs &Args);
void CopysignWriter(MathWriterArgs &Args);
void GLSLCosWriter(MathWriterArgs &Args);
void GLSLSinWriter(MathWriterArgs &Args);
void SincosWriter(MathWriterArgs &Args);
void FdimWriter(MathWriterArgs &Args);
void CeilWriter(MathWriterArgs &Args);
void SqrtWriter(MathWriterArgs &Args);
void AtanWriter(MathWriterArgs &Args);

// Rounding, decomposition and bit-level writers.
void RintWriter(MathWriterArgs &Args);
void ModfWriter(MathWriterArgs &Args);
void LdexpWriter(MathWriterArgs &Args);
void FrexpWriter(MathWriterArgs &Args);
void NextafterWriter(MathWriterArgs &Args);
void MinmagWriter(MathWriterArgs &Args);
void MaxmagWriter(MathWriterArgs &Args);
void NanWriter(MathWriterArgs &Args);
void QuantizeToF16Writer(MathWriterArgs &Args);

// Remainder, fraction and rounding writers.
void RemquoWriter(MathWriterArgs &Args);
void GLSLRemWriter(MathWriterArgs &Args);
void FractWriter(MathWriterArgs &Args);
void RoundWriter(MathWriterArgs &Args);

// Class-writer entries.
void FmodWriterEntry(BuiltinClassWriterArgs *Args);

#endif
