//===- WriterOperations.cpp - Toolkit arithmetic, tests and calls ---------===//
//
// Every operation makes its right operand like its left value and emits
// through the owner's builder, so constants fold. The writer's fast-math
// word goes on each floating-point instruction made here; calls carry none.
//
//===----------------------------------------------------------------------===//

#include "BuiltinClassWriter.h"
#include "utility/Calls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

// Maps the toolkit's typed value operations to LLVM instructions and calls. The named arithmetic
// and comparison methods are thin fronts for binary and compare, which choose the floating-point,
// signed or unsigned form from the left value's type and sign flag. Results come back as a
// WriterRegister or WriterCondition carrying its own flag, which steers the next operation. IsInf,
// IsFinite and ExponentBits are composed from these pieces, while Mad goes through CallIntrinsic,
// which shares Call with CallBuiltin. When a callee cannot be obtained, the result comes from
// undefined instead of a call.
bool isFP(Type *T) { return T->getScalarType()->isFloatingPointTy(); }

// An operand in T, or as it is past the fixed parameters: a literal there
// is its 32-bit pattern.
Value *varArg(LLVMContext &Ctx, const WriterOperand &Op, Type *T) {
  if (!T && !Op.IsValue())
    return ConstantInt::get(Type::getInt32Ty(Ctx), Op.GetIntLiteral());
  return Op.GetValue(T);
}

// Matches scalar constants only. An i1 true counts too, since its single bit is set, so a
// condition combined with constant true folds away in binary.
bool isAllOnesScalar(Value *V) {
  auto *C = dyn_cast<ConstantInt>(V);
  return C && C->isMinusOne();
}

} // namespace

// Callers pass the signed integer opcode and this picks the real one. The sign matters for
// division and remainder: the 32-bit pattern 0xFFFFFFFE divided by 2 is 0x7FFFFFFF unsigned but -1
// signed.
WriterRegister WriterValue::binary(unsigned Opcode,
                                   const WriterOperand &B) const {
  Value *L = GetValue();
  Value *R = B.AsValueLike(*this).GetValue();
  bool FP = isFP(L->getType());
  auto Op = Instruction::BinaryOps(Opcode);
  if (FP) {
    switch (Opcode) {
    case Instruction::Add:
      Op = Instruction::FAdd;
      break;
    case Instruction::Sub:
      Op = Instruction::FSub;
      break;
    case Instruction::Mul:
      Op = Instruction::FMul;
      break;
    case Instruction::SDiv:
      Op = Instruction::FDiv;
      break;
    case Instruction::SRem:
      Op = Instruction::FRem;
      break;
    default:
      break;
    }
  } else if (!IsSigned()) {
    if (Opcode == Instruction::SDiv)
      Op = Instruction::UDiv;
    else if (Opcode == Instruction::SRem)
      Op = Instruction::URem;
  }
  // These two identities return the left value without an instruction: x and all ones is x, x or
  // zero is x. The second test also accepts a zero vector, the first only a scalar.
  if (Op == Instruction::And && isAllOnesScalar(R))
    return WriterRegister(Owner, Signed, L);
  if (Op == Instruction::Or && isa<Constant>(R) &&
      cast<Constant>(R)->isNullValue())
    return WriterRegister(Owner, Signed, L);
  Value *V = GetIRBuilder().CreateBinOp(Op, L, R);
  // Floating-point results are always flagged signed, whatever the flag on the left value was.
  if (FP)
    return WriterRegister(Owner, 1, Owner->ApplyFastMath(V));
  return WriterRegister(Owner, Signed, V);
}

WriterRegister WriterValue::Add(const WriterOperand &B) const {
  return binary(Instruction::Add, B);
}
WriterRegister WriterValue::Sub(const WriterOperand &B) const {
  return binary(Instruction::Sub, B);
}
WriterRegister WriterValue::Mul(const WriterOperand &B) const {
  return binary(Instruction::Mul, B);
}
WriterRegister WriterValue::Div(const WriterOperand &B) const {
  return binary(Instruction::SDiv, B);
}
WriterRegister WriterValue::Rem(const WriterOperand &B) const {
  return binary(Instruction::SRem, B);
}
WriterRegister WriterValue::And(const WriterOperand &B) const {
  return binary(Instruction::And, B);
}
WriterRegister WriterValue::Or(const WriterOperand &B) const {
  return binary(Instruction::Or, B);
}
WriterRegister WriterValue::Xor(const WriterOperand &B) const {
  return binary(Instruction::Xor, B);
}
WriterRegister WriterValue::Shl(const WriterOperand &B) const {
  return binary(Instruction::Shl, B);
}
// A logical shift whatever the sign flag: zeros come in from the top even for a signed value.
WriterRegister WriterValue::LShr(const WriterOperand &B) const {
  return binary(Instruction::LShr, B);
}

WriterRegister WriterValue::Not() const {
  return WriterRegister(Owner, Signed, GetIRBuilder().CreateNot(GetValue()));
}

WriterRegister WriterValue::Neg() const {
  Value *V = GetValue();
  if (isFP(V->getType()))
    return WriterRegister(Owner, 1,
                          Owner->ApplyFastMath(GetIRBuilder().CreateFNeg(V)));
  return WriterRegister(Owner, Signed, GetIRBuilder().CreateNeg(V));
}

// Takes one predicate for each kind of operand and uses the one that fits the left value. The
// right operand is converted first, so both sides have the same type when the instruction is made.
WriterCondition WriterValue::compare(unsigned SignedPred, unsigned UnsignedPred,
                                     unsigned FPPred,
                                     const WriterOperand &B) const {
  Value *L = GetValue();
  Value *R = B.AsValueLike(*this).GetValue();
  IRBuilder<> &IRB = GetIRBuilder();
  if (isFP(L->getType()))
    return WriterCondition(
        Owner, 1,
        Owner->ApplyFastMath(IRB.CreateFCmp(CmpInst::Predicate(FPPred), L, R)));
  return WriterCondition(
      Owner, 1,
      IRB.CreateICmp(CmpInst::Predicate(IsSigned() ? SignedPred : UnsignedPred),
                     L, R));
}

// The floating-point forms of the ordering tests are ordered predicates, which are false when
// either side is a NaN. Negating CmpLT is therefore not the same as CmpGE for floating-point
// values.
WriterCondition WriterValue::CmpLT(const WriterOperand &B) const {
  return compare(CmpInst::ICMP_SLT, CmpInst::ICMP_ULT, CmpInst::FCMP_OLT, B);
}
WriterCondition WriterValue::CmpGT(const WriterOperand &B) const {
  return compare(CmpInst::ICMP_SGT, CmpInst::ICMP_UGT, CmpInst::FCMP_OGT, B);
}
WriterCondition WriterValue::CmpLE(const WriterOperand &B) const {
  return compare(CmpInst::ICMP_SLE, CmpInst::ICMP_ULE, CmpInst::FCMP_OLE, B);
}
WriterCondition WriterValue::CmpGE(const WriterOperand &B) const {
  return compare(CmpInst::ICMP_SGE, CmpInst::ICMP_UGE, CmpInst::FCMP_OGE, B);
}
WriterCondition WriterValue::CmpEQ(const WriterOperand &B) const {
  return compare(CmpInst::ICMP_EQ, CmpInst::ICMP_EQ, CmpInst::FCMP_OEQ, B);
}
// Uses the unordered predicate, so a NaN differs from everything, itself included. That keeps this
// the exact opposite of CmpEQ.
WriterCondition WriterValue::CmpNE(const WriterOperand &B) const {
  return compare(CmpInst::ICMP_NE, CmpInst::ICMP_NE, CmpInst::FCMP_UNE, B);
}

WriterCondition WriterValue::IsNonZero() const {
  Value *V = GetValue();
  Type *T = V->getType();
  IRBuilder<> &IRB = GetIRBuilder();
  // An i1 is already a condition, so no comparison is emitted.
  if (T->isIntegerTy(1))
    return WriterCondition(Owner, 1, V);
  // Compared as a number, not as bits: negative zero counts as zero, and a NaN counts as non-zero.
  if (T->isFloatingPointTy())
    return WriterCondition(
        Owner, 1,
        Owner->ApplyFastMath(IRB.CreateFCmpUNE(V, ConstantFP::get(T, 0.0))));
  return WriterCondition(Owner, 1,
                         IRB.CreateICmpNE(V, Constant::getNullValue(T)));
}

// Reinterprets the bits and does not convert the number: 1.0f becomes 0x3F800000. A floating-point
// vector becomes one integer of its full width, so two floats give an i64, while integer vectors
// keep their shape.
WriterRegister WriterValue::AsInt(bool ResultSigned) const {
  Value *V = GetValue();
  Type *T = V->getType();
  if (!T->getScalarType()->isIntegerTy())
    V = GetIRBuilder().CreateBitCast(
        V, Type::getIntNTy(T->getContext(), T->getPrimitiveSizeInBits()));
  return WriterRegister(Owner, ResultSigned, V);
}

WriterRegister WriterValue::AsFloat() const {
  Value *V = GetValue();
  Type *T = V->getType();
  if (!T->getScalarType()->isFloatingPointTy()) {
    // The size is that of the whole value, so a vector of two i16 counts as 32 bits and becomes
    // one float. A 16-bit value takes the last choice, half.
    unsigned Bits = T->getPrimitiveSizeInBits();
    LLVMContext &Ctx = T->getContext();
    Type *To = Bits == 32   ? Type::getFloatTy(Ctx)
               : Bits == 64 ? Type::getDoubleTy(Ctx)
                            : Type::getHalfTy(Ctx);
    V = GetIRBuilder().CreateBitCast(V, To);
  }
  return WriterRegister(Owner, 1, V);
}

WriterRegister WriterValue::ConvertToType(Type *T, bool TargetSigned) const {
  Value *V = GetValue();
  Type *From = V->getType();
  // Nothing to convert; only the sign flag on the result changes.
  if (From == T)
    return WriterRegister(Owner, TargetSigned, V);
  bool FromFP = isFP(From), ToFP = isFP(T);
  // Both are integers or both floating point, so this is a change within one kind and is left to
  // AdaptToType.
  if (FromFP == ToFP)
    return AdaptToType(T);
  IRBuilder<> &IRB = GetIRBuilder();
  // The source's own flag decides how the bits are read: an i32 with all bits set becomes -1.0
  // when signed and about 4.29e9 when unsigned.
  if (ToFP)
    return WriterRegister(
        Owner, 1, IsSigned() ? IRB.CreateSIToFP(V, T) : IRB.CreateUIToFP(V, T));
  return WriterRegister(
      Owner, 1, TargetSigned ? IRB.CreateFPToSI(V, T) : IRB.CreateFPToUI(V, T));
}

WriterCondition WriterCondition::Not() const {
  return WriterCondition(Owner, 1, GetIRBuilder().CreateNot(GetValue()));
}

WriterCondition WriterCondition::And(const WriterValue &B) const {
  // The qualified name is needed. A plain And would find this same method again and recurse
  // without end.
  return WriterCondition(Owner, 1, WriterValue::And(B).GetValue());
}

WriterCondition WriterCondition::Or(const WriterValue &B) const {
  return WriterCondition(Owner, 1, WriterValue::Or(B).GetValue());
}

//===----------------------------------------------------------------------===//
// The writer's operations
//===----------------------------------------------------------------------===//

WriterRegister BuiltinClassWriter::Select(const WriterValue &C,
                                          const WriterValue &A,
                                          const WriterOperand &B) {
  Value *V = Builder.CreateSelect(C.GetValue(), A.GetValue(),
                                  B.AsValueLike(A).GetValue());
  return WriterRegister(this, A.IsSigned(), V);
}

WriterRegister BuiltinClassWriter::Mad(const WriterValue &A,
                                       const WriterOperand &B,
                                       const WriterOperand &C) {
  // All three operands are brought to A's type first, so that the intrinsic is declared for
  // matching types even when B or C is a literal.
  WriterOperand Ops[] = {A, B.AsValueLike(A), C.AsValueLike(A)};
  return CallIntrinsic(kvt::fma, Ops, 3);
}

WriterRegister BuiltinClassWriter::Abs(const WriterValue &V) {
  if (!V.IsSigned())
    return WriterRegister(this, 1, V.GetValue());
  WriterOperand Op(V);
  return CallIntrinsic(isFP(V.GetType()) ? kvt::fabs : kvt::zrc_abs, &Op, 1);
}

WriterCondition BuiltinClassWriter::IsInf(const WriterValue &V, bool Force) {
  LLVMContext &Ctx = F->getContext();
  // With the no-infinities flag set the answer is a constant false. Force asks for the real test
  // regardless of the flag.
  if (!Force && (FastMathWord & kvt::VXFM_NoInfs))
    return WriterCondition(this, 1, ConstantInt::getFalse(Ctx));
  WriterRegister A = Abs(V);
  Type *S = V.GetType()->getScalarType();
  Constant *Threshold;
  if (auto *IT = dyn_cast<IntegerType>(S)) {
    unsigned W = IT->getBitWidth();
    Threshold =
        ConstantInt::get(V.GetType(), V.IsSigned() ? APInt::getSignedMaxValue(W)
                                                   : APInt::getMaxValue(W));
    return A.CmpGT(WriterRegister(this, V.IsSigned(), Threshold));
  }
  unsigned Bits = S->getPrimitiveSizeInBits();
  const fltSemantics &Sem = Bits == 32   ? APFloat::IEEEsingle()
                            : Bits == 64 ? APFloat::IEEEdouble()
                                         : APFloat::IEEEhalf();
  // Only infinity has a magnitude above the largest finite number of its format. A NaN fails the
  // ordered comparison and so does not count as infinite.
  Threshold = ConstantFP::get(S, APFloat::getLargest(Sem));
  return A.CmpGT(WriterRegister(this, 1, Threshold));
}

WriterCondition BuiltinClassWriter::IsFinite(const WriterValue &V, bool Force) {
  // Both flags are needed for the shortcut, because either one alone still leaves a kind of
  // non-finite value possible.
  if (!Force && (FastMathWord & kvt::VXFM_NoNaNs) &&
      (FastMathWord & kvt::VXFM_NoInfs))
    return WriterCondition(this, 1, ConstantInt::getTrue(F->getContext()));
  WriterRegister Mask = WriterOperand(0x7F800000u).AsValueLike(V).AsInt(false);
  WriterRegister X = V.AsInt(false);
  // In single precision an exponent field of all ones means infinity or NaN. 1.0f is 0x3F800000,
  // which masks to itself and differs from the mask, so it is finite; infinity is 0x7F800000 and
  // equals it.
  return X.And(Mask).CmpNE(Mask);
}

// Returns the biased exponent field: 1.0f gives 127, and half 1.0, which is 0x3C00, gives 15. The
// final mask removes the sign bit left above the field. A type other than float is read with the
// half layout, so callers should pass only those two.
WriterRegister BuiltinClassWriter::ExponentBits(const WriterValue &V) {
  WriterRegister X = V.AsInt(false);
  if (V.GetType()->getScalarType()->isFloatTy())
    return X.LShr(23u).And(255u);
  return X.LShr(10u).And(31u);
}

WriterRegister BuiltinClassWriter::Call(Function *Callee,
                                        const WriterOperand *Ops,
                                        unsigned Count) {
  FunctionType *FT = Callee->getFunctionType();
  // Extra operands are accepted only by a variadic callee; otherwise no call is emitted and a
  // value of the return type stands in.
  if (Count > FT->getNumParams() && !FT->isVarArg())
    return undefined(FT->getReturnType(),
                     "too many operands for " + Callee->getName());
  SmallVector<Value *, 16> Args;
  for (unsigned I = 0; I < Count; ++I)
    Args.push_back(
        varArg(F->getContext(), Ops[I],
               I < FT->getNumParams() ? FT->getParamType(I) : nullptr));
  return WriterRegister(this, 1, Utility::CreateCall(Builder, Callee, Args));
}

WriterRegister BuiltinClassWriter::CallBuiltin(StringRef Name,
                                               const WriterOperand *Ops,
                                               unsigned Count,
                                               Mangler::TypeSignPair Ret) {
  SmallVector<Mangler::TypeSignPair, 16> Params;
  for (unsigned I = 0; I < Count; ++I)
    Params.push_back({Ops[I].GetType(), Ops[I].IsSigned()});
  // The name is mangled from the operands' types and signs, so the sign flag on an operand decides
  // which overload is called.
  Function *Callee = Mangler::BuildFunction(*GetModule(), Name, Params, Ret);
  if (!Callee)
    return undefined(Ret.type ? Ret.type : Type::getVoidTy(F->getContext()),
                     "the module declares " +
                         Mangler::MangleFnName(Name, Params) +
                         " with another type");
  // The result carries the signedness the built-in returns, so that a
  // further call or comparison on it picks the unsigned forms.
  return WriterRegister(this, Ret.isSigned,
                        Call(Callee, Ops, Count).GetValue());
}

WriterRegister BuiltinClassWriter::CallIntrinsic(kvt::VxIntrinsic ID,
                                                 const WriterOperand *Ops,
                                                 unsigned Count) {
  // One type per operand (a literal is a 32-bit pattern); the layer keeps
  // the ones its slots take.
  SmallVector<Type *, 8> Types;
  for (unsigned I = 0; I < Count; ++I)
    Types.push_back(Ops[I].GetType() ? Ops[I].GetType()
                                     : Type::getInt32Ty(F->getContext()));
  Function *Callee = kvt::getOrDeclareVxIntrinsic(*GetModule(), ID, Types);
  if (!Callee)
    return undefined(Count ? Types[0] : Type::getInt32Ty(F->getContext()),
                     "intrinsic " + Twine(unsigned(ID)) +
                         " cannot be declared for these operands");
  return Call(Callee, Ops, Count);
}

WriterRegister BuiltinClassWriter::Printf(StringRef Format,
                                          const WriterOperand *Ops,
                                          unsigned Count) {
  Module &M = *GetModule();
  LLVMContext &Ctx = M.getContext();
  Type *FormatTy = PointerType::get(Type::getInt8Ty(Ctx), 2);
  // Reuses a declaration the module already has, under either name, before adding one, so a module
  // does not end up with two printf declarations through this method.
  Function *Callee = M.getFunction("_Z6printfPU10CLconstantcz");
  if (!Callee)
    Callee = M.getFunction("printf"); // clang's
  if (!Callee)
    Callee = Function::Create(
        FunctionType::get(Type::getInt32Ty(Ctx), {FormatTy}, true),
        GlobalValue::ExternalLinkage, "_Z6printfPU10CLconstantcz", M);
  // The format lives in constant memory and is passed by address.
  Constant *Text = ConstantDataArray::getString(Ctx, Format);
  auto *G =
      new GlobalVariable(M, Text->getType(), true, GlobalValue::PrivateLinkage,
                         Text, ".str", nullptr, GlobalValue::NotThreadLocal, 2);
  // Its address is marked as not significant, which allows identical format strings to be merged.
  G->setUnnamedAddr(GlobalValue::UnnamedAddr::Global);
  Constant *Zero = ConstantInt::get(Type::getInt32Ty(Ctx), 0);
  // The first zero steps through the pointer to the array and the second picks its first
  // character, which turns the array's address into the character pointer that printf takes.
  Constant *Ptr = ConstantExpr::getInBoundsGetElementPtr(
      Text->getType(), G, ArrayRef<Constant *>{Zero, Zero});
  Type *Param0 = Callee->getFunctionType()->getParamType(0);
  // A declaration found in the module may take its format through another pointer type or address
  // space, so the pointer is cast to whatever the first parameter asks for.
  if (Ptr->getType() != Param0)
    Ptr = ConstantExpr::getPointerBitCastOrAddrSpaceCast(Ptr, Param0);
  SmallVector<Value *, 8> Args = {Ptr};
  for (unsigned I = 0; I < Count; ++I)
    Args.push_back(varArg(Ctx, Ops[I], nullptr));
  return WriterRegister(this, 1, Utility::CreateCall(Builder, Callee, Args));
}
