//===- ConversionLowering.cpp - convert_<type>[_sat][_rtX] ----------------===//
//
// Everything the conversion needs is in the name and the operand formats:
// the destination type's name gives its signedness, the parameter code at
// the end the source's, the suffixes saturation and rounding. Conversions to
// a floating type round to nearest even unless a rounding suffix says
// otherwise; conversions to integers truncate unless one does.
//
//===----------------------------------------------------------------------===//

#include "lowering/common/CommonLowering.h"

#include "generator/VarnexGenerator.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Type.h"

using namespace llvm;

namespace {

// readKey chooses one of these and both lowering routines work from it. lowerNarrow replaces
// RoundDown and RoundUp with other steps before its last move, which knows only truncation and
// nearest even, while lowerWide passes the value on to the 64-bit helpers as it is.
enum RoundingMode : unsigned {
  RoundZero = 0,
  RoundEven = 1,
  RoundDown = 2,
  RoundUp = 3
};

// LLVM integer types carry no sign, so both signedness flags have to come from the built-in's
// name. A floating type counts as signed on either side.
struct ConversionKey {
  bool DestSigned;
  bool SourceSigned;
  bool Saturate;
  unsigned Mode;
};

// For example, "convert_uchar4_sat_rtzDv4_f" gives an unsigned destination, saturation, RoundZero
// and, from the final "f", a signed source.
ConversionKey readKey(StringRef Key, Type *DestScalar) {
  const size_t P = 8; // after "convert_"
  StringRef Tail = Key.size() > P ? Key.substr(P) : StringRef();
  ConversionKey K;
  K.DestSigned = !Tail.startswith("u");
  K.Saturate = Tail.contains("_sat");
  if (Tail.contains("_rte"))
    K.Mode = RoundEven;
  else if (Tail.contains("_rtp"))
    K.Mode = RoundUp;
  else if (Tail.contains("_rtn"))
    K.Mode = RoundDown;
  else if (Tail.contains("_rtz") || !DestScalar->isFloatingPointTy())
    K.Mode = RoundZero;
  else
    K.Mode = RoundEven; // the default for floating destinations
  // These are the Itanium codes for unsigned char, short, int and long. Half is "Dh" and also ends
  // in "h", so it must be excluded or it would be read as unsigned char.
  K.SourceSigned =
      !((Key.endswith("h") && !Key.endswith("Dh")) || Key.endswith("t") ||
        Key.endswith("j") || Key.endswith("m"));
  return K;
}

// 32-bit integer to float rounding up (or, for signed sources, down), one
// component. Values up to 2^24 convert exactly; above, the float is built
// from the leading bit's position and the truncated mantissa, then moved one
// unit in the last place away from zero when bits were dropped and the
// direction asks for it.
void emitDirectedIntToFloat(VarnexGenerator &G, VarnexOperand *S,
                            VarnexOperand *D, bool Signed, unsigned Mode) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  VarnexOperand *U = G.temp(VXFMT_U32, 1);
  VarnexOperand *Sign = G.temp(VXFMT_U32, 1);
  VarnexOperand *HF = G.temp(VXFMT_F32, 1);
  VarnexOperand *H16 = G.temp(VXFMT_U16, 1);
  VarnexOperand *E = G.temp(VXFMT_F32, 1);
  VarnexOperand *K = G.temp(VXFMT_U16, 1);
  VarnexOperand *Msk = G.temp(VXFMT_U32, 1);
  VarnexOperand *Sh = G.temp(VXFMT_F32, 1);
  VarnexOperand *Sc = G.temp(VXFMT_F32, 1);
  VarnexOperand *Dr = G.temp(VXFMT_U32, 1);
  VarnexOperand *KK = G.temp(VXFMT_U16, 1);

  if (Signed) {
    G.emit(VXOP_ABS, S, U);
    // Keeps only the sign bit, which later serves both as a branch condition and as the bit put
    // back into the result.
    G.emit(VXOP_AND, {S, G.imm(0x80000000u, VXFMT_F32)}, Sign);
  } else {
    G.copy(U, S);
  }
  VarnexOperand *Small = G.temp(VXFMT_U32, 1);
  // The bound is 2^24 + 1 because the test is a strict less-than, so 2^24 itself still takes the
  // exact path.
  G.emit(VXOP_LT, {U, G.imm(0x1000001u, VXFMT_U32)}, Small);
  G.emit(VXOP_IF, Small);
  // Converts S rather than the magnitude U, so a negative value gets its sign here.
  G.EmitMoveInst(S, 1)->Dest = D;
  EmitNoOperandInst(F, VXOP_ELSE);

  // Only the top 16 bits go through the logarithm: they convert to float exactly, whereas
  // 0xFFFFFFFF would round up to 2^32 and give a leading bit one too high. U is above 2^24 here,
  // so H16 is at least 0x100 and E ends up between 8 and 15.
  G.emit(VXOP_LSHR, {U, G.imm(16, VXFMT_S32)}, H16);
  G.EmitMoveInst(H16, 0)->Dest = HF;
  G.emit(VXOP_LOG2, HF, E);
  G.emit(VXOP_FLOOR, E, E);

  // The constant is 143.0, the exponent bias 127 plus the 16 bits shifted out above. For U =
  // 0x1000003, E is 8, the biased exponent 151 and D becomes 0x4B800000.
  G.emit(VXOP_ADD, {G.imm(0x430F0000u, VXFMT_F32), E}, Sc);
  G.EmitMoveInst(Sc, 0)->Dest = KK;
  G.emit(VXOP_SHL, {KK, G.imm(23, VXFMT_S32)}, D);

  // Adding 16.0 turns E into the leading bit's position in U, 24 to 31. That bit is cleared
  // because a float's mantissa leaves it implied.
  G.emit(VXOP_ADD, {E, G.imm(0x41800000u, VXFMT_F32)}, E);
  G.EmitMoveInst(E, 0)->Dest = K;
  G.emit(VXOP_SHL, {G.imm(1, VXFMT_S32), K}, Msk);
  G.emit(VXOP_NOT, Msk, Msk);
  G.emit(VXOP_AND, {Msk, U}, U);
  // Sh is E - 23.0, the 1 to 8 low bits that the mantissa cannot hold. Dr collects them through a
  // mask of 32 - Sh shifted-out ones and must be taken before U is shifted. For 0x1000003, Sh is
  // 1, Dr is 1 and D becomes 0x4B800001, which is 16777218.
  G.emit(VXOP_SUB, {E, G.imm(0x41B80000u, VXFMT_F32)}, Sh);
  G.emit(VXOP_SUB, {G.imm(0x42000000u, VXFMT_F32), Sh}, Sc);
  G.EmitMoveInst(Sc, 0)->Dest = KK;
  G.emit(VXOP_LSHR, {G.imm(0xFFFFFFFFu, VXFMT_U32), KK}, Dr);
  G.emit(VXOP_AND, {Dr, U}, Dr);
  G.EmitMoveInst(Sh, 0)->Dest = KK;
  G.emit(VXOP_LSHR, {U, KK}, U);
  G.emit(VXOP_OR, {D, U}, D);

  G.emit(VXOP_IF, Dr);
  // Views D as an integer, so adding 1 steps to the next float. A carry out of the mantissa moves
  // into the exponent correctly: 0xFFFFFFFF gives 0x4F7FFFFF, then 0x4F800000, which is 2^32.
  VarnexOperand *W = G.RetypeOperand(D, VXFMT_U32);
  // lowerNarrow sends unsigned sources here only for RoundUp, so dropped bits lead straight to the
  // increment.
  if (!Signed) {
    G.emit(VXOP_ADD, {W, G.imm(1, VXFMT_U32)}, W);
    EmitNoOperandInst(F, VXOP_ENDIF);
    EmitNoOperandInst(F, VXOP_ENDIF);
    return;
  }
  G.emit(VXOP_IF, Sign);
  // The increment enlarges the magnitude, so rounding up needs it for positive values and rounding
  // down for negative ones. The extra ELSE moves it to the positive side: -16777219 becomes
  // -16777218 rounding up and -16777220 rounding down.
  if (Mode == RoundUp)
    EmitNoOperandInst(F, VXOP_ELSE);
  G.emit(VXOP_ADD, {W, G.imm(1, VXFMT_U32)}, W);
  // Closes the blocks opened on Sign, Dr and Small, in that order.
  for (int N = 0; N < 3; ++N)
    EmitNoOperandInst(F, VXOP_ENDIF);
  // Runs after both paths. The built-up float has no sign until now; on the small path the bit is
  // already set and the OR changes nothing.
  G.emit(VXOP_OR, {D, Sign}, D);
}

// Handles conversions with no 64-bit integer on either side. The special cases return early; the
// rest end in a single move over the whole vector.
void lowerNarrow(VarnexGenerator &G, const ConversionKey &K, VarnexOperand *X,
                 VarnexOperand *R) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  unsigned Mode = K.Mode;
  agVX_REGFORMAT FX = X->Format, FR = R->Format;
  if (FX == FR) {
    G.copy(R, X);
    return;
  }
  if (FX == 0 && FR == 1) {
    VarnexOperand *T1 = G.temp(FX, 1);
    VarnexOperand *T2 = G.temp(FR, 1);
    VarnexOperand *Final = G.imm(Mode == RoundEven ? 0 : 1, VXFMT_F32);
    for (unsigned C = 0; C < R->ComponentCount; ++C) {
      G.copy(T1, G.component(X, C));
      G.emit(VXOP_PACK, {T1, G.imm(14, VXFMT_F32), G.imm(0, VXFMT_F32), Final},
             T2);
      G.copy(G.component(R, C), T2);
    }
    return;
  }
  // Formats 4 and 5 are the 32-bit integers and 0 is float. An unsigned source rounding down is
  // left to the final move, where truncation gives the same result.
  if ((FX == 4 || FX == 5) && FR == 0 &&
      (Mode == RoundUp || (Mode == RoundDown && K.SourceSigned))) {
    for (unsigned C = 0; C < R->ComponentCount; ++C)
      emitDirectedIntToFloat(G, G.component(X, C), G.component(R, C),
                             K.SourceSigned, Mode);
    return;
  }
  if (FX == 0 && FR != 0) {
    // Rounds while still in float, so the truncating move that follows has no fraction left to
    // drop: -2.5 rounding down becomes -3.0, then -3.
    if (Mode == RoundUp || Mode == RoundDown) {
      VarnexOperand *T = G.temp(FX, X->ComponentCount);
      G.emit(Mode == RoundUp ? VXOP_CEIL : VXOP_FLOOR, X, T);
      X = T;
      Mode = RoundZero;
    }
    G.copy(R, G.imm(0, FR));
  } else if (Mode == RoundUp || Mode == RoundDown) {
    // Truncation is rounding down for unsigned sources; every other pair
    // here is exact.
    Mode = RoundZero;
  }
  // Mode can only be RoundEven or RoundZero by now. Saturation is requested only when the
  // destination is not float.
  G.EmitMoveInst(X, Mode == RoundEven ? 1 : 0, K.Saturate && FR != 0 ? 3 : 0)
      ->Dest = R;
}

// Each 64-bit element takes two consecutive components, low word first, so Pairs is counted on a
// side that is 64-bit. Element 2 of a long4 is in components 4 and 5.
void lowerWide(VarnexGenerator &G, const CallInst &I, const ConversionKey &K,
               VarnexOperand *X, VarnexOperand *R, bool S64, bool D64) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  unsigned Pairs = (S64 ? X->ComponentCount : R->ComponentCount) / 2;
  Type *DestScalar = I.getType()->getScalarType();
  bool FloatSource =
      I.getArgOperand(0)->getType()->getScalarType()->isFloatingPointTy();
  for (unsigned P = 0; P < Pairs; ++P) {
    unsigned Lo = 2 * P, Hi = 2 * P + 1;
    if (S64 && D64) {
      // Without a change of sign under saturation, the 64 bits carry over unchanged.
      if (!K.Saturate || K.SourceSigned == K.DestSigned) {
        G.copy(G.component(R, Lo), G.component(X, Lo));
        G.copy(G.component(R, Hi), G.component(X, Hi));
        continue;
      }
      // Only one bound can be crossed in each direction, so one comparison is enough. An unsigned
      // 0x8000000000000000 is clamped to 0x7FFFFFFFFFFFFFFF, and a signed -5 to 0.
      bool ToSigned = !K.SourceSigned;
      uint32_t LimLo = ToSigned ? 0xFFFFFFFFu : 0,
               LimHi = ToSigned ? 0x7FFFFFFFu : 0;
      VarnexOperand *C = G.temp(ToSigned ? VXFMT_U32 : VXFMT_S32, 1);
      VarnexOperand *Lim = G.temp(VXFMT_U32, 2);
      G.copy(G.component(Lim, 0), G.imm(LimLo, VXFMT_U32));
      G.copy(G.component(Lim, 1), G.imm(LimHi, VXFMT_U32));
      VarnexOperand *V = G.temp(X->Format, 2);
      G.copy(G.component(V, 0), G.component(X, Lo));
      G.copy(G.component(V, 1), G.component(X, Hi));
      G.emit(ToSigned ? VXOP_GE64 : VXOP_LT64,
             {G.component(V, 0), G.component(V, 1), G.component(Lim, 0),
              G.component(Lim, 1)},
             C);
      G.emit(VXOP_IF, C);
      G.copy(G.component(R, Lo), G.component(Lim, 0));
      G.copy(G.component(R, Hi), G.component(Lim, 1));
      EmitNoOperandInst(F, VXOP_ELSE);
      G.copy(G.component(R, Lo), G.component(X, Lo));
      G.copy(G.component(R, Hi), G.component(X, Hi));
      EmitNoOperandInst(F, VXOP_ENDIF);
      continue;
    }
    if (S64) {
      VarnexOperand *V = G.temp(X->Format, 2);
      G.copy(G.component(V, 0), G.component(X, Lo));
      G.copy(G.component(V, 1), G.component(X, Hi));
      // Despite the helper's name, narrower integer destinations come this way too; DestScalar
      // tells it which type to produce. The result fills one component per element, hence P rather
      // than Lo and Hi.
      G.EmitIntToFloatConversion(V, DestScalar, K.SourceSigned, K.DestSigned,
                                 K.Saturate, K.Mode)
          ->Dest = G.component(R, P);
      continue;
    }
    VarnexOperand *T = G.temp(K.DestSigned ? VXFMT_S32 : VXFMT_U32, 2);
    if (FloatSource)
      G.EmitFloatToInt64Conversion(G.component(X, P), T, K.DestSigned,
                                   K.Saturate, K.Mode);
    else
      G.EmitInt64Conversion(G.component(X, P), K.SourceSigned, T, K.DestSigned,
                            K.Saturate);
    G.copy(G.component(R, Lo), G.component(T, 0));
    G.copy(G.component(R, Hi), G.component(T, 1));
  }
}

} // namespace

bool llvm::LowerConversionBuiltin(VarnexGenerator &G, const CallInst &I,
                                  StringRef Key) {
  Type *SrcScalar = I.getArgOperand(0)->getType()->getScalarType();
  Type *DestScalar = I.getType()->getScalarType();
  // The key is read before the operands are fetched because its signedness flags decide how both
  // are requested.
  ConversionKey K = readKey(Key, DestScalar);
  VarnexOperand *X =
      G.GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED,
                        K.SourceSigned ? VarnexGenerator::SignSigned
                                       : VarnexGenerator::SignUnsigned);
  VarnexOperand *R =
      G.GetValueOperand(&I, VXFMT_UNTYPED,
                        K.DestSigned ? VarnexGenerator::SignSigned
                                     : VarnexGenerator::SignUnsigned);
  bool S64 = SrcScalar->isIntegerTy(64), D64 = DestScalar->isIntegerTy(64);
  if (S64 || D64)
    lowerWide(G, I, K, X, R, S64, D64);
  else
    lowerNarrow(G, K, X, R);
  return true;
}
