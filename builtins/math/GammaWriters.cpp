//===- GammaWriters.cpp - tgamma and lgamma -------------------------------===//
//
// Gamma of the fraction t of x comes from a polynomial for gamma(1 + t) on
// [0, 1); the integer part is carried by the recurrence, a product of exact
// factors (x - j, or |x + k| below zero) kept as a float pair and rescaled
// by 2^64 so that it never overflows. lgamma takes the logarithm of that
// up to 34 in magnitude and Stirling's series beyond, with the reflection
// formula for negative arguments.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/ExtendedPrecision.h"
#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinsWriterPass.h"

#include <iterator>

using namespace LLVMIRWriter;
using Internal::Register;
using namespace MathHelpers;

namespace {

using vxmath::f;
using vxmath::floatBits;
using vxmath::Infinity;
using vxmath::QuietNaN;
using vxmath::SignMask;

using vxmath::finiteMathOnly;
using vxmath::isHalf;

// gamma(1.5 + s) for s in [-0.5, 0.5], a Chebyshev fit of degree 11:
// relative error 1.3e-9 before rounding the coefficients.
const float GammaFit[] = {
    -0.010897694155573845f, 0.016331659629940987f, -0.016257043927907944f,
    0.02439010888338089f,   -0.03813110291957855f, 0.0588039755821228f,
    -0.07751535624265671f,  0.14463381469249725f,  -0.1072949692606926f,
    0.41481369733810425f,   0.032338399440050125f, 0.8862269520759583f};

Register gammaOnePlus(const Register &T) {
  var S = T - f(0.5f);
  var P = f(GammaFit[0]);
  for (unsigned I = 1; I < std::size(GammaFit); ++I)
    P = Inst::Mad(P, S, f(GammaFit[I]));
  return P;
}

// |gamma(x)| = G * 2^Count for finite x in (-50, 36), no pole; the sign is
// the caller's: negative when x < 0 and floor(x) is odd.
void gammaMagnitude(var &G, var &Count, const Register &X0) {
  var X = X0;
  var Fl = Inst::Floor(X);
  var T = X - Fl;
  var P = gammaOnePlus(T);
  var Hi = f(1.0f), Lo = f(0.0f);
  Count = Int32(0);
  Inst::If(X >= f(1.0f));
  {
    // gamma(x) = gamma(1 + t) * (x - 1) * ... * (x - (m - 1)).
    var J = Fl - f(1.0f);
    Inst::While(J >= f(1.0f));
    TwoProductAdd(Hi, Lo, X - J, Hi, Lo);
    PairRescale(Hi, Lo, Count);
    J = J - f(1.0f);
    Inst::EndWhile();
    G = P * (Hi + Lo);
  }
  Inst::Else();
  {
    // gamma(x) = gamma(t) / (|x| * |x + 1| * ... * |x + m - 1|).
    // The loop tests a var itself: only the comparison is evaluated per
    // iteration. Every x + k is exact.
    var S = X;
    Inst::While(S < f(0.0f));
    TwoProductAdd(Hi, Lo, Inst::Abs(S), Hi, Lo);
    PairRescale(Hi, Lo, Count);
    S = S + f(1.0f);
    Inst::EndWhile();
    // Reciprocals, not divisions: the target divides by one anyway, and
    // so every model of it rounds alike.
    G = (P * Inst::Recip(T)) * Inst::Recip(Hi + Lo);
    Count = Int32(0) - Count;
  }
  Inst::EndIf();
}

// ln(x) for x >= 34 by Stirling's series, without overflowing early.
Register stirling(const Register &X) {
  const float Ln2 = 0.693147182f;
  const float HalfLog2Pi = 0.918938517f;
  var L = Inst::Log2(X) * f(Ln2);
  var R = Inst::Recip(X);
  var R2 = R * R;
  var Series = R * (f(1.0f / 12) - R2 * (f(1.0f / 360) - R2 * f(1.0f / 1260)));
  return X * (L - f(1.0f)) - f(0.5f) * L + (f(HalfLog2Pi) + Series);
}

// |sin(pi x)|, reduced exactly to |x - rint(x)| <= 0.5 first.
Register sinPiMagnitude(const Register &X) {
  var R = Inst::Abs(X - (Inst::Floor(X + f(0.5f))));
  return Inst::SinHP(R * f(3.14159265f));
}

Register isNegativePole(const Register &X) {
  return X <= f(0.0f) && Inst::Floor(X) == X;
}

} // namespace

void TgammaWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (X.GetType()->getScalarType()->isHalfTy())
    X = To<Float>(X);
  if (!finiteMathOnly()) {
    Inst::If(Inst::IsNaN(X) || X == floatBits(Infinity | SignMask));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
    Inst::If(X == floatBits(Infinity));
    Inst::Return(X);
    Inst::EndIf();
  }
  Inst::If(X == f(0.0f));
  Inst::Return(floatBits(Infinity) | (X & Register(SignMask)));
  Inst::EndIf();
  Inst::If(isNegativePole(X));
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
  Inst::If(X >= f(36.0f));
  Inst::Return(floatBits(Infinity));
  Inst::EndIf();
  // Below zero the sign alternates between the poles.
  var Negative = X < f(0.0f) && IsOddInteger(Inst::Floor(X));
  var Sign = Inst::Select(Negative, floatBits(SignMask), f(0.0f));
  Inst::If(X <= f(-50.0f));
  Inst::Return(Sign);
  Inst::EndIf();
  var G = f(0.0f);
  var Count = Int32(0);
  gammaMagnitude(G, Count, X);
  const float Two64 = 18446744073709551616.0f, TwoM64 = 5.42101086e-20f;
  Inst::While(Count > Int32(0));
  G = G * f(Two64);
  Count = Count - Int32(64);
  Inst::EndWhile();
  Inst::While(Count < Int32(0));
  G = G * f(TwoM64);
  Count = Count + Int32(64);
  Inst::EndWhile();
  Inst::Return(G | Sign);
}

void LgammaWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (X.GetType()->getScalarType()->isHalfTy())
    X = To<Float>(X);
  if (!finiteMathOnly()) {
    Inst::If(Inst::IsNaN(X));
    Inst::Return(X);
    Inst::EndIf();
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(floatBits(Infinity));
    Inst::EndIf();
  }
  Inst::If(isNegativePole(X));
  Inst::Return(floatBits(Infinity));
  Inst::EndIf();
  Inst::If(X == f(1.0f) || X == f(2.0f));
  Inst::Return(f(0.0f));
  Inst::EndIf();
  Inst::If(X >= f(34.0f));
  Inst::Return(stirling(X));
  Inst::EndIf();
  const float Ln2 = 0.693147182f, Ln2Lo = -1.90465421e-09f;
  Inst::If(X <= f(-34.0f));
  {
    // ln|gamma(x)| = ln(pi) - ln|sin(pi x)| - ln(gamma(1 - x)).
    const float LnPi = 1.14472985f;
    var LnSin = Inst::Log2(sinPiMagnitude(X)) * f(Ln2);
    Inst::Return((f(LnPi) - LnSin) - stirling(f(1.0f) - X));
  }
  Inst::EndIf();
  var G = f(0.0f);
  var Count = Int32(0);
  gammaMagnitude(G, Count, X);
  var Y = Inst::Log2(G) + CastSIToFP(Count, Internal::Builder().getFloatTy());
  Inst::Return(Inst::Mad(Y, f(Ln2Lo), Y * f(Ln2)));
}
