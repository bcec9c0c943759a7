//===- RoundingWriters.cpp - Rounding and bit-level math writers ----------===//
//
// Bodies that work on the IEEE encoding of their float argument rather than
// on an approximation: they are exact. All but nan are scalar writers that
// the tables apply lane by lane.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

using namespace LLVMIRWriter;
using Internal::Register;

namespace {
bool finiteMathOnly() {
  return llvm::BuiltinsWriterPass::GetFlags().FiniteMathOnly != 0;
}
const unsigned SignMask = 0x80000000u;
} // namespace

void RintWriter(MathWriterArgs &Args) {
  var X = Args[0];
  if (X.GetType()->getScalarType()->isHalfTy())
    X = To<Float>(X);
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(X);
    Inst::EndIf();
  }
  var A = Inst::Abs(X);
  var F = Inst::Frac(A);
  var I = A - F;
  var I1 = I + Register(1.0f);
  // Halving i (one off its exponent field) leaves a fraction 0.5 exactly
  // when i is odd.
  Inst::If(F == Register(0.5f));
  F = Inst::Select(I == Register(0.0f), Register(0.0f),
                   Inst::Frac(As<Float>(As<UInt>(I) - Register(0x00800000u))));
  Inst::EndIf();
  var R = Inst::Select(F < Register(0.5f), I, I1);
  Inst::Return(R | (X & Register(SignMask)));
}
