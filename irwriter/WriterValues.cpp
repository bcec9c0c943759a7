//===- WriterValues.cpp - Toolkit values and operands ---------------------===//
//
// Literals are 32-bit patterns with no type of their own: the value they
// meet gives them one. Adapting never changes a vector's lane count; only a
// scalar is widened into a vector.
//
//===----------------------------------------------------------------------===//

#include "BuiltinClassWriter.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

IRBuilder<> &WriterValue::GetIRBuilder() const {
  return Owner->GetIRBuilder();
}

void WriterValue::Dump() const {
  // A value that is not set prints only its sign.
  if (Value *V = GetValue())
    V->print(errs());
  errs() << (IsSigned() ? " (signed)\n" : " (unsigned)\n");
}

Type *WriterRegister::GetType() const { return Val ? Val->getType() : nullptr; }

// Marked signed, so -1 adapted to i64 stays -1 and does not become 4294967295.
WriterConstant::WriterConstant(BuiltinClassWriter *Owner, const int32_t &N)
    : WriterValue(Owner, 1),
      C(ConstantInt::get(Type::getInt32Ty(Owner->GetFunction()->getContext()),
                         N, /*isSigned=*/true)) {}

Value *WriterConstant::GetValue() const { return C; }
Type *WriterConstant::GetType() const { return C->getType(); }

namespace {

// Signed matters only when integers get wider. The result can differ from T: since lanes are kept,
// <2 x i32> adapted to <4 x i16> gives <2 x i16>.
Value *adapt(IRBuilder<> &B, Value *V, Type *T, bool Signed) {
  Type *From = V->getType();
  if (From == T)
    return V;
  // Widens first, in the scalar's own type, and leaves the element conversion to a second pass. An
  // i8 of 5 adapted to <4 x i32> becomes a <4 x i8> splat, which is then extended. The recursion
  // goes one level deep, as Wide is already a vector.
  if (!From->isVectorTy() && T->isVectorTy()) {
    unsigned Lanes = cast<FixedVectorType>(T)->getNumElements();
    Value *Wide;
    // A constant becomes a constant splat, so no insert instructions are emitted for it.
    if (auto *C = dyn_cast<Constant>(V)) {
      Wide = ConstantVector::getSplat(ElementCount::getFixed(Lanes), C);
    } else {
      Wide = UndefValue::get(FixedVectorType::get(From, Lanes));
      for (unsigned I = 0; I < Lanes; ++I)
        Wide = B.CreateInsertElement(Wide, V, B.getInt32(I));
    }
    return adapt(B, Wide, T, Signed);
  }
  Type *S = From->getScalarType(), *D = T->getScalarType();
  if (S->isIntegerTy() && D->isIntegerTy()) {
    // Keep the lane count: only the element width changes.
    Type *To = From->isVectorTy()
                   ? FixedVectorType::get(
                         D, cast<FixedVectorType>(From)->getNumElements())
                   : D;
    return Signed ? B.CreateSExtOrTrunc(V, To) : B.CreateZExtOrTrunc(V, To);
  }
  if (S->isFloatingPointTy() && D->isFloatingPointTy()) {
    Type *To = From->isVectorTy()
                   ? FixedVectorType::get(
                         D, cast<FixedVectorType>(From)->getNumElements())
                   : D;
    if (S->getPrimitiveSizeInBits() > D->getPrimitiveSizeInBits())
      return B.CreateFPTrunc(V, To);
    return B.CreateFPExt(V, To);
  }
  if (From->isPointerTy() && T->isPointerTy())
    return B.CreatePointerBitCastOrAddrSpaceCast(V, T);
  // What is left, such as integer to float, keeps its bits: i32 0x3F800000 becomes 1.0f. Both
  // types must have the same total size.
  return B.CreateBitCast(V, T);
}

} // namespace

// The result keeps this value's sign, and any cast lands at the owner's insertion point.
WriterRegister WriterValue::AdaptToType(Type *T) const {
  return WriterRegister(Owner, Signed,
                        adapt(Owner->GetIRBuilder(), GetValue(), T, IsSigned()));
}

// Reads V now, which for a stack variable may emit a load; later stores to that variable do not
// change the operand. The two literals are only placeholders here.
WriterOperand::WriterOperand(const WriterValue &V)
    : IntLiteral(1, 0), FloatLiteral(APFloat::getNaN(APFloat::IEEEsingle())),
      Val(V.GetValue()), Ty(V.GetType()), Signed(V.IsSigned()),
      Owner(V.GetOwner()) {}

// One pattern is kept in both readings: 0x40000000 is the integer 1073741824 and the float 2.0.
// The float form is then held as a double, which represents every float exactly.
WriterOperand::WriterOperand(unsigned Pattern)
    : IntLiteral(32, Pattern), FloatLiteral(APFloat::IEEEsingle(), IntLiteral) {
  bool LosesInfo;
  FloatLiteral.convert(APFloat::IEEEdouble(), APFloat::rmNearestTiesToEven,
                       &LosesInfo);
}

WriterOperand::WriterOperand(float F)
    : IntLiteral(32, 0), FloatLiteral(F) {
  // The bits must be taken before the conversion to double, while they are still the 32-bit
  // pattern; 1.0f gives 0x3F800000.
  IntLiteral = FloatLiteral.bitcastToAPInt();
  bool LosesInfo;
  FloatLiteral.convert(APFloat::IEEEdouble(), APFloat::rmNearestTiesToEven,
                       &LosesInfo);
}

namespace {

// The literal in the floating-point type T (a NaN keeps its payload as far
// as the type can).
Constant *floatLiteral(Type *T, const APFloat &Literal) {
  // Works on a copy because convert changes its object in place.
  APFloat V = Literal;
  bool LosesInfo;
  V.convert(T->getScalarType()->getFltSemantics(),
            APFloat::rmNearestTiesToEven, &LosesInfo);
  return ConstantFP::get(T, V);
}

} // namespace

// A literal takes its type, and for integers its extension, from R. 0xFFFFFFFF beside a signed i64
// is -1, beside an unsigned one 4294967295. For types that are neither integer nor floating point
// the pattern is dropped and a null value is used.
WriterRegister WriterOperand::AsValueLike(const WriterValue &R) const {
  BuiltinClassWriter *W = R.GetOwner();
  Type *T = R.GetType();
  if (IsValue())
    return WriterRegister(W, Signed, Val).AdaptToType(T);
  Type *S = T->getScalarType();
  Constant *C;
  if (S->isFloatingPointTy())
    C = floatLiteral(T, FloatLiteral);
  else if (auto *IT = dyn_cast<IntegerType>(S))
    C = ConstantInt::get(T, R.IsSigned() ? IntLiteral.sextOrTrunc(64)
                                               .sextOrTrunc(IT->getBitWidth())
                                         : IntLiteral.zextOrTrunc(
                                               IT->getBitWidth()));
  else
    C = Constant::getNullValue(T);
  return WriterRegister(W, 1, C);
}

// T may be null only for a value operand, which is then returned as it is. A literal has no
// partner to give it a sign here, so it is zero-extended: 0xFFFFFFFF as i64 is 4294967295.
Value *WriterOperand::GetValue(Type *T) const {
  if (IsValue()) {
    if (!T)
      return Val;
    return WriterRegister(Owner, Signed, Val).AdaptToType(T).GetValue();
  }
  if (auto *IT = dyn_cast<IntegerType>(T->getScalarType()))
    return ConstantInt::get(T, IntLiteral.zextOrTrunc(IT->getBitWidth()));
  return floatLiteral(T, FloatLiteral);
}
