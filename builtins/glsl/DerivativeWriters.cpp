//===- DerivativeWriters.cpp - dFdx, dFdy, fwidth, geometry, interpolation
//-===//
//
// The driver's y factor (variable 88) flips derivatives and offsets in y
// when the framebuffer's y runs the other way.
//
//===----------------------------------------------------------------------===//

#include "builtins/glsl/GLSLWriters.h"

#include "builtins/math/WriterLiterals.h"

#include "llvm/IR/Constants.h"

using namespace llvm;
using namespace LLVMIRWriter;
using namespace vxglsl;
using vxmath::floatBits;

namespace {

// Writes the bodies of GLSL derivative, geometric and interpolation built-ins as DSL instructions.
// A writer takes the parameters in A, emits its computation and hands the value to Inst::Return.
// When a parameter or a required driver variable is absent, the helper has already refused the
// body, so the writer leaves without emitting a Return.
constexpr unsigned FloatOne = 0x3f800000, FloatTwo = 0x40000000;

// Null after refusing.
Value *yFactor() { return RequireBuiltinVariable(88); }

} // namespace

// Scales lane by lane so that the result keeps the shape of the derivative. A one-lane vector also
// has N == 1; the type test sends it through the loop, so it stays a vector.
Register vxglsl::ScaledDerivativeY(const Register &P, const Register &F) {
  Register D = Inst::DsY(P);
  unsigned N = D.GetVectorSize();
  if (N == 1 && !D.GetType()->isVectorTy())
    return F * D;
  vector V(N);
  for (unsigned I = 0; I < N; ++I)
    V[I] = F * D.GetElement(I);
  return V.convertToRegister();
}

void vxglsl::WriteDFdx(Args &A) {
  if (HasParameters(A, 1))
    Inst::Return(Inst::DsX(A[0]));
}

void vxglsl::WriteDFdy(Args &A) {
  if (!HasParameters(A, 1))
    return;
  if (Value *F = yFactor())
    Inst::Return(ScaledDerivativeY(A[0], Register(F)));
}

void vxglsl::WriteFwidth(Args &A) {
  if (!HasParameters(A, 1))
    return;
  Value *F = yFactor();
  if (!F)
    return;
  // F goes in before Abs, so its sign drops out here and only its magnitude counts.
  Register Y = Inst::Abs(ScaledDerivativeY(A[0], Register(F)));
  Register X = Inst::Abs(Inst::DsX(A[0]));
  Inst::Return(X + Y);
}

void vxglsl::WriteFtransform(Args &A) {
  Value *Left = RequireBuiltinVariable(24);
  if (!Left)
    return;
  Value *Right = RequireBuiltinVariable(12);
  if (!Right)
    return;
  Inst::Return(Register(Left) * Register(Right));
}

void vxglsl::WriteReflect(Args &A) {
  if (!HasParameters(A, 2))
    return;
  Register I = A[0], N = A[1];
  Register D = Inst::Dot(N, I);
  Register Two = floatBits(FloatTwo);
  unsigned Lanes = N.GetVectorSize();
  if (!N.GetType()->isVectorTy()) {
    Inst::Return(I - (Two * N) * D);
    return;
  }
  // For I = (1, -1) and N = (0, 1), D is -1 and the lanes become 1 - 0 and -1 + 2, giving (1, 1).
  vector V(Lanes);
  for (unsigned L = 0; L < Lanes; ++L)
    V[L] = LaneOf(I, L) - (Two * N.GetElement(L)) * D;
  Inst::Return(V.convertToRegister());
}

void vxglsl::WriteRefract(Args &A) {
  if (!HasParameters(A, 3))
    return;
  Register I = A[0], N = A[1], Eta = A[2];
  Register One = floatBits(FloatOne);
  var D = Inst::Dot(N, I);
  // K below zero means total internal reflection, which yields a zero result. With Eta = 1.5 and D
  // = 0, K is 1 - 2.25 = -1.25; the square root stays in the Else arm, clear of such values.
  var K = One - ((Eta * Eta) * (One - D * D));
  var R = Register(Constant::getNullValue(I.GetType()));
  Inst::If(K < floatBits(0));
  R = I.GetType()->isVectorTy() ? Register(Constant::getNullValue(I.GetType()))
                                : floatBits(0);
  Inst::Else();
  R = Eta * I - (Eta * D + Inst::Sqrt(K)) * N;
  Inst::EndIf();
  Inst::Return(R);
}

void vxglsl::WriteFaceforward(Args &A) {
  if (!HasParameters(A, 3))
    return;
  Register N = A[0];
  Register D = Inst::Dot(A[2], A[1]);
  var R = N;
  // A D of exactly 0 takes the Else arm and returns -N.
  Inst::If(D < floatBits(0));
  R = N;
  Inst::Else();
  R = -N;
  Inst::EndIf();
  Inst::Return(R);
}

void vxglsl::WriteInterpolateAtCentroid(Args &A) {
  if (HasParameters(A, 1))
    Inst::Return(Inst::CallKVTInterPolateFunc("Centroid", {A[0]}));
}

void vxglsl::WriteInterpolateAtOffset(Args &A) {
  if (!HasParameters(A, 2))
    return;
  Value *F = yFactor();
  if (!F)
    return;
  vector O(2);
  O[0] = LaneOf(A[1], 0);
  O[1] = LaneOf(A[1], 1) * Register(F);
  Inst::Return(
      Inst::CallKVTInterPolateFunc("Offset", {A[0], O.convertToRegister()}));
}

void vxglsl::WriteInterpolateAtSample(Args &A) {
  if (!HasParameters(A, 2))
    return;
  // Caps the index at 7, so 12 selects sample 7.
  Register S = Inst::Min(To<Int>(A[1]), ConstInt32(7));
  Inst::Return(Inst::CallKVTInterPolateFunc("Sample", {A[0], S}));
}
