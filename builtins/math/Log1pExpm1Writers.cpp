//===- Log1pExpm1Writers.cpp - log1p, expm1, logb and ilogb ---------------===//
//
// log1p hands the exact sum 1 + x, as a float pair, to the precise
// logarithm; expm1 takes a polynomial near zero and the exponential core
// elsewhere; logb and ilogb read the exponent field.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/ExpWriters.h"
#include "builtins/math/LogWriters.h"
#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinsWriterPass.h"

#include <iterator>

using namespace LLVMIRWriter;
using Internal::Register;

namespace {

using vxmath::f;
using vxmath::floatBits;
using vxmath::Infinity;
using vxmath::NegInfinity;
using vxmath::QuietNaN;

using vxmath::finiteMathOnly;
using vxmath::isHalf;

using vxmath::toFloat;

// The unbiased exponent of a normal float or half, as int.
Register unbiasedExponent(const Register &X) {
  if (isHalf(X))
    return To<Int>(As<Short>((As<UShort>(X) >> Register((unsigned short)10)) &
                             Register((unsigned short)31))) -
           Register(15);
  return As<Int>((As<UInt>(X) >> Register(23u)) & Register(255u)) -
         Register(127);
}

void ilogbScalar(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(Register(0x7fffffff));
    Inst::EndIf();
  }
  Inst::If(Inst::ExpZero(X));
  Inst::Return(As<Int>(Register(0x80000000u)));
  Inst::EndIf();
  Inst::Return(unbiasedExponent(X));
}

} // namespace

// ln of x, or of the pair (x, lo).
void LogNaturalWriter(vxmath::WriterArgs &Args) { LogCore(Args, 101, 1); }

void Log1pWriter(vxmath::WriterArgs &Args) {
  var X = toFloat(Args[0]);
  Inst::If(Inst::Abs(X) < floatBits(0x32800000u));
  Inst::Return(X);
  Inst::EndIf();
  Inst::If(X <= f(-1.0f));
  Inst::Return(
      Inst::Select(X == f(-1.0f), floatBits(NegInfinity), floatBits(QuietNaN)));
  Inst::EndIf();
  Inst::If(X >= floatBits(0x4cbebc20u));
  Inst::Return(Inst::Call<1u, Float>(LogNaturalWriter, X));
  Inst::EndIf();
  ExactArithmetic Exact;
  var H = X + f(1.0f);
  var L = Inst::Select(Inst::Abs(X) >= f(1.0f), f(1.0f) - (H - X),
                       X - (H - f(1.0f)));
  Inst::Return(Inst::Call<2u, Float>(LogNaturalWriter, H, L));
}

void Expm1Writer(vxmath::WriterArgs &Args) {
  Args[0] = toFloat(Args[0]);
  var X = Args[0];
  if (!finiteMathOnly()) {
    Inst::If(Inst::IsNaN(X));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
    Inst::If(X >= floatBits(0x42b17218u));
    Inst::Return(floatBits(Infinity));
    Inst::EndIf();
  }
  // Below -25 ln 2, e^x is under half a unit of -1's neighbour.
  Inst::If(X <= floatBits(0xc18aa123u));
  Inst::Return(f(-1.0f));
  Inst::EndIf();
  // x + x^2 (1/2! + x/3! + ... + x^11/13!): adding x last keeps the
  // rounding of the series below a unit of the result.
  static const unsigned Taylor[] = {
      0x2f309231, 0x310f76c7, 0x32d7322b, 0x3493f27e, 0x3638ef1d, 0x37d00d01,
      0x39500d01, 0x3ab60b61, 0x3c088889, 0x3d2aaaab, 0x3e2aaaab, 0x3f000000};
  Inst::If(Inst::Abs(X) < floatBits(0x3fcf5c29u));
  {
    var H = floatBits(Taylor[0]);
    for (unsigned I = 1; I < std::size(Taylor); ++I)
      H = H * X + floatBits(Taylor[I]);
    // A zero keeps its sign, which x^2 h + x would make +0.
    Inst::Return(Inst::Select(X == f(0.0f), X, (X * X) * H + X));
  }
  Inst::EndIf();
  var V = f(0.0f);
  ExpCore(Args, 101, &V);
  Inst::Return(V - f(1.0f));
}

void LogbWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(Inst::Abs(X));
    Inst::EndIf();
  }
  Inst::If(Inst::ExpZero(X));
  Inst::Return(isHalf(X) ? As<Half>(Register((unsigned short)0xfc00u))
                         : floatBits(NegInfinity));
  Inst::EndIf();
  Register E = unbiasedExponent(X);
  Inst::Return(isHalf(X) ? To<Half>(E) : To<Float>(E));
}

void IlogbWriter(vxmath::WriterArgs &Args) {
  vxmath::ApplyPerComponent<Int>(ilogbScalar, Args);
}
