//===- LogWriters.cpp - The logarithm writers and the precise core --------===//
//
// The table's log and log10 are one log2 each. LogCore, for the writers
// that need a logarithm well beyond float precision, reduces x = 2^e * m
// with m in (0.707, 1.414], divides m by the nearest of nine points c_i
// (a float-pair reciprocal), and sums e log_b(2), log_b(c_i) and a series
// in t = m / c_i - 1 as float pairs.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/LogWriters.h"
#include "builtins/math/ExtendedPrecision.h"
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

using vxmath::finiteMathOnly;
using vxmath::isHalf;

// Each pair of entries is 1 / c_i, where c_i is 0.6875, 0.75, 0.8125, 0.875, 1, 1, 1.125, 1.25 or
// 1.375: the lower edge of its cell of m, except that [0.9375, 1) takes 1. That makes log_b(c_i)
// zero on both sides of 1, so a tiny logarithm is not the difference of two larger numbers.
const unsigned RecipHi[9] = {0x3fba2e8c, 0x3faaaaab, 0x3f9d89d9,
                             0x3f924925, 0x3f800000, 0x3f800000,
                             0x3f638e39, 0x3f4ccccd, 0x3f3a2e8c};
const unsigned RecipLo[9] = {0xb33a2e8c, 0xb32aaaab, 0xb344ec4f, 0xb35b6db7, 0,
                             0,          0xb1e38e39, 0xb24ccccd, 0xb2ba2e8c};

// LogCHi + LogCLo is log_b(c_i) and C is the pair log_b(2). P runs from the highest power of t
// down; P[L] and P[L + 1] are the two halves of the linear coefficient, so L has to stay within
// 2..7. Base 10, with L = 4, gives a series of degree 5 whose linear term is 0.4342945 t.
struct LogBase {
  unsigned LogCHi[9], LogCLo[9];
  unsigned C[2];
  unsigned P[9];
  unsigned L;
};
const LogBase BaseE = {{0xbebfd7d2, 0xbe934b11, 0xbe549f6a, 0xbe08bc74, 0, 0,
                        0x3df1383b, 0x3e647fbe, 0x3ea30c5e},
                       {0x3184fd5d, 0x326cb247, 0x30dd4987, 0xb089f91f, 0, 0,
                        0x3162af2e, 0x31735344, 0x310717b1},
                       {0x3f317218, 0xb102e308},
                       {0xbdcb7175, 0x3e10fd2e, 0xbe2acf8f, 0x3e4ccfd7,
                        0xbe7ffff5, 0x3eaaaaaa, 0xbf000000, 0x3f800000, 0},
                       7};
const LogBase Base10 = {
    {0xbe26a1fc, 0xbdffdfe1, 0xbdb8ae86, 0xbd6d88f7, 0, 0, 0x3d51854f,
     0x3dc678c2, 0x3e0d9f39},
    {0xb09d6921, 0xb13bc780, 0xb16367b0, 0x30899541, 0, 0, 0xb09f6101,
     0xb0ef36fe, 0xb01b5843},
    {0x3e9a209b, 0xb2760860},
    {0x3d9f0cee, 0xbdde9a36, 0x3e1445e6, 0xbe5e5bdc, 0x3ede5bd9, 0, 0, 0, 0},
    4};
const LogBase Base2 = {{0xbf0a62b0, 0xbed47fcc, 0xbe995ff7, 0xbe4544c0, 0, 0,
                        0x3e2e00d2, 0x3ea4d3c2, 0x3eeb3a9f},
                       {0xb2fe68b0, 0x3267ef5a, 0xb15c3b9a, 0xb1abfbd3, 0, 0,
                        0xb140852f, 0x323cd1b9, 0x2f4ba83c},
                       {0x3f800000, 0},
                       {0x3e300bb9, 0xbe7568a7, 0x3e93d4ff, 0xbeb8ab4b,
                        0x3ef63846, 0xbf38aa3b, 0x3fb8aa3b, 0x32a57060, 0},
                       6};

// Returns Hi, or the pair (Hi, Lo) through Out when the core returns pairs.
void returnResult(vector &Out, const Register &Hi, const Register &Lo,
                  int Mode) {
  // Mode is tested while the body is being written, so the emitted code holds one form of return;
  // the float form drops Lo.
  if (Mode > 1) {
    Out[0] = Hi;
    Out[1] = Lo;
    Inst::Return(Out);
  } else {
    Inst::Return(Hi);
  }
}

} // namespace

// For x = 3 in base e, e = 1 and m = 1.5 become e = 2 and m = 0.75; the index is 4 - 3 = 1, c is
// 0.75, t is about 0, and the sum is 2 ln 2 + ln 0.75 = 1.0986. Special values return first, so
// the bit work sees positive normal floats only.
void LogCore(vxmath::WriterArgs &Args, unsigned char Base, int Mode) {
  var X = Args[0];
  bool HasLo = Args.size() >= 2;
  const LogBase &B = Base == 2 ? Base2 : Base == 10 ? Base10 : BaseE;
  // The tables' stack slots go in the entry block, before any branch, so
  // that a caller that inlines the core keeps them static.
  vector RHi(9), RLo(9), CHi(9), CLo(9), P(9), C(2), Out(2);
  for (unsigned I = 0; I < 9; ++I) {
    RHi[I] = floatBits(RecipHi[I]);
    RLo[I] = floatBits(RecipLo[I]);
    CHi[I] = floatBits(B.LogCHi[I]);
    CLo[I] = floatBits(B.LogCLo[I]);
    P[I] = floatBits(B.P[I]);
  }
  C[0] = floatBits(B.C[0]);
  C[1] = floatBits(B.C[1]);

  var Largest = isHalf(X) ? As<Half>(Register((unsigned short)0x7bffu))
                          : floatBits(0x7f7fffffu);
  Inst::If(X > Largest);
  returnResult(Out, floatBits(Infinity), f(0.0f), Mode);
  Inst::EndIf();
  // Tested before widening: the smallest half, 2^-24, has a zero exponent field and gives minus
  // infinity here, but would be a normal number as a float.
  Inst::If(Inst::ExpZero(X));
  returnResult(Out, floatBits(NegInfinity), f(0.0f), Mode);
  Inst::EndIf();
  Inst::If(X < vxmath::Literal(X, 0.0) || Inst::IsNaN(X));
  returnResult(Out, floatBits(QuietNaN), f(0.0f), Mode);
  Inst::EndIf();
  if (isHalf(X))
    X = To<Float>(X);
  var XLo = f(0.0f);
  if (HasLo)
    XLo = isHalf(Args[1]) ? To<Float>(Args[1]) : Register(Args[1]);

  var XB = As<UInt>(X);
  var E = As<Int>((XB & Register(0x7fffffffu)) >> Register(23u)) - Int32(127);
  var Frac = XB & Register(0x7fffffu);
  var M = As<Float>(Frac | Register(0x3f800000u));
  // Halving m above sqrt(2) keeps e at 0 just below 1: x = 0.99 splits into e = -1, m = 1.98 and
  // becomes e = 0, m = 0.99. Otherwise -log_b(2) and log_b(1.98) would nearly cancel, and m could
  // run past the nine cells.
  Inst::If(M > floatBits(0x3fb504f3u));
  E = E + Int32(1);
  M = As<Float>(Frac | Register(0x3f000000u));
  Inst::EndIf();
  var MLo = f(0.0f);
  // The low part has to be scaled by the same 2^-e as m, or the pair would no longer add up to the
  // reduced argument.
  if (HasLo) {
    Inst::If(XLo != f(0.0f));
    MLo = AddToExponent(XLo, Int32(0) - E);
    Inst::EndIf();
  }
  var I = As<Int>((As<UInt>(M) & Register(0x00f00000u)) >> Register(20u)) -
          Int32(3);
  var PHi = f(0.0f), PLo = f(0.0f);
  if (HasLo)
    PairMultiply(PHi, PLo, M, MLo, RHi[I], RLo[I]);
  else
    TwoProductAdd(PHi, PLo, M, RHi[I], RLo[I]);
  var T = f(0.0f), TLo = f(0.0f);
  PairAdd(T, TLo, PHi, PLo, f(-1.0f), f(0.0f));

  // The terms above the linear one are summed in plain float, since t lies between about -0.0625
  // and 0.125 and shrinks their rounding error. Pairs take over from the linear coefficient on.
  var Q = T * floatBits(B.P[0]) + floatBits(B.P[1]);
  for (unsigned K = 2; K < B.L; ++K)
    Q = T * Q + floatBits(B.P[K]);
  Q = Q * T;
  var QLo = f(0.0f);
  PairAddOrdered(Q, QLo, Q, f(0.0f), floatBits(B.P[B.L]),
                 floatBits(B.P[B.L + 1]));
  PairMultiply(Q, QLo, Q, QLo, T, TLo);

  var A = f(0.0f), ALo = f(0.0f);
  TwoProductAdd(A, ALo, CastSIToFP(E, f(0.0f).GetType()), C[0], C[1]);
  PairAdd(Q, QLo, A, ALo, Q, QLo);
  PairAddOrdered(Q, QLo, CHi[I], CLo[I], Q, QLo);
  returnResult(Out, Q, QLo, Mode);
}

void LogWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Log2(Args[0]) * vxmath::Literal(Args[0], 0.693147182));
}

void Log10Writer(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Log2(Args[0]) * vxmath::Literal(Args[0], 0.30103001));
}

// x^y as 2^(y log2 x), with no screening of special values, unlike NativePowrWriter.
void GLSLPowWriter(vxmath::WriterArgs &Args) {
  var L = Inst::Log2(Args[0]);
  L = L * To<Float>(Args[1]);
  Inst::Return(Inst::Exp2(L));
}

void PowrSpecialValues(var &X, const Register &Y) {
  Inst::If(Inst::SignBit(X) && !(X == f(-0.0f)));
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
  // x = 1 has to return before the infinite y case, whose comparisons leave 1 out and would answer
  // infinity instead of NaN.
  Inst::If(X == f(1.0f));
  Inst::Return(Inst::Select(Inst::IsFinite(Y), f(1.0f), floatBits(QuietNaN)));
  Inst::EndIf();
  X = X & Register(0x7fffffffu);
  if (!finiteMathOnly()) {
    // Adding 1 and masking with 254 sends the exponent fields 0 and 255 both to zero (1 and 256
    // lose their remaining bit) and leaves 1..254 nonzero, so one test finds zeros, subnormals,
    // infinities and NaNs. The mask also drops the sign bit of y.
    var EX = ((As<UInt>(X) >> Register(23u)) + Register(1u)) & Register(254u);
    var EY = ((As<UInt>(Y) >> Register(23u)) + Register(1u)) & Register(254u);
    Inst::If(EX == Register(0u) || EY == Register(0u));
    {
      Inst::If(Inst::IsNaN(Y) || Inst::IsNaN(X));
      Inst::Return(floatBits(QuietNaN));
      Inst::EndIf();
      Inst::If(Inst::ExpZero(Y));
      Inst::Return(
          Inst::Select(EX == Register(0u), floatBits(QuietNaN), f(1.0f)));
      Inst::EndIf();
      Inst::If(!Inst::IsFinite(Y));
      // The two sides cannot both hold, so != serves as an or: 2^-inf and 0.5^inf give 0, 2^inf
      // gives infinity.
      var Zero = (X > f(1.0f) && Y == floatBits(NegInfinity)) !=
                 (X < f(1.0f) && Y == floatBits(Infinity));
      Inst::Return(Inst::Select(Zero, f(0.0f), floatBits(Infinity)));
      Inst::EndIf();
      Inst::If(Inst::ExpZero(X));
      Inst::Return(Inst::Select(Y < f(0.0f), floatBits(Infinity), f(0.0f)));
      Inst::EndIf();
      Inst::If(!Inst::IsFinite(X));
      Inst::Return(Inst::Select(Y > f(0.0f), X, f(0.0f)));
      Inst::EndIf();
    }
    Inst::EndIf();
  } else {
    Inst::If(Inst::ExpZero(Y));
    Inst::Return(Inst::Select(Inst::ExpZero(X), floatBits(QuietNaN), f(1.0f)));
    Inst::EndIf();
    Inst::If(Inst::ExpZero(X));
    Inst::Return(Inst::Select(Y < f(0.0f), floatBits(Infinity), f(0.0f)));
    Inst::EndIf();
  }
}

void NativePowrWriter(vxmath::WriterArgs &Args) {
  var X = isHalf(Args[0]) ? To<Float>(Args[0]) : Register(Args[0]);
  var Y = isHalf(Args[1]) ? To<Float>(Args[1]) : Register(Args[1]);
  PowrSpecialValues(X, Y);
  Inst::Return(Inst::Exp2(Inst::Log2(X) * Y));
}
