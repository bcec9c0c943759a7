//===- RoundingWriters.cpp - Rounding and bit-level math writers ----------===//
//
// Bodies that work on the IEEE encoding of their float argument rather than
// on an approximation: they are exact. All but nan are scalar writers that
// the tables apply lane by lane.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/ExtendedPrecision.h"
#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinsWriterPass.h"

using namespace LLVMIRWriter;
using Internal::Register;
using MathHelpers::Int32;

namespace {

using vxmath::finiteMathOnly;
using vxmath::isHalf;
const unsigned SignMask = 0x80000000u;
const unsigned Infinity = 0x7F800000u;
const unsigned QuietNaN = 0x7FC00000u;
} // namespace

void RintWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (X.GetType()->getScalarType()->isHalfTy())
    X = To<Float>(X);
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(X);
    Inst::EndIf();
  }
  var A = Inst::Abs(X);
  var F = Inst::Frac(A);
  var I = A - F;
  var I1 = I + Register(1.0f);
  // Halving i (one off its exponent field) leaves a fraction 0.5 exactly
  // when i is odd.
  Inst::If(F == Register(0.5f));
  F = Inst::Select(I == Register(0.0f), Register(0.0f),
                   Inst::Frac(As<Float>(As<UInt>(I) - Register(0x00800000u))));
  Inst::EndIf();
  var R = Inst::Select(F < Register(0.5f), I, I1);
  Inst::Return(R | (X & Register(SignMask)));
}

void ModfWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (X.GetType()->getScalarType()->isHalfTy())
    X = To<Float>(X);
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    var Inf = Inst::IsInfinite(X);
    Inst::Store(Inst::Select(Inf, X, As<Float>(Register(QuietNaN))), Args[1]);
    Inst::Return(Inst::Select(Inf, Register(0.0f) | (X & Register(SignMask)),
                              As<Float>(Register(QuietNaN))));
    Inst::EndIf();
  }
  var S = X & Register(SignMask);
  var A = Inst::Abs(X);
  var F = Inst::Frac(A);
  var I = A - F;
  Inst::Store(I | S, Args[1]);
  Inst::Return(F | S);
}

void LdexpWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (X.GetType()->getScalarType()->isHalfTy())
    X = To<Float>(X);
  var K = As<Int>(Args[1]);
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(X);
    Inst::EndIf();
  }
  var Sign = X & Register(SignMask);
  Inst::If(Inst::ExpZero(X));
  Inst::Return(Sign);
  Inst::EndIf();
  var E = As<Int>(To<UInt>(Inst::Exponent(X)));
  K = Inst::Max(Inst::Min(K, Int32(255)), Int32(-255));
  K = K + E;
  Inst::If(K >= Register(255));
  Inst::Return(Sign | Register(Infinity));
  Inst::EndIf();
  // Below the normal range the result flushes to a zero of x's sign.
  Inst::If(K < Register(1));
  Inst::Return(Sign);
  Inst::EndIf();
  Inst::Return(
      As<Float>((K << Register(23)) | As<Int>(X & Register(0x807FFFFFu))));
}

void FrexpWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (X.GetType()->getScalarType()->isHalfTy())
    X = To<Float>(X);
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Store(Int32(0), Args[1]);
    Inst::Return(X);
    Inst::EndIf();
  }
  Inst::If(Inst::ExpZero(X));
  Inst::Store(Int32(0), Args[1]);
  Inst::Return(X & Register(SignMask));
  Inst::EndIf();
  var E = As<Int>((As<UInt>(X) & Register(0x7F800000u)) >> Register(23u));
  Inst::Store(E - Register(126), Args[1]);
  Inst::Return((X & Register(0x807FFFFFu)) | Register(0x3F000000u));
}

namespace {
// nextafter of halves steps a half: their encodings, as ints ordered like
// the values (-0 and +0 both 0), move one toward y's.
void nextafterHalf(const Register &X, const Register &Y) {
  Inst::If(Inst::IsNaN(To<Float>(X)));
  Inst::Return(X);
  Inst::EndIf();
  var HX = To<Int>(As<UShort>(X)), HY = To<Int>(As<UShort>(Y));
  // Equal values, zeros of either sign included, give y.
  Inst::If(Inst::IsNaN(To<Float>(Y)) || (HX ^ HY) == Register(0) ||
           ((HX | HY) & Register(0x7FFF)) == Register(0));
  Inst::Return(Y);
  Inst::EndIf();
  auto Ordered = [](const Register &H) {
    Register Magnitude = H & Register(0x7FFF);
    return Inst::Select((H & Register(0x8000)) == Register(0), Magnitude,
                        Register(0) - Magnitude);
  };
  var OX = Ordered(HX), OY = Ordered(HY);
  OX = Inst::Select(OX < OY, OX + Register(1), OX - Register(1));
  var Bits =
      Inst::Select(OX < Register(0), (Register(0) - OX) | Register(0x8000), OX);
  // Stepping to zero keeps the sign of x.
  Bits = Inst::Select(OX == Register(0), HX & Register(0x8000), Bits);
  Inst::Return(As<Half>(To<UShort>(Bits)));
}
} // namespace

void NextafterWriter(vxmath::WriterArgs &Args) {
  var X = Args[0], Y = Args[1];
  if (X.GetType()->getScalarType()->isHalfTy()) {
    nextafterHalf(X, Y);
    return;
  }
  var IX = As<Int>(X), IY = As<Int>(Y);
  Inst::If(Inst::IsNaN(X));
  Inst::Return(X);
  Inst::EndIf();
  // Equal values, zeros of either sign included, give y.
  Inst::If(Inst::IsNaN(Y) || (IX ^ IY) == Register(0) ||
           ((IX | IY) & Register(0x7FFFFFFF)) == Register(0));
  Inst::Return(Y);
  Inst::EndIf();
  // From a zero the next float is the smallest subnormal toward y.
  Inst::If((IX & Register(0x7FFFFFFF)) == Register(0));
  Inst::Return(As<Float>((IY & As<Int>(Register(SignMask))) | Register(1)));
  Inst::EndIf();
  Register Bias = As<Int>(Register(SignMask));
  IX = Inst::Select(IX < Register(0), Bias - IX, IX);
  IY = Inst::Select(IY < Register(0), Bias - IY, IY);
  IX = Inst::Select(IX < IY, IX + Register(1), IX - Register(1));
  IX = Inst::Select(IX < Register(0), Bias - IX, IX);
  // Stepping to zero keeps the sign of x.
  IX = Inst::Select(IX == Register(0), As<Int>(X) & Bias, IX);
  Inst::Return(As<Float>(IX));
}

namespace {
// minmag and maxmag: the argument of smaller (larger) magnitude, else
// fmin (fmax). A NaN operand loses to the other one.
void magnitudeChoice(vxmath::WriterArgs &Args, bool Larger) {
  var X = Args[0], Y = Args[1];
  if (X.GetType()->getScalarType()->isHalfTy()) {
    X = To<Float>(X);
    Y = To<Float>(Y);
  }
  if (!finiteMathOnly()) {
    var NX = Inst::IsNaN(X), NY = Inst::IsNaN(Y);
    Inst::If(NX && NY);
    Inst::Return(As<Float>(Register(QuietNaN)));
    Inst::EndIf();
    Inst::If(NX);
    Inst::Return(Y);
    Inst::EndIf();
    Inst::If(NY);
    Inst::Return(X);
    Inst::EndIf();
  }
  var AX = As<UInt>(Inst::Abs(X)), AY = As<UInt>(Inst::Abs(Y));
  Inst::If((AX ^ AY) == Register(0u));
  Inst::Return(Larger ? Inst::Max(X, Y) : Inst::Min(X, Y));
  Inst::EndIf();
  Register SX = As<Int>(AX), SY = As<Int>(AY);
  Inst::Return(Inst::Select(Larger ? SX > SY : SX < SY, X, Y));
}
} // namespace

void MinmagWriter(vxmath::WriterArgs &Args) { magnitudeChoice(Args, false); }
void MaxmagWriter(vxmath::WriterArgs &Args) { magnitudeChoice(Args, true); }

void NanWriter(vxmath::WriterArgs &Args) {
  Register Code = As<UInt>(Args[0]);
  Inst::Return(As<Float>((Code | Register(Infinity)) | Register(0x00400000u)));
}

void QuantizeToF16Writer(vxmath::WriterArgs &Args) {
  var X = Args[0];
  Inst::If(Inst::IsNaN(X));
  Inst::Return(X);
  Inst::EndIf();
  var A = Inst::Abs(X);
  // Below 65520 a magnitude rounds to at most 65504, the largest half.
  Inst::If(A >= Register(65520.0f));
  Inst::Return((X & Register(SignMask)) | Register(Infinity));
  Inst::EndIf();
  Inst::If(A < Register(6.10351562e-05f));
  Inst::Return(X & Register(SignMask));
  Inst::EndIf();
  Inst::Return(Inst::CallKVTQuantizeToF16Func(X));
}
