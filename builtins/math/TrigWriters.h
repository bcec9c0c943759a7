//===- TrigWriters.h - Trigonometric and class math writers ------*- C++ -*-===//

#ifndef VX_BUILTINS_MATH_TRIGWRITERS_H
#define VX_BUILTINS_MATH_TRIGWRITERS_H

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

// Class-writer entries.
void RangeReductionWriterEntry(BuiltinClassWriterArgs *Args);
void TanWriterEntry(BuiltinClassWriterArgs *Args);
void RemainderWriterEntry(BuiltinClassWriterArgs *Args);
void HypotWriterEntry(BuiltinClassWriterArgs *Args);
void CosWriterEntry(BuiltinClassWriterArgs *Args);
void SinWriterEntry(BuiltinClassWriterArgs *Args);
void FmaxWriterEntry(BuiltinClassWriterArgs *Args);
void FminWriterEntry(BuiltinClassWriterArgs *Args);

// Table writers (scalar: the tables apply them per lane).
void SinpiWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
// TanpiWriter divides the result of SinpiWriter by this one, and replaces a cosine of -0 with +0
// before it does.
void CospiWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void ErfWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void LgammaRWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
// Call it with a finite float and a Float2 result. Lane 0 is the reduced argument; lane 1 holds
// the bits of an integer quadrant, so reinterpret it as an int instead of converting it. The
// quadrant is not masked to 0..3.
void LargeArgumentReduction(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
// Widens a half to float before the reduction, which reads the 32-bit encoding, and unless finite
// math is assumed returns NaN for infinities and NaN.
void GLSLTanWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void TanpiWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void AsinWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void AcosWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void AsinpiWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void AcospiWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void AtanpiWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void Atan2Writer(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void Atan2piWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);

// Writers of other families called here.
void RintWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void SqrtWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void AtanWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);
void LgammaWriter(llvm::SmallVector<LLVMIRWriter::var, 16> &A);

#endif
