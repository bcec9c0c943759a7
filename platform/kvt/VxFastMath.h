//===- VxFastMath.h - The library's fast-math word --------------*- C++ -*-===//
//
// The maker's fast-math word has LLVM's five old flags plus two of its own,
// relaxed precision and precise. LLVM 14 gives those two bit positions to
// contract and afn, which front ends set freely, so the library keeps its own
// word and converts it here only: the five flags go to LLVM's, the two others
// travel as instruction metadata.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_KVT_VXFASTMATH_H
#define VX_PLATFORM_KVT_VXFASTMATH_H

#include "llvm/IR/Operator.h"

namespace llvm {
class Instruction;

namespace kvt {

constexpr unsigned VXFM_UnsafeAlgebra = 1; // implies the next four
constexpr unsigned VXFM_NoNaNs = 2;
constexpr unsigned VXFM_NoInfs = 4;
constexpr unsigned VXFM_NoSignedZeros = 8;
constexpr unsigned VXFM_AllowReciprocal = 16;
constexpr unsigned VXFM_RelaxedPrecision = 32;
constexpr unsigned VXFM_Precise = 64;
constexpr unsigned VXFM_Fast = 31;

// Metadata carrying the two bits LLVM has no flag for.
constexpr const char *RelaxedPrecisionMDName = "KVT::RelaxedPrecision";
constexpr const char *PreciseMDName = "KVT::Precise";

// Bits 1 to 16 only; contract and afn are never set.
FastMathFlags toFastMathFlags(unsigned Word);
// Bits 1 to 16 only; contract and afn are never read.
unsigned fromFastMathFlags(FastMathFlags FMF);

unsigned getVxFastMath(const Instruction &I);
// Replaces the instruction's five flags (where it has them) and its two
// metadata carriers; LLVM's contract and afn are left as they are.
void setVxFastMath(Instruction &I, unsigned Word);

} // namespace kvt
} // namespace llvm

#endif
