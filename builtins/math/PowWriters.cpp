//===- PowWriters.cpp - pow, powr, rootn, pown and cbrt -------------------===//
//
// Each writer settles its function's IEEE cases first. pow, powr and rootn
// then raise through 2^(y log2 x), the logarithm a float pair from the
// precise core so that y times it keeps its error term; pown squares float
// pairs with exponent counters; cbrt refines an exp2/log2 estimate by one
// Newton step.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/ExtendedPrecision.h"
#include "builtins/math/LogWriters.h"
#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinsWriterPass.h"

using namespace LLVMIRWriter;
using Internal::Register;
using namespace MathHelpers;

namespace {

using vxmath::f;
using vxmath::floatBits;
using vxmath::Infinity;
using vxmath::NegInfinity;
using vxmath::QuietNaN;
using vxmath::SignMask;

using vxmath::finiteMathOnly;
using vxmath::isHalf;

using vxmath::toFloat;
// Zero exactly when the exponent field is 0 or 255.
Register exponentClass(const Register &X) {
  return ((As<UInt>(X) >> Register(23u)) + Register(1u)) & Register(254u);
}
Register biasedExponent(const Register &X) {
  return As<Int>((As<UInt>(X) >> Register(23u)) & Register(255u));
}
Register negZero() { return floatBits(SignMask); }

void log2Pair(vxmath::WriterArgs &Args) { LogCore(Args, 2, 2); }

// 2^(y log2 x), with the sign of an odd power of a negative x.
void powCore(vxmath::WriterArgs &Args) {
  // The integer test rounds by 2^23, and the product keeps its error term.
  ExactArithmetic Exact;
  var X = toFloat(Args[0]), Y = toFloat(Args[1]);
  var S = f(1.0f);
  var AY = Inst::Abs(Y);
  const float Two23 = 8388608.0f;
  var Integral = AY >= f(Two23) || ((AY + f(Two23)) - f(Two23)) == AY;
  Inst::If(X < f(0.0f) && !Integral);
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
  Inst::If(X < f(0.0f));
  X = -X;
  S = Inst::Select(IsOddInteger(Y), f(-1.0f), f(1.0f));
  Inst::EndIf();
  Inst::If(Y > floatBits(0x4ec9244au));
  Inst::Return(
      Inst::Select(X == f(1.0f), X,
                   Inst::Select(X >= f(1.0f), floatBits(Infinity), f(0.0f))) *
      S);
  Inst::EndIf();
  Inst::If(Y < floatBits(0xce49244bu));
  Inst::Return(
      Inst::Select(X == f(1.0f), X,
                   Inst::Select(X >= f(1.0f), f(0.0f), floatBits(Infinity))) *
      S);
  Inst::EndIf();
  var L = Register(Inst::Call<1u, Float2>(log2Pair, X));
  var H = f(0.0f), HL = f(0.0f);
  PairMultiply(H, HL, L[0], L[1], Y, f(0.0f));
  // 2^h for h rounded up to 128 would overflow where h + hl does not.
  var Big = H > f(127.0f);
  H = Inst::Exp2(Inst::Select(Big, H - f(1.0f), H));
  HL = Inst::Exp2(HL) * Inst::Select(Big, f(2.0f), f(1.0f));
  Inst::If(!Inst::IsInfinite(HL) && HL != f(0.0f));
  H = H * HL;
  Inst::EndIf();
  Inst::Return(H * S);
}

Register callPowCore(const Register &X, const Register &Y) {
  return Inst::Call<2u, Float>(powCore, X, Y);
}

// x zero or subnormal to a finite power y.
Register zeroPower(const Register &X, const Register &Y) {
  var Z = Inst::Select(IsOddInteger(Y), X & negZero(), f(0.0f));
  Inst::If(Y < f(0.0f));
  Z = Inst::Recip(Z);
  Inst::EndIf();
  return Z;
}

} // namespace

void PowWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]), Y = toFloat(Args[1]);
  Inst::If(X == f(1.0f) || Inst::ExpZero(Y));
  Inst::Return(f(1.0f));
  Inst::EndIf();
  if (!finiteMathOnly()) {
    var EX = exponentClass(X), EY = exponentClass(Y);
    Inst::If(EX == Register(0u) || EY == Register(0u));
    {
      Inst::If(Inst::IsNaN(Y) || Inst::IsNaN(X));
      Inst::Return(floatBits(QuietNaN));
      Inst::EndIf();
      Inst::If(!Inst::IsFinite(Y));
      Inst::If(X == f(-1.0f));
      Inst::Return(f(1.0f));
      Inst::EndIf();
      Inst::Return(Inst::Select((Inst::Abs(X) > f(1.0f)) != !Inst::SignBit(Y),
                                f(0.0f), floatBits(Infinity)));
      Inst::EndIf();
      Inst::If(!Inst::IsFinite(X));
      Inst::If(X > f(0.0f));
      Inst::Return(Inst::Select(Y > f(0.0f), floatBits(Infinity), f(0.0f)));
      Inst::EndIf();
      var A = Inst::Select(Y > f(0.0f), floatBits(NegInfinity), negZero());
      var B = Inst::Select(IsOddInteger(Y), f(0.0f), negZero());
      Inst::Return(A ^ B);
      Inst::EndIf();
      Inst::Return(zeroPower(X, Y));
    }
    Inst::EndIf();
  } else {
    Inst::If(Inst::ExpZero(X));
    Inst::Return(zeroPower(X, Y));
    Inst::EndIf();
  }
  Inst::Return(callPowCore(X, Y));
}

void PowrWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]), Y = toFloat(Args[1]);
  PowrSpecialValues(X, Y);
  Inst::Return(callPowCore(X, Y));
}

void RootnWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]);
  var N = To<Int>(Args[1]);
  var Odd = (N & Int32(1)) != Int32(0);
  var XSign = X & negZero();
  if (!finiteMathOnly()) {
    Inst::If(N == Int32(0));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
    Inst::If(!Inst::IsFinite(X));
    Inst::If(Inst::IsNaN(X));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
    var R = Inst::Select(N < Int32(0), f(0.0f), floatBits(Infinity));
    Inst::If(Inst::SignBit(X));
    Inst::Return(Inst::Select(Odd, R | negZero(), floatBits(QuietNaN)));
    Inst::EndIf();
    Inst::Return(R);
    Inst::EndIf();
  }
  Inst::If(N == Int32(1));
  Inst::Return(X);
  Inst::EndIf();
  Inst::If(Inst::ExpZero(X));
  var R = Inst::Select(N < Int32(0), floatBits(Infinity), f(0.0f));
  Inst::Return(Inst::Select(Odd, R | XSign, R));
  Inst::EndIf();
  Inst::If(!Odd && Inst::SignBit(X));
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
  // The cube root of the smallest normal is 2^-42 exactly.
  Inst::If((As<UInt>(X) & Register(0x7fffffffu)) == Register(0x00800000u) &&
           N == Int32(3));
  Inst::Return(floatBits(0x2a800000u) | XSign);
  Inst::EndIf();
  var Root =
      callPowCore(Inst::Abs(X), Inst::Recip(CastSIToFP(N, f(0.0f).GetType())));
  Inst::Return(Inst::Select(Odd, Root | XSign, Root));
}

void PownWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]);
  var N = To<Int>(Args[1]);
  var Odd = (N & Int32(1)) != Int32(0);
  Inst::If(N == Int32(0));
  Inst::Return(f(1.0f));
  Inst::EndIf();
  Inst::If(N == Int32(1));
  Inst::Return(X);
  Inst::EndIf();
  Inst::If(N == Int32(2));
  Inst::Return(Inst::Select(Inst::Abs(X) > floatBits(0x5f7fffffu),
                            floatBits(Infinity), X * X));
  Inst::EndIf();
  Inst::If(N == Int32(-1));
  Inst::Return(Inst::Recip(X));
  Inst::EndIf();
  if (!finiteMathOnly()) {
    Inst::If(Inst::IsInfinite(X));
    Inst::If(X > f(0.0f));
    Inst::Return(Inst::Select(N > Int32(0), X, f(0.0f)));
    Inst::EndIf();
    Inst::Return(Inst::Select(N > Int32(0), Inst::Select(Odd, X, -X),
                              Inst::Select(Odd, negZero(), f(0.0f))));
    Inst::EndIf();
    Inst::If(Inst::IsNaN(X));
    Inst::Return(X);
    Inst::EndIf();
  }
  Inst::If(X == f(0.0f));
  Inst::If(N < Int32(0));
  Inst::Return(Inst::Select(Odd, Inst::Recip(X), floatBits(Infinity)));
  Inst::EndIf();
  Inst::Return(Inst::Select(Odd, X & negZero(), f(0.0f)));
  Inst::EndIf();
  var Sign = f(0.0f);
  Inst::If(X < f(0.0f));
  X = Inst::Abs(X);
  Sign = Inst::Select(Odd, negZero(), f(0.0f));
  Inst::EndIf();

  var P = f(1.0f), PL = f(0.0f), PE = Int32(0);
  var B = X, BL = f(0.0f), BE = Int32(0);
  var K = Inst::Select(N < Int32(0), Int32(0) - N, N);
  Inst::If(K < Int32(0));
  K = Int32(0x7fffffff);
  Inst::EndIf();
  auto tooFar = [&]() {
    var S = PE + BE;
    return Inst::Select(S < Int32(0), Int32(0) - S, S) >= Int32(512);
  };
  Inst::While(K >= Int32(2));
  {
    Inst::If((K & Int32(1)) != Int32(0));
    PairRescale(P, PL, PE);
    PairRescale(B, BL, BE);
    P = P * B;
    PE = PE + BE;
    Inst::EndIf();
    PairRescale(B, BL, BE);
    PairMultiply(B, BL, B, BL, B, BL);
    BE = BE * Int32(2);
    K = K >> Int32(1);
    Inst::If(tooFar());
    K = Int32(1);
    Inst::EndIf();
  }
  Inst::EndWhile();
  // Past 2^512 either way the result is certain to overflow or underflow.
  Inst::If(tooFar());
  {
    var Huge = (PE + BE > Int32(0)) == (N > Int32(0));
    var R = Inst::Select(Huge, floatBits(Infinity), f(0.0f));
    Inst::Return(R | Sign);
  }
  Inst::EndIf();
  // The significands multiply in [1, 4) and the exponents go to the
  // counter: a product of the high parts that overflows float is no sign
  // that the scaled result does.
  auto normalize = [](var &V, var &Count) {
    Count = Count + biasedExponent(V) - Int32(127);
    V = As<Float>((As<UInt>(V) & Register(0x007fffffu)) |
                  Register(0x3f800000u));
  };
  normalize(P, PE);
  normalize(B, BE);
  P = P * B;
  PE = PE + BE;
  Inst::If(N < Int32(0));
  P = Inst::Recip(P);
  PE = Int32(0) - PE;
  Inst::EndIf();
  P = P ^ Sign;
  var E = biasedExponent(P) - Int32(1) + PE;
  var R = AddToExponent(P, PE);
  Inst::If(Inst::IsNaN(R));
  R = P * floatBits(Infinity);
  Inst::EndIf();
  // Below the normal range the zero keeps the sign of an odd power.
  Inst::Return(Inst::Select(E >= Int32(0), R, Sign));
}

void CbrtWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  bool Half = X.GetType()->getScalarType()->isHalfTy();
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(X);
    Inst::EndIf();
  }
  var A = Inst::Abs(X);
  var T = Inst::Exp2(Inst::Log2(A) * vxmath::Literal(X, 0.333333343));
  var T2 = T * T;
  // A zero (or an estimate that underflows) keeps x's sign.
  Inst::If(T2 == vxmath::Literal(X, 0.0));
  Inst::Return(X &
               (Half ? Register((unsigned short)0x8000u) : Register(SignMask)));
  Inst::EndIf();
  var C = Inst::Recip(T2);
  C = C * (-A);
  C = C + T;
  var R = vxmath::Literal(X, -0.333333343) * C + T;
  Inst::Return(R | (X & (Half ? Register((unsigned short)0x8000u)
                              : Register(SignMask))));
}
