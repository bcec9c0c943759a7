//===- FmodWriter.cpp - fmod by long division of the significands ---------===//
//
// fmod is exact: the remainder is found by binary long division of the two
// 24-bit significands over the exponent difference, in 32-bit integers,
// and rebuilt as a float with the sign of x. Half arguments go through the
// float body. A remainder below the normal range is flushed to a zero of
// the sign of x, as the target flushes float subnormals.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

#include "BuiltinsWriterPass.h"

#include "BuiltinClassWriter.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"

using namespace llvm;

namespace {

constexpr unsigned QuietNaN = 0x7fc00000u;

class FmodWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override;

protected:
  bool HalfLanesInFloat() const override { return true; }

private:
  void writeHalf(WriterRegister X, WriterRegister Y);
};

void FmodWriter::writeHalf(WriterRegister X, WriterRegister Y) {
  Type *FloatTy = Type::getFloatTy(F->getContext());
  WriterStackVar FX(this, "floatX", FloatTy, true);
  WriterStackVar FY(this, "floatY", FloatTy, true);
  FX.Store(X);
  FY.Store(Y);
  WriterOperand Ops[] = {WriterOperand(FX), WriterOperand(FY)};
  Return(CallBuiltin("fmod", Ops, 2, Mangler::TypeSignPair(FloatTy, true)));
}

void FmodWriter::WriteBody() {
  WriterRegister X = GetArg(0, "x"), Y = GetArg(1, "y");
  if (X.GetType()->getScalarType()->isHalfTy()) {
    writeHalf(X, Y);
    return;
  }
  LLVMContext &Ctx = F->getContext();
  Type *I32 = Type::getInt32Ty(Ctx);

  WriterRegister Z =
      CallIntrinsic(kvt::copysign, {WriterOperand(0.0f).AsValueLike(X), X});
  WriterCondition NaNY =
      (FastMathWord & kvt::VXFM_NoNaNs)
          ? WriterCondition(this, 1, ConstantInt::getFalse(Ctx))
          : Y.CmpNE(Y);
  If(IsFinite(X).Not().Or(NaNY));
  Return(WriterOperand(QuietNaN).AsValueLike(X));
  EndIf();

  WriterRegister EY = ExponentBits(Y).AsInt(true);
  If(EY.CmpEQ(0u));
  Return(WriterOperand(QuietNaN).AsValueLike(X));
  EndIf();

  WriterRegister AX = Abs(X).AsInt(true), AY = Abs(Y).AsInt(true);
  If(X.CmpEQ(0.0f).Or(IsInf(Y)).Or(AY.CmpGT(AX)));
  Return(X);
  EndIf();

  WriterStackVar ManX(this, "manX", I32, true);
  WriterStackVar ManY(this, "manY", I32, true);
  WriterStackVar ManZ(this, "manZ", I32, true);
  WriterStackVar ExpDiff(this, "sExpDiff", I32, true);
  ManX.Store(X.AsInt(true).And(0x7FFFFFu).Or(0x800000u));
  ManY.Store(Y.AsInt(true).And(0x7FFFFFu).Or(0x800000u));
  ExpDiff.Store(ExponentBits(X).AsInt(true).Sub(EY));

  While([&] { return ExpDiff.CmpGT(0u); }, "WhileExpDiff");
  ManZ.Store(ManX.Sub(ManY));
  If(ManZ.CmpEQ(0u));
  Return(Z);
  EndIf();
  If(ManZ.CmpGE(0u));
  ManX.Store(ManZ);
  EndIf();
  ManX.Store(ManX.Shl(1u));
  ExpDiff.PostDecrement();
  EndLoop();

  ManZ.Store(ManX.Sub(ManY));
  If(ManZ.CmpGE(0u));
  ManX.Store(ManZ);
  EndIf();
  If(ManX.CmpEQ(0u));
  Return(Z);
  EndIf();

  WriterRegister ZeroUndef(this, 0, ConstantInt::getTrue(Ctx));
  WriterRegister Lz = CallIntrinsic(kvt::ctlz, {ManX, ZeroUndef});
  WriterRegister Shift = WriterRegister(this, 1, Lz.GetValue()).Sub(8u);
  If(EY.CmpLE(Shift));
  Return(Z);
  EndIf();
  ManX.Store(ManX.Shl(Shift));
  WriterRegister E = EY.Sub(Shift);
  WriterRegister Bits = ManX.And(0x7FFFFFu).Or(E.Shl(23u)).Or(Z.AsInt(true));
  Return(Bits.AsFloat());
}

} // namespace

void FmodWriterEntry(BuiltinClassWriterArgs *Args) {
  FmodWriter W(*Args);
  W.Build();
  W.Finish();
}
