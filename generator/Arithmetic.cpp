//===- Arithmetic.cpp - Binary operators, division and 64-bit word pairs --===//
//
// One opcode serves signed and unsigned integers and floats alike: the
// operand formats tell them apart. 64-bit integers live in two components,
// low word first, and every 64-bit operation is one record per element that
// reads both words of each operand and writes both result words.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "ZRCTargetMachine.h"
#include "platform/kvt/VxFastMath.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

using namespace llvm;

namespace {
// A vector is judged by its element type, so <2 x i64> counts as 64-bit just as i64 does, and so
// does double. Callers that handle only integers must rule out floating point themselves. A null
// type gives false.
bool is64BitScalar(const Type *T) {
  return T && T->getScalarSizeInBits() == 64;
}
} // namespace

//===----------------------------------------------------------------------===//
// Helpers shared by the handlers
//===----------------------------------------------------------------------===//

VarnexInst *VarnexGenerator::emit(VarnexOpcode Opcode,
                                  ArrayRef<VarnexOperand *> Srcs,
                                  VarnexOperand *Dest) {
  VarnexInst *I = EmitPlainInst(mCurrentFunction, Opcode, Srcs);
  // Callers may pass no Dest, either because the record has no result, as with VXOP_IF, or because
  // they fill Dest and Dest2 on the returned record themselves, as the word-pair helpers do.
  if (Dest) {
    // An opcode that writes a word pair has two destination fields to fill, so a plain assignment
    // to Dest would not be enough for it.
    if (WritesWordPair(Opcode))
      SetVarnexInstDest(*this, I, Dest);
    else
      I->Dest = Dest;
  }
  return I;
}

bool VarnexGenerator::isOpenCLModule() const {
  return psCI && psCI->mAPI == ComputeInfo::API_OpenCL;
}

bool VarnexGenerator::fpZeroFoldingAllowed() const {
  // Without a target machine the floating-point options are unknown, so the strict answer is given
  // and the multiplication stays.
  if (!mTargetMachine)
    return false;
  const TargetOptions &O =
      static_cast<const TargetMachine *>(mTargetMachine)->Options;
  // x * 0 is 0 only when neither NaN, infinity nor a negative x can occur.
  return O.UnsafeFPMath ||
         (O.NoNaNsFPMath && O.NoInfsFPMath && O.NoSignedZerosFPMath);
}

//===----------------------------------------------------------------------===//
// Word pairs
//===----------------------------------------------------------------------===//

bool VarnexGenerator::EmitWordPairBinary(VarnexOpcode Opcode,
                                         VarnexOperand *Dest, VarnexOperand *A,
                                         VarnexOperand *B) {
  // False means that nothing was emitted and that the caller must produce the 32-bit form.
  // TranslateIntDiv and TranslateIntRem use it that way; TranslateBinaryOp has tested the type
  // already and ignores the result.
  if (!Dest->Val || !is64BitScalar(Dest->Val->getType()))
    return false;
  // K counts 64-bit elements while ComponentCount counts words. A <2 x i64> result has 4
  // components, so K runs over 0 and 1 and the records write components 0 and 1, then 2 and 3.
  for (unsigned K = 0; 2 * K < Dest->ComponentCount; ++K) {
    VarnexInst *I =
        emit(Opcode, {component(A, 2 * K), component(A, 2 * K + 1),
                      component(B, 2 * K), component(B, 2 * K + 1)});
    I->Dest = component(Dest, 2 * K);
    I->Dest2 = component(Dest, 2 * K + 1);
  }
  return true;
}

bool VarnexGenerator::EmitWordPairUnary(VarnexOpcode Opcode,
                                        VarnexOperand *Dest, VarnexOperand *A) {
  if (!Dest->Val || !is64BitScalar(Dest->Val->getType()))
    return false;
  // The type test looks at the result but the count comes from the source, so Dest needs at least
  // as many components as A.
  for (unsigned K = 0; 2 * K < A->ComponentCount; ++K) {
    VarnexInst *I =
        emit(Opcode, {component(A, 2 * K), component(A, 2 * K + 1)});
    I->Dest = component(Dest, 2 * K);
    I->Dest2 = component(Dest, 2 * K + 1);
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Binary operators
//===----------------------------------------------------------------------===//

void VarnexGenerator::TranslateBinaryOp(const BinaryOperator &I) {
  // Refused before any operand is requested, so no register is set up for a result that will not
  // be computed.
  if (I.getOpcode() == Instruction::FRem) {
    InvalidateKernel("Instruction not translated: frem");
    return;
  }
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getOperand(0));
  VarnexOperand *B = GetValueOperand(I.getOperand(1));
  Type *T = I.getType();

  // The 64-bit branch returns on each of its paths, so the code after it deals only with narrower
  // types.
  if (is64BitScalar(T)) {
    if (T->isFPOrFPVectorTy()) {
      InvalidateKernel("Double-precision arithmetic is not supported");
      return;
    }
    VarnexOpcode Opcode = VXOP_ADD;
    switch (I.getOpcode()) {
    case Instruction::Add:
      Opcode = VXOP_ADD64;
      break;
    case Instruction::Sub:
      Opcode = VXOP_SUB64;
      break;
    case Instruction::Mul:
      Opcode = VXOP_MUL64;
      break;
    case Instruction::Shl:
      Opcode = VXOP_SHL64;
      break;
    case Instruction::LShr:
      Opcode = VXOP_LSHR64;
      break;
    case Instruction::AShr:
      Opcode = VXOP_ASHR64;
      break;
    // Bitwise operations carry nothing from one word to the other, so a single plain record over
    // all the components gives the right 64-bit result. Add, subtract, multiply and the shifts
    // need both words at once and go through EmitWordPairBinary.
    case Instruction::And:
      emit(VXOP_AND, {A, B}, R);
      return;
    case Instruction::Or:
      emit(VXOP_OR, {A, B}, R);
      return;
    // Whatever opcode is left is taken for xor. Integer division and remainder must therefore go
    // to TranslateIntDiv and TranslateIntRem and not come here.
    default:
      emit(VXOP_XOR, {A, B}, R);
      return;
    }
    EmitWordPairBinary(Opcode, R, A, B);
    return;
  }

  VarnexOpcode Opcode = VXOP_ADD;
  switch (I.getOpcode()) {
  case Instruction::Add:
  case Instruction::FAdd:
    Opcode = VXOP_ADD;
    break;
  case Instruction::Sub:
  case Instruction::FSub:
    Opcode = VXOP_SUB;
    break;
  case Instruction::Mul:
  case Instruction::FMul: {
    Opcode = VXOP_MUL;
    const auto *C = dyn_cast<Constant>(I.getOperand(1));
    // Only the second operand is examined, so a zero on the left is still multiplied. An integer
    // product with zero folds unconditionally; a floating-point one folds only if
    // fpZeroFoldingAllowed agrees, because NaN * 0 is NaN. Copying B reuses the zero already in
    // the operand's own type.
    if (C && C->isZeroValue() &&
        (!T->isFPOrFPVectorTy() || fpZeroFoldingAllowed())) {
      copy(R, B);
      return;
    }
    break;
  }
  case Instruction::Shl:
    Opcode = VXOP_SHL;
    break;
  case Instruction::LShr:
    Opcode = VXOP_LSHR;
    // For example, the i8 value 0xF0 is held as 0xFFFFFFF0. Shifted right by 4 as it stands, it
    // would end in the byte 0xFF; masked with 0xFF first, it gives the correct 0x0F.
    if (unsigned Bytes = Utility::GetByteSizeOfType(T->getScalarType());
        Bytes < 4) {
      // Narrow values are held extended by their sign: the bits shifted in
      // must be zeros.
      VarnexOperand *Low = NewTempOperand(VXFMT_U32, A->ComponentCount);
      emit(VXOP_AND, {A, imm(maskTrailingOnes<uint32_t>(8 * Bytes))}, Low);
      A = Low;
    }
    break;
  case Instruction::AShr:
    Opcode = VXOP_ASHR;
    // 64-bit shifts have already left through VXOP_ASHR64. The copy into a signed 32-bit temporary
    // does the widening, so that copies of the sign bit are what the shift brings in.
    if (Utility::GetByteSizeOfType(T->getScalarType()) != 4) {
      // Narrow values must be sign-extended to the register width first.
      VarnexOperand *Wide = NewTempOperand(VXFMT_S32, A->ComponentCount);
      copy(Wide, A);
      A = Wide;
    }
    break;
  case Instruction::And:
    Opcode = VXOP_AND;
    break;
  case Instruction::Or:
    Opcode = VXOP_OR;
    break;
  default: {
    const auto *C = dyn_cast<ConstantInt>(I.getOperand(1));
    // Xor of an i1 with true is a logical not. The select yields exactly 0 or 1, whatever nonzero
    // pattern stands for true in A. Vectors and other operands take the ordinary xor.
    if (!T->isVectorTy() && T->isIntegerTy(1) && C && C->isOne()) {
      emit(VXOP_SELECT, {A, imm(0), imm(1)}, R);
      return;
    }
    Opcode = VXOP_XOR;
    break;
  }
  }
  VarnexInst *Rec = emit(Opcode, {A, B}, R);
  // Integer and floating-point operations share these opcodes, so the type is checked before the
  // precise mark is set on the record.
  if (T->isFPOrFPVectorTy() && (kvt::getVxFastMath(I) & kvt::VXFM_Precise))
    Rec->ExtraFlag = 1;
}

// fneg is a copy that negates its source.
void VarnexGenerator::TranslateUnaryOp(const UnaryOperator &I) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getOperand(0));
  // LLVM's only unary operator is fneg, so a 64-bit type here means double.
  if (is64BitScalar(I.getType())) {
    InvalidateKernel("Double-precision arithmetic is not supported");
    return;
  }
  VarnexInst *Rec = copy(R, A);
  Rec->Flag = 1;
}

// freeze only pins a value down; the register already holds one.
void VarnexGenerator::TranslateFreeze(const FreezeInst &I) {
  SetValueOperand(&I, GetValueOperand(I.getOperand(0)));
}

//===----------------------------------------------------------------------===//
// Division and remainder
//===----------------------------------------------------------------------===//

void VarnexGenerator::TranslateIntDiv(const BinaryOperator &I, bool Signed) {
  // VXOP_DIV is the same for both kinds, so the signedness has to travel in the operand formats.
  // The bits 0xFFFFFFFE divided by 2 give -1 when signed but 0x7FFFFFFF when unsigned.
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *A = GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getOperand(1), VXFMT_UNTYPED, Sign);
  if (EmitWordPairBinary(VXOP_DIV64, R, A, B))
    return;
  emit(VXOP_DIV, {A, B}, R);
}

void VarnexGenerator::TranslateIntRem(const BinaryOperator &I, bool Signed) {
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *A = GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getOperand(1), VXFMT_UNTYPED, Sign);
  if (EmitWordPairBinary(VXOP_REM64, R, A, B))
    return;
  // The 32-bit path widens both operands into temporaries of the matching signedness, divides
  // there, and lets the last copy bring the remainder back to the format of R.
  agVX_REGFORMAT Format = Signed ? VXFMT_S32 : VXFMT_U32;
  unsigned N = R->ComponentCount;
  VarnexOperand *WideA = NewTempOperand(Format, N);
  VarnexOperand *WideB = NewTempOperand(Format, N);
  VarnexOperand *Quotient = NewTempOperand(Format, N);
  VarnexOperand *Remainder = NewTempOperand(Format, N);
  copy(WideA, A);
  copy(WideB, B);
  // The record writes two results, quotient first. The quotient goes to a temporary that nothing
  // reads; the remainder is taken from Dest2.
  VarnexInst *Rec = emit(VXOP_DIVREM, {WideA, WideB}, Quotient);
  Rec->Dest2 = Remainder;
  copy(R, Remainder);
}

void VarnexGenerator::TranslateFDiv(const BinaryOperator &I) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getOperand(0));
  VarnexOperand *B = GetValueOperand(I.getOperand(1));
  if (is64BitScalar(I.getType())) {
    InvalidateKernel("Double-precision arithmetic is not supported");
    return;
  }
  // R holds the reciprocal of B from here on. Both routes below start from it and overwrite it
  // with the quotient.
  emit(VXOP_RCP, {B}, R);
  bool Unsafe =
      mTargetMachine &&
      static_cast<const TargetMachine *>(mTargetMachine)->Options.UnsafeFPMath;
  // Half precision, relaxed math, RenderScript and the allow-reciprocal flag accept A * (1 / B) as
  // it is. The remaining cases pay for a test on each component.
  if (R->Format == VXFMT_F16 || Unsafe || isRenderScriptModule() ||
      (kvt::getVxFastMath(I) & kvt::VXFM_AllowReciprocal)) {
    emit(VXOP_MUL, {A, R}, R);
    return;
  }
  // A large B can have a reciprocal that comes out as zero, which would make the quotient zero
  // too. For B = 2^127 the reciprocal 2^-127 is below the smallest normal float, 2^-126. Scaling
  // both sides by 0.25 gives 2^125, whose reciprocal 2^-125 is normal, and the factor cancels in
  // the product.
  VarnexOperand *T = NewTempOperand(A->Format, 1);
  VarnexOperand *Quarter = GetImmediateOperand(0x3E800000u, VXFMT_F32);
  for (unsigned K = 0; K < R->ComponentCount; ++K) {
    VarnexOperand *RK = component(R, K);
    // Taking the absolute value clears the sign, so a reciprocal of -0.0 selects the else arm just
    // as +0.0 does.
    emit(VXOP_ABS, {RK}, T);
    emit(VXOP_IF, {T});
    emit(VXOP_MUL, {component(A, K), RK}, RK);
    EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
    // The tested value in T is no longer needed once the arm is chosen, so T now holds A / 4 while
    // RK is reused for B / 4 and then its reciprocal.
    emit(VXOP_MUL, {component(A, K), Quarter}, T);
    emit(VXOP_MUL, {component(B, K), Quarter}, RK);
    emit(VXOP_RCP, {RK}, RK);
    emit(VXOP_MUL, {RK, T}, RK);
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
  }
}

// Each component is divided as A * S times the reciprocal of B * S, with a separate overflow check
// that forces a signed infinity. S is 0.25 when |B| exceeds 2^126 and |A| exceeds 2^-125, and 1
// otherwise, so a tiny A is not made smaller still.
void VarnexGenerator::EmitScaledDivide(VarnexOperand *Dest, VarnexOperand *A,
                                       VarnexOperand *B) {
  auto F = [&](uint32_t Bits) { return GetImmediateOperand(Bits, VXFMT_F32); };
  VarnexOperand *MA = NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *MB = NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *C1 = NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *C2 = NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *S = NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *SA = NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *SB = NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *Q = NewTempOperand(VXFMT_F32, 1);
  for (unsigned K = 0; K < Dest->ComponentCount; ++K) {
    VarnexOperand *RK = RetypeOperand(component(Dest, K), VXFMT_F32);
    emit(VXOP_ABS, {component(A, K)}, MA);
    emit(VXOP_ABS, {component(B, K)}, MB);
    emit(VXOP_LT, {F(0x7E800000u), MB}, C1);
    emit(VXOP_LT, {F(0x01000000u), MA}, C2);
    emit(VXOP_AND, {C1, C2}, C1);
    emit(VXOP_SELECT, {C1, F(0x3E800000u), F(0x3F800000u)}, S);
    emit(VXOP_MUL, {component(A, K), S}, SA);
    emit(VXOP_MUL, {component(B, K), S}, SB);
    // SB changes meaning here: it is the scaled divisor before this record and its reciprocal
    // after it.
    emit(VXOP_RCP, {SB}, SB);
    emit(VXOP_MUL, {SA, SB}, RK);
    // Dividing the largest finite float by the reciprocal gives that float times the scaled
    // divisor. If this is below |SA|, the true quotient is too large for a float. With A = 2^100
    // and B = 2^-40, Q is about 2^88, which is less than 2^100, so the result 2^140 becomes
    // infinity.
    emit(VXOP_DIV, {F(0x7F7FFFFFu), SB}, Q);
    emit(VXOP_ABS, {Q}, C1);
    emit(VXOP_ABS, {SA}, C2);
    emit(VXOP_LT, {C1, C2}, C1);
    emit(VXOP_IF, {C1});
    // Bits is the same register as RK seen as an integer, so the or below replaces the quotient in
    // place. The sign bit has to be saved in C2 first, as that write destroys it.
    VarnexOperand *Bits = RetypeOperand(RK, VXFMT_U32);
    emit(VXOP_AND, {Bits, imm(0x80000000u)}, C2);
    emit(VXOP_OR, {imm(0x7F800000u), C2}, Bits);
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
  }
}
