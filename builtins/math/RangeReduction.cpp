//===- RangeReduction.cpp - x = q * pi/2 + r for every finite float -------===//
//
// The tangent needs its argument reduced by a multiple of pi/2 accurately up
// to the largest float, so the work lives in one helper,
// "::KVT::RangeReduction"
// ({float r, i32 q}(float)), that the tangent declares and this class writer
// fills in a later sweep of the class-writer pass. Below 2*pi a four-part
// Cody-Waite subtraction is exact enough; above it the 24-bit significand is
// multiplied by 192 bits of 2/pi, the three product words holding the
// quadrant and the fraction are picked by the exponent, and the fraction
// times pi/2 is rebuilt as a float in fixed point.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinClassWriter.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;
using vxmath::TwoOverPiWords;

namespace {

class RangeReductionWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;
  void Build() override;

private:
  // Shifts Hi:Lo left until Hi's top bit is set (at once done when Hi is 0),
  // counting the shifts down in Exp.
  void normalise(WriterStackVar &Hi, WriterStackVar &Lo, WriterStackVar &Exp);
};

void RangeReductionWriter::normalise(WriterStackVar &Hi, WriterStackVar &Lo,
                                     WriterStackVar &Exp) {
  While([&] { return Hi.CmpGT(0); }, "While");
  Hi.Store(Hi.Shl(1u).Or(Lo.LShr(31u)));
  Lo.Store(Lo.Shl(1u));
  Exp.Store(Exp.Sub(1));
  EndLoop();
}

void RangeReductionWriter::Build() {
  LLVMContext &Ctx = F->getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  auto *RetTy = dyn_cast<StructType>(F->getReturnType());
  if (GetArgCount() != 1 ||
      !F->getFunctionType()->getParamType(0)->isFloatTy() || !RetTy ||
      RetTy->getNumElements() != 2 || !RetTy->getElementType(0)->isFloatTy() ||
      !RetTy->getElementType(1)->isIntegerTy(32)) {
    Fail("::KVT::RangeReduction must be {float, i32}(float)");
    Return(WriterRegister(this, 1, UndefValue::get(F->getReturnType())));
    return;
  }
  WriterRegister X = GetArg(0, "src");
  WriterStackVar Result(this, "return", RetTy, true);

  // Small arguments: Cody-Waite with pi/2 in four parts, each j * part exact.
  If(Abs(X).CmpLT(6.28318548f));
  {
    WriterOperand T = X.Mul(0.636619747f);
    WriterRegister J =
        CallBuiltin("rint", &T, 1, Mangler::TypeSignPair(X.GetType(), true));
    WriterElementRef(Result, 1u).Store(J.ConvertToType(I32, true));
    WriterRegister N = J.Neg();
    WriterRegister R = Mad(N, 1.5703125f, X);
    R = Mad(N, 4.83512878e-4f, R);
    R = Mad(N, 3.13855708e-7f, R);
    R = Mad(N, 6.07710063e-11f, R);
    WriterElementRef(Result, 0u).Store(R);
    Return(Result);
  }
  EndIf();

  // Large arguments: e is the unbiased exponent minus one.
  WriterRegister E = ExponentBits(X).And(127u);
  WriterRegister M = X.AsInt(false).Shl(8u).Or(0x80000000u);

  WriterStackVar Results(this, "results", ArrayType::get(I32, 6), true);
  WriterStackVar Hi(this, "Hi", I32, false);
  WriterStackVar Lo(this, "Lo", I32, false);
  WriterStackVar VeryLo(this, "VeryLo", I32, false);
  Hi.Store(CallIntrinsic(kvt::zrc_umulhi, {M, TwoOverPiWords[0]}));
  for (unsigned K = 1; K < 6; ++K) {
    WriterRegister H = CallIntrinsic(kvt::zrc_umulhi, {M, TwoOverPiWords[K]});
    WriterRegister L = CallIntrinsic(kvt::zrc_umullo, {M, TwoOverPiWords[K]});
    H = WriterRegister(this, 0, H.GetValue());
    L = WriterRegister(this, 0, L.GetValue());
    WriterRegister S = Hi.Add(L);
    WriterElementRef(Results, K - 1).Store(S);
    Hi.Store(Select(S.CmpLT(L), H.Add(1u), H));
  }
  WriterElementRef(Results, 5u).Store(Hi);

  // The three words holding the 2^1 bit of x * 2/pi and what follows.
  Switch(E.LShr(5u));
  for (int W = 3; W >= 1; --W) {
    SwitchCase(W);
    Hi.Store(WriterElementRef(Results, unsigned(5 - W)));
    Lo.Store(WriterElementRef(Results, unsigned(4 - W)));
    VeryLo.Store(WriterElementRef(Results, unsigned(3 - W)));
    Break();
  }
  Default();
  Hi.Store(WriterElementRef(Results, 5u));
  Lo.Store(WriterElementRef(Results, 4u));
  VeryLo.Store(WriterElementRef(Results, 3u));
  EndSwitch();

  WriterRegister Shift = E.And(31u);
  If(Shift.CmpNE(0u));
  {
    WriterRegister Back =
        WriterOperand(32u).AsValueLike(Shift).Sub(Shift).And(0xFFFFu);
    Hi.Store(Hi.Shl(Shift).Or(Lo.LShr(Back)));
    Lo.Store(Lo.Shl(Shift).Or(VeryLo.LShr(Back)));
  }
  EndIf();

  // Two integer bits: the quadrant modulo 4. Hi:Lo becomes the fraction of
  // a quarter period.
  WriterStackVar Quadrant(this, "qualVal", I32, false);
  Quadrant.Store(Hi.LShr(30u));
  Hi.Store(Hi.Shl(2u).Or(Lo.LShr(30u)));
  Lo.Store(Lo.Shl(2u));

  WriterStackVar RoundUp(this, "temp", I32, false);
  RoundUp.Store(Select(Lo.CmpNE(0u), Hi.Add(1u), Hi));
  RoundUp.Store(RoundUp.And(0x80000000u));
  RoundUp.Store(
      Select(RoundUp.CmpNE(0u), WriterOperand(1u).AsValueLike(RoundUp), 0u));
  Quadrant.Store(Quadrant.Add(RoundUp));

  WriterStackVar Sign(this, "sign", I32, false);
  Sign.Store(0u);
  If(X.CmpLT(0.0f));
  Quadrant.Store(Quadrant.Neg());
  Sign.Store(0x80000000u);
  EndIf();
  WriterElementRef(Result, 1u).Store(Quadrant);

  // Rounded up to the next quadrant: the fraction is measured back from it.
  If(RoundUp.CmpNE(0u));
  Hi.Store(Hi.Not());
  Hi.Store(Select(Lo.CmpEQ(0u), Hi.Add(1u), Hi));
  Lo.Store(Lo.Neg());
  Sign.Store(
      Select(Sign.CmpNE(0u), WriterOperand(0u).AsValueLike(Sign), 0x80000000u));
  EndIf();

  WriterStackVar ExpPart(this, "ExpPart", I32, true);
  WriterStackVar HiI32(this, "HiI32", I32, true);
  ExpPart.Store(1u);
  HiI32.Store(Hi);
  normalise(HiI32, Lo, ExpPart);

  // Times pi/2 in fixed point with 31 fraction bits.
  {
    WriterRegister H = HiI32.AsInt(false);
    H = WriterRegister(this, 0, H.GetValue());
    WriterRegister P = WriterOperand(0xC90FDAA2u).AsValueLike(H);
    P = WriterRegister(this, 0, P.GetValue());
    WriterRegister PL = CallIntrinsic(kvt::zrc_umullo, {H, P});
    WriterRegister PH = CallIntrinsic(kvt::zrc_umulhi, {H, P});
    Lo.Store(PL);
    HiI32.Store(PH);
  }
  normalise(HiI32, Lo, ExpPart);
  HiI32.Store(Select(Lo.CmpNE(0u), HiI32.Add(1), HiI32));

  WriterStackVar Bits(this, "retVal", I32, false);
  Bits.Store(ExpPart.Add(126).Shl(23u));
  Bits.Store(Bits.Or(HiI32.LShr(8u).And(0x7FFFFFu)));
  If(HiI32.And(128u).CmpNE(0u));
  Bits.Store(Bits.Add(1u));
  EndIf();
  Bits.Store(Bits.Or(Sign));
  WriterElementRef(Result, 0u).Store(Bits.AsFloat());
  Return(Result);
}

} // namespace

void RangeReductionWriterEntry(BuiltinClassWriterArgs *Args) {
  RangeReductionWriter W(*Args);
  W.Build();
  W.Finish();
}
