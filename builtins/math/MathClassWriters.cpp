//===- MathClassWriters.cpp - tan, remainder, hypot, sin, cos, fmax, fmin -===//
//
// The math bodies written with the class-writer toolkit. tan, remainder and
// hypot are element-wise: a vector form calls the scalar form per lane, and
// the scalar body is written in a later sweep. sin and cos are the target's
// own opcodes on the whole argument; fmax and fmin are the NaN-ignoring
// maximum and minimum, or the integer max and min built-ins.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

#include "BuiltinClassWriter.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

bool isHalf(const WriterValue &V) {
  return V.GetType()->getScalarType()->isHalfTy();
}

WriterRegister nanLike(BuiltinClassWriter &W, const WriterValue &V) {
  return WriterOperand(0x7fc00000u)
      .AsValueLike(WriterRegister(
          &W, 1, UndefValue::get(Type::getFloatTy(V.GetType()->getContext()))));
}

// A half form: the float built-in of the same name on the operands (one or
// two), widened into float stack variables, narrowed back on return.
void returnFloatForm(BuiltinClassWriter &W, const char *Name,
                     const WriterValue &A, const WriterValue *B,
                     const char *NameA, const char *NameB) {
  Type *FloatTy = Type::getFloatTy(W.GetFunction()->getContext());
  WriterStackVar FA(&W, NameA, FloatTy, true);
  WriterStackVar FB(&W, NameB, FloatTy, true);
  FA.Store(A.ConvertToType(FloatTy, true));
  if (B)
    FB.Store(B->ConvertToType(FloatTy, true));
  WriterOperand Ops[] = {FA, FB};
  W.Return(W.CallBuiltin(Name, Ops, B ? 2 : 1, {FloatTy, true})
               .ConvertToType(A.GetType(), true));
}

// tan(x) through the reduction helper and the continued fraction of
// Lambert's expansion, tan(y) = y / D.
class TanWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override;

protected:
  bool HalfLanesInFloat() const override { return true; }
};

void TanWriter::WriteBody() {
  LLVMContext &Ctx = F->getContext();
  Type *FloatTy = Type::getFloatTy(Ctx);
  WriterRegister Src = GetArg(0, "src");
  Type *T = Src.GetType();
  WriterStackVar Y0(this, "Y0", T, true);
  WriterStackVar Dest(this, "dest", T, true);
  WriterStackVar J(this, "j", T, true);
  // The fraction's constants and the reduction are float's.
  if (isHalf(Src)) {
    returnFloatForm(*this, "tan", Src, nullptr, "floatSrc", "unused");
    return;
  }

  If(IsFinite(Src, true).Not());
  Return(nanLike(*this, Src));
  EndIf();
  // The reduction loses the sign of a zero.
  If(Src.CmpEQ(0.0f));
  Return(Src);
  EndIf();

  Type *PairTy = StructType::get(Ctx, {FloatTy, Type::getInt32Ty(Ctx)});
  Function *Reduce = Mangler::BuildFunction(
      *GetModule(), "::KVT::RangeReduction", {{FloatTy, true}}, {PairTy, true});
  if (!Reduce) {
    Fail("the module declares ::KVT::RangeReduction with another type");
    Return(Src);
    return;
  }
  WriterRegister Pair = Call(Reduce, {Src.ConvertToType(FloatTy, true)});
  Y0.Store(WriterRegister(this, 1, WriterElementRef(Pair, 0u).GetValue())
               .ConvertToType(T, true));
  WriterRegister Q =
      WriterRegister(this, 1, WriterElementRef(Pair, 1u).GetValue());

  WriterRegister Y2 = Y0.Mul(Y0);
  Dest.Store(Mad(Y2, -0.00699300691f, 1.0f));
  for (float C : {-0.0101010101f, -0.0158730168f, -0.0285714287f,
                  -0.0666666701f, -0.333333343f}) {
    J.Store(Y2.Mul(C));
    Dest.Store(CallIntrinsic(kvt::zrc_recip, {Dest}));
    Dest.Store(Mad(J, Dest, 1.0f));
  }

  If(Q.And(1u).CmpNE(0u));
  Return(Dest.Neg().Mul(CallIntrinsic(kvt::zrc_recip, {Y0})));
  EndIf();

  WriterStackVar SrcAsFloat(this, "srcAsFloat", FloatTy, true);
  SrcAsFloat.Store(Abs(Src).ConvertToType(FloatTy, true));
  If(SrcAsFloat.CmpGT(3.14159274f).And(SrcAsFloat.CmpLT(6.28318548f)));
  Y0.Store(Y0.AsInt(true).Add(1).AsFloat().ConvertToType(T, true));
  EndIf();
  Return(Y0.Mul(CallIntrinsic(kvt::zrc_recip, {Dest})));
}

// IEEE remainder: the quotient rounded to nearest, ties to even.
class RemainderWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override;

protected:
  bool HalfLanesInFloat() const override { return true; }
};

void RemainderWriter::WriteBody() {
  WriterRegister Num = GetArg(0, "numerator");
  WriterRegister Div = GetArg(1, "divisor");
  Type *T = Num.GetType();
  if (isHalf(Num)) {
    returnFloatForm(*this, "remainder", Num, &Div, "floatNumerator",
                    "floatDivisor");
    return;
  }

  WriterRegister DivBits = Div.AsInt(false);
  If(IsFinite(Num, true)
         .Not()
         .Or(Div.CmpNE(Div))
         .Or(DivBits.And(0x7f800000u).CmpEQ(0u)));
  Return(nanLike(*this, Num));
  EndIf();
  WriterRegister Zero =
      CallIntrinsic(kvt::copysign, {WriterOperand(0.0f).AsValueLike(Num), Num});
  If(ExponentBits(Num).CmpEQ(0u));
  Return(Zero);
  EndIf();

  WriterStackVar AbsNum(this, "absNum", T, true);
  WriterStackVar AbsDiv(this, "absDiv", Div.GetType(), true);
  AbsNum.Store(Abs(Num));
  AbsDiv.Store(Abs(Div));
  If(AbsNum.AsInt(false).CmpEQ(AbsDiv.AsInt(false)));
  Return(Zero);
  EndIf();

  If(AbsDiv.AsInt(false).CmpLT(0x7f000000u).And(AbsNum.CmpGE(AbsDiv)));
  {
    WriterOperand Ops[] = {Num, Div.Mul(2.0f)};
    AbsNum.Store(Abs(CallBuiltin("fmod", Ops, 2, {T, true})));
  }
  EndIf();

  // AbsNum is now below 2 * AbsDiv; at most two subtractions bring it into
  // [-AbsDiv/2, AbsDiv/2] with the tie going to the even quotient. Below
  // 2^-125 half the divisor would be subnormal, so twice the remainder is
  // compared instead.
  If(AbsDiv.CmpLT(2.3509887e-38f));
  If(AbsDiv.CmpLT(AbsNum.Mul(2.0f)));
  AbsNum.Store(AbsNum.Sub(AbsDiv));
  If(AbsNum.Mul(2.0f).CmpGE(AbsDiv));
  AbsNum.Store(AbsNum.Sub(AbsDiv));
  EndIf();
  EndIf();
  Else();
  {
    WriterRegister Half = AbsDiv.Mul(0.5f);
    If(Half.CmpLT(AbsNum));
    AbsNum.Store(AbsNum.Sub(AbsDiv));
    If(AbsNum.CmpGE(Half));
    AbsNum.Store(AbsNum.Sub(AbsDiv));
    EndIf();
    EndIf();
  }
  EndIf();
  Return(AbsNum.AsInt(false).Xor(Num.AsInt(false).And(0x80000000u)).AsFloat());
}

// hypot without intermediate overflow or underflow: scaled by 2^+-80 when
// the larger operand is huge or the smaller tiny.
class HypotWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override;

protected:
  bool HalfLanesInFloat() const override { return true; }
};

void HypotWriter::WriteBody() {
  WriterRegister X = GetArg(0, "X");
  WriterRegister Y = GetArg(1, "Y");
  Type *T = X.GetType();
  WriterRegister AX = Abs(X), AY = Abs(Y);
  if (isHalf(X)) {
    returnFloatForm(*this, "hypot", AX, &AY, "floatX", "floatY");
    return;
  }

  If(IsFinite(AX, true).And(IsFinite(AY, true)).Not());
  Return(Select(IsInf(AX, true).Or(IsInf(AY, true)),
                WriterOperand(0x7f800000u).AsValueLike(AX), 0x7fc00000u));
  EndIf();

  WriterStackVar Scale(this, "scale", T, true);
  WriterStackVar A(this, "A", T, true);
  WriterStackVar B(this, "B", T, true);
  Scale.Store(WriterOperand(1.0f).AsValueLike(Scale));
  A.Store(CallIntrinsic(kvt::maxnum, {AX, AY}));
  B.Store(CallIntrinsic(kvt::minnum, {AX, AY}));
  WriterRegister EA = ExponentBits(A), EB = ExponentBits(B);
  If(EA.Sub(EB).AsInt(true).CmpGT(12));
  Return(A);
  EndIf();
  If(EA.CmpGE(187u));
  A.Store(A.Mul(0x17800000u));
  B.Store(B.Mul(0x17800000u));
  Scale.Store(Scale.Mul(0x67800000u));
  EndIf();
  If(EB.CmpLT(67u));
  A.Store(A.Mul(0x67800000u));
  B.Store(B.Mul(0x67800000u));
  Scale.Store(Scale.Mul(0x17800000u));
  EndIf();
  WriterOperand Sum = Mad(B, B, A.Mul(A));
  WriterRegister R = CallBuiltin("sqrt", &Sum, 1, {T, true});
  WriterRegister Result = R.Mul(Scale);
  If(CallIntrinsic(kvt::zrc_recip, {R}).Mul(0x7f7fffffu).CmpLT(Scale));
  Return(WriterOperand(0x7f800000u).AsValueLike(R));
  EndIf();
  Return(Result);
}

// The target's own sine or cosine on the argument as declared.
template <kvt::VxIntrinsic ID>
class HardwareTrigWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;
  void Build() override { Return(CallIntrinsic(ID, {GetArg(0, "x")})); }
};

// fmax and fmin: a NaN operand gives the other one.
template <kvt::VxIntrinsic ID>
class NumberExtremumWriter : public BuiltinClassWriter {
public:
  NumberExtremumWriter(const BuiltinClassWriterArgs &Args, const char *IntName)
      : BuiltinClassWriter(Args), IntName(IntName) {}
  void Build() override {
    WriterRegister X = GetArg(0, "x");
    WriterRegister Y = GetArg(1, "y").AdaptToType(X.GetType());
    if (X.GetType()->getScalarType()->isFloatingPointTy()) {
      Return(CallIntrinsic(ID, {X, Y}));
      return;
    }
    WriterOperand Ops[] = {X, Y};
    Return(CallBuiltin(IntName, Ops, 2, {X.GetType(), X.IsSigned()}));
  }

private:
  const char *IntName;
};

template <typename W, typename... Extra>
void writeWith(BuiltinClassWriterArgs *Args, Extra... E) {
  W Writer(*Args, E...);
  Writer.Build();
  Writer.Finish();
}

} // namespace

void TanWriterEntry(BuiltinClassWriterArgs *Args) {
  writeWith<TanWriter>(Args);
}
void RemainderWriterEntry(BuiltinClassWriterArgs *Args) {
  writeWith<RemainderWriter>(Args);
}
void HypotWriterEntry(BuiltinClassWriterArgs *Args) {
  writeWith<HypotWriter>(Args);
}
void CosWriterEntry(BuiltinClassWriterArgs *Args) {
  writeWith<HardwareTrigWriter<kvt::cos>>(Args);
}
void SinWriterEntry(BuiltinClassWriterArgs *Args) {
  writeWith<HardwareTrigWriter<kvt::sin>>(Args);
}
void FmaxWriterEntry(BuiltinClassWriterArgs *Args) {
  writeWith<NumberExtremumWriter<kvt::maxnum>>(Args, "max");
}
void FminWriterEntry(BuiltinClassWriterArgs *Args) {
  writeWith<NumberExtremumWriter<kvt::minnum>>(Args, "min");
}
