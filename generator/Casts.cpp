//===- Casts.cpp - Casts and 64-bit conversions ---------------------------===//
//
// Between 32-bit and narrower values a conversion is a copy: the source and
// destination formats tell the shader compiler library what to convert, and
// opcode 158 truncates while 159 rounds to nearest even. 64-bit integers
// have no conversion opcode and are converted by explicit word sequences.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "ZRCTargetMachine.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/Triple.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

namespace {
uint32_t lowMask(unsigned Bits) {
  return Bits >= 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
}

unsigned ceilLog2(unsigned N) { return N <= 1 ? 0 : Log2_32_Ceil(N); }
} // namespace

// Components per step of an offset pointer outside private memory: a
// vector's lanes (three count four), doubled for 64-bit elements.
static unsigned unitComponents(Type *T) {
  unsigned Lanes = 1;
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    Lanes = VT->getNumElements() == 3 ? 4 : VT->getNumElements();
    T = VT->getElementType();
  }
  return T->getScalarSizeInBits() == 64 ? 2 * Lanes : Lanes;
}

// Bytes that one step of an offset pointer moves over.
static unsigned offsetStepBytes(PointerType *PT) {
  Type *T = PT->getPointerElementType();
  unsigned PerComponent = Utility::GetByteSizeOfElement(T);
  if (!PerComponent)
    PerComponent = 4;
  if (PT->getAddressSpace() == 0)
    return PerComponent;
  return PerComponent * unitComponents(Utility::GetArrayElementType(T));
}

void VarnexGenerator::emitOffsetRescale(VarnexOperand *Dest,
                                        VarnexOperand *Source, Type *From,
                                        Type *To) {
  unsigned WFrom = ceilLog2(unitComponents(Utility::GetArrayElementType(From)));
  unsigned WTo = ceilLog2(unitComponents(Utility::GetArrayElementType(To)));
  // An offset is one component, whatever room the pointer operand has.
  if (WTo > WFrom)
    emitOp(VXOP_LSHR, {comp(Source, 0), simm(WTo - WFrom)}, comp(Dest, 0));
  else if (WTo < WFrom)
    emitOp(VXOP_SHL, {comp(Source, 0), simm(WFrom - WTo)}, comp(Dest, 0));
  else
    copyTo(Dest, Source);
}

//===----------------------------------------------------------------------===//
// Integer casts
//===----------------------------------------------------------------------===//

void VarnexGenerator::TranslateTrunc(const TruncInst &I) {
  unsigned Bits = I.getType()->getScalarSizeInBits();
  const auto *Shift = dyn_cast<BinaryOperator>(I.getOperand(0));
  if (Shift && Shift->getOpcode() == Instruction::LShr &&
      Shift->getType()->getScalarSizeInBits() == 32)
    if (const auto *C = dyn_cast<ConstantInt>(Shift->getOperand(1)))
      if (C->getZExtValue() == 32 - Bits) {
        // The shift left no bits above the result's width.
        VarnexOperand *S = GetValueOperand(Shift, VXFMT_UNTYPED, SignUnsigned);
        SetValueOperand(
            &I, RetypeOperand(S, Utility::GetZRCFormat(I.getType(), false)));
        return;
      }
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, SignUnsigned);
  VarnexOperand *S =
      GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, SignUnsigned);
  if (I.getSrcTy()->getScalarSizeInBits() == 64) {
    for (unsigned K = 0; K < R->ComponentCount; ++K)
      emitOp(VXOP_AND, {comp(S, 2 * K), uimm(lowMask(Bits))}, comp(R, K));
    return;
  }
  emitOp(VXOP_AND, {S, uimm(lowMask(Bits))}, R);
}

void VarnexGenerator::TranslateIntExtend(const CastInst &I) {
  bool Signed = I.getOpcode() == Instruction::SExt;
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *S = GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, Sign);
  unsigned SrcBits = I.getSrcTy()->getScalarSizeInBits();
  unsigned DstBits = I.getType()->getScalarSizeInBits();
  bool Wide = DstBits == 64;

  if (SrcBits == 1) {
    if (!Signed) {
      // Scalar compares give 0 or 1, but a vector compare leaves all-ones
      // lanes: those keep only their low bit.
      bool Masks = I.getSrcTy()->isVectorTy();
      auto Bit = [&](VarnexOperand *Dest, VarnexOperand *Src) {
        Src = RetypeOperand(Src, Dest->Format);
        if (Masks)
          emitOp(VXOP_AND, {Src, uimm(1)}, Dest);
        else
          copyTo(Dest, Src);
      };
      if (!Wide) {
        Bit(R, S);
        return;
      }
      for (unsigned K = 0; 2 * K < R->ComponentCount; ++K) {
        Bit(comp(R, 2 * K), comp(S, K));
        copyTo(comp(R, 2 * K + 1), uimm(0));
      }
      return;
    }
    uint32_t Ones = lowMask(Wide ? 32 : DstBits);
    if (!Wide) {
      emitOp(VXOP_SELECT, {S, GetImmediateOperand(Ones, R->Format), simm(0)},
             R);
      return;
    }
    // Both words of each element take the all-ones or zero of its lane.
    for (unsigned K = 0; 2 * K < R->ComponentCount; ++K) {
      VarnexOperand *Lane = NewTempOperand(VXFMT_U32, 1);
      emitOp(VXOP_SELECT, {comp(S, K), uimm(Ones), uimm(0)}, Lane);
      copyTo(comp(R, 2 * K), Lane);
      copyTo(comp(R, 2 * K + 1), Lane);
    }
    return;
  }

  if (!Wide) {
    copyTo(R, S);
    return;
  }
  unsigned N = S->ComponentCount;
  VarnexOperand *Low = S;
  if (SrcBits < 32) {
    // Widen each lane to 32 bits with its own signedness first.
    Low = NewTempOperand(Signed ? VXFMT_S32 : VXFMT_U32, N);
    copyTo(Low, S);
  }
  VarnexOperand *SignBits = NewTempOperand(VXFMT_U32, N);
  VarnexOperand *High = NewTempOperand(VXFMT_U32, N);
  emitOp(VXOP_AND, {Low, uimm(0x80000000u)}, SignBits);
  emitOp(VXOP_SELECT, {SignBits, uimm(0xFFFFFFFFu), uimm(0)}, High);
  for (unsigned K = 0; K < N; ++K) {
    copyTo(comp(R, 2 * K), RetypeOperand(comp(Low, K), R->Format));
    copyTo(comp(R, 2 * K + 1),
           Signed ? RetypeOperand(comp(High, K), R->Format) : uimm(0));
  }
}

//===----------------------------------------------------------------------===//
// Float and integer conversions
//===----------------------------------------------------------------------===//

void VarnexGenerator::TranslateFPToInt(const CastInst &I) {
  bool Signed = I.getOpcode() == Instruction::FPToSI;
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *S = GetValueOperand(I.getOperand(0));
  if (I.getSrcTy()->getScalarSizeInBits() == 64) {
    InvalidateKernel("Double-precision conversions are not supported");
    return;
  }
  if (I.getType()->getScalarSizeInBits() != 64) {
    // Conversion rounding is not a fast-math liberty: always truncate.
    copyTo(R, S);
    return;
  }
  VarnexOperand *T = NewTempOperand(Signed ? VXFMT_S32 : VXFMT_U32, 2);
  for (unsigned K = 0; K < S->ComponentCount; ++K) {
    EmitFloatToInt64Conversion(comp(S, K), T, Signed, false, 0);
    copyTo(comp(R, 2 * K), comp(T, 0));
    copyTo(comp(R, 2 * K + 1), comp(T, 1));
  }
}

void VarnexGenerator::TranslateIntToFP(const CastInst &I) {
  bool Signed = I.getOpcode() == Instruction::SIToFP;
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *S = GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, Sign);
  if (I.getType()->getScalarSizeInBits() == 64) {
    InvalidateKernel("Double-precision conversions are not supported");
    return;
  }
  if (I.getSrcTy()->getScalarSizeInBits() != 64) {
    // C and OpenCL round integer-to-float conversions to nearest even.
    EmitMoveInst(S, 1)->Dest = R;
    return;
  }
  VarnexOperand *T = NewTempOperand(Signed ? VXFMT_S32 : VXFMT_U32, 2);
  for (unsigned K = 0; K < R->ComponentCount; ++K) {
    copyTo(comp(T, 0), comp(S, 2 * K));
    copyTo(comp(T, 1), comp(S, 2 * K + 1));
    VarnexInst *Last = EmitIntToFloatConversion(T, I.getType()->getScalarType(),
                                                Signed, Signed, false, 1);
    Last->Dest = comp(R, K);
  }
}

void VarnexGenerator::TranslateFPTrunc(const FPTruncInst &I) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *S = GetValueOperand(I.getOperand(0));
  if (I.getSrcTy()->getScalarSizeInBits() == 64) {
    InvalidateKernel("Double-precision conversions are not supported");
    return;
  }
  VarnexOperand *In = NewTempOperand(S->Format, 1);
  VarnexOperand *Out = NewTempOperand(R->Format, 1);
  for (unsigned K = 0; K < S->ComponentCount; ++K) {
    copyTo(In, comp(S, K));
    EmitHalfPack(In)->Dest = Out;
    copyTo(comp(R, K), Out);
  }
}

void VarnexGenerator::TranslateFPExt(const FPExtInst &I) {
  if (I.getType()->getScalarSizeInBits() == 64) {
    InvalidateKernel("Double-precision conversions are not supported");
    return;
  }
  copyTo(GetValueOperand(&I), GetValueOperand(I.getOperand(0)));
}

//===----------------------------------------------------------------------===//
// Pointer casts
//===----------------------------------------------------------------------===//

VarnexOperand *VarnexGenerator::svmOffsetWord(unsigned Word) {
  if (psCI && psCI->mAPI == ComputeInfo::API_HSA)
    if (VarnexOperand *Op =
            workGroupConstant(Word ? CL_WGCONST_SVM_ADDRESS_OFFSET_HI
                                   : CL_WGCONST_SVM_ADDRESS_OFFSET_LO))
      return Op;
  return uimm(0);
}

void VarnexGenerator::TranslatePtrToInt(const PtrToIntInst &I) {
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, SignUnsigned);
  VarnexOperand *S = GetValueOperand(I.getOperand(0));
  bool Wide = I.getType()->getScalarSizeInBits() == 64;
  VarnexOperand *Low = Wide ? comp(R, 0) : R;

  if (S->PointerKind == VPK_Offset) {
    // The byte offset, so that differences of two pointers divide exactly.
    unsigned Step =
        offsetStepBytes(cast<PointerType>(I.getPointerOperand()->getType()));
    VarnexOperand *Offset = RetypeOperand(comp(S, 0), VXFMT_S32);
    if (Step == 1)
      copyTo(RetypeOperand(Low, VXFMT_S32), Offset);
    else
      emitOp(VXOP_MUL, {Offset, simm(Step)}, RetypeOperand(Low, VXFMT_S32));
    if (Wide)
      copyTo(comp(R, 1), uimm(0));
    return;
  }

  if (!hasPointers32()) {
    VarnexOperand *T = NewTempOperand(VXFMT_U32, 2);
    VarnexInst *Rec = emitOp(VXOP_SUB64, {RetypeOperand(comp(S, 0), VXFMT_U32),
                                          RetypeOperand(comp(S, 1), VXFMT_U32),
                                          svmOffsetWord(0), svmOffsetWord(1)});
    Rec->Dest = comp(T, 0);
    Rec->Dest2 = comp(T, 1);
    if (Wide) {
      copyTo(comp(R, 0), comp(T, 0));
      copyTo(comp(R, 1), comp(T, 1));
    } else {
      copyTo(R, comp(T, 0));
    }
    return;
  }
  if (Wide) {
    copyTo(comp(R, 0), comp(S, 0));
    copyTo(comp(R, 1), uimm(0));
    return;
  }
  copyTo(R, comp(S, 0));
}

void VarnexGenerator::TranslateIntToPtr(const IntToPtrInst &I) {
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, SignSigned);
  VarnexOperand *S =
      GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, SignSigned);
  auto *PT = cast<PointerType>(I.getType());
  unsigned AS = PT->getAddressSpace();

  if (R->PointerKind == VPK_Offset) {
    // Inverse of the byte offset that ptrtoint gives.
    unsigned Step = offsetStepBytes(PT);
    VarnexOperand *Bytes = RetypeOperand(comp(S, 0), VXFMT_S32);
    VarnexOperand *Dest = RetypeOperand(comp(R, 0), VXFMT_S32);
    if (Step == 1)
      copyTo(Dest, Bytes);
    else if (isPowerOf2_32(Step))
      emitOp(VXOP_ASHR, {Bytes, simm(Log2_32(Step))}, Dest);
    else
      emitOp(VXOP_DIV, {Bytes, simm(Step)}, Dest);
    return;
  }

  if ((AS != 1 && AS != 2) || hasPointers32()) {
    unsigned Words = std::min(R->ComponentCount, S->ComponentCount);
    for (unsigned K = 0; K < Words; ++K)
      copyTo(comp(R, K), comp(S, K));
    if (R->PointerKind == VPK_Generic) {
      if (Words < 2)
        copyTo(comp(R, 1), uimm(0));
      copyTo(comp(R, 2), uimm(1));
    }
    return;
  }
  VarnexOperand *Dest = RetypeOperand(R, VXFMT_U32);
  if (I.getSrcTy()->getScalarSizeInBits() == 64)
    emitOp(VXOP_ADD64,
           {svmOffsetWord(0), svmOffsetWord(1), comp(S, 0), comp(S, 1)}, Dest);
  else
    emitOp(VXOP_ADD_ADDR, {svmOffsetWord(0), svmOffsetWord(1), comp(S, 0)},
           Dest);
}

void VarnexGenerator::TranslateBitCast(const BitCastInst &I) {
  if (psCI && psCI->isSampler(&I))
    return;
  VarnexOperand *S = GetValueOperand(I.getOperand(0));
  Type *DstTy = I.getType();
  if (DstTy->isPointerTy()) {
    if (!isGraphicsModule() && DstTy->getPointerAddressSpace() != 0 &&
        S->PointerKind == VPK_Offset) {
      emitOffsetRescale(GetValueOperand(&I), S,
                        I.getSrcTy()->getPointerElementType(),
                        DstTy->getPointerElementType());
      return;
    }
    SetValueOperand(&I, S);
    return;
  }

  VarnexOperand *R = RetypeOperand(GetValueOperand(&I), S->Format);
  Type *SrcTy = I.getSrcTy();
  unsigned BS = Utility::GetByteSizeOfType(SrcTy->getScalarType());
  unsigned BR = Utility::GetByteSizeOfType(DstTy->getScalarType());
  if (R->ComponentCount == S->ComponentCount || BS == BR) {
    copyTo(R, S);
    return;
  }
  if (BS > BR) {
    unsigned K = std::min(BS, 4u) / BR;
    for (unsigned J = 0; J < R->ComponentCount; ++J) {
      VarnexOperand *RJ = comp(R, J);
      emitOp(VXOP_LSHR, {comp(S, J / K), simm((J % K) * 8 * BR)}, RJ);
      emitOp(VXOP_AND, {RJ, uimm(lowMask(8 * BR))}, RJ);
    }
    return;
  }
  unsigned U = BR == 8 ? 2 : 1;
  unsigned Per = (BR / BS) / U;
  unsigned Words = R->ComponentCount;
  if (auto *VT = dyn_cast<FixedVectorType>(DstTy))
    if (VT->getNumElements() == 3)
      Words = 3 * U;
  VarnexOperand *Scratch = NewTempOperand(VXFMT_U32, 1);
  // Lanes narrower than a word are held extended by their sign: each keeps
  // only its own bits, except the topmost, whose shift drops the rest.
  bool Narrow = BS < 4;
  VarnexOperand *Mask = Narrow ? uimm(lowMask(8 * BS)) : nullptr;
  for (unsigned C = 0; C < Words; ++C) {
    VarnexOperand *RC = comp(R, C);
    if (Narrow && Per > 1)
      emitOp(VXOP_AND, {comp(S, C * Per), Mask}, RC);
    else
      emitOp(VXOP_SHL, {comp(S, C * Per), simm(0)}, RC);
    for (unsigned E = 1; E < Per; ++E) {
      VarnexOperand *Lane = comp(S, C * Per + E);
      if (Narrow && E + 1 < Per) {
        emitOp(VXOP_AND, {Lane, Mask}, Scratch);
        Lane = Scratch;
      }
      emitOp(VXOP_SHL, {Lane, simm(E * 8 * BS)}, Scratch);
      emitOp(VXOP_OR, {RC, Scratch}, RC);
    }
  }
}

void VarnexGenerator::TranslateAddrSpaceCast(const AddrSpaceCastInst &I) {
  unsigned From = I.getSrcAddressSpace();
  unsigned To = I.getDestAddressSpace();
  if (From != 4 && To != 4) {
    InvalidateKernel("Invalid generic address space casting detected. Source "
                     "program is invalid.");
    return;
  }
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *S = GetValueOperand(I.getOperand(0));
  if (R->PointerKind == VPK_Generic) {
    if (S->PointerKind == VPK_Offset) {
      copyTo(comp(R, 0), comp(S, 0));
      copyTo(comp(R, 1), uimm(S->ElementWidth));
    } else if (S->PointerKind == VPK_Generic) {
      copyTo(R, S);
    } else {
      copyTo(comp(R, 0), comp(S, 0));
      // A one-word address has no high word; the generic pointer still
      // carries one.
      copyTo(comp(R, 1), hasPointers32() ? uimm(0) : comp(S, 1));
    }
    if (From != 4)
      copyTo(comp(R, 2), uimm(From));
    return;
  }

  unsigned Possible = possibleSpaces(I.getOperand(0));
  emitGenericSwitch(S, Possible, [&](VarnexOperand *, unsigned Tag) {
    if (Tag != 1) {
      // On-chip storage: the offset times its width.
      emitOp(VXOP_MUL, {comp(S, 0), comp(S, 1)}, comp(R, 0));
      return;
    }
    unsigned Words = std::min(R->ComponentCount, 2u);
    for (unsigned K = 0; K < Words; ++K)
      copyTo(comp(R, K), comp(S, K));
  });
}

//===----------------------------------------------------------------------===//
// 64-bit conversion emitters
//===----------------------------------------------------------------------===//

void VarnexGenerator::EmitInt64Conversion(VarnexOperand *Source, bool Signed,
                                          VarnexOperand *Dest, bool AddForm,
                                          bool Saturate) {
  agVX_REGFORMAT Format = Signed ? VXFMT_S32 : VXFMT_U32;
  VarnexOperand *Z = NewTempOperand(VXFMT_S32, 2);
  copyTo(comp(Z, 0), simm(0));
  copyTo(comp(Z, 1), simm(0));
  VarnexOperand *D = RetypeOperand(Dest, Format);
  if (AddForm || (Signed && !Saturate)) {
    VarnexOperand *T = NewTempOperand(Format, 1);
    copyTo(T, Source);
    emitOp(VXOP_ADD_ADDR, {comp(Z, 0), comp(Z, 1), T}, D);
    return;
  }
  if (Signed) {
    // Saturating a signed value into an unsigned 64-bit one.
    VarnexOperand *T = NewTempOperand(VXFMT_S32, 1);
    VarnexOperand *C = NewTempOperand(VXFMT_S32, 1);
    copyTo(T, Source);
    emitOp(VXOP_LT, {T, simm(0)}, C);
    emitOp(VXOP_IF, {C});
    copyTo(comp(D, 0), comp(Z, 0));
    copyTo(comp(D, 1), comp(Z, 1));
    EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
    copyTo(comp(D, 0), Source);
    copyTo(comp(D, 1), uimm(0));
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    return;
  }
  copyTo(comp(D, 0), Source);
  copyTo(comp(D, 1), uimm(0));
}

void VarnexGenerator::EmitShiftLeft64Negate(VarnexOperand *Value,
                                            VarnexOperand *Count,
                                            VarnexOperand *Condition,
                                            VarnexOperand *Dest) {
  VarnexInst *I = emitOp(VXOP_SHL64, {Value, uimm(0), Count, uimm(0)});
  I->Dest = comp(Dest, 0);
  I->Dest2 = comp(Dest, 1);
  emitOp(VXOP_IF, {Condition});
  I = emitOp(VXOP_SUB64, {uimm(0), uimm(0), comp(Dest, 0), comp(Dest, 1)});
  I->Dest = comp(Dest, 0);
  I->Dest2 = comp(Dest, 1);
  EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
  copyTo(comp(Dest, 0), comp(Dest, 0));
  copyTo(comp(Dest, 1), comp(Dest, 1));
  EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
}

void VarnexGenerator::EmitFloatToInt64Conversion(VarnexOperand *Source,
                                                 VarnexOperand *Dest,
                                                 bool Signed, bool Saturate,
                                                 unsigned Mode) {
  agVX_REGFORMAT Format = Signed ? VXFMT_S32 : VXFMT_U32;
  VarnexOperand *D = RetypeOperand(Dest, Format);
  VarnexOperand *F = Source;
  if (Mode == 2 || Mode == 3) {
    // Rounded in a copy: the caller's operand stays as it was.
    F = NewTempOperand(VXFMT_F32, 1);
    emitOp(Mode == 3 ? VXOP_CEIL : VXOP_FLOOR, {Source}, F);
  }
  VarnexOperand *I32 = NewTempOperand(Format, 1);
  EmitMoveInst(F, Mode == 1 ? 1 : 0, 3)->Dest = I32;

  VarnexOperand *C = NewTempOperand(VXFMT_U32, 1);
  if (Signed) {
    VarnexOperand *C2 = NewTempOperand(VXFMT_U32, 1);
    emitOp(VXOP_EQ, {GetImmediateOperand(0x80000000u, Format), I32}, C);
    emitOp(VXOP_EQ, {GetImmediateOperand(0x7FFFFFFFu, Format), I32}, C2);
    emitOp(VXOP_OR, {C, C2}, C);
  } else {
    emitOp(VXOP_EQ, {GetImmediateOperand(0xFFFFFFFFu, Format), I32}, C);
  }
  emitOp(VXOP_IF, {C});

  VarnexOperand *Bits = RetypeOperand(F, VXFMT_U32);
  VarnexOperand *M = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *E = NewTempOperand(VXFMT_S32, 1);
  VarnexOperand *S = NewTempOperand(VXFMT_U32, 1);
  emitOp(VXOP_AND, {Bits, uimm(0x7FFFFFu)}, M);
  emitOp(VXOP_OR, {M, uimm(0x800000u)}, M);
  emitOp(VXOP_AND, {Bits, uimm(0x7F800000u)}, E);
  emitOp(VXOP_LSHR, {E, simm(23)}, E);
  emitOp(VXOP_SUB, {E, simm(150)}, E);
  emitOp(VXOP_LSHR, {Bits, simm(31)}, S);

  auto SetPair = [&](uint32_t Low, uint32_t High) {
    copyTo(comp(D, 0), GetImmediateOperand(Low, Format));
    copyTo(comp(D, 1), GetImmediateOperand(High, Format));
  };
  auto Shift = [&]() {
    VarnexInst *I = emitOp(VXOP_SHL64, {M, uimm(0), E, uimm(0)});
    I->Dest = comp(D, 0);
    I->Dest2 = comp(D, 1);
  };
  VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
  if (!Signed) {
    if (!Saturate) {
      Shift();
    } else {
      emitOp(VXOP_IF, {S});
      SetPair(0, 0);
      EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
      emitOp(VXOP_GE, {E, simm(41)}, T);
      emitOp(VXOP_IF, {T});
      SetPair(0xFFFFFFFFu, 0xFFFFFFFFu);
      EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
      Shift();
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    }
  } else if (!Saturate) {
    EmitShiftLeft64Negate(M, E, S, D);
  } else {
    emitOp(VXOP_GE, {E, simm(40)}, T);
    emitOp(VXOP_IF, {T});
    emitOp(VXOP_IF, {S});
    SetPair(0, 0x80000000u);
    EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
    SetPair(0xFFFFFFFFu, 0x7FFFFFFFu);
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
    EmitShiftLeft64Negate(M, E, S, D);
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
  }

  EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
  if (Signed) {
    emitOp(VXOP_ADD_ADDR, {simm(0), simm(0), I32}, D);
  } else {
    copyTo(comp(D, 0), I32);
    copyTo(comp(D, 1), uimm(0));
  }
  EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
}

VarnexInst *
VarnexGenerator::EmitIntToFloatConversion(VarnexOperand *Source, Type *DestTy,
                                          bool SourceSigned, bool DestSigned,
                                          bool Saturate, unsigned Mode) {
  agVX_REGFORMAT SrcFormat = SourceSigned ? VXFMT_S32 : VXFMT_U32;
  VarnexOperand *X0 = RetypeOperand(comp(Source, 0), SrcFormat);
  VarnexOperand *X1 = RetypeOperand(comp(Source, 1), SrcFormat);

  if (DestTy->isIntegerTy()) {
    unsigned B = DestTy->getIntegerBitWidth();
    if (!Saturate)
      return emitOp(VXOP_AND, {X0, uimm(lowMask(B))});
    // Clamp the two words into the destination's range first.
    VarnexOperand *X = NewTempOperand(SrcFormat, 2);
    copyTo(comp(X, 0), X0);
    copyTo(comp(X, 1), X1);
    VarnexOperand *Lower = NewTempOperand(SrcFormat, 2);
    VarnexOperand *Upper = NewTempOperand(SrcFormat, 2);
    auto Set = [&](VarnexOperand *P, uint32_t Lo, uint32_t Hi) {
      copyTo(comp(P, 0), GetImmediateOperand(Lo, SrcFormat));
      copyTo(comp(P, 1), GetImmediateOperand(Hi, SrcFormat));
    };
    if (DestSigned) {
      Set(Lower, static_cast<uint32_t>(-(int64_t(1) << (B - 1))), 0xFFFFFFFFu);
      Set(Upper, static_cast<uint32_t>((int64_t(1) << (B - 1)) - 1), 0);
    } else {
      Set(Lower, 0, 0);
      Set(Upper, lowMask(B), 0);
    }
    VarnexOperand *C = NewTempOperand(SrcFormat, 1);
    emitOp(VXOP_GE64, {comp(X, 0), comp(X, 1), comp(Upper, 0), comp(Upper, 1)},
           C);
    emitOp(VXOP_IF, {C});
    copyTo(comp(X, 0), comp(Upper, 0));
    copyTo(comp(X, 1), comp(Upper, 1));
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    if (SourceSigned) {
      emitOp(VXOP_LT64,
             {comp(X, 0), comp(X, 1), comp(Lower, 0), comp(Lower, 1)}, C);
      emitOp(VXOP_IF, {C});
      copyTo(comp(X, 0), comp(Lower, 0));
      copyTo(comp(X, 1), comp(Lower, 1));
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    }
    return EmitMoveInst(comp(X, 0));
  }

  // Float destination: the IEEE single nearest the integer under Mode.
  VarnexOperand *O = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *Bits = NewTempOperand(VXFMT_U32, 1);
  emitOp(VXOP_OR, {X0, X1}, O);
  emitOp(VXOP_IF, {O});

  VarnexOperand *Mag = NewTempOperand(VXFMT_U32, 2);
  VarnexOperand *Sign = NewTempOperand(VXFMT_U32, 1);
  if (SourceSigned) {
    VarnexInst *Abs = emitOp(VXOP_ABS64, {X0, X1});
    Abs->Dest = comp(Mag, 0);
    Abs->Dest2 = comp(Mag, 1);
    emitOp(VXOP_AND, {X1, uimm(0x80000000u)}, Sign);
  } else {
    copyTo(comp(Mag, 0), X0);
    copyTo(comp(Mag, 1), X1);
    copyTo(Sign, uimm(0));
  }
  VarnexOperand *Top = NewTempOperand(VXFMT_S32, 1);
  VarnexOperand *ShiftBy = NewTempOperand(VXFMT_S32, 1);
  VarnexOperand *Norm = NewTempOperand(VXFMT_U32, 2);
  emitOp(VXOP_FTB64, {comp(Mag, 0), comp(Mag, 1)}, Top);
  emitOp(VXOP_SUB, {simm(63), Top}, ShiftBy);
  VarnexInst *Sh =
      emitOp(VXOP_SHL64, {comp(Mag, 0), comp(Mag, 1), ShiftBy, simm(0)});
  Sh->Dest = comp(Norm, 0);
  Sh->Dest2 = comp(Norm, 1);

  VarnexOperand *NLo = comp(Norm, 0), *NHi = comp(Norm, 1);
  VarnexOperand *Exp = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *Mant = NewTempOperand(VXFMT_U32, 1);
  emitOp(VXOP_ADD, {RetypeOperand(Top, VXFMT_U32), uimm(127)}, Exp);
  emitOp(VXOP_SHL, {Exp, simm(23)}, Exp);
  emitOp(VXOP_LSHR, {NHi, simm(8)}, Mant);
  emitOp(VXOP_AND, {Mant, uimm(0x7FFFFFu)}, Mant);
  emitOp(VXOP_OR, {Sign, Exp}, Bits);
  emitOp(VXOP_OR, {Bits, Mant}, Bits);

  if (Mode != 0) {
    // Bits below the mantissa: the top one decides ties, the rest stick.
    VarnexOperand *Dropped = NewTempOperand(VXFMT_U32, 1);
    emitOp(VXOP_AND, {NHi, uimm(0xFFu)}, Dropped);
    emitOp(VXOP_OR, {Dropped, NLo}, Dropped);
    emitOp(VXOP_IF, {Dropped});
    auto Increment = [&]() { emitOp(VXOP_ADD, {Bits, uimm(1)}, Bits); };
    if (Mode == 1) {
      VarnexOperand *Half = NewTempOperand(VXFMT_U32, 1);
      VarnexOperand *Rest = NewTempOperand(VXFMT_U32, 1);
      emitOp(VXOP_AND, {NHi, uimm(0x80u)}, Half);
      emitOp(VXOP_NE, {Half, uimm(0)}, Half);
      // Below the half bit, or the kept mantissa's last bit for a tie.
      emitOp(VXOP_AND, {NHi, uimm(0x17Fu)}, Rest);
      emitOp(VXOP_OR, {Rest, NLo}, Rest);
      emitOp(VXOP_NE, {Rest, uimm(0)}, Rest);
      emitOp(VXOP_AND, {Half, Rest}, Half);
      emitOp(VXOP_IF, {Half});
      Increment();
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    } else if (Mode == 3 && !SourceSigned) {
      Increment();
    } else if (Mode == 3) {
      emitOp(VXOP_IF, {Sign});
      EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
      Increment();
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    } else if (Mode == 2 && SourceSigned) {
      emitOp(VXOP_IF, {Sign});
      Increment();
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    }
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
  }
  EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
  copyTo(Bits, uimm(0));
  EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
  return EmitMoveInst(RetypeOperand(Bits, VXFMT_F32));
}
