//===- HyperbolicWriters.cpp - sinh, cosh, tanh and their inverses --------===//
//
// Near zero each function is its argument or a short polynomial; in the
// middle sinh and cosh take the halved exponential of |x| and -|x|, tanh
// one exponential of 2x, atanh two log1p; beyond fixed bounds they
// saturate. asinh and acosh carry x*x -+ 1, its square root and the sum
// with |x| as float pairs into the precise natural logarithm, so that
// nothing is lost to cancellation. The GLSL forms are the plain formulas
// on the square root and the table logarithm.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/ExpWriters.h"
#include "builtins/math/ExtendedPrecision.h"
#include "builtins/math/LogWriters.h"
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
using vxmath::horner;
using vxmath::Infinity;
using vxmath::NegInfinity;
using vxmath::QuietNaN;
using vxmath::SignMask;

using vxmath::finiteMathOnly;
using vxmath::isHalf;

Register halfBits(unsigned short B) { return As<Half>(Register(B)); }
const unsigned Ln2 = 0x3f317218u;
const unsigned Identity = 0x3a6057c7u; // below it sinh and tanh are x
const unsigned SinhCoshOverflow = 0x42b2d4fdu;
const unsigned SinhCoshPolyBound = 0x3fc00000u; // 1.5
const unsigned SecondExpNegligible = 0x40ff1aa0u;
const unsigned AsinhCoshLarge = 0x44dac8e0u; // ln(2x) from here on

using vxmath::signOf;
using vxmath::toFloat;

const unsigned SinhPoly[] = {0x36422719, 0x394fc8de, 0x3c08894c, 0x3e2aaaa8,
                             0x3f800000};
const unsigned CoshPoly[] = {0x37dc86d5, 0x3ab5b161, 0x3d2aac9e, 0x3efffff3,
                             0x3f800000};
const unsigned TanhPoly[] = {0xbc11371b, 0x3cb327a4, 0xbd5d0dd1,
                             0x3e088889, 0xbeaaaaab, 0x3f800000};
const unsigned AsinhPoly[] = {0xbd1b89c2, 0x3d989340, 0xbe2aa75c, 0x3f7fffff};

// Another writer's body as a generated helper of the argument's type.
Register call1(BuiltinWriterFn W, const Register &A) {
  return Inst::Call<1u, NoType>(W, A);
}
Register call2(BuiltinWriterFn W, const Register &A, const Register &B) {
  return Inst::Call<2u, NoType>(W, A, B);
}

Register expHalf(const Register &A) { return call1(ExpHalfWriter, A); }

// The quiet NaN for a NaN x, unless finite math only is set.
void returnNaNOfNaN(const Register &X) {
  if (finiteMathOnly())
    return;
  Inst::If(Inst::IsNaN(X));
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
}

// sqrt(x*x + 1) + |x| as a pair: x*x + 1 exactly, its square root from the
// rounded reciprocal square root of the significand and one Newton step in
// pairs, scaled back by half the exponent.
void asinhArgument(var &Hi, var &Lo, const Register &X, const Register &AX) {
  var H = f(0.0f), L = f(0.0f);
  DekkerSplit(H, L, X, X);
  PairAddOrdered(H, L, H, L, f(1.0f), f(0.0f));
  var HB = As<UInt>(H);
  var E = As<Int>((HB & Register(0x7f800000u)) >> Register(23u)) - Int32(127);
  var M = As<Float>((HB & Register(0x7fffffu)) | Register(0x3f800000u));
  Inst::If((E & Int32(1)) != Int32(0));
  E = E + Int32(1);
  M = M * f(0.5f);
  Inst::EndIf();
  E = Inst::AShr(E, Int32(1));
  Register S = As<Float>((E + Int32(127)) << Int32(23));
  var R = Inst::Rsqrt(M);
  var P = f(0.0f), Q = f(0.0f);
  DekkerSplit(H, L, R, R);
  DekkerSplit(P, Q, M, R);
  PairMultiply(H, L, P, Q, H, L);
  P = H * f(-0.5f);
  Q = L * f(-0.5f);
  var A = f(0.0f), B = f(0.0f);
  TwoSum(A, B, R, R * f(0.5f));
  PairAdd(H, L, A, B, P, Q);
  PairMultiply(H, L, M, f(0.0f), H, L);
  H = H * S;
  L = L * S;
  PairAdd(Hi, Lo, H, L, AX, f(0.0f));
}

} // namespace

void SinhWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]);
  returnNaNOfNaN(X);
  var A = Inst::Abs(X);
  Inst::If(A < floatBits(Identity));
  Inst::Return(X);
  Inst::EndIf();
  // The bound itself overflows too (sinh of it is 3.4028456e38), where e^x/2
  // would come back with an all-ones exponent: a NaN.
  Inst::If(X >= floatBits(SinhCoshOverflow));
  Inst::Return(floatBits(Infinity));
  Inst::EndIf();
  Inst::If(X <= floatBits(SinhCoshOverflow | SignMask));
  Inst::Return(floatBits(NegInfinity));
  Inst::EndIf();
  Inst::If(A < floatBits(SinhCoshPolyBound));
  Inst::Return(horner(X * X, SinhPoly) * X);
  Inst::EndIf();
  var H = expHalf(A);
  Inst::If(A > floatBits(SecondExpNegligible));
  Inst::Return(H | signOf(X));
  Inst::EndIf();
  Inst::Return((H - expHalf(-A)) | signOf(X));
}

void CoshWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]);
  returnNaNOfNaN(X);
  var A = Inst::Abs(X);
  Inst::If(X == f(0.0f));
  Inst::Return(f(1.0f));
  Inst::EndIf();
  Inst::If(A >= floatBits(SinhCoshOverflow));
  Inst::Return(floatBits(Infinity));
  Inst::EndIf();
  Inst::If(A < floatBits(SinhCoshPolyBound));
  Inst::Return(horner(X * X, CoshPoly));
  Inst::EndIf();
  var H = expHalf(A);
  Inst::If(A > floatBits(SecondExpNegligible));
  Inst::Return(H);
  Inst::EndIf();
  Inst::Return(H + expHalf(-A));
}

void TanhWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]);
  returnNaNOfNaN(X);
  Inst::If(X >= floatBits(0x4118e91fu));
  Inst::Return(f(1.0f));
  Inst::EndIf();
  Inst::If(X <= floatBits(0xc118e91fu));
  Inst::Return(f(-1.0f));
  Inst::EndIf();
  var A = Inst::Abs(X);
  Inst::If(A < floatBits(Identity));
  Inst::Return(X);
  Inst::EndIf();
  Inst::If(A < floatBits(0x3eb33333u));
  Inst::Return((horner(X * X, TanhPoly) * X) | signOf(X));
  Inst::EndIf();
  // In |x|, the sign put back: tanh is odd, and moving a negative result
  // one unit toward zero took it to 5.4 ulp near -0.45.
  var E = call1(ExpWriter, A * f(2.0f));
  var T = (E - f(1.0f)) * Inst::Recip(E + f(1.0f));
  Inst::Return(T | signOf(X));
}

void AtanhWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]);
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
  }
  var A = Inst::Abs(X);
  Inst::If(A == f(1.0f));
  Inst::Return(floatBits(Infinity) | signOf(X));
  Inst::EndIf();
  Inst::If(A > f(1.0f));
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
  Inst::If(X == f(0.0f));
  Inst::Return(X);
  Inst::EndIf();
  var U = call1(Log1pWriter, A);
  var V = call1(Log1pWriter, -A);
  Inst::Return((f(0.5f) * (U - V)) | signOf(X));
}

void AsinhWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (isHalf(X)) {
    Inst::If(X == vxmath::Literal(X, 0.0));
    Inst::Return(X);
    Inst::EndIf();
    var A = Inst::Abs(X);
    Inst::If(A > halfBits(0x7bffu));
    Inst::Return(Inst::Select(X > vxmath::Literal(X, 0.0), halfBits(0x7c00u),
                              halfBits(0xfc00u)));
    Inst::EndIf();
    // In |x|: sqrt(x*x + 1) + x cancels for negative x, to 0 from -2^12.
    var AF = To<Float>(A);
    var S = call1(SqrtWriter, Inst::Mad(AF, AF, f(1.0f)));
    var R = call1(LogWriter, S + AF);
    Inst::Return(R | signOf(To<Float>(X)));
    return;
  }
  var A = Inst::Abs(X);
  Inst::If(X == f(0.0f) || A < floatBits(0x3a8f950bu));
  Inst::Return(X);
  Inst::EndIf();
  Inst::If(A < floatBits(0x3eb33333u));
  {
    Register X2 = X * X;
    var P = X2 * floatBits(AsinhPoly[0]) + floatBits(AsinhPoly[1]);
    for (unsigned K = 2; K < std::size(AsinhPoly); ++K)
      P = X2 * P + floatBits(AsinhPoly[K]);
    Inst::Return(X * P);
  }
  Inst::EndIf();
  var H = A, L = f(0.0f), K = floatBits(Ln2);
  Inst::If(A < floatBits(AsinhCoshLarge));
  K = f(0.0f);
  asinhArgument(H, L, X, A);
  Inst::EndIf();
  Register Log = call2(LogNaturalWriter, H, L);
  Inst::Return((K + Log) | signOf(X));
}

void AcoshWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (isHalf(X)) {
    Inst::If(X < vxmath::Literal(X, 1.0));
    Inst::Return(halfBits(0x7e00u));
    Inst::EndIf();
    Inst::If(X > halfBits(0x7bffu));
    Inst::Return(halfBits(0x7c00u));
    Inst::EndIf();
    var XF = To<Float>(X);
    var S = call1(SqrtWriter, Inst::Mad(XF, XF, f(-1.0f)));
    Inst::Return((call1(LogWriter, S + XF)));
    return;
  }
  Inst::If(X < f(1.0f));
  Inst::Return(floatBits(QuietNaN));
  Inst::EndIf();
  Inst::If(X > floatBits(0x7f7fffffu));
  Inst::Return(floatBits(Infinity));
  Inst::EndIf();
  Inst::If(X >= floatBits(AsinhCoshLarge));
  Inst::Return((call1(LogWriter, X)) + floatBits(Ln2));
  Inst::EndIf();
  var H = f(0.0f), L = f(0.0f);
  DekkerSplit(H, L, X, X);
  PairAdd(H, L, H, L, f(-1.0f), f(0.0f));
  var S = call1(SqrtWriter, H);
  TwoSum(H, L, X, S);
  Inst::Return(Register(call2(LogNaturalWriter, H, L)));
}

// The GLSL forms, a = |x| and the sign of x put back. Past 2^12 the square
// root is a itself and log(2a) is written as log(a) + ln 2, so that a*a
// overflowing (from 2^64 on) does not make the result infinite.
namespace {
// X is float (a half argument widened).
Register glslLogOfRoot(const Register &X, float Offset) {
  var A = Inst::Abs(X);
  var S = call1(SqrtWriter, A * A + vxmath::Literal(A, Offset));
  var R = call1(LogWriter, S + A);
  Inst::If(A >= f(4096.0f));
  R = (call1(LogWriter, A)) + floatBits(Ln2);
  Inst::EndIf();
  return R | signOf(X);
}
} // namespace

void GLSLAcoshWriter(vxmath::WriterArgs &Args) {
  Inst::Return(glslLogOfRoot(toFloat(Args[0]), -1.0f));
}

// A half argument is computed in float: a*a overflows half from 256 on.
void GLSLAsinhWriter(vxmath::WriterArgs &Args) {
  Inst::Return(glslLogOfRoot(toFloat(Args[0]), 1.0f));
}

void GLSLAtanhWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  var A = Inst::Abs(X);
  Register One = vxmath::Literal(X, 1.0);
  var Q = (One + A) / (One - A);
  Register L = call1(LogWriter, Q);
  Inst::Return((L * vxmath::Literal(X, 0.5)) | signOf(X));
}
