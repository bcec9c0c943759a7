//===- MathWriters.h - The math and geometric writers ----------*- C++ -*-===//
//
// Every writer that the math and geometric tables name, one line each. Each
// family defines its writers in a file of its own; a writer still defined
// in PlaceholderWriters.cpp declines, so that its built-in stays a
// declaration for the generator's built-in call lowering.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_MATH_MATHWRITERS_H
#define VX_BUILTINS_MATH_MATHWRITERS_H

#include "builtins/math/ForEachComponent.h"

// A forward declaration is enough here because the entries below only take a pointer. A file that
// dereferences it, as RangeReductionWriterEntry does, needs the full definition.
struct BuiltinClassWriterArgs;

// Table writers.
void AcosWriter(vxmath::WriterArgs &Args);
void AcoshWriter(vxmath::WriterArgs &Args);
void AcospiWriter(vxmath::WriterArgs &Args);
void AsinWriter(vxmath::WriterArgs &Args);
void AsinhWriter(vxmath::WriterArgs &Args);
void AsinpiWriter(vxmath::WriterArgs &Args);
void Atan2Writer(vxmath::WriterArgs &Args);
void Atan2piWriter(vxmath::WriterArgs &Args);
void AtanWriter(vxmath::WriterArgs &Args);
void AtanhWriter(vxmath::WriterArgs &Args);
void AtanpiWriter(vxmath::WriterArgs &Args);
// Works on |x| in x's own type, half or float, and puts the sign back last, since log2 has no
// value for a negative x. For |x| = 8, an estimate T of 2.01 becomes T - (T - 8 / T^2) / 3, about
// 2.00005.
void CbrtWriter(vxmath::WriterArgs &Args);
void CeilWriter(vxmath::WriterArgs &Args);
void CopysignWriter(vxmath::WriterArgs &Args);
void CoshWriter(vxmath::WriterArgs &Args);
// The reduction turns 0.75 into n = 1 and r = -0.25, so the sine polynomial at 0.5 - |r| gives
// 0.7071 and the odd n makes it -0.7071. From 2^23 up to 2^24 the lowest significand bit is the
// parity of x, and from 2^24 on every float is even, so the result is 1.
void CospiWriter(vxmath::WriterArgs &Args);
void CrossWriter(vxmath::WriterArgs &Args);
void DistanceDv2Writer(vxmath::WriterArgs &Args);
void DistanceDv3Writer(vxmath::WriterArgs &Args);
void DistanceDv4Writer(vxmath::WriterArgs &Args);
void DistanceWriter(vxmath::WriterArgs &Args);
void DotWriter(vxmath::WriterArgs &Args);
// Odd symmetry comes from multiplying by x in the inner piece and from OR-ing in its sign
// elsewhere, so -4 gives -1.
void ErfWriter(vxmath::WriterArgs &Args);
void ErfcWriter(vxmath::WriterArgs &Args);
void Exp10Writer(vxmath::WriterArgs &Args);
void Exp2Writer(vxmath::WriterArgs &Args);
void ExpWriter(vxmath::WriterArgs &Args);
void Expm1Writer(vxmath::WriterArgs &Args);
void FabsWriter(vxmath::WriterArgs &Args);
void FastLengthDv2Writer(vxmath::WriterArgs &Args);
void FastLengthDv3Writer(vxmath::WriterArgs &Args);
void FastLengthDv4Writer(vxmath::WriterArgs &Args);
void FdimWriter(vxmath::WriterArgs &Args);
void FindLSBWriter(vxmath::WriterArgs &Args);
void FindMSBIntWriter(vxmath::WriterArgs &Args);
void FindMSBUintWriter(vxmath::WriterArgs &Args);
void FloorWriter(vxmath::WriterArgs &Args);
void FmaWriter(vxmath::WriterArgs &Args);
void FractWriter(vxmath::WriterArgs &Args);
void FrexpWriter(vxmath::WriterArgs &Args);
void GLSLAcoshWriter(vxmath::WriterArgs &Args);
void GLSLAsinhWriter(vxmath::WriterArgs &Args);
void GLSLAtanhWriter(vxmath::WriterArgs &Args);
void GLSLCosWriter(vxmath::WriterArgs &Args);
void GLSLCoshWriter(vxmath::WriterArgs &Args);
void GLSLCrossWriter(vxmath::WriterArgs &Args);
void GLSLDistanceWriter(vxmath::WriterArgs &Args);
void GLSLFractWriter(vxmath::WriterArgs &Args);
void GLSLLengthWriter(vxmath::WriterArgs &Args);
void GLSLMaxWriter(vxmath::WriterArgs &Args);
void GLSLMinWriter(vxmath::WriterArgs &Args);
void GLSLModWriter(vxmath::WriterArgs &Args);
void GLSLNormalizeWriter(vxmath::WriterArgs &Args);
void GLSLPowWriter(vxmath::WriterArgs &Args);
void GLSLRemWriter(vxmath::WriterArgs &Args);
void GLSLSinWriter(vxmath::WriterArgs &Args);
void GLSLSinhWriter(vxmath::WriterArgs &Args);
void GLSLTanWriter(vxmath::WriterArgs &Args);
void GLSLTanhWriter(vxmath::WriterArgs &Args);
void IlogbWriter(vxmath::WriterArgs &Args);
void InterpolateKVTWriter(vxmath::WriterArgs &Args);
void LdexpWriter(vxmath::WriterArgs &Args);
void LengthDv2Writer(vxmath::WriterArgs &Args);
void LengthDv3Writer(vxmath::WriterArgs &Args);
void LengthDv4Writer(vxmath::WriterArgs &Args);
void LengthWriter(vxmath::WriterArgs &Args);
// The second argument is the pointer that receives the sign, and it must be stored before each
// return; a NaN stores 0. For -2.5 the truncated value -2 is even, so the sign is -1; for -1.5 it
// is odd and the sign stays +1.
void LgammaRWriter(vxmath::WriterArgs &Args);
// LgammaRWriter calls this on a float, having widened a half first, and returns the value
// unchanged, so a change here also changes lgamma_r.
void LgammaWriter(vxmath::WriterArgs &Args);
void Log10Writer(vxmath::WriterArgs &Args);
void Log1pWriter(vxmath::WriterArgs &Args);
void Log2Writer(vxmath::WriterArgs &Args);
void LogWriter(vxmath::WriterArgs &Args);
void LogbWriter(vxmath::WriterArgs &Args);
void MaxmagWriter(vxmath::WriterArgs &Args);
void MinmagWriter(vxmath::WriterArgs &Args);
void ModfWriter(vxmath::WriterArgs &Args);
void NanWriter(vxmath::WriterArgs &Args);
void NativeExpWriter(vxmath::WriterArgs &Args);
void NativePowrWriter(vxmath::WriterArgs &Args);
void NextafterWriter(vxmath::WriterArgs &Args);
void NormalizeDv2Writer(vxmath::WriterArgs &Args);
void NormalizeDv3Writer(vxmath::WriterArgs &Args);
void NormalizeDv4Writer(vxmath::WriterArgs &Args);
void NormalizeWriter(vxmath::WriterArgs &Args);
void PowWriter(vxmath::WriterArgs &Args);
// Squares the base once per bit of |n|: for n = 5, P takes x, the base grows to x^4, and the
// product after the loop is x^5. A negative n inverts only that final product. Negating the
// smallest int stays negative, so the count is then clamped to 0x7fffffff.
void PownWriter(vxmath::WriterArgs &Args);
// PowrSpecialValues has to be emitted before the call to the core shared with pow and rootn.
void PowrWriter(vxmath::WriterArgs &Args);
void QuantizeToF16Writer(vxmath::WriterArgs &Args);
void RemquoWriter(vxmath::WriterArgs &Args);
void RintWriter(vxmath::WriterArgs &Args);
// Raises |x| to 1/n and restores the sign for odd n, so x = -8 with n = 3 gives -2. A negative
// nonzero x with even n is NaN.
void RootnWriter(vxmath::WriterArgs &Args);
void RoundWriter(vxmath::WriterArgs &Args);
void RsqrtWriter(vxmath::WriterArgs &Args);
void SincosWriter(vxmath::WriterArgs &Args);
void SinhWriter(vxmath::WriterArgs &Args);
void SinpiWriter(vxmath::WriterArgs &Args);
void SqrtWriter(vxmath::WriterArgs &Args);
void TanhWriter(vxmath::WriterArgs &Args);
void TanpiWriter(vxmath::WriterArgs &Args);
void TgammaWriter(vxmath::WriterArgs &Args);
void TruncWriter(vxmath::WriterArgs &Args);
void VecStepDv16Writer(vxmath::WriterArgs &Args);
void VecStepDv2Writer(vxmath::WriterArgs &Args);
void VecStepDv4Writer(vxmath::WriterArgs &Args);
void VecStepDv8Writer(vxmath::WriterArgs &Args);
void VecStepWriter(vxmath::WriterArgs &Args);

// Writers of generated helpers that no row names.
// x = q * pi/2 + r as a float2 {r, bits of q}, for the GLSL tangent.
void LargeArgumentReduction(vxmath::WriterArgs &Args);

// Class-writer entries: build the class writer on the declaration, then
// Build() and Finish().
void HypotWriterEntry(BuiltinClassWriterArgs *Args);
void CosWriterEntry(BuiltinClassWriterArgs *Args);
void FminWriterEntry(BuiltinClassWriterArgs *Args);
void FmaxWriterEntry(BuiltinClassWriterArgs *Args);
void FmodWriterEntry(BuiltinClassWriterArgs *Args);
void RemainderWriterEntry(BuiltinClassWriterArgs *Args);
void SinWriterEntry(BuiltinClassWriterArgs *Args);
void TanWriterEntry(BuiltinClassWriterArgs *Args);
// Callers may rely on q only modulo 4: 6 takes the small path and gives q = 4, while 7 takes the
// large one and gives q = 0 with r near 0.717.
void RangeReductionWriterEntry(BuiltinClassWriterArgs *Args);

#endif
