//===- CommonClassWriters.cpp - OpenCL clamp, degrees, step, sign, mix ----===//
//
// The OpenCL and RenderScript common functions. Running before the name
// tables, these rows shadow every table row of the same names. Integer
// clamp and smoothstep call the "max", "min" and "clamp" built-ins, which
// the next sweep of the class-writer pass writes; step, sign, min and max
// write the scalar body and let the vector forms call it lane by lane.
// Integer comparisons follow the signedness of the mangled parameters.
//
//===----------------------------------------------------------------------===//

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"

#include <iterator>

using namespace llvm;

namespace {

bool isFP(Type *T) { return T->getScalarType()->isFloatingPointTy(); }

class ClampWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;
  void Build() override {
    WriterRegister V = GetArg(0, "value"), Lo = GetArg(1, "min"),
                   Hi = GetArg(2, "max");
    Mangler::TypeSignPair Ret(V.GetType(), V.IsSigned());
    WriterOperand MaxOps[] = {V, Lo.AdaptToType(V.GetType())};
    WriterRegister M = isFP(V.GetType()) ? CallIntrinsic(kvt::maxnum, MaxOps, 2)
                                         : CallBuiltin("max", MaxOps, 2, Ret);
    WriterOperand MinOps[] = {M, Hi.AdaptToType(M.GetType())};
    Return(isFP(M.GetType()) ? CallIntrinsic(kvt::minnum, MinOps, 2)
                             : CallBuiltin("min", MinOps, 2, Ret));
  }
};

class DegreesWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;
  void Build() override {
    Return(GetArg(0, "X").Mul(WriterOperand(float(57.29577951308232))));
  }
};

class RadiansWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;
  void Build() override {
    Return(GetArg(0, "X").Mul(WriterOperand(float(0.017453292519943295))));
  }
};

// (c * c) * (3 - 2c), c = clamp((x - start) / (end - start), 0, 1).
class SmoothstepWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;
  void Build() override {
    WriterRegister Start = GetArg(0, "start"), End = GetArg(1, "end"),
                   X = GetArg(2, "X");
    WriterRegister T1 = X.Sub(Start), T2 = End.Sub(Start);
    WriterRegister R = CallIntrinsic(kvt::zrc_recip, {T2});
    WriterRegister U = T1.Mul(R);
    WriterOperand Ops[] = {U, WriterOperand(0.0f).AsValueLike(U),
                           WriterOperand(1.0f).AsValueLike(U)};
    WriterRegister C =
        CallBuiltin("clamp", Ops, 3, {U.GetType(), U.IsSigned()});
    WriterRegister S = C.Mul(C);
    WriterRegister F = Mad(C, WriterOperand(-2.0f), WriterOperand(3.0f));
    Return(S.Mul(F));
  }
};

// step(edge X, value Y): NaN on either side gives 1.
class StepWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override {
    WriterRegister X = GetArg(0, "X"), Y = GetArg(1, "Y");
    WriterRegister Zero = WriterOperand(0.0f).AsValueLike(X);
    Return(Select(Y.CmpLT(X), Zero, WriterOperand(1.0f)));
  }
};

// 1 with the sign of src when |src| > 0, else src: ±0 unchanged; NaN
// gives 0, as OpenCL defines it. A float subnormal, which this target takes
// for a zero, gives the zero of its sign.
class SignWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override {
    WriterRegister Src = GetArg(0, "src");
    if (!isFP(Src.GetType())) {
      // No OpenCL overload; a declared one gets 1, -1 or 0.
      WriterRegister One = WriterOperand(1u).AsValueLike(Src);
      WriterRegister R = Select(Src.CmpGT(0u), One, WriterOperand(0u));
      if (Src.IsSigned())
        R = Select(Src.CmpLT(0u), WriterOperand(-1).AsValueLike(Src), R);
      Return(R);
      return;
    }
    WriterRegister A = Abs(Src);
    If(A.CmpGT(WriterOperand(0.0f)));
    Return(CallIntrinsic(kvt::copysign,
                         {WriterOperand(1.0f).AsValueLike(Src), Src}));
    EndIf();
    WriterRegister Zero = WriterOperand(0.0f).AsValueLike(Src);
    if (Src.GetType()->getScalarType()->isFloatTy())
      Zero = CallIntrinsic(kvt::copysign, {Zero, Src});
    else
      Zero = Src;
    Return(Select(Src.CmpNE(Src), WriterOperand(0.0f).AsValueLike(Src), Zero));
  }
};

class MaxWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override {
    WriterRegister A = GetArg(0, "src0"), B = GetArg(1, "src1");
    if (isFP(A.GetType())) {
      Return(CallIntrinsic(kvt::maxnum, {A, B.AdaptToType(A.GetType())}));
      return;
    }
    Return(Select(A.CmpLT(B), B, A));
  }
};

class MinWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override {
    WriterRegister A = GetArg(0, "src0"), B = GetArg(1, "src1");
    if (isFP(A.GetType())) {
      Return(CallIntrinsic(kvt::minnum, {A, B.AdaptToType(A.GetType())}));
      return;
    }
    Return(Select(A.CmpLT(B), A, B));
  }
};

// (y - x) * a + x, one multiply-add for floating point.
class MixWriter : public BuiltinClassWriter {
public:
  using BuiltinClassWriter::BuiltinClassWriter;
  void Build() override {
    WriterRegister X = GetArg(0, "X"), Y = GetArg(1, "Y"), A = GetArg(2, "A");
    WriterRegister T = Y.Sub(X);
    if (isFP(X.GetType())) {
      Return(Mad(T, A, X));
      return;
    }
    Return(T.Mul(A).Add(X));
  }
};

const BuiltinClassWriterEntry CommonClassRows[] = {
    {"clamp", RunClassWriter<ClampWriter>},
    {"degrees", RunClassWriter<DegreesWriter>},
    {"radians", RunClassWriter<RadiansWriter>},
    {"smoothstep", RunClassWriter<SmoothstepWriter>},
    {"step", RunClassWriter<StepWriter>},
    {"sign", RunClassWriter<SignWriter>},
    {"min", RunClassWriter<MinWriter>},
    {"max", RunClassWriter<MaxWriter>},
    {"mix", RunClassWriter<MixWriter>},
};

} // namespace

BuiltinClassWriterTable CommonClassWriterTable = {CommonClassRows,
                                                  std::size(CommonClassRows)};
