//===- LLVMIRWriterFloat.cpp - Classification, precise ops, rounding ------===//
//
// Tests on the IEEE encoding of half and float values, multiplication and
// subtraction the back end must keep exact, and conversions with a chosen
// rounding. Precise operations carry the library's precise bit and none of
// LLVM's fast-math flags: LLVM reads only its own flags, and with them it
// folds the error terms that these operations exist to keep.
//
//===----------------------------------------------------------------------===//

#include "LLVMIRWriter.h"
#include "platform/kvt/VxFastMath.h"
#include "utility/Calls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace LLVMIRWriter {
using Internal::Builder;
using Internal::Register;

namespace {

// Everything that is not half answers false, so integers are read with the 32-bit float layout.
bool isHalfPath(const Register &X) {
  return X.GetType()->getScalarType()->isHalfTy();
}

Type *withLanes(Type *Elem, Type *Like) {
  if (auto *VT = dyn_cast<FixedVectorType>(Like))
    return FixedVectorType::get(Elem, VT->getNumElements());
  return Elem;
}

// The encoding as an unsigned integer of the element's width.
Value *bits(const Register &X) {
  // Integers pass through as they are, so the tests below also accept an encoding that has already
  // been cast.
  IRBuilder<> &B = Builder();
  Type *T = X.GetType();
  if (T->isIntOrIntVectorTy())
    return X.GetValue();
  unsigned W = T->getScalarType()->getPrimitiveSizeInBits();
  return B.CreateBitCast(X.GetValue(), withLanes(B.getIntNTy(W), T));
}

// For a vector type ConstantInt::get repeats V in each lane, which lets one constant serve scalars
// and vectors.
Constant *splat(Type *Like, uint64_t V) { return ConstantInt::get(Like, V); }

// Masks for a single element. encodingOf fills the fields by position, so their order here must
// match its two lists.
struct Encoding {
  uint64_t ExponentMask, ExponentShift, MagnitudeMask, Infinity, SignMask;
};

// Infinity equals ExponentMask in both layouts, because an infinity has all exponent bits set and
// a zero fraction.
Encoding encodingOf(const Register &X) {
  if (isHalfPath(X))
    return {0x7C00, 10, 0x7FFF, 0x7C00, 0x8000};
  return {0x7F800000, 23, 0x7FFFFFFF, 0x7F800000, 0x80000000};
}

// The field is left in place, not shifted down. Comparisons with zero or with the mask work on it
// directly; only Exponent needs the shift.
Value *exponentField(const Register &X) {
  Value *B = bits(X);
  return Builder().CreateAnd(B,
                             splat(B->getType(), encodingOf(X).ExponentMask));
}

Register precise(Instruction::BinaryOps FPOp, Instruction::BinaryOps IntOp,
                 const Register &A, const Register &B) {
  IRBuilder<> &IRB = Builder();
  // Integers take the plain integer operation and get no precise mark.
  if (!A.GetType()->isFPOrFPVectorTy())
    return Register(IRB.CreateBinOp(IntOp, A.GetValue(), B.GetValue()));
  auto *CA = dyn_cast<Constant>(A.GetValue());
  auto *CB = dyn_cast<Constant>(B.GetValue());
  // Two constants are folded here, which leaves no instruction to carry the mark.
  if (CA && CB)
    return Register(ConstantExpr::get(FPOp, CA, CB));
  // Created directly and then inserted, because the builder's own FMul and FSub calls would attach
  // its current fast-math flags.
  auto *I = BinaryOperator::Create(FPOp, A.GetValue(), B.GetValue());
  IRB.Insert(I);
  // Of the current fast-math word only the relaxed bit survives; the other bits are masked off
  // before the precise bit is added.
  kvt::setVxFastMath(*I, (Internal::FastMathWord() &
                          kvt::VXFM_RelaxedPrecision) |
                             kvt::VXFM_Precise);
  return Register(I);
}

// A body-less rounding function of the given result type, declared once
// per module with the type of its first use.
Register rounding(StringRef Name, Type *Result, const Register &X) {
  IRBuilder<> &B = Builder();
  Module &M = *B.GetInsertBlock()->getModule();
  Function *F = M.getFunction(Name);
  Value *Arg = X.GetValue();
  if (!F) {
    F = Function::Create(FunctionType::get(Result, {Arg->getType()}, false),
                         GlobalValue::ExternalLinkage, Name, M);
    // ReadNone lets LLVM merge equal calls and drop unused ones.
    F->addFnAttr(Attribute::ReadNone);
  }
  Type *Param = F->getFunctionType()->getParamType(0);
  // A later use with another integer width is fitted to the declared parameter. If the first use
  // passed i32, an i16 is sign-extended and an i64 is cut to its low 32 bits.
  if (Param != Arg->getType() && Param->isIntegerTy() &&
      Arg->getType()->isIntegerTy())
    Arg = B.CreateSExtOrTrunc(Arg, Param);
  // Any mismatch left over, such as a vector argument against a scalar parameter, emits no call
  // and yields undef, since a call must match the declared type exactly.
  if (Param != Arg->getType() || F->getReturnType() != Result)
    return Register(UndefValue::get(Result));
  CallInst *C = Utility::CreateCall(B, F, {Arg}, "RTE_conv");
  if (Result->isFloatingPointTy())
    Internal::ApplyFastMath(C);
  return Register(C);
}

} // namespace

// With Cast set this is LLVM's own conversion, otherwise a call of the named rounding function. T
// has no lanes, so X must be scalar, unlike in the two-argument overload that takes a type.
Register CastSIToFP(const Register &X, bool Cast, bool ToHalf) {
  IRBuilder<> &B = Builder();
  Type *T = ToHalf ? B.getHalfTy() : B.getFloatTy();
  if (Cast)
    return Register(B.CreateSIToFP(X.GetValue(), T));
  return rounding(ToHalf ? "convert_half_rte_i" : "convert_float_rte_i", T, X);
}

// The width of the integer follows the source in both branches: i16 for half, i32 otherwise.
Register CastFPToSI(const Register &X, bool Cast) {
  IRBuilder<> &B = Builder();
  bool Half = isHalfPath(X);
  Type *T = Half ? B.getInt16Ty() : B.getInt32Ty();
  if (Cast)
    return Register(B.CreateFPToSI(X.GetValue(), T));
  return rounding(Half ? "convert_int_rte_h" : "convert_int_rte_f", T, X);
}

namespace Inst {

Register MulPrecise(const Register &A, const Register &B) {
  return precise(Instruction::FMul, Instruction::Mul, A, B);
}

Register SubPrecise(const Register &A, const Register &B) {
  return precise(Instruction::FSub, Instruction::Sub, A, B);
}

// Returns the biased exponent. A float 1.0 is 0x3F800000, and shifting its field by 23 gives 127;
// a half 1.0 is 0x3C00, and shifting by 10 gives 15. Eight bits hold either field, but the result
// must be unsigned, or the 255 of a float infinity would read as -1.
Register Exponent(const Register &X) {
  IRBuilder<> &B = Builder();
  Value *E = B.CreateLShr(exponentField(X),
                          splat(bits(X)->getType(), encodingOf(X).ExponentShift));
  return Register(B.CreateTrunc(E, withLanes(B.getInt8Ty(), E->getType())))
      .AsUnsigned();
}

// True for zeros and subnormals of either sign, as both have an empty exponent field.
Register ExpZero(const Register &X) {
  Value *E = exponentField(X);
  return Register(
      Builder().CreateICmpEQ(E, Constant::getNullValue(E->getType())));
}

// An exponent of all ones marks infinities and NaNs alike, so both answer false.
Register IsFinite(const Register &X) {
  Value *E = exponentField(X);
  return Register(Builder().CreateICmpNE(
      E, splat(E->getType(), encodingOf(X).ExponentMask)));
}

Register IsInfinite(const Register &X) {
  Value *B = bits(X);
  const Encoding Enc = encodingOf(X);
  IRBuilder<> &IRB = Builder();
  // Masking the sign off makes one comparison cover both infinities: 0xFF800000 becomes
  // 0x7F800000. A NaN keeps a nonzero fraction and so differs.
  return Register(IRB.CreateICmpEQ(
      IRB.CreateAnd(B, splat(B->getType(), Enc.MagnitudeMask)),
      splat(B->getType(), Enc.Infinity)));
}

Register Mantissa(const Register &X) {
  Value *B = bits(X);
  // For a float these are the 23 stored fraction bits without the implied leading one: 1.5 is
  // 0x3FC00000 and gives 0x400000.
  return Register(Builder().CreateAnd(B, splat(B->getType(), 0x7FFFFF)))
      .AsUnsigned();
}

Register SignBit(const Register &X) {
  // The top bit of the encoding, for integers and floats alike.
  Value *B = bits(X);
  // Read as a signed integer, an encoding is negative exactly when its top bit is set, so -0.0
  // counts as signed although it compares equal to 0.0.
  return Register(
      Builder().CreateICmpSLT(B, Constant::getNullValue(B->getType())));
}

Register IsNaN(const Register &X) {
  Register C = X != X; // unordered: true exactly for NaN
  if (!X.GetType()->isVectorTy())
    return C;
  IRBuilder<> &B = Builder();
  // Vector lanes are sign-extended to i8, so a NaN lane reads as -1, all bits set, and the others
  // as 0. A scalar keeps the plain comparison result.
  return Register(
      B.CreateSExt(C.GetValue(), withLanes(B.getInt8Ty(), C.GetType())));
}

Register Lsb(const Register &X) {
  IRBuilder<> &B = Builder();
  Type *T = X.GetType();
  unsigned W = T->getScalarType()->getPrimitiveSizeInBits();
  // Other widths are worked on as 32 bits. The lowest bit survives that in both directions: an i24
  // is zero-extended and an i128 truncated.
  if (W != 1 && W != 8 && W != 16 && W != 32 && W != 64)
    W = 32;
  Type *IT = withLanes(B.getIntNTy(W), T);
  Value *V = X.GetValue();
  if (V->getType() != IT) {
    unsigned Have = T->getScalarType()->getPrimitiveSizeInBits();
    // Zero extension and truncation take integers only, so a floating value is first reinterpreted
    // at its own width.
    if (!T->isIntOrIntVectorTy())
      V = B.CreateBitCast(V, withLanes(B.getIntNTy(Have), T));
    V = B.CreateZExtOrTrunc(V, IT);
  }
  V = B.CreateAnd(V, ConstantInt::get(IT, 1));
  return Register(B.CreateTrunc(V, withLanes(B.getInt1Ty(), T)));
}

} // namespace Inst
} // namespace LLVMIRWriter
