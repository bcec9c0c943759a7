//===- GeometricWriters.cpp - dot, cross, length, distance, normalize -----===//
//
// Lengths scale the vector by a power of two that brings its largest
// component into [1, 2) before squaring, so that neither huge components
// overflow nor tiny ones (2^-64, subnormals) underflow the sum of squares;
// the result is scaled back. The square root comes from the reciprocal
// square root, refined by the mean of S * rsqrt(S) and 1 / rsqrt(S) where
// that is finite: a zero vector has length 0 and an infinite component an
// infinite length. normalize scales the same way and follows the OpenCL
// rules for infinite components. Half vectors are computed in float.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinsWriterPass.h"

#include "llvm/IR/Constants.h"

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;

namespace {

using Args = vxmath::WriterArgs;

Register u32(uint32_t V) { return Register(V); }
Register s32(int32_t V) {
  return Register(Internal::Builder().getInt32(uint32_t(V)));
}

using vxmath::floatBits;
using vxmath::Infinity;
using vxmath::toFloat;

// The largest magnitude of the first Lanes lanes (a NaN lane is skipped).
Register largestMagnitude(const Register &X, unsigned Lanes) {
  Register M = Inst::Abs(X.GetElement(0));
  for (unsigned I = 1; I < Lanes; ++I)
    M = Inst::Max(M, Inst::Abs(X.GetElement(I)));
  return M;
}

// 2^k and 2^-k with M * 2^k in [1, 2); 1 and 1 for an infinite or NaN M,
// k limited to [-126, 126] so that both factors are normal floats.
std::pair<Register, Register> scaleFor(const Register &M) {
  Register E = As<Int>(As<UInt>(M) >> u32(23));
  Register Biased = s32(254) - E;
  Biased = Inst::Clamp(Biased, s32(1), s32(253));
  Biased = Inst::Select(E == s32(255), s32(127), Biased);
  Register Up = As<Float>(As<UInt>(Biased) << u32(23));
  Register Down = As<Float>(As<UInt>(s32(254) - Biased) << u32(23));
  return {Up, Down};
}

Register sumOfSquares(const Register &V, unsigned Lanes) {
  Register S = V * V;
  Register Sum = S.GetElement(0);
  for (unsigned I = 1; I < Lanes; ++I)
    Sum = Sum + S.GetElement(I);
  return Sum;
}

bool fastMath() { return BuiltinsWriterPass::GetFlags().FastMath != 0; }

Register length(Args &A, unsigned Lanes, bool Refine) {
  Register X = toFloat(A[0]);
  if (fastMath())
    return Inst::Recip(Inst::Rsqrt(sumOfSquares(X, Lanes)));
  auto [Up, Down] = scaleFor(largestMagnitude(X, Lanes));
  Register S = sumOfSquares(X * Up, Lanes);
  Register R = Inst::Rsqrt(S);
  Register Root;
  if (Refine) {
    Register Mean = (S * R + Inst::Recip(R)) * floatBits(0x3f000000);
    // rsqrt is infinite for 0 and 0 for infinity: S is its own root there.
    Register Finite = (S > floatBits(0)) && (S < floatBits(Infinity));
    Root = Inst::Select(Finite, Mean, S);
  } else {
    Root = Inst::Recip(R);
  }
  return Root * Down;
}

template <unsigned N> void LengthDv(Args &A) {
  Inst::Return(length(A, N, true));
}
template <unsigned N> void FastLengthDv(Args &A) {
  Inst::Return(length(A, N, false));
}

template <BuiltinWriterFn Length> void DistanceOf(Args &A) {
  Register D = A[0] - A[1];
  Inst::Return(Register(Inst::Call<1, Float>(Length, D)));
}

template <unsigned N, BuiltinWriterFn Length> void NormalizeDv(Args &A) {
  Register X = toFloat(A[0]);
  Register M = largestMagnitude(X, N);
  // An infinite component is ±1 and the others 0 (NaN stays NaN).
  Register Inf = Inst::IsInfinite(X);
  Register Unit = floatBits(0x3f800000) | (As<UInt>(X) & u32(0x80000000));
  Register Replaced = Inst::Select(Inf, As<Float>(Unit), X * floatBits(0));
  X = Inst::Select(Inst::IsInfinite(M), Replaced, X);
  auto Scale = scaleFor(largestMagnitude(X, N));
  Register V = X * Scale.first;
  Register L = Inst::Call<1, Float>(Length, V);
  // A zero vector comes back as it is, its subnormal components (zeros on
  // this target) as the zeros of their signs.
  Register Zeros = As<Float>(As<UInt>(X) & u32(0x80000000));
  Inst::Return(Inst::Select(L != floatBits(0), V * Inst::Recip(L), Zeros));
}

template <int N> void VecStep(Args &) { Inst::Return(s32(N)); }

} // namespace

void DotWriter(Args &A) {
  if (A[0].GetVectorSize() == 1) {
    Inst::Return(A[0] * A[1]);
    return;
  }
  Inst::Return(Inst::Dot(A[0], A[1]));
}

void CrossWriter(Args &A) { Inst::Return(Inst::Cross(A[0], A[1])); }

void GLSLCrossWriter(Args &A) {
  Register X = A[0], Y = A[1];
  auto Term = [&](unsigned I, unsigned J) {
    return X.GetElement(I) * Y.GetElement(J) -
           X.GetElement(J) * Y.GetElement(I);
  };
  vector V(3);
  V[0] = Term(1, 2);
  V[1] = Term(2, 0);
  V[2] = Term(0, 1);
  Inst::Return(V.convertToRegister());
}

void LengthWriter(Args &A) { Inst::Return(Inst::Abs(A[0])); }
void LengthDv2Writer(Args &A) { LengthDv<2>(A); }
void LengthDv3Writer(Args &A) { LengthDv<3>(A); }
void LengthDv4Writer(Args &A) { LengthDv<4>(A); }
void FastLengthDv2Writer(Args &A) { FastLengthDv<2>(A); }
void FastLengthDv3Writer(Args &A) { FastLengthDv<3>(A); }
void FastLengthDv4Writer(Args &A) { FastLengthDv<4>(A); }

void DistanceWriter(Args &A) { DistanceOf<LengthWriter>(A); }
void DistanceDv2Writer(Args &A) { DistanceOf<LengthDv2Writer>(A); }
void DistanceDv3Writer(Args &A) { DistanceOf<LengthDv3Writer>(A); }
void DistanceDv4Writer(Args &A) { DistanceOf<LengthDv4Writer>(A); }

// The sign of x: -1, 1, or x itself for ±0 and NaN; a float subnormal,
// which compares equal to zero on this target, gives the zero of its sign.
void NormalizeWriter(Args &A) {
  Register X = A[0], Zero = vxmath::Literal(X, 0.0);
  Register Same = X;
  if (X.GetType()->getScalarType()->isFloatTy())
    Same = Inst::Select(X != X, X, As<Float>(As<UInt>(X) & u32(0x80000000)));
  Register R = Inst::Select(X > Zero, vxmath::Literal(X, 1.0), Same);
  Inst::Return(Inst::Select(X < Zero, vxmath::Literal(X, -1.0), R));
}
void NormalizeDv2Writer(Args &A) { NormalizeDv<2, LengthDv2Writer>(A); }
void NormalizeDv3Writer(Args &A) { NormalizeDv<3, LengthDv3Writer>(A); }
void NormalizeDv4Writer(Args &A) { NormalizeDv<4, LengthDv4Writer>(A); }

void VecStepWriter(Args &A) { VecStep<1>(A); }
void VecStepDv2Writer(Args &A) { VecStep<2>(A); }
void VecStepDv4Writer(Args &A) { VecStep<4>(A); }
void VecStepDv8Writer(Args &A) { VecStep<8>(A); }
void VecStepDv16Writer(Args &A) { VecStep<16>(A); }

void GLSLLengthWriter(Args &A) {
  Register X = A[0];
  if (X.GetVectorSize() == 1) {
    Inst::Return(Inst::Abs(X));
    return;
  }
  Inst::Return(Inst::Sqrt(Inst::Dot(X, X)));
}

void GLSLDistanceWriter(Args &A) {
  Register D = A[0] - A[1];
  if (D.GetVectorSize() == 1) {
    Inst::Return(Inst::Abs(D));
    return;
  }
  Inst::Return(Inst::Sqrt(Inst::Dot(D, D)));
}
