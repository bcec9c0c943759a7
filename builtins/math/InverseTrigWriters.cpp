//===- InverseTrigWriters.cpp - asin, acos, atan2 and their pi forms ------===//
//
// asin and acos cut [0, 1] at fixed points and evaluate one odd or even
// polynomial per piece; next to 1 the piece is sqrt(1 - x*x) times a
// polynomial in |x|. The pi forms scale by 1/pi (acospi has its own outer
// piece); atan2 settles quadrants and special values around atan.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

#include <initializer_list>

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;
using namespace vxmath;

namespace {

using Args = SmallVector<var, 16>;

const unsigned PiOver2 = 0x3fc90fdb, Pi = 0x40490fdb, PiOver4 = 0x3f490fdb,
               ThreePiOver4 = 0x4016cbe4, OneOverPi = 0x3ea2f983;

// sqrt(1 - x*x) for |x| <= 1, with one rounding before the root.
Register complementRoot(const Register &X) {
  return Inst::Call<1u, NoType>(SqrtWriter, -Inst::Mad(X, X, Register(-1.0f)));
}

// asin's and acos's argument in float, NaN returned outside [-1, 1].
Register inDomain(Args &A, Register &AX) {
  Register X = A[0];
  if (isHalf(X))
    X = To<Float>(X);
  AX = Inst::Abs(X);
  Inst::If(AX > Register(1.0f));
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
  return X;
}

} // namespace

void AsinWriter(Args &A) {
  Register AX;
  Register X = inDomain(A, AX);
  Inst::If(X == Register(0.0f));
  Inst::Return(X);
  Inst::EndIf();

  // Every piece returns, so the tests follow one another.
  Inst::If(AX > floatBits(0x3e6147ae) && AX < floatBits(0x3e851eb8));
  {
    Register X2 = Inst::Mad(X, X, Register(0.0f));
    Register P = horner(X2, {0x3d578572, 0x3d981dfa, 0x3e2ab227, 0x3f7ffff9});
    Inst::Return(Inst::Mad(P, X, Register(0.0f)));
  }
  Inst::EndIf();
  Inst::If(AX < floatBits(0x3eb851ec));
  {
    Register X2 = Inst::Mad(X, X, Register(0.0f));
    Register P = horner(
        X2, {0x3d1f169c, 0x3d32d694, 0x3d99b090, 0x3e2aaa82, 0x3f800000});
    Inst::Return(Inst::Mad(P, X, Register(0.0f)));
  }
  Inst::EndIf();
  Inst::If(AX < floatBits(0x3f1eb852));
  {
    Register X2 = X * X;
    Register P = horner(X2, {0x3dbc499f, 0xbcd13bd9, 0x3d85a0dd, 0x3d9180ac,
                             0x3e2b0f18, 0x3f7fff08});
    Inst::Return(P * X);
  }
  Inst::EndIf();
  Inst::If(AX < floatBits(0x3f50a3d7));
  {
    Register X2 = X * X;
    Register P = horner(X2, {0x400b119e, 0xc0d71546, 0x41149dbc, 0xc0e48ab0,
                             0x40599b07, 0xbf5ee8ed, 0x3ea14fa1, 0x3f7d7197});
    Inst::Return(P * X);
  }
  Inst::EndIf();
  var W = Register(1.0f) - X * X;
  Inst::If(AX >= floatBits(0x3f7d70a4));
  W = (Register(1.0f) - X) * (Register(1.0f) + X);
  Inst::EndIf();
  Register S = Inst::Call<1u, NoType>(SqrtWriter, W);
  Register P =
      horner(AX, {0xbd0189d6, 0x3e3af607, 0xbefb9783, 0x3f6516ab, 0xbfc6f7e7});
  Inst::Return(Inst::Mad(S, P, floatBits(PiOver2)) | (X & u32(0x80000000u)));
}

void AcosWriter(Args &A) {
  Register AX;
  Register X = inDomain(A, AX);
  Inst::If(X == Register(1.0f));
  Inst::Return(Register(0.0f));
  Inst::EndIf();

  auto inner = [&](std::initializer_list<unsigned> C) {
    Register P = horner(X * X, C);
    Inst::Return(Inst::Mad(X, P, floatBits(PiOver2)));
  };
  // Every piece returns, so the tests follow one another.
  Inst::If(AX < floatBits(0x3eb851ec));
  inner({0xbd6244db, 0xbd974f6a, 0xbe2ab609, 0xbf7ffff9});
  Inst::EndIf();
  Inst::If(AX < floatBits(0x3f1eb852));
  inner({0xbdc35fbf, 0xbb627366, 0xbdb0ca4b, 0xbe293190, 0xbf800242});
  Inst::EndIf();
  Inst::If(AX < floatBits(0x3f50a3d7));
  inner({0xbfa96739, 0x4059b43e, 0xc07a6af0, 0x4015f074, 0xbf68825d, 0xbc315965,
         0xbf818eda});
  Inst::EndIf();
  // A Chebyshev fit of acos(a) / sqrt(1 - a*a) on [0.815, 1]: the
  // original coefficients (0x3d019c19 ...) reach 4.3 ulp next to 0.99.
  Register S = complementRoot(X);
  Register P =
      horner(AX, {0x3d01529f, 0xbe3ac439, 0x3efb75e0, 0xbf650c96, 0x3fc6f6c5}) *
      S;
  Inst::Return(Inst::Select(Inst::SignBit(X), floatBits(Pi) - P, P));
}

void AsinpiWriter(Args &A) {
  Register X = A[0];
  Inst::Return(Register(Inst::Call<1u, NoType>(AsinWriter, X)) *
               floatBits(OneOverPi));
}

void AcospiWriter(Args &A) {
  Register X = A[0];
  Register AX = Inst::Abs(X);
  // The outer piece gives -0 there.
  Inst::If(X == Register(1.0f));
  Inst::Return(Register(0.0f));
  Inst::EndIf();
  Inst::If(AX < floatBits(0x3f50a3d7));
  Inst::Return(Register(Inst::Call<1u, NoType>(AcosWriter, X)) *
               floatBits(OneOverPi));
  Inst::EndIf();
  // Fitted like acos's outer piece, to acos(a) / (pi sqrt(1 - a*a)): the
  // original coefficients (0x3c24c7ae ...) reach 4.2 ulp next to 0.98.
  Register S = complementRoot(X);
  Register P =
      horner(AX, {0x3c24a8a8, 0xbd6dcc6a, 0x3e2015ae, 0xbe91d136, 0x3efd542a}) *
      S;
  Inst::Return(Inst::Select(Inst::SignBit(X), Register(1.0f) - P, P));
}

void AtanpiWriter(Args &A) {
  Register X = A[0];
  Inst::Return(floatBits(OneOverPi) *
               Register(Inst::Call<1u, NoType>(AtanWriter, X)));
}

void Atan2Writer(Args &A) {
  Register X = A[1], Y = A[0];
  if (isHalf(X)) {
    X = To<Float>(X);
    Y = To<Float>(Y);
  }
  Register SY = Y & u32(0x80000000u);
  Register SX = As<Int>(X & u32(0x80000000u));
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(Y) || !Inst::IsFinite(X));
    Inst::If(Inst::IsNaN(X) || Inst::IsNaN(Y));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
    Inst::If(!Inst::IsFinite(Y));
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(SY | Inst::Select(X > Register(0.0f), floatBits(PiOver4),
                                   floatBits(ThreePiOver4)));
    Inst::EndIf();
    Inst::Return(SY | floatBits(PiOver2));
    Inst::EndIf();
    Inst::Return(Inst::Select(X > Register(0.0f), SY, SY | floatBits(Pi)));
    Inst::EndIf();
  }
  Inst::If(Inst::ExpZero(Y));
  Inst::Return(Inst::Select(SX != Register(0), floatBits(Pi), Register(0.0f)) |
               SY);
  Inst::EndIf();
  Inst::If(Inst::ExpZero(X));
  Inst::Return(SY | floatBits(PiOver2));
  Inst::EndIf();
  Register At = Inst::Call<1u, NoType>(AtanWriter, Y / X);
  Inst::If(X < Register(0.0f));
  Inst::Return(
      Inst::Select(Y > Register(0.0f), At + floatBits(Pi), At - floatBits(Pi)));
  Inst::EndIf();
  Inst::Return(At);
}

void Atan2piWriter(Args &A) {
  Register Y = A[0], X = A[1];
  Inst::Return(floatBits(OneOverPi) *
               Register(Inst::Call<2u, NoType>(Atan2Writer, Y, X)));
}
