//===- HwMath.h - The target's hardware float math, one definition each ---===//
//
// The emulator and the IR execution bench model the target's math opcodes
// (reciprocal square root, exp2, log2, sin, cos, atan, sqrt, reciprocal)
// with these functions, so a body measured on the bench is measured on the
// same unit the emulator runs. Each is ideal: computed in double and rounded
// once to float, with subnormal operands and results flushed to a zero of
// the same sign, as every float opcode of the target does.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_HWMATH_HWMATH_H
#define VX_PLATFORM_HWMATH_HWMATH_H

#include <cstdint>

namespace vxhw {

// A subnormal float becomes a zero of its sign; anything else is kept.
float flush(float X);

float rsqrt(float X);
float recip(float X);
float sqrt(float X);
float exp2(float X);
float log2(float X);
float sin(float X);
float cos(float X);
float atan(float X);

// A fused multiply-add, rounded once, with the flushing of the others.
float fma(float A, float B, float C);

} // namespace vxhw

// C entry points for JIT-compiled code: the bench binds the intrinsics'
// models to these.
extern "C" {
float vxhw_rsqrt(float X);
float vxhw_recip(float X);
float vxhw_sqrt(float X);
float vxhw_exp2(float X);
float vxhw_log2(float X);
float vxhw_sin(float X);
float vxhw_cos(float X);
float vxhw_atan(float X);
float vxhw_fma(float A, float B, float C);
}

#endif
