//===- WriterLiterals.h - Literals and tests the math writers share -*- C++
//-*-===//
//
// DSL integer literals are as narrow as their value; the math writers want
// 32-bit ones, floats given by their values or bit patterns, the patterns
// of NaN and the infinities, and Horner's scheme over such coefficients.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_MATH_WRITERLITERALS_H
#define VX_BUILTINS_MATH_WRITERLITERALS_H

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

#include "llvm/ADT/ArrayRef.h"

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
// A float literal by its value.
inline LLVMIRWriter::Internal::Register f(float V) {
  return LLVMIRWriter::Internal::Register(V);
}

// Bit patterns of floats the writers test for and return.
inline constexpr unsigned QuietNaN = 0x7fc00000u, Infinity = 0x7f800000u,
                          NegInfinity = 0xff800000u, SignMask = 0x80000000u;

// How each step of Horner's scheme meets the accumulator p and the
// variable x.
enum class HornerStep {
  Fused,          // p = mad(x, p, c), from p = mad(x, c0, c1)
  Separate,       // p = x * p + c, from p = x * c0 + c1
  FusedFromFirst, // p = mad(p, x, c), from p = c0
};

// Horner's scheme in X over float coefficients given by their bits,
// highest degree first; at least two of them. Halves takes them as halves.
inline LLVMIRWriter::Internal::Register
horner(const LLVMIRWriter::Internal::Register &X, llvm::ArrayRef<unsigned> C,
       HornerStep Step = HornerStep::Fused, bool Halves = false) {
  using namespace LLVMIRWriter;
  auto floatBits = [Halves](unsigned Bits) {
    Internal::Register F = vxmath::floatBits(Bits);
    return Halves ? To<Half>(F) : F;
  };
  if (Step == HornerStep::FusedFromFirst) {
    var P = floatBits(C[0]);
    for (unsigned K = 1; K < C.size(); ++K)
      P = Inst::Mad(P, X, floatBits(C[K]));
    return P;
  }
  if (Step == HornerStep::Separate) {
    var P = X * floatBits(C[0]) + floatBits(C[1]);
    for (unsigned K = 2; K < C.size(); ++K)
      P = X * P + floatBits(C[K]);
    return P;
  }
  var P = Inst::Mad(X, floatBits(C[0]), floatBits(C[1]));
  for (unsigned K = 2; K < C.size(); ++K)
    P = Inst::Mad(X, P, floatBits(C[K]));
  return P;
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
