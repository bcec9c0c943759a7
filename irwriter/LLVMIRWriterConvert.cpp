//===- LLVMIRWriterConvert.cpp - To<T> (values) and As<T> (bit patterns) --===//

#include "LLVMIRWriter.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace LLVMIRWriter {
using Internal::Builder;
using Internal::Register;

namespace {

// An integer destination. LLVM integer types carry no sign, so the signedness travels beside the
// width and ends up as a flag on the Register.
struct Target {
  unsigned Width;
  bool Unsigned;
};

// Types without a case get width 0, which is no valid LLVM integer width. The instantiations
// further down name exactly the seven types handled here.
constexpr Target targetOf(DataType T) {
  switch (T) {
  case Long:
    return {64, false};
  case ULong:
    return {64, true};
  case Int:
    return {32, false};
  case UInt:
    return {32, true};
  case Short:
    return {16, false};
  case UShort:
    return {16, true};
  case UChar:
    return {8, true};
  default:
    return {0, false};
  }
}

Type *withLanes(Type *Elem, Type *Like) {
  if (auto *VT = dyn_cast<FixedVectorType>(Like))
    return FixedVectorType::get(Elem, VT->getNumElements());
  return Elem;
}

// Sets the flag only and emits no instruction.
Register mark(const Register &R, bool Unsigned) {
  return Unsigned ? R.AsUnsigned() : R.AsSigned();
}

// Widening follows the sign of the source, not of the destination: an 8-bit 0xFF becomes 255 when
// R is unsigned and -1 when it is signed. Equal widths return R with its flag untouched.
Register resize(const Register &R, unsigned W) {
  unsigned B = R.GetBitSize();
  if (B == W)
    return R;
  IRBuilder<> &IRB = Builder();
  Type *To = withLanes(IRB.getIntNTy(W), R.GetType());
  if (B > W)
    return mark(Register(IRB.CreateTrunc(R.GetValue(), To)), R.IsUnsigned());
  if (R.IsUnsigned())
    return Register(IRB.CreateZExt(R.GetValue(), To)).AsUnsigned();
  return Register(IRB.CreateSExt(R.GetValue(), To));
}

bool isFloating(const Register &R) { return R.GetType()->isFPOrFPVectorTy(); }

Register toInteger(const Register &R, Target T) {
  Type *Scalar = Builder().getIntNTy(T.Width);
  // Scalar is a plain integer type, so a vector never takes this shortcut; at equal width it
  // passes through resize unchanged and only has its flag set.
  if (R.GetType() == Scalar && R.IsUnsigned() == T.Unsigned)
    return R;
  Register V = isFloating(R) ? CastFPToSI(R) : R;
  // The destination's sign is applied last, because resize has to see the source's flag to extend
  // correctly.
  return mark(resize(V, T.Width), T.Unsigned);
}

Register toFloating(const Register &R, Type *FT) {
  IRBuilder<> &B = Builder();
  unsigned W = FT->getPrimitiveSizeInBits();
  if (R.GetType() == FT && !R.IsUnsigned())
    return R;
  if (isFloating(R)) {
    Type *Elem = R.GetType()->getScalarType();
    if (Elem != FT) {
      Type *To = withLanes(FT, R.GetType());
      Value *V = W > Elem->getPrimitiveSizeInBits()
                     ? B.CreateFPExt(R.GetValue(), To)
                     : B.CreateFPTrunc(R.GetValue(), To);
      return Register(V);
    }
    // A vector of the target already: nothing to convert.
    if (R.GetType()->isVectorTy())
      return R.AsSigned();
    // The target type carrying the unsigned flag goes round through an int.
    return CastSIToFP(resize(CastFPToSI(R), W).AsSigned(), FT);
  }
  // The integer is brought to the width of FT first, by its own sign, and only then marked signed.
  // An unsigned 8-bit 200 is zero-extended and gives 200.0; marking it signed before the resize
  // would give -56.0.
  return CastSIToFP(resize(R, W).AsSigned(), FT);
}

Register asInteger(const Register &R, Target T) {
  IRBuilder<> &B = Builder();
  if (R.GetType() == B.getIntNTy(T.Width))
    return mark(R, T.Unsigned);
  if (isFloating(R)) {
    Type *I = withLanes(B.getIntNTy(R.GetBitSize()), R.GetType());
    // The bit cast leaves an integer, so toInteger can only resize and mark it, not convert by
    // value. A float 1.0 read as UInt gives 0x3F800000.
    return toInteger(Register(B.CreateBitCast(R.GetValue(), I)), T);
  }
  unsigned Bits = R.GetBitSize();
  Type *To = withLanes(B.getIntNTy(T.Width), R.GetType());
  Value *V = R.GetValue();
  // Here the target's sign selects the extension, unlike in resize: an 8-bit 0xFF becomes 255 for
  // UInt and -1 for Int, whatever flag R carries.
  if (Bits < T.Width)
    V = T.Unsigned ? B.CreateZExt(V, To) : B.CreateSExt(V, To);
  else if (Bits > T.Width)
    V = B.CreateTrunc(V, To);
  return mark(Register(V), T.Unsigned);
}

Register asFloating(const Register &R, Type *FT) {
  IRBuilder<> &B = Builder();
  if (R.GetType() == FT)
    return R;
  unsigned W = FT->getPrimitiveSizeInBits();
  if (isFloating(R)) {
    // Another floating width: outside the contract, converted by value.
    return toFloating(R, FT);
  }
  Value *V = R.GetValue();
  Type *IT = withLanes(B.getIntNTy(W), R.GetType());
  // Padding is with zeros even for signed input, since this is a pattern and not a number.
  // Narrowing keeps the low bits: 0x3F803C00 read as Half leaves 0x3C00, which is 1.0.
  if (R.GetBitSize() < W)
    V = B.CreateZExt(V, IT);
  else if (R.GetBitSize() > W)
    V = B.CreateTrunc(V, IT);
  Type *To = withLanes(FT, R.GetType());
  return Register(B.CreateBitCast(V, To));
}

} // namespace

// The result width follows the source, 16 bits for half and 32 otherwise, so callers resize
// afterwards. The fraction is cut toward zero, and a value outside that width has no defined
// result.
Register CastFPToSI(const Register &R) {
  IRBuilder<> &B = Builder();
  unsigned W = R.GetType()->getScalarType()->isHalfTy() ? 16 : 32;
  Type *To = withLanes(B.getIntNTy(W), R.GetType());
  return Register(B.CreateFPToSI(R.GetValue(), To));
}

// To is the element type; the lane count comes from R. The conversion is signed even if R is
// flagged unsigned.
Register CastSIToFP(const Register &R, Type *To) {
  return Register(
      Builder().CreateSIToFP(R.GetValue(), withLanes(To, R.GetType())));
}

// Defines the To and As specialisations of one integer type. A type added to this list needs its
// own case in targetOf.
#define VX_INT_CONVERSIONS(T)                                                  \
  template <> Register To<T>(const Register &R) {                              \
    return toInteger(R, targetOf(T));                                          \
  }                                                                            \
  template <> Register As<T>(const Register &R) {                              \
    return asInteger(R, targetOf(T));                                          \
  }
VX_INT_CONVERSIONS(Long)
VX_INT_CONVERSIONS(ULong)
VX_INT_CONVERSIONS(Int)
VX_INT_CONVERSIONS(UInt)
VX_INT_CONVERSIONS(Short)
VX_INT_CONVERSIONS(UShort)
VX_INT_CONVERSIONS(UChar)
#undef VX_INT_CONVERSIONS

template <> Register To<Float>(const Register &R) {
  return toFloating(R, Builder().getFloatTy());
}
template <> Register As<Float>(const Register &R) {
  return asFloating(R, Builder().getFloatTy());
}
template <> Register To<Half>(const Register &R) {
  return toFloating(R, Builder().getHalfTy());
}
template <> Register As<Half>(const Register &R) {
  return asFloating(R, Builder().getHalfTy());
}

} // namespace LLVMIRWriter
