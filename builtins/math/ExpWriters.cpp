//===- ExpWriters.cpp - The exponential writers ---------------------------===//
//
// The precise exp and exp10 scale x by 64 log2(b), split n = round(x * 64
// log2 b) into 2^(n/64) from two eight-entry tables and the residual r,
// and take b^r from a cubic: e^x = 2^m * 2^(k/8) * 2^(l/64) * poly(r).
// The native and GLSL forms are one exp2 of x log2(e).
//
//===----------------------------------------------------------------------===//

#include "builtins/math/ExpWriters.h"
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
using vxmath::QuietNaN;

using vxmath::finiteMathOnly;
using vxmath::isHalf;

const float Log2E = 1.44269502f; // 0x3fb8aa3b

struct ExpBase {
  // Lower: the last argument whose power is still normal.
  unsigned Lower, Scale, StepHiNeg, StepLo, C[4];
};
// 2^(k/8), k = 0..7, then 2^(l/64), l = 0..7.
const unsigned PowerTable[16] = {
    0x3f800000, 0x3f8b95c2, 0x3f9837f1, 0x3fa5fed7, 0x3fb504f4, 0x3fc5672b,
    0x3fd744fd, 0x3feac0c7, 0x3f800000, 0x3f8164d2, 0x3f82cd87, 0x3f843a29,
    0x3f85aac4, 0x3f871f62, 0x3f88980f, 0x3f8a14d6};
const ExpBase BaseE = {0xc2aeac4f,
                       0x42b8aa3b,
                       0xbc317218,
                       0x2e02e308,
                       {0x3e2aaecd, 0x3f000605, 0x3f800010, 0x3f800000}};
const ExpBase Base10 = {0xc217b818,
                        0x43549a78,
                        0xbb9a209b,
                        0x2f760860,
                        {0x4030f9f3, 0x402a0cab, 0x40135dca, 0x3f800000}};

// e^a on the exp2 intrinsic, in a's precision.
Register expOf(const Register &A) {
  return Inst::Exp2(A * vxmath::Literal(A, Log2E));
}

using vxmath::signOf;

} // namespace

void ExpCore(vxmath::WriterArgs &Args, unsigned char Base, var *Out) {
  if (isHalf(Args[0]))
    Args[0] = To<Float>(Args[0]);
  var X = Args[0];
  var S = f(0.0f);
  if (Args.size() >= 2)
    S = isHalf(Args[1]) ? To<Float>(Args[1]) : Register(Args[1]);
  const ExpBase &B = Base == 10 ? Base10 : BaseE;

  vector Table(16);
  for (unsigned I = 0; I < 16; ++I)
    Table[I] = floatBits(PowerTable[I]);
  vector Poly(4);
  Poly[0] = f(0.0f);
  for (unsigned I = 0; I < 4; ++I)
    Poly[I] = floatBits(B.C[I]);
  vector Step(2);
  Step[0] = floatBits(B.StepHiNeg);
  Step[1] = floatBits(B.StepLo);

  Inst::If(X < floatBits(B.Lower));
  Inst::Return(f(0.0f));
  Inst::EndIf();

  var Bias = Inst::Select(Inst::SignBit(X), f(0.0f), f(1.0f));
  var N = TruncToIntegral(Inst::Mad(X, floatBits(B.Scale), Bias));
  var R = Inst::Mad(N, Step[0], X);
  R = Inst::Mad(N, Step[1], R);
  var Bias2 = Inst::Select(Inst::SignBit(N), f(-1.0f), f(0.0f));
  var M = TruncToIntegral(Inst::Mad(N, f(0.015625f), Bias2));
  var J = CastFPToSI(Inst::Mad(M, f(-64.0f), N), true);
  Inst::If(J >= Int32(64));
  M = M + f(1.0f);
  Inst::EndIf();
  var K = J >> Int32(3);
  var L = J - (K << Int32(3));
  // The cubic's constant term is 1: scaling 1 + q by the exact product of
  // the two table entries rounds once, where two plain products of the
  // whole cubic lost up to 3.1 ulp.
  var Q = Inst::Mad(R, Poly[0], Poly[1]);
  Q = Inst::Mad(Q, R, Poly[2]);
  Q = Q * R;
  var TH = f(0.0f), TL = f(0.0f);
  DekkerSplit(TH, TL, Table[K], Table[L + Int32(8)]);
  var P = TH + Inst::Mad(TH, Q, TL);
  M = M - S;
  var Result = AddToExponent(P, To<Int>(M));
  if (Out)
    *Out = Result;
  else
    Inst::Return(Result);
}

namespace {
void preciseExp(vxmath::WriterArgs &Args, unsigned char Base, unsigned Upper,
                unsigned Lower) {
  if (isHalf(Args[0]))
    Args[0] = To<Float>(Args[0]);
  var X = Args[0];
  if (!finiteMathOnly()) {
    Inst::If(Inst::IsNaN(X));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
  }
  // Upper is the first argument that overflows.
  Inst::If(X >= floatBits(Upper));
  Inst::Return(floatBits(Infinity));
  Inst::EndIf();
  Inst::If(X < floatBits(Lower));
  Inst::Return(f(0.0f));
  Inst::EndIf();
  ExpCore(Args, Base, nullptr);
}
} // namespace

void ExpWriter(vxmath::WriterArgs &Args) {
  preciseExp(Args, 101, 0x42b17218, 0xc2ce8f49);
}

void Exp10Writer(vxmath::WriterArgs &Args) {
  preciseExp(Args, 10, 0x421a209b, 0xc23369f3);
}

void ExpHalfWriter(vxmath::WriterArgs &Args) {
  Args.push_back(var(f(1.0f)));
  ExpCore(Args, 101, nullptr);
}

void NativeExpWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Exp2(Args[0] * vxmath::Literal(Args[0], Log2E)));
}

void GLSLSinhWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  var A = Inst::Abs(X);
  var Up = expOf(A), Down = expOf(-A);
  Inst::Return(((Up - Down) * vxmath::Literal(X, 0.5)) | signOf(X));
}

void GLSLCoshWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  var A = Inst::Abs(X);
  var Up = expOf(A), Down = expOf(-A);
  Inst::Return((Up + Down) * vxmath::Literal(X, 0.5));
}

void GLSLTanhWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  var A = Inst::Abs(X);
  var Up = expOf(A), Down = expOf(-A);
  var T = (Up - Down) / (Up + Down);
  // Past the overflow of e^a the quotient is inf/inf; the limit is 1.
  T = Inst::Select(Inst::IsInfinite(Up), vxmath::Literal(X, 1.0), T);
  Inst::Return(T | signOf(X));
}
