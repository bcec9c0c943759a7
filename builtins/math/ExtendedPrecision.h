//===- ExtendedPrecision.h - Float pairs and exponent-field helpers -------===//
//
// The precise math writers carry intermediate results as unevaluated sums
// (hi, lo) of two floats and rescale floats by editing their exponent field.
// These helpers emit those operations into the DSL function under
// construction. Outputs come first; an output may be the same var as an
// input, since every helper copies its inputs before it assigns.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_MATH_EXTENDEDPRECISION_H
#define VX_BUILTINS_MATH_EXTENDEDPRECISION_H

#include "LLVMIRWriter.h"

namespace MathHelpers {

using LLVMIRWriter::var;
using LLVMIRWriter::Internal::Register;

// P + E = A * B exactly, P the rounded product (Dekker, no fused ops).
void DekkerSplit(var &P, var &E, const Register &A, const Register &B);
// S + E = A + B; exact when |A| >= |B|.
void TwoSum(var &S, var &E, const Register &A, const Register &B);
// The pair A * (BHi + BLo).
void TwoProductAdd(var &Hi, var &Lo, const Register &A, const Register &BHi,
                   const Register &BLo);
// (AHi + ALo) + (BHi + BLo), without ordering by magnitude.
void PairAdd(var &Hi, var &Lo, const Register &AHi, const Register &ALo,
             const Register &BHi, const Register &BLo);
// The same sum, its error term formed in the order of the larger high part.
void PairAddOrdered(var &Hi, var &Lo, const Register &AHi, const Register &ALo,
                    const Register &BHi, const Register &BLo);
// (AHi + ALo) * (BHi + BLo).
void PairMultiply(var &Hi, var &Lo, const Register &AHi, const Register &ALo,
                  const Register &BHi, const Register &BLo);
// Brings a pair whose high part lies outside [2^-39, 2^64) back by 2^64,
// counting the steps in Count (+64 down, -64 up).
void PairRescale(var &Hi, var &Lo, var &Count);
// True (i1) when |X| is an odd integer.
Register IsOddInteger(const Register &X);
// X truncated toward zero, in X's own type (half or float).
Register TruncToIntegral(const Register &X);
// A 32-bit signed integer constant (the DSL's literals take the smallest
// width that holds them).
Register Int32(int V);

// X * 2^N by adding N to the exponent field. A float exponent outside
// 0..255 gives the all-ones field with X's sign and significand; a half
// that overflows gives +infinity.
Register AddToExponent(const Register &X, const Register &N);

} // namespace MathHelpers

#endif
