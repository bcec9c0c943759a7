//===- PiScaledWriters.cpp - sinpi, cospi, erf and lgamma_r ---------------===//
//
// sinpi and cospi split x into the nearest integer n and r in [-1/2, 1/2]:
// the integer only decides the sign, and r goes through a short minimax
// polynomial of sin(pi r) or cos(pi r), switched at |r| = 1/4 to the
// complementary one. erf is two polynomials split at 1.75 and saturates at
// 3.4655. lgamma_r is lgamma with the sign of the gamma function beside it.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinsWriterPass.h"

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;
using namespace vxmath;

namespace {

using Args = SmallVector<var, 16>;

// x = n + r with |r| <= 1/2 and n the integer nearest to x.
void splitNearestInteger(const Register &X, var &N, var &R) {
  N = To<Int>(X);
  R = X - CastSIToFP(N, X.GetType()->getScalarType());
  Register Above = R > Register(0.5f), Below = R < Register(-0.5f);
  Inst::If(Above);
  R = R - Register(1.0f);
  N = N + Register(1);
  Inst::ElseIf(Below);
  R = R + Register(1.0f);
  N = N - Register(1);
  Inst::EndIf();
}

// sin(pi r) / r and cos(pi r) in z = r * r, highest degree first.
const unsigned SinCoefficients[] = {0xbf17acc9, 0x40233590, 0xc0a55df6,
                                    0x40490fdb};
const unsigned CosCoefficients[] = {0xbfa6fe9d, 0x4081d666, 0xc09de9bf,
                                    0x3f7fffff};

} // namespace

void SinpiWriter(Args &A) {
  Register X = A[0];
  if (isHalf(X))
    X = To<Float>(X);
  Register Sign = X & Register(0x80000000u);
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
  }
  // Every float from 2^23 on is an integer; sinpi of an integer is a zero
  // with the sign of x.
  Inst::If(Inst::Abs(X) >= Register(8388608.0f));
  Inst::Return(Sign);
  Inst::EndIf();
  var N = i32(0), R(0.0f);
  splitNearestInteger(X, N, R);
  Inst::If(R == Register(0.0f));
  Inst::Return(Sign);
  Inst::EndIf();
  var P(0.0f);
  Inst::If(Inst::Abs(R) < Register(0.25f));
  P = horner(R * R, SinCoefficients, HornerStep::Separate) * R;
  Inst::Else();
  {
    Register Q = Register(0.5f) - Inst::Abs(R);
    P = horner(Q * Q, CosCoefficients, HornerStep::Separate) |
        (R & Register(0x80000000u));
  }
  Inst::EndIf();
  Inst::If(Inst::Lsb(N));
  P = P ^ Register(0x80000000u);
  Inst::EndIf();
  Inst::Return(P);
}

void CospiWriter(Args &A) {
  Register X = A[0];
  bool Half = isHalf(X);
  auto literal = [&](float F) {
    Register L(F);
    return Half ? To<LLVMIRWriter::Half>(L) : L;
  };
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(Half ? As<LLVMIRWriter::Half>(As<UShort>(Register(0x7e00u)))
                      : floatBits(QuietNaN));
    Inst::EndIf();
  }
  Inst::If(X == literal(0.0f));
  Inst::Return(literal(1.0f));
  Inst::EndIf();
  Register AX = Inst::Abs(X);
  Inst::If(AX >= literal(16777216.0f));
  Inst::Return(literal(1.0f));
  Inst::EndIf();
  Inst::If(AX >= literal(8388608.0f));
  Inst::Return(Inst::Select(Inst::Lsb(X), literal(-1.0f), literal(1.0f)));
  Inst::EndIf();
  var N = i32(0), R = X;
  splitNearestInteger(X, N, R);
  var P = X;
  Inst::If(Inst::Abs(R) < literal(0.25f));
  P = horner(R * R, CosCoefficients, HornerStep::Fused, Half);
  Inst::Else();
  {
    Register Q = literal(0.5f) - Inst::Abs(R);
    P = horner(Q * Q, SinCoefficients, HornerStep::Fused, Half) * Q;
  }
  Inst::EndIf();
  // An odd n flips the sign, except of the +0 at n + 1/2.
  Register SignMask =
      Half ? As<UShort>(Register(0x8000u)) : Register(0x80000000u);
  Inst::If(Inst::Lsb(N) && P != literal(0.0f));
  P = P ^ SignMask;
  Inst::EndIf();
  Inst::Return(P);
}

void ErfWriter(Args &A) {
  Register X = A[0];
  if (isHalf(X))
    X = To<Float>(X);
  Register Sign = X & Register(0x80000000u);
  // The infinities saturate like every large argument.
  if (!finiteMathOnly()) {
    Inst::If(Inst::IsNaN(X));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
  }
  Register AX = Inst::Abs(X);
  Inst::If(AX >= floatBits(0x405dcad6));
  Inst::Return(Register(1.0f) | Sign);
  Inst::EndIf();
  // A zero with the sign of x: a subnormal x compares equal to zero on
  // this target and must not come back unflushed.
  Inst::If(X == Register(0.0f));
  Inst::Return(Sign);
  Inst::EndIf();
  static const unsigned Inner[] = {0xb687a17d, 0x38a350e1, 0xba461816,
                                   0x3ba6bcd6, 0xbcdb3b9d, 0x3de70241,
                                   0xbec092d1, 0x3f906eb9};
  // In |x| - 2.625 (exact over the whole piece): in |x| itself the
  // coefficients grow to 3 and the rounding of Horner's sums alone costs
  // some 50 ulp next to 3.4.
  static const unsigned Outer[] = {0x39324d5a, 0x39d9581e, 0xbb1941f6,
                                   0x3b8f1d63, 0xbbb098cd, 0x3b9f3c07,
                                   0xbb459eeb, 0x3a96ae59, 0x3f7ff28b};
  Inst::If(AX < floatBits(0x3fe00000));
  Inst::Return(horner(AX * AX, Inner) * X);
  Inst::EndIf();
  Inst::Return(horner(AX - Register(2.625f), Outer) | Sign);
}

void LgammaRWriter(Args &A) {
  Register X = A[0];
  Register SignP = A[1];
  if (isHalf(X))
    X = To<Float>(X);
  if (!finiteMathOnly()) {
    Inst::If(Inst::IsNaN(X));
    Inst::Store(i32(0), SignP);
    Inst::Return(X);
    Inst::EndIf();
  }
  // Gamma is negative between -2k-1 and -2k, where trunc(x) is even; at the
  // poles (and for -0) lgamma is +inf and the sign is +1.
  Register T = Inst::Abs(X) < Register(8388608.0f);
  Register N = To<Int>(X);
  Register NonInteger = CastSIToFP(N, X.GetType()) != X;
  Register Negative = (X < Register(0.0f)) && T && NonInteger && !Inst::Lsb(N);
  var S = i32(1);
  Inst::If(Negative);
  S = i32(-1);
  Inst::EndIf();
  Inst::Store(S, SignP);
  Inst::Return(Register(Inst::Call<1u, NoType>(LgammaWriter, X)));
}
