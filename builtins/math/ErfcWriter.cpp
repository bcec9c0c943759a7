//===- ErfcWriter.cpp - The complementary error function ------------------===//
//
// 1 - erf(x) loses everything erf rounds away once erf nears 1, so past
// |x| = 0.47 erfc takes its own tail: erfc(a) = e^(-a*a) g(a), with a*a an
// exact pair and g = erfc(a) e^(a*a) smooth and slowly falling, from
// polynomials in a - 0.75 and a - 1.5 near zero and in 1/a from 2 on. A
// negative x is 2 - erfc(|x|).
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
using vxmath::horner;
using vxmath::HornerStep;
using vxmath::QuietNaN;

// g(0.75 + s) for s in [-0.28, 0.25], g(1.5 + s) for s in [-0.5, 0.5], and
// a g(a) in u = 1/a for a in [2, 9.2]; highest degree first.
const unsigned Near[] = {0xbbd4c2a1, 0x3c6f9a43, 0xbd027edf, 0x3d88c1e8,
                         0xbe04f403, 0x3e6c8057, 0xbebc66ea, 0x3f01c6aa};
const unsigned Middle[] = {0x39781cce, 0xba38a19f, 0x3af6e38f,
                           0xbba85c00, 0x3c5b2d5f, 0xbd06e325,
                           0x3d9bf513, 0xbe278cc3, 0x3ea4a6d8};
const unsigned Far[] = {0xbe557fde, 0x3f42ed1f, 0xbf916a3b, 0x3f4ac55e,
                        0xbd938316, 0xbe8c1836, 0xba10a60c, 0x3f106fba};

} // namespace

void ErfcWriter(vxmath::WriterArgs &Args) {
  var X = vxmath::toFloat(Args[0]);
  if (!vxmath::finiteMathOnly()) {
    Inst::If(Inst::IsNaN(X));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
  }
  // From 9.19454956 on erfc is below the normal range (+inf included);
  // 2 - erfc(|x|) rounds to 2 from -3.9 down (-inf included).
  Inst::If(X >= floatBits(0x41131ce0u));
  Inst::Return(f(0.0f));
  Inst::EndIf();
  Inst::If(X <= f(-3.9f));
  Inst::Return(f(2.0f));
  Inst::EndIf();
  var A = Inst::Abs(X);
  Inst::If(A < f(0.47f));
  Inst::Return(f(1.0f) - Register(Inst::Call<1u, NoType>(ErfWriter, X)));
  Inst::EndIf();
  var G = f(0.0f);
  Inst::If(A < f(1.0f));
  G = horner(A - f(0.75f), Near, HornerStep::FusedFromFirst);
  Inst::ElseIf(A < f(2.0f));
  G = horner(A - f(1.5f), Middle, HornerStep::FusedFromFirst);
  Inst::Else();
  {
    var U = Inst::Recip(A);
    G = horner(U, Far, HornerStep::FusedFromFirst) * U;
  }
  Inst::EndIf();
  // e^-(h + l) = e^-h (1 - l) to well below a unit: |l| <= 2^-18. The
  // correction goes on g, before the tiny e^-h: taken after, its product
  // falls below the normal range and is flushed.
  var H = f(0.0f), L = f(0.0f);
  DekkerSplit(H, L, A, A);
  G = G - G * L;
  var C = Register(Inst::Call<1u, NoType>(ExpWriter, -H)) * G;
  Inst::Return(Inst::Select(X < f(0.0f), f(2.0f) - C, C));
}
