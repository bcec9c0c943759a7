//===- RemainderWriters.cpp - remquo, rem, fract and round ----------------===//
//
// The two remainders divide the significands bit by bit over the exponent
// difference, one quotient bit per step, and rebuild the result's encoding
// by hand; nothing is divided in floating point, so they are exact.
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

using vxmath::floatBits;
using vxmath::Infinity;
using vxmath::QuietNaN;
using vxmath::SignMask;

using vxmath::finiteMathOnly;
using vxmath::isHalf;

using vxmath::toFloat;
// The unbiased exponent of a float, as a signed integer.
Register unbiased(const Register &X) {
  // The exponent field less the bias: 8.0f has field 130 and gives 3. A zero or subnormal would
  // give -127, so the writers return for those before they get here.
  return As<Int>(To<UInt>(Inst::Exponent(X))) - Register(127);
}

} // namespace

// For x = 5 and y = 3 the division leaves quotient 1 and r = 2; since 2r = 4 exceeds 3, the
// quotient becomes 2 and the result 2 - 3 = -1.
void RemquoWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]), Y = toFloat(Args[1]);
  Register Quo = Args[2];
  var SX = As<Int>(X & Register(SignMask));
  var SQ = As<Int>(Y & Register(SignMask)) ^ SX;
  var Q = As<UInt>(Register(0u));
  var AY = As<Int>(Y & Register(0x7FFFFFFFu));
  if (!finiteMathOnly()) {
    // An infinite y passes this test: its exponent is above that of a finite x, so the division is
    // skipped and x comes back with quotient 0.
    Inst::If(!Inst::IsFinite(X) || Inst::IsNaN(Y));
    Inst::Store(Int32(0), Quo);
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
  }
  Inst::If(Inst::ExpZero(Y));
  Inst::Store(Int32(0), Quo);
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
  Inst::If(Inst::ExpZero(X));
  Inst::Store(Int32(0), Quo);
  Inst::Return(As<Float>(SX));
  Inst::EndIf();
  Inst::If(As<Int>(X) == As<Int>(Y));
  Inst::Store(Int32(1), Quo);
  Inst::Return(X & Register(SignMask));
  Inst::EndIf();

  var EX = unbiased(X), EY = unbiased(Y);
  var R = Inst::Abs(X);
  var D = Inst::Abs(Y);
  Inst::If(EX >= EY);
  {
    R = (X & Register(0x7FFFFFu)) | Register(0x3F800000u);
    D = (Y & Register(0x7FFFFFu)) | Register(0x3F800000u);
    var N = EX - EY;
    // R stays below 2D on entry to each step, so one subtraction is enough to bring it under D.
    // High bits shifted out of Q do no harm, as only the low seven are stored.
    Inst::While(N > Register(0));
    Q = Q << Register(1u);
    Inst::If(R >= D);
    R = R - D;
    Q = Q + Register(1u);
    Inst::EndIf();
    R = R * Register(2.0f);
    N = N - Register(1);
    Inst::EndWhile();
    Q = Q << Register(1u);
    // Strict, unlike the loop's test: when R equals D it is left whole, and the rounding below
    // then adds the last 1 to Q and brings r to zero.
    Inst::If(R > D);
    R = R - D;
    Q = Q + Register(1u);
    Inst::EndIf();
    // The remainder at the scale of y, rebuilt; a subnormal one exactly.
    Inst::If(R != Register(0.0f));
    // R's exponent field is still biased and EY is not, so their sum is the biased field of the
    // result. A sum of 0 or less needs the hidden bit made explicit and shifted down.
    EX = As<Int>(To<UInt>(Inst::Exponent(R))) + EY;
    R = R & Register(0x7FFFFFu);
    Inst::If(EX <= Register(0));
    EX = Inst::Abs(EX) + Register(1);
    R = R | Register(0x800000u);
    R = As<Float>(As<UInt>(R) >> As<UInt>(EX));
    EX = Int32(0);
    Inst::EndIf();
    R = R | As<Float>(EX << Register(23));
    Inst::EndIf();
  }
  Inst::EndIf();

  // 2r against |y| decides the rounding of the quotient.
  var T = R * Register(2.0f);
  // A subnormal r may double to zero in float arithmetic, so its bits are added as integers
  // instead.
  Inst::If(T == Register(0.0f));
  T = As<Float>(As<Int>(R) + As<Int>(R));
  Inst::If(!Inst::ExpZero(T));
  EX = EX | Register(1);
  Inst::While(As<UInt>(T) >= Register(0x1000000u));
  T = As<Float>(As<UInt>(T) >> Register(1u));
  EX = EX + Register(1);
  Inst::EndWhile();
  T = (T & Register(0x7FFFFFu)) | As<Float>(EX << Register(23));
  Inst::Else();
  T = Register(0.0f);
  Inst::EndIf();
  Inst::EndIf();
  Register BT = As<UInt>(T), UAY = As<UInt>(AY);
  // Ties go to the even quotient: x = 3, y = 2 arrives with Q = 1 and 2r = |y|, so Q becomes 2 and
  // r becomes 1 - 2 = -1.
  Inst::If(((UAY == BT) && Inst::Lsb(Q)) || UAY < BT);
  Q = Q + Register(1u);
  // r - |y| is negative; for a subnormal r it is below the normal range
  // too and flushes to -0 (the sign of x is applied below).
  R = Inst::Select(Inst::ExpZero(R), As<Float>(Register(SignMask)),
                   R - Inst::Abs(Y));
  Inst::EndIf();
  var QI = As<Int>(Q & Register(127u));
  Inst::Store(Inst::Select(SQ != Register(0), Int32(0) - QI, QI), Quo);
  Inst::Return(R ^ As<Float>(SX));
}

void GLSLRemWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]), Y = toFloat(Args[1]);
  var S = X & Register(SignMask);
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X) || Inst::IsNaN(Y));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
  }
  Inst::If(Inst::ExpZero(Y));
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
  // The magnitudes compare as integers because positive floats order like their encodings. Past
  // this point |x| >= |y|, so D below starts at zero or more.
  Inst::If(X == Register(0.0f) || Inst::IsInfinite(Y) ||
           As<Int>(Inst::Abs(Y)) > As<Int>(Inst::Abs(X)));
  Inst::Return(X);
  Inst::EndIf();
  var MX = As<Int>(Inst::Mantissa(X) | Register(0x800000u));
  var MY = As<Int>(Inst::Mantissa(Y) | Register(0x800000u));
  var EY = unbiased(Y);
  var D = unbiased(X) - EY;
  // Long division on 24-bit integer significands. MX stays below 2 * MY, so it fits a signed int
  // and the sign of T tells whether the subtraction is kept.
  Inst::While(D > Register(0));
  {
    var T = MX - MY;
    Inst::If(T == Register(0));
    Inst::Return(S);
    Inst::EndIf();
    MX = Inst::Select(Inst::SignBit(T), MX, T);
    MX = MX << Register(1);
    D = D - Register(1);
  }
  Inst::EndWhile();
  var T = MX - MY;
  MX = Inst::Select(Inst::SignBit(T), MX, T);
  Inst::If(MX == Register(0));
  Inst::Return(S);
  Inst::EndIf();
  // Brings the leading bit back to bit 23, lowering the exponent to match. For 7 and 2, MX ends as
  // 0x400000; one shift takes EY from 1 to 0, giving 1.0. MX must be nonzero or this would not
  // end.
  Inst::While(MX < Register(0x800000));
  MX = MX << Register(1);
  EY = EY - Register(1);
  Inst::EndWhile();
  Inst::If(EY >= Register(-126));
  Inst::Return(As<Float>((MX & Register(0x7FFFFF)) |
                         ((EY + Register(127)) << Register(23))) |
               S);
  Inst::EndIf();
  Inst::Return(S);
}

void FractWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]);
  bool HasPtr = Args.size() > 1;
  auto store = [&](const Register &V) {
    if (HasPtr)
      Inst::Store(V, Args[1]);
  };
  if (!finiteMathOnly()) {
    Inst::If(Inst::IsNaN(X));
    store(X);
    Inst::Return(X);
    Inst::EndIf();
    Inst::If(Inst::IsInfinite(X));
    store(Register(Infinity) | (X & Register(SignMask)));
    Inst::Return(X & Register(SignMask));
    Inst::EndIf();
  }
  Inst::If(To<UInt>(Inst::Exponent(X)) == Register(0u));
  store(X & Register(SignMask));
  Inst::Return(X & Register(SignMask));
  Inst::EndIf();
  var F = Inst::Floor(X);
  store(F);
  // For x between 0 and 1 the fraction is x itself; the floor has been stored already.
  Inst::If(F == Register(0.0f));
  Inst::Return(X);
  Inst::EndIf();
  var D = X - F;
  const float BelowOne = 0.99999994f; // 0x3f7fffff
  // A tiny negative x such as -1e-10f has floor -1, and x + 1 rounds to 1.0; the cap keeps the
  // result below one.
  Inst::Return(Inst::Select(D < Register(BelowOne), D, Register(BelowOne)));
}

void RoundWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(X);
    Inst::EndIf();
  }
  var A = Inst::Abs(X);
  var F = Inst::Floor(A);
  // Testing the fraction avoids adding 0.5 to x, which would round 0.49999997f up to 1. Halves go
  // away from zero: -2.5 becomes 3 here and -3 once the sign is restored.
  var R = Inst::Select(Inst::Frac(A) < Register(0.5f), F, F + Register(1.0f));
  Inst::Return(Inst::Call<2u, NoType>(CopysignWriter, R, X));
}
