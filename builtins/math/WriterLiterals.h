//===- WriterLiterals.h - Literals and tests the math writers share -*- C++
//-*-===//
//
// DSL integer literals are as narrow as their value; the math writers want
// 32-bit ones and floats given by their bit patterns.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_MATH_WRITERLITERALS_H
#define VX_BUILTINS_MATH_WRITERLITERALS_H

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

#include <cstdint>

namespace vxmath {

// The first 192 bits of the binary fraction of 2/pi, least significant
// word first: the large-argument reductions multiply by them.
inline constexpr uint32_t TwoOverPiWords[6] = {
    0x3c439041, 0xdb629599, 0xf534ddc0, 0xfc2757d1, 0x4e441529, 0xa2f9836e};

inline LLVMIRWriter::Internal::Register floatBits(unsigned Bits) {
  using namespace LLVMIRWriter;
  return As<Float>(Internal::Register(Bits));
}
inline LLVMIRWriter::Internal::Register u32(unsigned V) {
  using namespace LLVMIRWriter;
  return To<UInt>(Internal::Register(V));
}
inline LLVMIRWriter::Internal::Register i32(int V) {
  using namespace LLVMIRWriter;
  return To<Int>(Internal::Register(V));
}
inline bool isHalf(const LLVMIRWriter::Internal::Register &R) {
  return R.GetType()->getScalarType()->isHalfTy();
}
// A half widened to float; anything else as it is.
inline LLVMIRWriter::Internal::Register
toFloat(const LLVMIRWriter::Internal::Register &X) {
  return isHalf(X) ? LLVMIRWriter::To<LLVMIRWriter::Float>(X) : X;
}
// The sign bit of a half or float X, in X's encoding, to OR onto a
// magnitude.
inline LLVMIRWriter::Internal::Register
signOf(const LLVMIRWriter::Internal::Register &X) {
  using namespace LLVMIRWriter;
  return X & (isHalf(X) ? Internal::Register((unsigned short)0x8000u)
                        : Internal::Register(0x80000000u));
}
// Byte 1 of the writer flags: leave the NaN and infinity cases out.
inline bool finiteMathOnly() {
  return llvm::BuiltinsWriterPass::GetFlags().FiniteMathOnly != 0;
}

} // namespace vxmath

#endif
