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
bool writesWordPair(uint32_t Opcode) {
  return Opcode == 1 || Opcode == 2 || Opcode == 6;
}

bool is64BitScalar(const Type *T) {
  return T && T->getScalarSizeInBits() == 64;
}
} // namespace

//===----------------------------------------------------------------------===//
// Helpers shared by the handlers
//===----------------------------------------------------------------------===//

VarnexInst *VarnexGenerator::emitOp(uint32_t Opcode,
                                    std::initializer_list<VarnexOperand *> Srcs,
                                    VarnexOperand *Dest) {
  VarnexInst *I =
      AddVarnexInst(mCurrentFunction, Opcode, Srcs.begin(), Srcs.size());
  if (Dest) {
    if (writesWordPair(Opcode))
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

bool VarnexGenerator::EmitWordPairBinary(uint32_t Opcode, VarnexOperand *Dest,
                                         VarnexOperand *A, VarnexOperand *B) {
  if (!Dest->Val || !is64BitScalar(Dest->Val->getType()))
    return false;
  for (unsigned K = 0; 2 * K < Dest->ComponentCount; ++K) {
    VarnexInst *I = emitOp(Opcode, {comp(A, 2 * K), comp(A, 2 * K + 1),
                                    comp(B, 2 * K), comp(B, 2 * K + 1)});
    I->Dest = comp(Dest, 2 * K);
    I->Dest2 = comp(Dest, 2 * K + 1);
  }
  return true;
}

bool VarnexGenerator::EmitWordPairUnary(uint32_t Opcode, VarnexOperand *Dest,
                                        VarnexOperand *A) {
  if (!Dest->Val || !is64BitScalar(Dest->Val->getType()))
    return false;
  for (unsigned K = 0; 2 * K < A->ComponentCount; ++K) {
    VarnexInst *I = emitOp(Opcode, {comp(A, 2 * K), comp(A, 2 * K + 1)});
    I->Dest = comp(Dest, 2 * K);
    I->Dest2 = comp(Dest, 2 * K + 1);
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Binary operators
//===----------------------------------------------------------------------===//

void VarnexGenerator::TranslateBinaryOp(const BinaryOperator &I) {
  if (I.getOpcode() == Instruction::FRem) {
    InvalidateKernel("Instruction not translated: frem");
    return;
  }
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getOperand(0));
  VarnexOperand *B = GetValueOperand(I.getOperand(1));
  Type *T = I.getType();

  if (is64BitScalar(T)) {
    if (T->isFPOrFPVectorTy()) {
      InvalidateKernel("Double-precision arithmetic is not supported");
      return;
    }
    uint32_t Opcode = 0;
    switch (I.getOpcode()) {
    case Instruction::Add:
      Opcode = 2;
      break;
    case Instruction::Sub:
      Opcode = 246;
      break;
    case Instruction::Mul:
      Opcode = 245;
      break;
    case Instruction::Shl:
      Opcode = 248;
      break;
    case Instruction::LShr:
      Opcode = 247;
      break;
    case Instruction::AShr:
      Opcode = 249;
      break;
    case Instruction::And:
      emitOp(62, {A, B}, R);
      return;
    case Instruction::Or:
      emitOp(66, {A, B}, R);
      return;
    default:
      emitOp(68, {A, B}, R);
      return;
    }
    EmitWordPairBinary(Opcode, R, A, B);
    return;
  }

  uint32_t Opcode = 0;
  switch (I.getOpcode()) {
  case Instruction::Add:
  case Instruction::FAdd:
    Opcode = 0;
    break;
  case Instruction::Sub:
  case Instruction::FSub:
    Opcode = 3;
    break;
  case Instruction::Mul:
  case Instruction::FMul: {
    Opcode = 4;
    const auto *C = dyn_cast<Constant>(I.getOperand(1));
    if (C && C->isZeroValue() &&
        (!T->isFPOrFPVectorTy() || fpZeroFoldingAllowed())) {
      copyTo(R, B);
      return;
    }
    break;
  }
  case Instruction::Shl:
    Opcode = 63;
    break;
  case Instruction::LShr:
    Opcode = 67;
    if (unsigned Bytes = Utility::GetByteSizeOfType(T->getScalarType());
        Bytes < 4) {
      // Narrow values are held extended by their sign: the bits shifted in
      // must be zeros.
      VarnexOperand *Low = NewTempOperand(VXFMT_U32, A->ComponentCount);
      emitOp(62, {A, uimm(maskTrailingOnes<uint32_t>(8 * Bytes))}, Low);
      A = Low;
    }
    break;
  case Instruction::AShr:
    Opcode = 64;
    if (Utility::GetByteSizeOfType(T->getScalarType()) != 4) {
      // Narrow values must be sign-extended to the register width first.
      VarnexOperand *Wide = NewTempOperand(VXFMT_S32, A->ComponentCount);
      copyTo(Wide, A);
      A = Wide;
    }
    break;
  case Instruction::And:
    Opcode = 62;
    break;
  case Instruction::Or:
    Opcode = 66;
    break;
  default: {
    const auto *C = dyn_cast<ConstantInt>(I.getOperand(1));
    if (!T->isVectorTy() && T->isIntegerTy(1) && C && C->isOne()) {
      emitOp(56, {A, uimm(0), uimm(1)}, R);
      return;
    }
    Opcode = 68;
    break;
  }
  }
  VarnexInst *Rec = emitOp(Opcode, {A, B}, R);
  if (T->isFPOrFPVectorTy() && (kvt::getVxFastMath(I) & kvt::VXFM_Precise))
    Rec->ExtraFlag = 1;
}

// fneg is a copy that negates its source.
void VarnexGenerator::TranslateUnaryOp(const UnaryOperator &I) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getOperand(0));
  if (is64BitScalar(I.getType())) {
    InvalidateKernel("Double-precision arithmetic is not supported");
    return;
  }
  VarnexInst *Rec = copyTo(R, A);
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
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *A = GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getOperand(1), VXFMT_UNTYPED, Sign);
  if (EmitWordPairBinary(250, R, A, B))
    return;
  emitOp(58, {A, B}, R);
}

void VarnexGenerator::TranslateIntRem(const BinaryOperator &I, bool Signed) {
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *A = GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getOperand(1), VXFMT_UNTYPED, Sign);
  if (EmitWordPairBinary(251, R, A, B))
    return;
  uint32_t Format = Signed ? VXFMT_S32 : VXFMT_U32;
  unsigned N = R->ComponentCount;
  VarnexOperand *WideA = NewTempOperand(Format, N);
  VarnexOperand *WideB = NewTempOperand(Format, N);
  VarnexOperand *Quotient = NewTempOperand(Format, N);
  VarnexOperand *Remainder = NewTempOperand(Format, N);
  copyTo(WideA, A);
  copyTo(WideB, B);
  VarnexInst *Rec = emitOp(177, {WideA, WideB}, Quotient);
  Rec->Dest2 = Remainder;
  copyTo(R, Remainder);
}

void VarnexGenerator::TranslateFDiv(const BinaryOperator &I) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getOperand(0));
  VarnexOperand *B = GetValueOperand(I.getOperand(1));
  if (is64BitScalar(I.getType())) {
    InvalidateKernel("Double-precision arithmetic is not supported");
    return;
  }
  emitOp(10, {B}, R);
  bool Unsafe =
      mTargetMachine &&
      static_cast<const TargetMachine *>(mTargetMachine)->Options.UnsafeFPMath;
  if (R->Format == VXFMT_F16 || Unsafe || isRenderScriptModule() ||
      (kvt::getVxFastMath(I) & kvt::VXFM_AllowReciprocal)) {
    emitOp(4, {A, R}, R);
    return;
  }
  VarnexOperand *T = NewTempOperand(A->Format, 1);
  VarnexOperand *Quarter = GetImmediateOperand(0x3E800000u, VXFMT_F32);
  for (unsigned K = 0; K < R->ComponentCount; ++K) {
    VarnexOperand *RK = comp(R, K);
    emitOp(28, {RK}, T);
    emitOp(148, {T});
    emitOp(4, {comp(A, K), RK}, RK);
    AddVarnexInstNoOperands(mCurrentFunction, 120);
    emitOp(4, {comp(A, K), Quarter}, T);
    emitOp(4, {comp(B, K), Quarter}, RK);
    emitOp(10, {RK}, RK);
    emitOp(4, {RK, T}, RK);
    AddVarnexInstNoOperands(mCurrentFunction, 121);
  }
}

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
    VarnexOperand *RK = RetypeOperand(comp(Dest, K), VXFMT_F32);
    emitOp(28, {comp(A, K)}, MA);
    emitOp(28, {comp(B, K)}, MB);
    emitOp(54, {F(0x7E800000u), MB}, C1);
    emitOp(54, {F(0x01000000u), MA}, C2);
    emitOp(62, {C1, C2}, C1);
    emitOp(56, {C1, F(0x3E800000u), F(0x3F800000u)}, S);
    emitOp(4, {comp(A, K), S}, SA);
    emitOp(4, {comp(B, K), S}, SB);
    emitOp(10, {SB}, SB);
    emitOp(4, {SA, SB}, RK);
    emitOp(58, {F(0x7F7FFFFFu), SB}, Q);
    emitOp(28, {Q}, C1);
    emitOp(28, {SA}, C2);
    emitOp(54, {C1, C2}, C1);
    emitOp(148, {C1});
    VarnexOperand *Bits = RetypeOperand(RK, VXFMT_U32);
    emitOp(62, {Bits, uimm(0x80000000u)}, C2);
    emitOp(66, {uimm(0x7F800000u), C2}, Bits);
    AddVarnexInstNoOperands(mCurrentFunction, 121);
  }
}
