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
// Widths of 32 or more return all ones up front, because shifting a 32-bit 1 by 32 is undefined in
// C++. Width 8 gives 0xFF and width 0 gives 0.
uint32_t lowMask(unsigned Bits) {
  return Bits >= 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
}

// Rounds up, so 3 gives 2 just as 4 does. 0 and 1 both give 0 and never reach the logarithm.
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
  // A vector of three 64-bit integers counts 2 * 4 = 8. A pointee whose scalar size is 0 bits,
  // such as a struct, counts as its lanes alone.
  return T->getScalarSizeInBits() == 64 ? 2 * Lanes : Lanes;
}

// Bytes that one step of an offset pointer moves over.
static unsigned offsetStepBytes(PointerType *PT) {
  Type *T = PT->getPointerElementType();
  unsigned PerComponent = Utility::GetByteSizeOfElement(T);
  // An element size of zero would make the step zero, and TranslateIntToPtr divides by the step,
  // so 4 bytes stand in for it.
  if (!PerComponent)
    PerComponent = 4;
  // Private offsets step by one component, so the lane count must not enter here.
  if (PT->getAddressSpace() == 0)
    return PerComponent;
  return PerComponent * unitComponents(Utility::GetArrayElementType(T));
}

// Keeps the pointed-to place while the unit of the offset changes from From's components to To's.
// Both units are taken as powers of two, so the change is one shift by the difference of the
// logarithms. From a four-float vector to a float, WFrom is 2 and WTo is 0, so offset 3 shifts
// left by 2 and becomes 12.
void VarnexGenerator::emitOffsetRescale(VarnexOperand *Dest,
                                        VarnexOperand *Source, Type *From,
                                        Type *To, bool MayBeNull) {
  unsigned WFrom = ceilLog2(unitComponents(Utility::GetArrayElementType(From)));
  unsigned WTo = ceilLog2(unitComponents(Utility::GetArrayElementType(To)));
  if (WTo == WFrom)
    copy(Dest, Source);
  else
    emitOffsetShift(Dest, Source, int(WFrom) - int(WTo), MayBeNull);
}

// Left is a signed count: positive multiplies the offset by a power of two, negative divides it.
// MayBeNull asks for code that carries an all-ones NULL through unchanged, and costs two more
// instructions in the left-shift case.
void VarnexGenerator::emitOffsetShift(VarnexOperand *Dest,
                                      VarnexOperand *Source, int Left,
                                      bool MayBeNull) {
  // An offset is one component, whatever room the pointer operand has.
  VarnexOperand *S = component(Source, 0), *D = component(Dest, 0);
  if (Left < 0) {
    // Offsets lie below 2^31: the arithmetic shift keeps NULL's ones.
    emit(MayBeNull ? VXOP_ASHR : VXOP_LSHR, {S, imm(-Left, VXFMT_S32)}, D);
    return;
  }
  if (!MayBeNull) {
    emit(VXOP_SHL, {S, imm(Left, VXFMT_S32)}, D);
    return;
  }
  // NULL is tested before the shift, since D may be the same register as S and the shift would
  // destroy the pattern. Shifted left by 2, all ones would become 0xFFFFFFFC and no longer compare
  // as NULL, so the select puts the pattern back.
  VarnexOperand *Null = NewTempOperand(VXFMT_U32, 1);
  emit(VXOP_EQ, {S, imm(0xFFFFFFFFu)}, Null);
  emit(VXOP_SHL, {S, imm(Left, VXFMT_S32)}, D);
  emit(VXOP_SELECT, {Null, imm(0xFFFFFFFFu), D}, D);
}

//===----------------------------------------------------------------------===//
// Integer casts
//===----------------------------------------------------------------------===//

void VarnexGenerator::TranslateTrunc(const TruncInst &I) {
  // A narrow result is held in a full component with its upper bits cleared, which the mask at the
  // end ensures. The one exception is a 32-bit logical shift right by exactly 32 - Bits, whose
  // upper bits are already zero: for an 8-bit result, a shift by 24 leaves a value from 0 to 255.
  unsigned Bits = I.getType()->getScalarSizeInBits();
  const auto *Shift = dyn_cast<BinaryOperator>(I.getOperand(0));
  if (Shift && Shift->getOpcode() == Instruction::LShr &&
      Shift->getType()->getScalarSizeInBits() == 32)
    if (const auto *C = dyn_cast<ConstantInt>(Shift->getOperand(1)))
      if (C->getZExtValue() == 32 - Bits) {
        // The shift left no bits above the result's width.
        VarnexOperand *S = GetValueOperand(Shift, VXFMT_UNTYPED, SignUnsigned);
        // No instruction is emitted: the truncated value becomes another view of the shift's
        // operand, in the format of the narrow type.
        SetValueOperand(
            &I, RetypeOperand(S, Utility::GetZRCFormat(I.getType(), false)));
        return;
      }
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, SignUnsigned);
  VarnexOperand *S =
      GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, SignUnsigned);
  if (I.getSrcTy()->getScalarSizeInBits() == 64) {
    // Each 64-bit lane takes two components with the low word first, so lane K is read from
    // component 2 * K and its high word is dropped.
    for (unsigned K = 0; K < R->ComponentCount; ++K)
      emit(VXOP_AND, {component(S, 2 * K), imm(lowMask(Bits))},
           component(R, K));
    return;
  }
  emit(VXOP_AND, {S, imm(lowMask(Bits))}, R);
}

// One-bit sources are expanded by masks and selects. Wider sources go to at most 32 bits by a
// converting copy, or to 64 bits by building a high word from the sign.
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
        // With equal formats on both sides the move carries the bits as they are instead of
        // converting them.
        Src = RetypeOperand(Src, Dest->Format);
        if (Masks)
          emit(VXOP_AND, {Src, imm(1)}, Dest);
        else
          copy(Dest, Src);
      };
      if (!Wide) {
        Bit(R, S);
        return;
      }
      // The 0 or 1 goes into the low word of each element, and the high word is zero.
      for (unsigned K = 0; 2 * K < R->ComponentCount; ++K) {
        Bit(component(R, 2 * K), component(S, K));
        copy(component(R, 2 * K + 1), imm(0));
      }
      return;
    }
    // True sign-extends to -1, which is all ones in the width of the result: 0xFF for 8 bits, and
    // 0xFFFFFFFF for each word of a 64-bit element.
    uint32_t Ones = lowMask(Wide ? 32 : DstBits);
    if (!Wide) {
      emit(VXOP_SELECT,
           {S, GetImmediateOperand(Ones, R->Format), imm(0, VXFMT_S32)}, R);
      return;
    }
    // Both words of each element take the all-ones or zero of its lane.
    for (unsigned K = 0; 2 * K < R->ComponentCount; ++K) {
      VarnexOperand *Lane = NewTempOperand(VXFMT_U32, 1);
      emit(VXOP_SELECT, {component(S, K), imm(Ones), imm(0)}, Lane);
      copy(component(R, 2 * K), Lane);
      copy(component(R, 2 * K + 1), Lane);
    }
    return;
  }

  // The operands were fetched with the signedness of the cast, so the formats alone make this copy
  // a sign or zero extension.
  if (!Wide) {
    copy(R, S);
    return;
  }
  unsigned N = S->ComponentCount;
  // A 32-bit source already is the low word and is read in place.
  VarnexOperand *Low = S;
  if (SrcBits < 32) {
    // Widen each lane to 32 bits with its own signedness first.
    Low = NewTempOperand(Signed ? VXFMT_S32 : VXFMT_U32, N);
    copy(Low, S);
  }
  VarnexOperand *SignBits = NewTempOperand(VXFMT_U32, N);
  VarnexOperand *High = NewTempOperand(VXFMT_U32, N);
  // Isolates the sign bit and spreads it over a whole word. For -5 the low word 0xFFFFFFFB gives
  // 0x80000000 here and a high word of 0xFFFFFFFF; for 5 both are 0.
  emit(VXOP_AND, {Low, imm(0x80000000u)}, SignBits);
  emit(VXOP_SELECT, {SignBits, imm(0xFFFFFFFFu), imm(0)}, High);
  for (unsigned K = 0; K < N; ++K) {
    copy(component(R, 2 * K), RetypeOperand(component(Low, K), R->Format));
    // Zero extension stores a zero high word even when bit 31 of the low word is set, so
    // 0x80000000 stays 2^31.
    copy(component(R, 2 * K + 1),
         Signed ? RetypeOperand(component(High, K), R->Format) : imm(0));
  }
}

//===----------------------------------------------------------------------===//
// Float and integer conversions
//===----------------------------------------------------------------------===//

void VarnexGenerator::TranslateFPToInt(const CastInst &I) {
  // Results of up to 32 bits need one converting copy. 64-bit results are computed lane by lane in
  // EmitFloatToInt64Conversion. Double sources fail the kernel.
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
    copy(R, S);
    return;
  }
  // One pair serves all lanes in turn, so each result has to be copied out before the next lane is
  // converted.
  VarnexOperand *T = NewTempOperand(Signed ? VXFMT_S32 : VXFMT_U32, 2);
  for (unsigned K = 0; K < S->ComponentCount; ++K) {
    // Mode 0 truncates toward zero, and saturation is off, as the cast defines no result for
    // values out of range.
    EmitFloatToInt64Conversion(component(S, K), T, Signed, false, 0);
    copy(component(R, 2 * K), component(T, 0));
    copy(component(R, 2 * K + 1), component(T, 1));
  }
}

// Sources of up to 32 bits take one rounding move; 64-bit sources have their float bits assembled
// lane by lane in EmitIntToFloatConversion.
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
  // The lane is gathered into a pair because the emitter reads its two words as components 0 and 1
  // of one operand.
  VarnexOperand *T = NewTempOperand(Signed ? VXFMT_S32 : VXFMT_U32, 2);
  for (unsigned K = 0; K < R->ComponentCount; ++K) {
    copy(component(T, 0), component(S, 2 * K));
    copy(component(T, 1), component(S, 2 * K + 1));
    // Mode 1 rounds to nearest even, matching the 32-bit path: 16777217 becomes 16777216.
    VarnexInst *Last = EmitIntToFloatConversion(T, I.getType()->getScalarType(),
                                                Signed, Signed, false, 1);
    // The emitter returns its final move without a destination, and the lane is written only once
    // it is set here.
    Last->Dest = component(R, K);
  }
}

void VarnexGenerator::TranslateFPTrunc(const FPTruncInst &I) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *S = GetValueOperand(I.getOperand(0));
  if (I.getSrcTy()->getScalarSizeInBits() == 64) {
    InvalidateKernel("Double-precision conversions are not supported");
    return;
  }
  // Each lane is packed by itself through one-component temporaries, since EmitHalfPack is given a
  // single value at a time.
  VarnexOperand *In = NewTempOperand(S->Format, 1);
  VarnexOperand *Out = NewTempOperand(R->Format, 1);
  for (unsigned K = 0; K < S->ComponentCount; ++K) {
    copy(In, component(S, K));
    EmitHalfPack(In)->Dest = Out;
    copy(component(R, K), Out);
  }
}

void VarnexGenerator::TranslateFPExt(const FPExtInst &I) {
  if (I.getType()->getScalarSizeInBits() == 64) {
    InvalidateKernel("Double-precision conversions are not supported");
    return;
  }
  // The differing formats of the two operands make this copy widen the value.
  copy(GetValueOperand(&I), GetValueOperand(I.getOperand(0)));
}

//===----------------------------------------------------------------------===//
// Pointer casts
//===----------------------------------------------------------------------===//

VarnexOperand *VarnexGenerator::svmOffsetWord(unsigned Word) {
  // One word of the 64-bit offset that lies between a pointer's integer value and the address the
  // shader uses. TranslatePtrToInt subtracts it and TranslateIntToPtr adds it, so both must read
  // it from here for a round trip to give the same pointer. Where there is no such constant the
  // word is 0 and the address stays as it is.
  if (psCI && psCI->mAPI == ComputeInfo::API_HSA)
    if (VarnexOperand *Op =
            workGroupConstant(Word ? CL_WGCONST_SVM_ADDRESS_OFFSET_HI
                                   : CL_WGCONST_SVM_ADDRESS_OFFSET_LO))
      return Op;
  return imm(0);
}

// Three pointer forms are told apart: an offset becomes a byte count, a two-word address has the
// shared virtual memory offset removed, and a one-word address is copied. A 64-bit result always
// gets its high word written as well.
void VarnexGenerator::TranslatePtrToInt(const PtrToIntInst &I) {
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, SignUnsigned);
  VarnexOperand *S = GetValueOperand(I.getOperand(0));
  bool Wide = I.getType()->getScalarSizeInBits() == 64;
  VarnexOperand *Low = Wide ? component(R, 0) : R;

  if (S->PointerKind == VPK_Offset) {
    // The byte offset, so that differences of two pointers divide exactly.
    unsigned Step =
        offsetStepBytes(cast<PointerType>(I.getPointerOperand()->getType()));
    // With a step of 16 bytes, offset 3 becomes 48. TranslateIntToPtr undoes this with the same
    // step, so the two must change together.
    VarnexOperand *Offset = RetypeOperand(component(S, 0), VXFMT_S32);
    if (Step == 1)
      copy(RetypeOperand(Low, VXFMT_S32), Offset);
    else
      emit(VXOP_MUL, {Offset, imm(Step, VXFMT_S32)},
           RetypeOperand(Low, VXFMT_S32));
    if (Wide)
      copy(component(R, 1), imm(0));
    return;
  }

  if (!hasPointers32()) {
    // The subtraction yields two words even when the integer has one, so it goes to a temporary
    // pair and a narrow result then takes just the low word.
    VarnexOperand *T = NewTempOperand(VXFMT_U32, 2);
    VarnexInst *Rec =
        emit(VXOP_SUB64, {RetypeOperand(component(S, 0), VXFMT_U32),
                          RetypeOperand(component(S, 1), VXFMT_U32),
                          svmOffsetWord(0), svmOffsetWord(1)});
    Rec->Dest = component(T, 0);
    Rec->Dest2 = component(T, 1);
    if (Wide) {
      copy(component(R, 0), component(T, 0));
      copy(component(R, 1), component(T, 1));
    } else {
      copy(R, component(T, 0));
    }
    return;
  }
  if (Wide) {
    copy(component(R, 0), component(S, 0));
    copy(component(R, 1), imm(0));
    return;
  }
  copy(R, component(S, 0));
}

// Mirrors TranslatePtrToInt: byte counts are turned back into steps, one-word addresses are
// copied, and two-word addresses get the shared virtual memory offset added.
void VarnexGenerator::TranslateIntToPtr(const IntToPtrInst &I) {
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, SignSigned);
  VarnexOperand *S =
      GetValueOperand(I.getOperand(0), VXFMT_UNTYPED, SignSigned);
  auto *PT = cast<PointerType>(I.getType());
  unsigned AS = PT->getAddressSpace();

  if (R->PointerKind == VPK_Offset) {
    // Inverse of the byte offset that ptrtoint gives.
    unsigned Step = offsetStepBytes(PT);
    VarnexOperand *Bytes = RetypeOperand(component(S, 0), VXFMT_S32);
    VarnexOperand *Dest = RetypeOperand(component(R, 0), VXFMT_S32);
    // For a step of 16, 48 bytes shift right by 4 to offset 3. The shift is arithmetic because the
    // count is signed, and a step that is not a power of two has to be divided.
    if (Step == 1)
      copy(Dest, Bytes);
    else if (isPowerOf2_32(Step))
      emit(VXOP_ASHR, {Bytes, imm(Log2_32(Step), VXFMT_S32)}, Dest);
    else
      emit(VXOP_DIV, {Bytes, imm(Step, VXFMT_S32)}, Dest);
    return;
  }

  // Only two-word addresses in spaces 1 and 2 need the offset added. Others are copied word by
  // word, over no more words than both operands have.
  if ((AS != 1 && AS != 2) || hasPointers32()) {
    unsigned Words = std::min(R->ComponentCount, S->ComponentCount);
    for (unsigned K = 0; K < Words; ++K)
      copy(component(R, K), component(S, K));
    // A generic pointer also carries a tag in its third component. An integer names no space, so
    // the tag becomes 1, and a high word the integer lacks is set to 0 rather than left unwritten.
    if (R->PointerKind == VPK_Generic) {
      if (Words < 2)
        copy(component(R, 1), imm(0));
      copy(component(R, 2), imm(1));
    }
    return;
  }
  VarnexOperand *Dest = RetypeOperand(R, VXFMT_U32);
  if (I.getSrcTy()->getScalarSizeInBits() == 64)
    emit(VXOP_ADD64,
         {svmOffsetWord(0), svmOffsetWord(1), component(S, 0), component(S, 1)},
         Dest);
  else
    emit(VXOP_ADD_ADDR, {svmOffsetWord(0), svmOffsetWord(1), component(S, 0)},
         Dest);
}

void VarnexGenerator::TranslateBitCast(const BitCastInst &I) {
  // Samplers return before an operand is requested, so none is made for the cast.
  if (psCI && psCI->isSampler(&I))
    return;
  VarnexOperand *S = GetValueOperand(I.getOperand(0));
  Type *DstTy = I.getType();
  if (DstTy->isPointerTy()) {
    // An on-chip offset counts units of the pointee, so a new pointee type means a new number for
    // the same place. Private offsets step by component and are left out.
    if (!isGraphicsModule() && DstTy->getPointerAddressSpace() != 0 &&
        S->PointerKind == VPK_Offset) {
      emitOffsetRescale(
          GetValueOperand(&I), S, I.getSrcTy()->getPointerElementType(),
          DstTy->getPointerElementType(), mayBeOnChipNull(I.getOperand(0)));
      return;
    }
    // Other pointer casts emit nothing: the result shares the operand of its source.
    SetValueOperand(&I, S);
    return;
  }

  // The bits must pass unconverted, so the result is viewed in the source's format for all the
  // moves below.
  VarnexOperand *R = RetypeOperand(GetValueOperand(&I), S->Format);
  Type *SrcTy = I.getSrcTy();
  unsigned BS = Utility::GetByteSizeOfType(SrcTy->getScalarType());
  unsigned BR = Utility::GetByteSizeOfType(DstTy->getScalarType());
  if (R->ComponentCount == S->ComponentCount || BS == BR) {
    copy(R, S);
    return;
  }
  // Splits wide components into narrow lanes. K is the number of lanes in one source component,
  // and a 64-bit element counts as two 4-byte words. From a 32-bit integer to four bytes K is 4,
  // so lane 2 is component 0 shifted right by 16 and masked with 0xFF.
  if (BS > BR) {
    unsigned K = std::min(BS, 4u) / BR;
    for (unsigned J = 0; J < R->ComponentCount; ++J) {
      VarnexOperand *RJ = component(R, J);
      emit(VXOP_LSHR, {component(S, J / K), imm((J % K) * 8 * BR, VXFMT_S32)},
           RJ);
      emit(VXOP_AND, {RJ, imm(lowMask(8 * BR))}, RJ);
    }
    return;
  }
  // Joins narrow lanes into wider elements. U is the number of words in a result element and Per
  // the number of source lanes in each word: eight bytes to one 64-bit integer give U = 2 and Per
  // = 4.
  unsigned U = BR == 8 ? 2 : 1;
  unsigned Per = (BR / BS) / U;
  unsigned Words = R->ComponentCount;
  // A vector of three may have room for four, but the source has lanes for just three elements, so
  // the fourth must not be read.
  if (auto *VT = dyn_cast<FixedVectorType>(DstTy))
    if (VT->getNumElements() == 3)
      Words = 3 * U;
  VarnexOperand *Scratch = NewTempOperand(VXFMT_U32, 1);
  // Lanes narrower than a word are held extended by their sign: each keeps
  // only its own bits, except the topmost, whose shift drops the rest.
  bool Narrow = BS < 4;
  VarnexOperand *Mask = Narrow ? imm(lowMask(8 * BS)) : nullptr;
  for (unsigned C = 0; C < Words; ++C) {
    VarnexOperand *RC = component(R, C);
    // Lane 0 starts the word. If it is narrow its sign bits must go first, or they would be merged
    // into the lanes above it. A 32-bit lane is the whole word and is moved by a shift of zero.
    if (Narrow && Per > 1)
      emit(VXOP_AND, {component(S, C * Per), Mask}, RC);
    else
      emit(VXOP_SHL, {component(S, C * Per), imm(0, VXFMT_S32)}, RC);
    // The bytes 0x11, 0x22, 0x33 and 0x44 are joined as 0x44332211: lanes 1 and 2 are masked and
    // shifted by 8 and 16, and lane 3 is shifted by 24 without a mask.
    for (unsigned E = 1; E < Per; ++E) {
      VarnexOperand *Lane = component(S, C * Per + E);
      if (Narrow && E + 1 < Per) {
        emit(VXOP_AND, {Lane, Mask}, Scratch);
        Lane = Scratch;
      }
      emit(VXOP_SHL, {Lane, imm(E * 8 * BS, VXFMT_S32)}, Scratch);
      emit(VXOP_OR, {RC, Scratch}, RC);
    }
  }
}

// A cast maps NULL to NULL and any other pointer to the same place: an
// on-chip NULL (all ones) becomes the generic NULL (address words 0), and a
// generic pointer converts to the NULL of the space unless its tag names
// that space.
void VarnexGenerator::TranslateAddrSpaceCast(const AddrSpaceCastInst &I) {
  unsigned From = I.getSrcAddressSpace();
  unsigned To = I.getDestAddressSpace();
  // Space 4 is the generic one, and one side of the cast has to be in it.
  if (From != 4 && To != 4) {
    InvalidateKernel("Invalid generic address space casting detected. Source "
                     "program is invalid.");
    return;
  }
  const Value *Src = I.getOperand(0);
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *S = GetValueOperand(Src);
  bool MayBeNull = mayBeOnChipNull(Src);
  // A generic pointer has three components: two words and the tag of its space. For on-chip
  // storage the words are the offset and the element width, which the cast back multiplies; for
  // other pointers they are the address.
  if (R->PointerKind == VPK_Generic) {
    if (S->PointerKind == VPK_Offset && MayBeNull) {
      VarnexOperand *Null = NewTempOperand(VXFMT_U32, 1);
      emit(VXOP_EQ, {component(S, 0), imm(0xFFFFFFFFu)}, Null);
      emit(VXOP_SELECT, {Null, imm(0), component(S, 0)}, component(R, 0));
      // The zero width is what marks NULL. Offset 0 with a nonzero width is a valid pointer to the
      // start of its storage.
      emit(VXOP_SELECT, {Null, imm(0), imm(S->ElementWidth)}, component(R, 1));
    } else if (S->PointerKind == VPK_Offset) {
      copy(component(R, 0), component(S, 0));
      copy(component(R, 1), imm(S->ElementWidth));
    } else if (S->PointerKind == VPK_Generic) {
      copy(R, S);
    } else {
      copy(component(R, 0), component(S, 0));
      // A one-word address has no high word; the generic pointer still
      // carries one.
      copy(component(R, 1), hasPointers32() ? imm(0) : component(S, 1));
    }
    // The tag is the number of the source address space. A generic source has already had its own
    // tag copied.
    if (From != 4)
      copy(component(R, 2), imm(From));
    return;
  }

  uint32_t Null = nullPattern(I.getType());
  auto WriteNull = [&] {
    for (unsigned K = 0; K < R->ComponentCount; ++K)
      copy(component(R, K), imm(Null));
  };
  unsigned Possible = possibleSpaces(Src);
  // A tag no arm takes is NULL's.
  bool MayBeGenericNull = !pointsIntoObject(Src);
  // If one of the three low bits is clear, a tag may match no arm of the switch. NULL is therefore
  // written beforehand, and an arm that is taken overwrites it; after the switch it would wipe out
  // the result.
  if (MayBeGenericNull && (Possible & 7u) != 7u)
    WriteNull();
  bool OnChip = R->PointerKind == VPK_Offset;
  emitGenericSwitch(S, Possible, [&](VarnexOperand *, unsigned Tag) {
    // Tags other than 1 and 3 are handled as private, space 0.
    unsigned Space = Tag == 1 ? 1 : Tag == 3 ? 3 : 0;
    // A cast to space 2 accepts tag 1, since the two spaces share their addresses here. A cast to
    // space 3 that meets tag 1 yields NULL.
    if (Space != (To == 2 ? 1u : To) && (OnChip || To != 0)) {
      // Only NULL converts to a space it does not point into.
      WriteNull();
      return;
    }
    if (Tag != 1) {
      // On-chip storage: the offset times its width; NULL's width is 0.
      emit(VXOP_MUL, {component(S, 0), component(S, 1)}, component(R, 0));
      // NULL's product is 0, which is a valid on-chip offset, so the width has to be tested to
      // tell them apart. Offset 5 with width 4 gives 20 and is kept.
      if (OnChip && MayBeGenericNull) {
        VarnexOperand *IsNull = NewTempOperand(VXFMT_U32, 1);
        emit(VXOP_EQ, {component(S, 1), imm(0)}, IsNull);
        emit(VXOP_SELECT, {IsNull, imm(Null), component(R, 0)},
             component(R, 0));
      }
      return;
    }
    // Tag 1 holds an address, and a one-word destination takes its low word.
    unsigned Words = std::min(R->ComponentCount, 2u);
    for (unsigned K = 0; K < Words; ++K)
      copy(component(R, K), component(S, K));
  });
}

//===----------------------------------------------------------------------===//
// 64-bit conversion emitters
//===----------------------------------------------------------------------===//

void VarnexGenerator::EmitInt64Conversion(VarnexOperand *Source, bool Signed,
                                          VarnexOperand *Dest, bool AddForm,
                                          bool Saturate) {
  // Widens a 32-bit integer to a two-word one. Adding it to a zero pair serves the signed case,
  // zero extension the unsigned one, and the saturating signed case first turns negative values
  // into 0.
  agVX_REGFORMAT Format = Signed ? VXFMT_S32 : VXFMT_U32;
  VarnexOperand *Z = NewTempOperand(VXFMT_S32, 2);
  copy(component(Z, 0), imm(0, VXFMT_S32));
  copy(component(Z, 1), imm(0, VXFMT_S32));
  VarnexOperand *D = RetypeOperand(Dest, Format);
  if (AddForm || (Signed && !Saturate)) {
    VarnexOperand *T = NewTempOperand(Format, 1);
    copy(T, Source);
    emit(VXOP_ADD_ADDR, {component(Z, 0), component(Z, 1), T}, D);
    return;
  }
  if (Signed) {
    // Saturating a signed value into an unsigned 64-bit one.
    VarnexOperand *T = NewTempOperand(VXFMT_S32, 1);
    VarnexOperand *C = NewTempOperand(VXFMT_S32, 1);
    copy(T, Source);
    // A negative value has no unsigned counterpart, so -1 becomes 0. Others are below 2^31 and
    // need just a zero high word.
    emit(VXOP_LT, {T, imm(0, VXFMT_S32)}, C);
    emit(VXOP_IF, {C});
    copy(component(D, 0), component(Z, 0));
    copy(component(D, 1), component(Z, 1));
    EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
    copy(component(D, 0), Source);
    copy(component(D, 1), imm(0));
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    return;
  }
  copy(component(D, 0), Source);
  copy(component(D, 1), imm(0));
}

// Shifts Value left as a 64-bit number and negates the result where Condition is nonzero, turning
// a magnitude and a sign into two's complement. Value 0x800000 with Count 9 gives 2^32, words 0
// and 1; negated, the words are 0 and 0xFFFFFFFF.
void VarnexGenerator::EmitShiftLeft64Negate(VarnexOperand *Value,
                                            VarnexOperand *Count,
                                            VarnexOperand *Condition,
                                            VarnexOperand *Dest) {
  VarnexInst *I = emit(VXOP_SHL64, {Value, imm(0), Count, imm(0)});
  I->Dest = component(Dest, 0);
  I->Dest2 = component(Dest, 1);
  emit(VXOP_IF, {Condition});
  I = emit(VXOP_SUB64,
           {imm(0), imm(0), component(Dest, 0), component(Dest, 1)});
  I->Dest = component(Dest, 0);
  I->Dest2 = component(Dest, 1);
  EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
  copy(component(Dest, 0), component(Dest, 0));
  copy(component(Dest, 1), component(Dest, 1));
  EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
}

// Converts to 32 bits first and keeps that result unless it sits at a limit of the 32-bit range.
// There the value may be larger, so it is rebuilt from the mantissa, exponent and sign of the
// float. Mode 0 truncates, 1 rounds to nearest, 2 rounds down and 3 rounds up.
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
    emit(Mode == 3 ? VXOP_CEIL : VXOP_FLOOR, {Source}, F);
  }
  VarnexOperand *I32 = NewTempOperand(Format, 1);
  // Under modes 2 and 3 F is already integral, so truncating it loses nothing.
  EmitMoveInst(F, Mode == 1 ? 1 : 0, 3)->Dest = I32;

  VarnexOperand *C = NewTempOperand(VXFMT_U32, 1);
  // A value that lies exactly on a limit also takes the long path and comes out right: -2^31 has E
  // = 8, and 0x800000 shifted left by 8 and negated is -2^31 again.
  if (Signed) {
    VarnexOperand *C2 = NewTempOperand(VXFMT_U32, 1);
    emit(VXOP_EQ, {GetImmediateOperand(0x80000000u, Format), I32}, C);
    emit(VXOP_EQ, {GetImmediateOperand(0x7FFFFFFFu, Format), I32}, C2);
    emit(VXOP_OR, {C, C2}, C);
  } else {
    emit(VXOP_EQ, {GetImmediateOperand(0xFFFFFFFFu, Format), I32}, C);
  }
  emit(VXOP_IF, {C});

  VarnexOperand *Bits = RetypeOperand(F, VXFMT_U32);
  VarnexOperand *M = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *E = NewTempOperand(VXFMT_S32, 1);
  VarnexOperand *S = NewTempOperand(VXFMT_U32, 1);
  // Splits the float so that its magnitude is M * 2^E. M gets the implied leading one at bit 23,
  // and 150 is the exponent bias 127 plus the 23 mantissa bits. 2^32 has exponent field 159, so E
  // is 9 and 0x800000 << 9 gives it back. At the limits that lead here E is at least 8, so the
  // shift count is not negative.
  emit(VXOP_AND, {Bits, imm(0x7FFFFFu)}, M);
  emit(VXOP_OR, {M, imm(0x800000u)}, M);
  emit(VXOP_AND, {Bits, imm(0x7F800000u)}, E);
  emit(VXOP_LSHR, {E, imm(23, VXFMT_S32)}, E);
  emit(VXOP_SUB, {E, imm(150, VXFMT_S32)}, E);
  emit(VXOP_LSHR, {Bits, imm(31, VXFMT_S32)}, S);

  auto SetPair = [&](uint32_t Low, uint32_t High) {
    copy(component(D, 0), GetImmediateOperand(Low, Format));
    copy(component(D, 1), GetImmediateOperand(High, Format));
  };
  auto Shift = [&]() {
    VarnexInst *I = emit(VXOP_SHL64, {M, imm(0), E, imm(0)});
    I->Dest = component(D, 0);
    I->Dest2 = component(D, 1);
  };
  VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
  if (!Signed) {
    if (!Saturate) {
      Shift();
    } else {
      emit(VXOP_IF, {S});
      SetPair(0, 0);
      EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
      // M is at least 2^23, so E >= 41 means a value of 2^64 or more, which no unsigned 64-bit
      // integer holds.
      emit(VXOP_GE, {E, imm(41, VXFMT_S32)}, T);
      emit(VXOP_IF, {T});
      SetPair(0xFFFFFFFFu, 0xFFFFFFFFu);
      EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
      Shift();
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    }
  } else if (!Saturate) {
    EmitShiftLeft64Negate(M, E, S, D);
  } else {
    // E >= 40 means a magnitude of 2^63 or more. The sign then picks the smallest or the largest
    // 64-bit integer; -2^63 itself lands here too and is exactly the smallest.
    emit(VXOP_GE, {E, imm(40, VXFMT_S32)}, T);
    emit(VXOP_IF, {T});
    emit(VXOP_IF, {S});
    SetPair(0, 0x80000000u);
    EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
    SetPair(0xFFFFFFFFu, 0x7FFFFFFFu);
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
    EmitShiftLeft64Negate(M, E, S, D);
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
  }

  EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
  // The 32-bit result is exact in this arm and only needs its high word: by the signed add to
  // zero, or as plain 0 for unsigned values.
  if (Signed) {
    emit(VXOP_ADD_ADDR, {imm(0, VXFMT_S32), imm(0, VXFMT_S32), I32}, D);
  } else {
    copy(component(D, 0), I32);
    copy(component(D, 1), imm(0));
  }
  EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
}

// Converts a two-word integer to an integer or a float, as DestTy says. The last instruction is
// returned with its destination unset, and the caller must set it. For floats, Mode 0 truncates, 1
// rounds to nearest even, 2 rounds down and 3 rounds up.
VarnexInst *
VarnexGenerator::EmitIntToFloatConversion(VarnexOperand *Source, Type *DestTy,
                                          bool SourceSigned, bool DestSigned,
                                          bool Saturate, unsigned Mode) {
  agVX_REGFORMAT SrcFormat = SourceSigned ? VXFMT_S32 : VXFMT_U32;
  VarnexOperand *X0 = RetypeOperand(component(Source, 0), SrcFormat);
  VarnexOperand *X1 = RetypeOperand(component(Source, 1), SrcFormat);

  if (DestTy->isIntegerTy()) {
    unsigned B = DestTy->getIntegerBitWidth();
    // Without saturation the low bits are the result and the high word plays no part: 0x1FF to 8
    // bits gives 0xFF.
    if (!Saturate)
      return emit(VXOP_AND, {X0, imm(lowMask(B))});
    // Clamp the two words into the destination's range first.
    VarnexOperand *X = NewTempOperand(SrcFormat, 2);
    copy(component(X, 0), X0);
    copy(component(X, 1), X1);
    VarnexOperand *Lower = NewTempOperand(SrcFormat, 2);
    VarnexOperand *Upper = NewTempOperand(SrcFormat, 2);
    auto Set = [&](VarnexOperand *P, uint32_t Lo, uint32_t Hi) {
      copy(component(P, 0), GetImmediateOperand(Lo, SrcFormat));
      copy(component(P, 1), GetImmediateOperand(Hi, SrcFormat));
    };
    // Both limits are 64-bit numbers. For a signed 8-bit result Lower is -128, words 0xFFFFFF80
    // and 0xFFFFFFFF, and Upper is 127 with a zero high word.
    if (DestSigned) {
      Set(Lower, static_cast<uint32_t>(-(int64_t(1) << (B - 1))), 0xFFFFFFFFu);
      Set(Upper, static_cast<uint32_t>((int64_t(1) << (B - 1)) - 1), 0);
    } else {
      Set(Lower, 0, 0);
      Set(Upper, lowMask(B), 0);
    }
    VarnexOperand *C = NewTempOperand(SrcFormat, 1);
    emit(VXOP_GE64,
         {component(X, 0), component(X, 1), component(Upper, 0),
          component(Upper, 1)},
         C);
    emit(VXOP_IF, {C});
    copy(component(X, 0), component(Upper, 0));
    copy(component(X, 1), component(Upper, 1));
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    // An unsigned source must skip this test: the words of a negative Lower, read as unsigned, are
    // near 2^64, and nearly every value would count as below them.
    if (SourceSigned) {
      emit(VXOP_LT64,
           {component(X, 0), component(X, 1), component(Lower, 0),
            component(Lower, 1)},
           C);
      emit(VXOP_IF, {C});
      copy(component(X, 0), component(Lower, 0));
      copy(component(X, 1), component(Lower, 1));
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    }
    // Once clamped, the value fits in the low word: 300 to a signed 8-bit result is 127.
    return EmitMoveInst(component(X, 0));
  }

  // Float destination: the IEEE single nearest the integer under Mode.
  VarnexOperand *O = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *Bits = NewTempOperand(VXFMT_U32, 1);
  // Zero has no top bit to normalize by, so it is kept out of the steps below and gets its bits in
  // the last arm.
  emit(VXOP_OR, {X0, X1}, O);
  emit(VXOP_IF, {O});

  VarnexOperand *Mag = NewTempOperand(VXFMT_U32, 2);
  VarnexOperand *Sign = NewTempOperand(VXFMT_U32, 1);
  // The mantissa is built from the magnitude. The sign is kept at bit 31, where the float wants
  // it, and is also the condition for the directed rounding modes.
  if (SourceSigned) {
    VarnexInst *Abs = emit(VXOP_ABS64, {X0, X1});
    Abs->Dest = component(Mag, 0);
    Abs->Dest2 = component(Mag, 1);
    emit(VXOP_AND, {X1, imm(0x80000000u)}, Sign);
  } else {
    copy(component(Mag, 0), X0);
    copy(component(Mag, 1), X1);
    copy(Sign, imm(0));
  }
  VarnexOperand *Top = NewTempOperand(VXFMT_S32, 1);
  VarnexOperand *ShiftBy = NewTempOperand(VXFMT_S32, 1);
  VarnexOperand *Norm = NewTempOperand(VXFMT_U32, 2);
  // Top is the position of the highest set bit, and shifting by 63 - Top brings that bit to bit
  // 63. For 5, Top is 2 and the shift is 61, so the high word becomes 0xA0000000.
  emit(VXOP_FTB64, {component(Mag, 0), component(Mag, 1)}, Top);
  emit(VXOP_SUB, {imm(63, VXFMT_S32), Top}, ShiftBy);
  VarnexInst *Sh = emit(VXOP_SHL64, {component(Mag, 0), component(Mag, 1),
                                     ShiftBy, imm(0, VXFMT_S32)});
  Sh->Dest = component(Norm, 0);
  Sh->Dest2 = component(Norm, 1);

  VarnexOperand *NLo = component(Norm, 0), *NHi = component(Norm, 1);
  VarnexOperand *Exp = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *Mant = NewTempOperand(VXFMT_U32, 1);
  // Top is the unbiased exponent. For 5 the field is 2 + 127 = 129; the high word shifted right by
  // 8 is 0xA00000, and the mask removes its leading one, which the format implies. The parts join
  // to 0x40A00000, which is 5.0.
  emit(VXOP_ADD, {RetypeOperand(Top, VXFMT_U32), imm(127)}, Exp);
  emit(VXOP_SHL, {Exp, imm(23, VXFMT_S32)}, Exp);
  emit(VXOP_LSHR, {NHi, imm(8, VXFMT_S32)}, Mant);
  emit(VXOP_AND, {Mant, imm(0x7FFFFFu)}, Mant);
  emit(VXOP_OR, {Sign, Exp}, Bits);
  emit(VXOP_OR, {Bits, Mant}, Bits);

  // Mode 0 needs no more work, as the dropped bits are simply cut off.
  if (Mode != 0) {
    // Bits below the mantissa: the top one decides ties, the rest stick.
    VarnexOperand *Dropped = NewTempOperand(VXFMT_U32, 1);
    // 40 bits were dropped: the low 8 of NHi and the whole of NLo. If they are all zero the value
    // is exact and must not be rounded.
    emit(VXOP_AND, {NHi, imm(0xFFu)}, Dropped);
    emit(VXOP_OR, {Dropped, NLo}, Dropped);
    emit(VXOP_IF, {Dropped});
    // Adding 1 to the whole pattern is right even when the mantissa is full, because the carry
    // moves into the exponent: 33554431 gives 0x4BFFFFFF, and one more is 0x4C000000, which is
    // 2^25.
    auto Increment = [&]() { emit(VXOP_ADD, {Bits, imm(1)}, Bits); };
    if (Mode == 1) {
      VarnexOperand *Half = NewTempOperand(VXFMT_U32, 1);
      VarnexOperand *Rest = NewTempOperand(VXFMT_U32, 1);
      // Bit 7 of NHi is worth half a unit of the kept mantissa. It rounds up only if a lower bit
      // is set or the kept last bit, 0x100, is odd; the mask 0x17F covers both. 16777217 is a tie
      // with an even last bit and falls to 16777216, while 16777219 is a tie with an odd one and
      // rises to 16777220.
      emit(VXOP_AND, {NHi, imm(0x80u)}, Half);
      emit(VXOP_NE, {Half, imm(0)}, Half);
      // Below the half bit, or the kept mantissa's last bit for a tie.
      emit(VXOP_AND, {NHi, imm(0x17Fu)}, Rest);
      emit(VXOP_OR, {Rest, NLo}, Rest);
      emit(VXOP_NE, {Rest, imm(0)}, Rest);
      emit(VXOP_AND, {Half, Rest}, Half);
      emit(VXOP_IF, {Half});
      Increment();
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    } else if (Mode == 3 && !SourceSigned) {
      Increment();
    } else if (Mode == 3) {
      // Cutting bits off a negative number already moves it up, so only positive ones are
      // incremented.
      emit(VXOP_IF, {Sign});
      EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
      Increment();
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    } else if (Mode == 2 && SourceSigned) {
      // Rounding down makes the magnitude of a negative number larger. Positive and unsigned
      // values are already rounded down by the cut.
      emit(VXOP_IF, {Sign});
      Increment();
      EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
    }
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
  }
  EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
  // All-zero bits are the float 0.0.
  copy(Bits, imm(0));
  EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
  // The bits are viewed as a float, so the final move carries them over without converting an
  // integer.
  return EmitMoveInst(RetypeOperand(Bits, VXFMT_F32));
}
