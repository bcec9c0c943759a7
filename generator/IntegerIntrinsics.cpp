//===- IntegerIntrinsics.cpp - Overflow, halves, saturation, rotation -----===//
//
// Every family handles 32-bit integers directly, 8- and 16-bit integers in
// temporaries wide enough for the exact result, and 64-bit integers as word
// pairs. Where the hardware's carry word does not say what the intrinsic
// means (a borrow, a signed overflow), the result is computed from
// comparisons and sign bits instead.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "platform/kvt/VxIntrinsics.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

// Lowers overflow-checking, half-word, saturating, multiply-add, min/max, absolute-value and
// rotate intrinsics to records. translateOverflowIntrinsic and translateIntegerIntrinsic take the
// call with its id and pass most ids to a family method, with flags for signedness and for the
// half or operation wanted. The family methods fetch result and operands through GetValueOperand,
// whose format then decides how the records compare and widen, and branch on width. classOf sees
// only a format, so 64-bit values, held as two words per element, are split off before it is
// asked. Where a switch on classOf finds no match, the intrinsic is reported as unimplemented.
enum WidthClass { W8, W16, W32, W64, WOther };

// Signedness is dropped here, so callers that still need it carry it in a flag of their own.
// Formats other than the six integer ones, F32 among them, give WOther.
WidthClass classOf(agVX_REGFORMAT Format) {
  switch (Format) {
  case VXFMT_S8:
  case VXFMT_U8:
    return W8;
  case VXFMT_S16:
  case VXFMT_U16:
    return W16;
  case VXFMT_S32:
  case VXFMT_U32:
    return W32;
  default:
    return WOther;
  }
}

// Looks at the element type, so a vector of 64-bit integers counts as well.
bool is64Bit(const Type *T) { return T->getScalarSizeInBits() == 64; }

// The multiply-add kinds.
enum { MadHigh, MadLow, MadSat };

} // namespace

// Emits an operation on widened sources and delivers either its low part, by writing straight to
// R, or its high part, by shifting the wide result down first.
void VarnexGenerator::emitWidenedResult(
    VarnexOpcode Opcode, std::initializer_list<VarnexOperand *> Wide,
    VarnexOperand *R, VarnexOperand *Shift) {
  if (!Shift) {
    emit(Opcode, Wide, R);
    return;
  }
  // The wide result reuses the first source's register, so with a shift that source must be a
  // temporary nobody reads afterwards. The callers pass fresh copies of the operands.
  VarnexOperand *T = *Wide.begin();
  emit(Opcode, Wide, T);
  emit(VXOP_LSHR, {T, Shift}, R);
}

//===----------------------------------------------------------------------===//
// Overflow-checking arithmetic
//===----------------------------------------------------------------------===//

void VarnexGenerator::translateOverflowIntrinsic(const CallInst &I,
                                                 unsigned Id) {
  bool Signed = Id == kvt::sadd_with_overflow ||
                Id == kvt::ssub_with_overflow || Id == kvt::smul_with_overflow;
  agVX_REGFORMAT F = Signed ? VXFMT_S32 : VXFMT_U32;
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  unsigned Bits = I.getArgOperand(0)->getType()->getScalarSizeInBits();
  // The 64-bit and narrow forms use a different result layout or intermediate width, so they leave
  // before any operand is fetched. Widths other than 8, 16, 32 and 64 are refused.
  if (Bits == 64)
    return translateOverflow64(I, Id, Signed);
  if (Bits == 8 || Bits == 16)
    return translateNarrowOverflow(I, Id, Signed);
  if (Bits != 32)
    return failUnimplementedIntrinsic(I);
  VarnexOperand *R = GetValueOperand(&I, F, SignKeep);
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getArgOperand(1), VXFMT_UNTYPED, Sign);
  // The returned struct is seen as one register operand: component 0 is the wrapped result,
  // component 1 the overflow flag.
  VarnexOperand *Low = component(R, 0), *Bit = component(R, 1);
  VarnexOperand *One = GetImmediateOperand(1, F),
                *Zero = GetImmediateOperand(0, F);

  switch (Id) {
  case kvt::uadd_with_overflow:
  case kvt::umul_with_overflow: {
    // The second destination receives the carry or the product's high word, and a nonzero value
    // there means overflow. 0x80000000 * 8 leaves 4 in it, which the select at the end turns into
    // 1.
    VarnexInst *Rec = emit(
        Id == kvt::uadd_with_overflow ? VXOP_ADD_CARRY : VXOP_MUL_WIDE, {A, B});
    Rec->Dest = Low;
    Rec->Dest2 = Bit;
    break;
  }
  case kvt::usub_with_overflow:
    // The carry of a + (-b) is the opposite of a borrow (and is 0 for
    // b = 0), so the borrow is the comparison itself.
    emit(VXOP_SUB, {A, B}, Low);
    // A and B were fetched as unsigned, which makes this an unsigned comparison: 3 - 5 borrows
    // because 3 < 5.
    emit(VXOP_LT, {A, B}, Bit);
    break;
  case kvt::sadd_with_overflow:
  case kvt::ssub_with_overflow: {
    // Overflow when the operands' signs make the wrapped result's sign
    // impossible: bit 31 of (a ^ s) & (b ^ s) for a sum, of
    // (a ^ b) & (a ^ s) for a difference.
    bool Sub = Id == kvt::ssub_with_overflow;
    emit(Sub ? VXOP_SUB : VXOP_ADD, {A, B}, Low);
    // The temporaries are unsigned. For 0x7FFFFFFF + 1 the sum is 0x80000000, a ^ s is 0xFFFFFFFF,
    // b ^ s is 0x80000001, and bit 31 of their AND is 1.
    VarnexOperand *T1 = NewTempOperand(VXFMT_U32, 1);
    VarnexOperand *T2 = NewTempOperand(VXFMT_U32, 1);
    emit(VXOP_XOR, {A, Low}, T1);
    emit(VXOP_XOR, {Sub ? A : B, Sub ? B : Low}, T2);
    emit(VXOP_AND, {T1, T2}, T1);
    emit(VXOP_LSHR, {T1, imm(31)}, Bit);
    break;
  }
  default: {
    // The product fits when its high word is the sign of its low word.
    VarnexOperand *High = NewTempOperand(VXFMT_S32, 1);
    VarnexInst *Rec = emit(VXOP_MUL_WIDE, {A, B});
    Rec->Dest = Low;
    Rec->Dest2 = High;
    VarnexOperand *SignWord = NewTempOperand(VXFMT_S32, 1);
    // Spreads the low word's sign over 32 bits. 65536 * 32768 gives low word 0x80000000 and high
    // word 0; the sign word is all ones, so the two differ and the product did not fit.
    emit(VXOP_ASHR, {Low, imm(31)}, SignWord);
    emit(VXOP_NE, {High, SignWord}, Bit);
    break;
  }
  }
  // Brings the flag to exactly 1 or 0, since the cases above may leave any nonzero word in it.
  emit(VXOP_SELECT, {Bit, One, Zero}, Bit);
}

// The exact result in 32 bits, wrapped to the narrow width; it overflowed
// when the two differ.
void VarnexGenerator::translateNarrowOverflow(const CallInst &I, unsigned Id,
                                              bool Signed) {
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getArgOperand(1), VXFMT_UNTYPED, Sign);
  VarnexOperand *R = GetValueOperand(&I, A->Format, SignKeep);
  agVX_REGFORMAT Wide = Signed ? VXFMT_S32 : VXFMT_U32;
  // Copying into 32-bit temporaries extends by the operands' own signedness. That is wide enough
  // even for the largest product, 65535 * 65535 = 4294836225, which is still below 2^32.
  VarnexOperand *WA = NewTempOperand(Wide, 1), *WB = NewTempOperand(Wide, 1);
  copy(WA, A);
  copy(WB, B);
  VarnexOpcode Op =
      Id == kvt::sadd_with_overflow || Id == kvt::uadd_with_overflow ? VXOP_ADD
      : Id == kvt::ssub_with_overflow || Id == kvt::usub_with_overflow
          ? VXOP_SUB
          : VXOP_MUL;
  VarnexOperand *Exact = NewTempOperand(Wide, 1);
  emit(Op, {WA, WB}, Exact);
  // For unsigned 8-bit 200 + 100, Exact is 300 and Wrapped is 300 - 256 = 44; they differ, so the
  // flag is set. For 3 - 5, Exact is 0xFFFFFFFE and Wrapped 254, which catches the borrow the same
  // way.
  VarnexOperand *Wrapped = NewTempOperand(A->Format, 1);
  copy(Wrapped, Exact);
  VarnexOperand *Bit = component(R, 1);
  copy(component(R, 0), Wrapped);
  emit(VXOP_NE, {Wrapped, Exact}, Bit);
  emit(VXOP_SELECT, {Bit, imm(1), imm(0)}, Bit);
}

// Word pairs; the overflow bit is the struct's third component.
void VarnexGenerator::translateOverflow64(const CallInst &I, unsigned Id,
                                          bool Signed) {
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R =
      GetValueOperand(&I, Signed ? VXFMT_S32 : VXFMT_U32, SignKeep);
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getArgOperand(1), VXFMT_UNTYPED, Sign);
  VarnexOperand *Lo = component(R, 0), *Hi = component(R, 1),
                *Bit = component(R, 2);
  // Emits a record that takes two word pairs, low word first, and writes a pair. The destinations
  // are filled in afterwards because there are two of them.
  auto Pair = [&](VarnexOpcode Opcode, VarnexOperand *X, VarnexOperand *Y,
                  VarnexOperand *D0, VarnexOperand *D1) {
    VarnexInst *Rec = emit(Opcode, {component(X, 0), component(X, 1),
                                    component(Y, 0), component(Y, 1)});
    Rec->Dest = D0;
    Rec->Dest2 = D1;
  };
  bool Add = Id == kvt::sadd_with_overflow || Id == kvt::uadd_with_overflow;
  bool Sub = Id == kvt::ssub_with_overflow || Id == kvt::usub_with_overflow;
  if (Add || Sub) {
    Pair(Add ? VXOP_ADD64 : VXOP_SUB64, A, B, Lo, Hi);
    if (!Signed) {
      // A sum below an operand carried; a difference borrowed when a < b.
      VarnexOperand *UA = RetypeOperand(A, VXFMT_U32);
      if (Add)
        emit(VXOP_LT64, {Lo, Hi, component(UA, 0), component(UA, 1)}, Bit);
      else
        emit(VXOP_LT64,
             {component(UA, 0), component(UA, 1),
              component(RetypeOperand(B, VXFMT_U32), 0),
              component(RetypeOperand(B, VXFMT_U32), 1)},
             Bit);
    } else {
      // The same sign test as for 32 bits, applied to the high words alone, because bit 63 of each
      // value is bit 31 of its high word.
      VarnexOperand *T1 = NewTempOperand(VXFMT_U32, 1);
      VarnexOperand *T2 = NewTempOperand(VXFMT_U32, 1);
      emit(VXOP_XOR, {component(A, 1), Hi}, T1);
      emit(
          VXOP_XOR,
          {Add ? component(B, 1) : component(A, 1), Add ? Hi : component(B, 1)},
          T2);
      emit(VXOP_AND, {T1, T2}, T1);
      emit(VXOP_LSHR, {T1, imm(31)}, Bit);
    }
  } else {
    // The product fits when its high half repeats the sign of (or, unsigned,
    // is) zero.
    VarnexOperand *H = NewTempOperand(R->Format, 2);
    Pair(VXOP_MUL64, A, B, Lo, Hi);
    Pair(VXOP_MULHI64, A, B, component(H, 0), component(H, 1));
    // This is the word both halves of H must equal if the product fits: 0 when unsigned, the sign
    // of the low 64 bits when signed. For -1 * 1 all the words are ones and no overflow is
    // reported.
    VarnexOperand *Ext = imm(0);
    if (Signed) {
      Ext = NewTempOperand(VXFMT_S32, 1);
      emit(VXOP_ASHR, {Hi, imm(31)}, Ext);
    }
    VarnexOperand *T1 = NewTempOperand(VXFMT_U32, 1);
    VarnexOperand *T2 = NewTempOperand(VXFMT_U32, 1);
    // XOR leaves 0 where a word matches and OR merges the two, so Bit is nonzero as soon as either
    // word differs. Unsigned 2^32 * 2^32 has H = 1, which gives Bit = 1.
    emit(VXOP_XOR, {component(H, 0), Ext}, T1);
    emit(VXOP_XOR, {component(H, 1), Ext}, T2);
    emit(VXOP_OR, {T1, T2}, Bit);
  }
  emit(VXOP_SELECT, {Bit, imm(1), imm(0)}, Bit);
}

//===----------------------------------------------------------------------===//
// The target's integer families
//===----------------------------------------------------------------------===//

void VarnexGenerator::translateIntegerIntrinsic(const CallInst &I,
                                                unsigned Id) {
  using namespace kvt;
  // Decodes the id into flags once, so the family methods need not know the individual ids.
  switch (Id) {
  case zrc_addhi:
  case zrc_uaddhi:
  case zrc_addlo:
  case zrc_uaddlo:
  case zrc_subhi:
  case zrc_usubhi:
  case zrc_sublo:
  case zrc_usublo: {
    bool Signed = Id == zrc_addhi || Id == zrc_addlo || Id == zrc_subhi ||
                  Id == zrc_sublo;
    bool Sub = Id == zrc_subhi || Id == zrc_usubhi || Id == zrc_sublo ||
               Id == zrc_usublo;
    bool High = Id == zrc_addhi || Id == zrc_uaddhi || Id == zrc_subhi ||
                Id == zrc_usubhi;
    return translateAddSubHalf(I, Signed, Sub, High);
  }
  case zrc_addsat:
  case zrc_uaddsat:
  case zrc_subsat:
  case zrc_usubsat: {
    // Saturation has no word-pair form here, so 64-bit calls are refused before any record is
    // emitted.
    if (is64Bit(I.getType()))
      return failUnimplementedIntrinsic(I);
    uint32_t Sign =
        Id == zrc_addsat || Id == zrc_subsat ? SignSigned : SignUnsigned;
    VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
    VarnexOperand *A = GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
    VarnexOperand *B = GetValueOperand(I.getArgOperand(1), VXFMT_UNTYPED, Sign);
    bool Add = Id == zrc_addsat || Id == zrc_uaddsat;
    // The record is an ordinary ADD or SUB; only the destination modifier sets it apart from the
    // wrapping form, so it must not be lost when this code is changed.
    VarnexInst *Rec = emit(Add ? VXOP_ADD : VXOP_SUB, {A, B}, R);
    Rec->DestModifier = A->Format == VXFMT_F32 ? 1 : 3;
    return;
  }
  case zrc_mulhi:
  case zrc_umulhi:
  case zrc_mullo:
  case zrc_umullo:
    return translateMulHalf(I, Id == zrc_mulhi || Id == zrc_mullo,
                            Id == zrc_mulhi || Id == zrc_umulhi);
  case zrc_madhi:
  case zrc_umadhi:
    return translateMulAdd(I, Id == zrc_madhi, MadHigh);
  case zrc_madlo:
  case zrc_umadlo:
    return translateMulAdd(I, Id == zrc_madlo, MadLow);
  case zrc_madsat:
  case zrc_umadsat:
    return translateMulAdd(I, Id == zrc_madsat, MadSat);
  case zrc_max:
  case zrc_umax:
  case zrc_min:
  case zrc_umin:
    return translateMinMax(I, Id == zrc_max || Id == zrc_min,
                           Id == zrc_max || Id == zrc_umax);
  case zrc_abs: {
    VarnexOperand *R = GetValueOperand(&I);
    VarnexOperand *A =
        GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, SignSigned);
    // EmitWordPairUnary reports whether it handled the value as word pairs; only if it did not is
    // the single-word ABS emitted.
    if (!EmitWordPairUnary(VXOP_ABS64, R, A))
      emit(VXOP_ABS, {A}, R);
    return;
  }
  case zrc_rotl:
    return translateRotate(I);
  default:
    failUnimplementedIntrinsic(I);
  }
}

// High selects the word above the value's own width, otherwise the wrapped result is returned. The
// difference's high half is taken from a comparison for 32 and 64 bits, but from a wider
// subtraction for 8 and 16 bits.
void VarnexGenerator::translateAddSubHalf(const CallInst &I, bool Signed,
                                          bool Sub, bool High) {
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getArgOperand(1), VXFMT_UNTYPED, Sign);

  if (is64Bit(I.getType())) {
    if (!Sub) {
      EmitWordPairBinary(High ? VXOP_ADDHI64 : VXOP_ADD64, R, A, B);
      return;
    }
    if (!High) {
      EmitWordPairBinary(VXOP_SUB64, R, A, B);
      return;
    }
    // The high word of the exact difference is all ones exactly when
    // a < b, as for 32 bits.
    for (unsigned K = 0; 2 * K < A->ComponentCount; ++K) {
      emit(VXOP_LT64,
           {component(A, 2 * K), component(A, 2 * K + 1), component(B, 2 * K),
            component(B, 2 * K + 1)},
           component(R, 2 * K));
      // The comparison fills one word; copying it makes both words of the 64-bit result equal, all
      // ones or all zeros. The signedness comes from the operands' format.
      copy(component(R, 2 * K + 1), component(R, 2 * K));
    }
    return;
  }

  switch (classOf(A->Format)) {
  case W32: {
    if (Sub && High) {
      // The high word of the exact difference is all ones exactly when
      // a < b; the carry of a + (-b) is the opposite of that borrow.
      emit(VXOP_LT, {A, B}, R);
      return;
    }
    // Receives the word the caller did not ask for, as the record below writes two.
    VarnexOperand *T = NewTempOperand(R->Format, R->ComponentCount);
    if (Sub) {
      VarnexOperand *T2 = NewTempOperand(R->Format, R->ComponentCount);
      // Only the low half of a subtraction gets here. It is formed as a + (-b), whose low word
      // equals that of a - b. The negation goes to a new temporary, so B's own register keeps its
      // value.
      EmitTypedInst(mCurrentFunction, VXOP_MOV, B, VarnexTypedFields::negated())
          ->Dest = T2;
      B = T2;
    }
    VarnexInst *Rec = emit(VXOP_ADD_CARRY, {A, B});
    Rec->Dest = High ? T : R;
    Rec->Dest2 = High ? R : T;
    return;
  }
  case W16:
  case W8: {
    bool Is16 = classOf(A->Format) == W16;
    // The low half wraps in the value's own format; the high half needs the
    // sum's carry, so it is formed in 32 bits.
    agVX_REGFORMAT G = High   ? (Signed ? VXFMT_S32 : VXFMT_U32)
                       : Is16 ? (Signed ? VXFMT_S16 : VXFMT_U16)
                              : (Signed ? VXFMT_S8 : VXFMT_U8);
    // Both temporaries take format G, so the moves do the widening. For the unsigned 8-bit high
    // half of 200 + 100, the 32-bit sum is 300 = 0x12C, and shifting right by 8 leaves 1.
    VarnexOperand *T1 = NewTempOperand(G, A->ComponentCount);
    VarnexOperand *T2 = NewTempOperand(G, B->ComponentCount);
    EmitMoveInst(A)->Dest = T1;
    EmitMoveInst(B)->Dest = T2;
    VarnexOpcode Op = Sub ? VXOP_SUB : VXOP_ADD;
    // A null shift means the low half: the operation then writes R directly.
    emitWidenedResult(Op, {T1, T2}, R,
                      High ? imm(Is16 ? 16 : 8, VXFMT_S32) : nullptr);
    return;
  }
  default:
    failUnimplementedIntrinsic(I);
  }
}

// Returns the upper or lower half of a product that is twice as wide as its operands.
void VarnexGenerator::translateMulHalf(const CallInst &I, bool Signed,
                                       bool High) {
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getArgOperand(1), VXFMT_UNTYPED, Sign);
  // Handles 64-bit values and reports so; otherwise it emits nothing that counts and the width
  // switch follows.
  if (EmitWordPairBinary(High ? VXOP_MULHI64 : VXOP_MUL64, R, A, B))
    return;
  switch (classOf(A->Format)) {
  case W32:
    if (!High) {
      emit(VXOP_MUL, {A, B}, R);
      return;
    } else {
      // MUL_WIDE produces both words, so the unwanted low word needs a place to go.
      VarnexOperand *T = NewTempOperand(R->Format, R->ComponentCount);
      VarnexInst *Rec = emit(VXOP_MUL_WIDE, {A, B});
      Rec->Dest = T;
      Rec->Dest2 = R;
      return;
    }
  case W16:
  case W8: {
    bool Is16 = classOf(A->Format) == W16;
    // Twice the operand width is enough for any product. Unsigned 8-bit 200 * 100 is 20000 =
    // 0x4E20 in 16 bits: the high half is 0x4E, the low half 0x20.
    agVX_REGFORMAT G = Is16 ? (Signed ? VXFMT_S32 : VXFMT_U32)
                            : (Signed ? VXFMT_S16 : VXFMT_U16);
    VarnexOperand *T1 =
        NewTempOperand(G, High ? R->ComponentCount : A->ComponentCount);
    VarnexOperand *T2 =
        NewTempOperand(G, High ? R->ComponentCount : B->ComponentCount);
    copy(T1, A);
    copy(T2, B);
    emitWidenedResult(VXOP_MUL, {T1, T2}, R,
                      High ? imm(Is16 ? 16 : 8) : nullptr);
    return;
  }
  default:
    failUnimplementedIntrinsic(I);
  }
}

// Computes a * b + c and returns its high half, its low half or the saturated value, as Kind says.
// The saturating kind leaves first, so the width switch at the end sees only MadHigh and MadLow.
void VarnexGenerator::translateMulAdd(const CallInst &I, bool Signed,
                                      unsigned Kind) {
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *B = GetValueOperand(I.getArgOperand(1), VXFMT_UNTYPED, Sign);
  VarnexOperand *C = GetValueOperand(I.getArgOperand(2), VXFMT_UNTYPED, Sign);

  if (Kind == MadSat) {
    // One MAD serves all widths that get here; as with addsat, the destination modifier is what
    // distinguishes it from the wrapping form.
    VarnexInst *Rec = emit(VXOP_MAD, {A, B, C}, R);
    Rec->DestModifier = A->Format == VXFMT_F32 ? 1 : 3;
    return;
  }

  if (Kind == MadLow && is64Bit(I.getType())) {
    for (unsigned K = 0; 2 * K < R->ComponentCount; ++K) {
      // The product goes through a temporary pair, so R is written only by the final addition.
      // Carries beyond bit 63 are dropped, as the low half requires.
      VarnexOperand *T = NewTempOperand(R->Format, 2);
      VarnexInst *P =
          emit(VXOP_MUL64, {component(A, 2 * K), component(A, 2 * K + 1),
                            component(B, 2 * K), component(B, 2 * K + 1)});
      P->Dest = component(T, 0);
      P->Dest2 = component(T, 1);
      VarnexInst *S =
          emit(VXOP_ADD64, {component(T, 0), component(T, 1),
                            component(C, 2 * K), component(C, 2 * K + 1)});
      S->Dest = component(R, 2 * K);
      S->Dest2 = component(R, 2 * K + 1);
    }
    return;
  }

  if (Kind == MadHigh && is64Bit(I.getArgOperand(0)->getType())) {
    // The upper 64 bits of the 128-bit sum of the product and the addend
    // extended to 128 bits, added word by word with carries.
    for (unsigned K = 0; 2 * K < A->ComponentCount; ++K) {
      // P will hold the 128-bit product as four words, lowest first: MUL64 supplies words 0 and 1,
      // MULHI64 words 2 and 3. Both records are emitted before P exists and get their destinations
      // just below.
      VarnexInst *Lo =
          emit(VXOP_MUL64, {component(A, 2 * K), component(A, 2 * K + 1),
                            component(B, 2 * K), component(B, 2 * K + 1)});
      VarnexInst *Hi =
          emit(VXOP_MULHI64, {component(A, 2 * K), component(A, 2 * K + 1),
                              component(B, 2 * K), component(B, 2 * K + 1)});
      VarnexOperand *P = NewTempOperand(VXFMT_U32, 4);
      VarnexOperand *Q = NewTempOperand(VXFMT_U32, 4);
      VarnexOperand *W = NewTempOperand(VXFMT_U32, 4);
      VarnexOperand *S = NewTempOperand(VXFMT_U32, 1);
      Lo->Dest = component(P, 0);
      Lo->Dest2 = component(P, 1);
      Hi->Dest = component(P, 2);
      Hi->Dest2 = component(P, 3);
      copy(component(Q, 0), component(C, 2 * K));
      copy(component(Q, 1), component(C, 2 * K + 1));
      // Isolates the addend's sign, bit 31 of its high word. When it is set and the operation is
      // signed, words 2 and 3 of Q become all ones, so -1 stays -1 in 128 bits. When unsigned, Ext
      // is 0 and both selects yield 0.
      emit(VXOP_AND, {component(Q, 1), imm(0x80000000)}, S);
      VarnexOperand *Ext = imm(Signed ? 0xFFFFFFFFu : 0);
      emit(VXOP_SELECT, {S, Ext, imm(0)}, component(Q, 2));
      emit(VXOP_SELECT, {S, Ext, imm(0)}, component(Q, 3));
      VarnexOperand *Carry = NewTempOperand(VXFMT_U32, 1);
      VarnexOperand *Sum = NewTempOperand(VXFMT_U32, 1);
      VarnexOperand *C1 = NewTempOperand(VXFMT_U32, 1);
      VarnexOperand *C2 = NewTempOperand(VXFMT_U32, 1);
      // Must be cleared for each element, or the last carry of one element would leak into the
      // next.
      copy(Carry, imm(0));
      for (unsigned Word = 0; Word < 4; ++Word) {
        // Each word needs two additions, one for P and Q and one for the incoming carry. With P =
        // 0xFFFFFFFF and Q = 1 in word 0, Sum is 0 and C1 is 1, and that 1 is added to word 1.
        VarnexInst *A1 =
            emit(VXOP_ADD_CARRY, {component(P, Word), component(Q, Word)});
        A1->Dest = Sum;
        A1->Dest2 = C1;
        VarnexInst *A2 = emit(VXOP_ADD_CARRY, {Sum, Carry});
        A2->Dest = Sum;
        A2->Dest2 = C2;
        // At most one of the two carries is set: if P + Q wrapped, Sum is at most 0xFFFFFFFE, and
        // adding 1 cannot wrap it again. Carry therefore stays 0 or 1.
        emit(VXOP_ADD, {C1, C2}, Carry);
        copy(component(W, Word), Sum);
      }
      // Words 0 and 1 are not returned; they were added only for the carry they pass into word 2.
      copy(component(R, 2 * K), component(W, 2));
      copy(component(R, 2 * K + 1), component(W, 3));
    }
    return;
  }

  switch (classOf(A->Format)) {
  case W32:
    if (Kind == MadLow) {
      emit(VXOP_MAD, {A, B, C}, R);
    } else {
      // Takes the low word, which MAD_WIDE writes along with the high word wanted here.
      VarnexOperand *T = NewTempOperand(R->Format, R->ComponentCount);
      VarnexInst *Rec = emit(VXOP_MAD_WIDE, {A, B, C});
      Rec->Dest = T;
      Rec->Dest2 = R;
    }
    return;
  case W16:
  case W8: {
    bool Is16 = classOf(A->Format) == W16;
    // Twice the width also holds the addend: for unsigned 8-bit operands the largest value is 255
    // * 255 + 255 = 65280 = 0xFF00, which fits 16 bits and has the high half 0xFF.
    agVX_REGFORMAT G = Is16 ? (Signed ? VXFMT_S32 : VXFMT_U32)
                            : (Signed ? VXFMT_S16 : VXFMT_U16);
    VarnexOperand *T1 = NewTempOperand(G, A->ComponentCount);
    VarnexOperand *T2 = NewTempOperand(G, B->ComponentCount);
    VarnexOperand *T3 = NewTempOperand(G, C->ComponentCount);
    copy(T1, A);
    copy(T2, B);
    copy(T3, C);
    // The low half is written straight to R; for the high half T1 is overwritten with the wide sum
    // before the shift.
    emitWidenedResult(VXOP_MAD, {T1, T2, T3}, R,
                      Kind == MadLow ? nullptr : imm(Is16 ? 16 : 8));
    return;
  }
  default:
    failUnimplementedIntrinsic(I);
  }
}

void VarnexGenerator::translateMinMax(const CallInst &I, bool Signed,
                                      bool Max) {
  VarnexOperand *R =
      GetValueOperand(&I, VXFMT_UNTYPED, Signed ? SignSigned : SignUnsigned);
  // Both operands are read in the result's format, so the comparison is signed or unsigned as the
  // intrinsic asks, whatever format the values had before.
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0), R->Format, SignKeep);
  VarnexOperand *B = GetValueOperand(I.getArgOperand(1), R->Format, SignKeep);
  if (!is64Bit(I.getType())) {
    emit(Max ? VXOP_MAX : VXOP_MIN, {A, B}, R);
    return;
  }
  // One condition word, recomputed for each element, steers the selects of both words, so a result
  // never mixes the low word of one operand with the high word of the other.
  VarnexOperand *T = NewTempOperand(R->Format, 1);
  for (unsigned K = 0; 2 * K < R->ComponentCount; ++K) {
    emit(VXOP_LT64,
         {component(A, 2 * K), component(A, 2 * K + 1), component(B, 2 * K),
          component(B, 2 * K + 1)},
         T);
    // T means a < b. The maximum then takes b and the minimum a; for 3 and 7 that is 7 and 3.
    // Equal operands leave T at 0, and either choice gives the same value.
    VarnexOperand *First = Max ? B : A, *Second = Max ? A : B;
    emit(VXOP_SELECT, {T, component(First, 2 * K), component(Second, 2 * K)},
         component(R, 2 * K));
    emit(VXOP_SELECT,
         {T, component(First, 2 * K + 1), component(Second, 2 * K + 1)},
         component(R, 2 * K + 1));
  }
}

// R serves twice: it first receives the rotate amount and is then overwritten with the result. The
// 64-bit form is tried first and returns at once if it applies.
void VarnexGenerator::translateRotate(const CallInst &I) {
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0));
  VarnexOperand *B = GetValueOperand(I.getArgOperand(1));
  VarnexOperand *R = GetValueOperand(&I, A->Format, SignKeep);
  if (EmitWordPairBinary(VXOP_ROTL64, R, A, B))
    return;
  WidthClass W = classOf(A->Format);
  switch (W) {
  case W8:
    // Reduces the amount modulo the width: rotating an 8-bit value by 11 becomes a rotation by 11
    // & 7 = 3.
    emit(VXOP_AND, {B, imm(7, VXFMT_S32)}, R);
    break;
  case W16:
    emit(VXOP_AND, {B, imm(15, VXFMT_S32)}, R);
    break;
  case W32:
    copy(R, B);
    break;
  default:
    failUnimplementedIntrinsic(I);
    return;
  }
  // Reads the amount from R before replacing it, so the switch above must have filled R in each
  // case that reaches this line.
  emit(VXOP_ROTL, {A, R}, R);
  if (W == W16)
    emit(VXOP_AND, {R, imm(0xFFFF, VXFMT_S32)}, R);
  else if (W == W8)
    emit(VXOP_AND, {R, imm(0xFF, VXFMT_S32)}, R);
}
