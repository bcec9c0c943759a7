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

enum RoundingMode : unsigned {
  RoundZero = 0,
  RoundEven = 1,
  RoundDown = 2,
  RoundUp = 3
};

struct ConversionKey {
  bool DestSigned;
  bool SourceSigned;
  bool Saturate;
  unsigned Mode;
};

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
  auto Imm = [&](uint32_t V, agVX_REGFORMAT Fmt) {
    return G.GetImmediateOperand(V, Fmt);
  };
  VarnexOperand *U = G.NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *Sign = G.NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *HF = G.NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *H16 = G.NewTempOperand(VXFMT_U16, 1);
  VarnexOperand *E = G.NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *K = G.NewTempOperand(VXFMT_U16, 1);
  VarnexOperand *Msk = G.NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *Sh = G.NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *Sc = G.NewTempOperand(VXFMT_F32, 1);
  VarnexOperand *Dr = G.NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *KK = G.NewTempOperand(VXFMT_U16, 1);

  if (Signed) {
    EmitPlainInst(F, VXOP_ABS, S, U);
    EmitPlainInst(F, VXOP_AND, {S, Imm(0x80000000u, VXFMT_F32)}, Sign);
  } else {
    EmitCopyInst(F, U, S);
  }
  VarnexOperand *Small = G.NewTempOperand(VXFMT_U32, 1);
  EmitPlainInst(F, VXOP_LT, {U, Imm(0x1000001u, VXFMT_U32)}, Small);
  EmitPlainInst(F, VXOP_IF, Small);
  G.EmitMoveInst(S, 1)->Dest = D;
  EmitNoOperandInst(F, VXOP_ELSE);

  EmitPlainInst(F, VXOP_LSHR, {U, Imm(16, VXFMT_S32)}, H16);
  G.EmitMoveInst(H16, 0)->Dest = HF;
  EmitPlainInst(F, VXOP_LOG2, HF, E);
  EmitPlainInst(F, VXOP_FLOOR, E, E);

  EmitPlainInst(F, VXOP_ADD, {Imm(0x430F0000u, VXFMT_F32), E}, Sc);
  G.EmitMoveInst(Sc, 0)->Dest = KK;
  EmitPlainInst(F, VXOP_SHL, {KK, Imm(23, VXFMT_S32)}, D);

  EmitPlainInst(F, VXOP_ADD, {E, Imm(0x41800000u, VXFMT_F32)}, E);
  G.EmitMoveInst(E, 0)->Dest = K;
  EmitPlainInst(F, VXOP_SHL, {Imm(1, VXFMT_S32), K}, Msk);
  EmitPlainInst(F, VXOP_NOT, Msk, Msk);
  EmitPlainInst(F, VXOP_AND, {Msk, U}, U);
  EmitPlainInst(F, VXOP_SUB, {E, Imm(0x41B80000u, VXFMT_F32)}, Sh);
  EmitPlainInst(F, VXOP_SUB, {Imm(0x42000000u, VXFMT_F32), Sh}, Sc);
  G.EmitMoveInst(Sc, 0)->Dest = KK;
  EmitPlainInst(F, VXOP_LSHR, {Imm(0xFFFFFFFFu, VXFMT_U32), KK}, Dr);
  EmitPlainInst(F, VXOP_AND, {Dr, U}, Dr);
  G.EmitMoveInst(Sh, 0)->Dest = KK;
  EmitPlainInst(F, VXOP_LSHR, {U, KK}, U);
  EmitPlainInst(F, VXOP_OR, {D, U}, D);

  EmitPlainInst(F, VXOP_IF, Dr);
  VarnexOperand *W = G.RetypeOperand(D, VXFMT_U32);
  if (!Signed) {
    EmitPlainInst(F, VXOP_ADD, {W, Imm(1, VXFMT_U32)}, W);
    EmitNoOperandInst(F, VXOP_ENDIF);
    EmitNoOperandInst(F, VXOP_ENDIF);
    return;
  }
  EmitPlainInst(F, VXOP_IF, Sign);
  if (Mode == RoundUp)
    EmitNoOperandInst(F, VXOP_ELSE);
  EmitPlainInst(F, VXOP_ADD, {W, Imm(1, VXFMT_U32)}, W);
  for (int N = 0; N < 3; ++N)
    EmitNoOperandInst(F, VXOP_ENDIF);
  EmitPlainInst(F, VXOP_OR, {D, Sign}, D);
}

void lowerNarrow(VarnexGenerator &G, const ConversionKey &K, VarnexOperand *X,
                 VarnexOperand *R) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  unsigned Mode = K.Mode;
  agVX_REGFORMAT FX = X->Format, FR = R->Format;
  if (FX == FR) {
    EmitCopyInst(F, R, X);
    return;
  }
  if (FX == 0 && FR == 1) {
    VarnexOperand *T1 = G.NewTempOperand(FX, 1);
    VarnexOperand *T2 = G.NewTempOperand(FR, 1);
    VarnexOperand *Final =
        G.GetImmediateOperand(Mode == RoundEven ? 0 : 1, VXFMT_F32);
    for (unsigned C = 0; C < R->ComponentCount; ++C) {
      EmitCopyInst(F, T1, G.GetComponentOperand(X, C));
      EmitPlainInst(F, VXOP_PACK,
                    {T1, G.GetImmediateOperand(14, VXFMT_F32),
                     G.GetImmediateOperand(0, VXFMT_F32), Final},
                    T2);
      EmitCopyInst(F, G.GetComponentOperand(R, C), T2);
    }
    return;
  }
  if ((FX == 4 || FX == 5) && FR == 0 &&
      (Mode == RoundUp || (Mode == RoundDown && K.SourceSigned))) {
    for (unsigned C = 0; C < R->ComponentCount; ++C)
      emitDirectedIntToFloat(G, G.GetComponentOperand(X, C),
                             G.GetComponentOperand(R, C), K.SourceSigned, Mode);
    return;
  }
  if (FX == 0 && FR != 0) {
    if (Mode == RoundUp || Mode == RoundDown) {
      VarnexOperand *T = G.NewTempOperand(FX, X->ComponentCount);
      EmitPlainInst(F, Mode == RoundUp ? VXOP_CEIL : VXOP_FLOOR, X, T);
      X = T;
      Mode = RoundZero;
    }
    EmitCopyInst(F, R, G.GetImmediateOperand(0, FR));
  } else if (Mode == RoundUp || Mode == RoundDown) {
    // Truncation is rounding down for unsigned sources; every other pair
    // here is exact.
    Mode = RoundZero;
  }
  G.EmitMoveInst(X, Mode == RoundEven ? 1 : 0, K.Saturate && FR != 0 ? 3 : 0)
      ->Dest = R;
}

void lowerWide(VarnexGenerator &G, const CallInst &I, const ConversionKey &K,
               VarnexOperand *X, VarnexOperand *R, bool S64, bool D64) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  auto Comp = [&](VarnexOperand *Op, unsigned C) {
    return G.GetComponentOperand(Op, C);
  };
  unsigned Pairs = (S64 ? X->ComponentCount : R->ComponentCount) / 2;
  Type *DestScalar = I.getType()->getScalarType();
  bool FloatSource =
      I.getArgOperand(0)->getType()->getScalarType()->isFloatingPointTy();
  for (unsigned P = 0; P < Pairs; ++P) {
    unsigned Lo = 2 * P, Hi = 2 * P + 1;
    if (S64 && D64) {
      if (!K.Saturate || K.SourceSigned == K.DestSigned) {
        EmitCopyInst(F, Comp(R, Lo), Comp(X, Lo));
        EmitCopyInst(F, Comp(R, Hi), Comp(X, Hi));
        continue;
      }
      bool ToSigned = !K.SourceSigned;
      uint32_t LimLo = ToSigned ? 0xFFFFFFFFu : 0,
               LimHi = ToSigned ? 0x7FFFFFFFu : 0;
      VarnexOperand *C = G.NewTempOperand(ToSigned ? VXFMT_U32 : VXFMT_S32, 1);
      VarnexOperand *Lim = G.NewTempOperand(VXFMT_U32, 2);
      EmitCopyInst(F, Comp(Lim, 0), G.GetImmediateOperand(LimLo, VXFMT_U32));
      EmitCopyInst(F, Comp(Lim, 1), G.GetImmediateOperand(LimHi, VXFMT_U32));
      VarnexOperand *V = G.NewTempOperand(X->Format, 2);
      EmitCopyInst(F, Comp(V, 0), Comp(X, Lo));
      EmitCopyInst(F, Comp(V, 1), Comp(X, Hi));
      EmitPlainInst(F, ToSigned ? VXOP_GE64 : VXOP_LT64,
                    {Comp(V, 0), Comp(V, 1), Comp(Lim, 0), Comp(Lim, 1)}, C);
      EmitPlainInst(F, VXOP_IF, C);
      EmitCopyInst(F, Comp(R, Lo), Comp(Lim, 0));
      EmitCopyInst(F, Comp(R, Hi), Comp(Lim, 1));
      EmitNoOperandInst(F, VXOP_ELSE);
      EmitCopyInst(F, Comp(R, Lo), Comp(X, Lo));
      EmitCopyInst(F, Comp(R, Hi), Comp(X, Hi));
      EmitNoOperandInst(F, VXOP_ENDIF);
      continue;
    }
    if (S64) {
      VarnexOperand *V = G.NewTempOperand(X->Format, 2);
      EmitCopyInst(F, Comp(V, 0), Comp(X, Lo));
      EmitCopyInst(F, Comp(V, 1), Comp(X, Hi));
      G.EmitIntToFloatConversion(V, DestScalar, K.SourceSigned, K.DestSigned,
                                 K.Saturate, K.Mode)
          ->Dest = Comp(R, P);
      continue;
    }
    VarnexOperand *T =
        G.NewTempOperand(K.DestSigned ? VXFMT_S32 : VXFMT_U32, 2);
    if (FloatSource)
      G.EmitFloatToInt64Conversion(Comp(X, P), T, K.DestSigned, K.Saturate,
                                   K.Mode);
    else
      G.EmitInt64Conversion(Comp(X, P), K.SourceSigned, T, K.DestSigned,
                            K.Saturate);
    EmitCopyInst(F, Comp(R, Lo), Comp(T, 0));
    EmitCopyInst(F, Comp(R, Hi), Comp(T, 1));
  }
}

} // namespace

bool llvm::LowerConversionBuiltin(VarnexGenerator &G, const CallInst &I,
                                  StringRef Key) {
  Type *SrcScalar = I.getArgOperand(0)->getType()->getScalarType();
  Type *DestScalar = I.getType()->getScalarType();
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
