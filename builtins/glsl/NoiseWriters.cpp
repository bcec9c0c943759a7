//===- NoiseWriters.cpp - noise1 to noise4 --------------------------------===//
//
// Lattice gradient noise over the driver's noise texture (variable 80),
// read at texel centres on a lattice of step 1/256. Every lookup and blend
// is written out: no loop, no branch. The hash of a cell corner is channel
// 0 of its lookup.
//
//===----------------------------------------------------------------------===//

#include "builtins/glsl/GLSLWriters.h"

#include "builtins/math/WriterLiterals.h"

using namespace llvm;
using namespace LLVMIRWriter;
using namespace vxglsl;
using vxmath::floatBits;

namespace {

// Builds gradient noise by splitting the point into a lattice cell, a fraction and a fade weight,
// taking a gradient from the noise texture for every cell corner, and blending the corner values
// one axis at a time. Control enters through noise(), which checks the declaration and the driver
// variable, pads the point to four lanes and picks the body by the argument's lane count, not by
// the number of result components. The helpers rely on those checks having passed.
constexpr unsigned CellStep = 0x3b800000;    // 1/256
constexpr unsigned TexelCentre = 0x3b000000; // 1/512
constexpr unsigned HashChannel = 0;
// Added to lane 0 of the point, one entry per result component, so that the components read
// different cells. Whole numbers move the cell but, rounding aside, leave the fraction alone. The
// first is 0.0, so component 0 matches noise1 of the same point.
const float ComponentOffsets[4] = {0.0f, 26.0f, 197.0f, 62.0f};

Register f(float V) { return ConstFloat(V); }

// Lattice coordinate one cell step further when Step is set.
Register step(const Register &Lattice, unsigned Step) {
  return Step ? Lattice + floatBits(CellStep) : Lattice;
}
// Distance to the corner on one axis.
Register toCorner(const Register &Fraction, unsigned Corner) {
  // With a fraction of 0.25 the near corner gives 0.25 and the far one -0.75.
  return Corner ? Fraction - floatBits(0x3f800000) : Fraction;
}

Register fourLanes(const Register (&L)[4]) {
  vector V(4);
  for (unsigned I = 0; I < 4; ++I)
    V[I] = L[I];
  return V.convertToRegister();
}

Register SampleNoiseTexture(const Register &X, const Register &Y) {
  vector C(2);
  C[0] = X;
  C[1] = Y;
  Args A;
  A.emplace_back(Register(LoadBuiltinVariable(80)));
  A.emplace_back(C.convertToRegister());
  return BuildSampleCall("Offset.", A, Plain, NoLod, false, false, 1);
}

Register NoiseGradientDot(const Register &Q0, const Register &Q1,
                          const Register &D, unsigned N) {
  Register S = SampleNoiseTexture(Q0, Q1);
  // Stretches a channel from 0..1 to -1..3, so 0.25 becomes 0 and 0.5 becomes 1.
  Register G = S * f(4.0f) - f(1.0f);
  if (N == 1)
    return G.GetElement(0) * D.GetElement(0);
  // D is zero in the lanes beyond N, so the four-lane dot product counts only the N real axes.
  return Inst::Dot(G, D);
}

Register NoiseLerp(const Register &A, const Register &B, const Register &T) {
  Register Diff = B - A;
  Register Scaled = Diff * T;
  return A + Scaled;
}

struct Cell {
  Register Pi, Pf, W;
  Register pi(unsigned I) const { return Pi.GetElement(I); }
  Register pf(unsigned I) const { return Pf.GetElement(I); }
  Register w(unsigned I) const { return W.GetElement(I); }
};

Cell cellOf(const Register &P) {
  Cell C;
  // For P = 2.5 on one axis, Pi = 2/256 + 1/512 = 5/512, Pf = 0.5 and W = 0.125 * (0.5 * (3 - 15)
  // + 10) = 0.5.
  C.Pi = Inst::Floor(P) * floatBits(CellStep) + floatBits(TexelCentre);
  C.Pf = Inst::Frac(P);
  // W is the fade curve 6t^5 - 15t^4 + 10t^3. Its slope is zero at 0 and 1, so adjoining cells
  // meet without a crease.
  Register Cube = C.Pf * C.Pf * C.Pf;
  Register Inner = C.Pf * (C.Pf * f(6.0f) - f(15.0f)) + f(10.0f);
  C.W = Cube * Inner;
  return C;
}

Register lerpVectors(const Register (&A)[4], const Register (&B)[4],
                     const Register &T) {
  return NoiseLerp(fourLanes(A), fourLanes(B), Inst::Smear(T, fourLanes(A)));
}

Register Noise1DBody(const Cell &C) {
  Register Zero = f(0.0f);
  Register D0[4] = {C.pf(0), Zero, Zero, Zero};
  Register C0 = NoiseGradientDot(C.pi(0), Zero, fourLanes(D0), 1);
  Register D1[4] = {toCorner(C.pf(0), 1), Zero, Zero, Zero};
  Register C1 = NoiseGradientDot(step(C.pi(0), 1), Zero, fourLanes(D1), 1);
  return NoiseLerp(C0, C1, C.w(0));
}

Register Noise2DBody(const Cell &C) {
  Register Zero = f(0.0f);
  Register Corner[4];
  for (unsigned K = 0; K < 4; ++K) {
    // Bit 1 of K is the x corner and bit 0 the y corner, so K = 2 lies one step along x. Low and
    // High below therefore differ only in x; the first blend removes x and leaves the two y
    // corners in lanes 0 and 1.
    unsigned A = K >> 1, B = K & 1;
    Register D[4] = {toCorner(C.pf(0), A), toCorner(C.pf(1), B), Zero, Zero};
    Corner[K] =
        NoiseGradientDot(step(C.pi(0), A), step(C.pi(1), B), fourLanes(D), 2);
  }
  Register Low[4] = {Corner[0], Corner[1], Zero, Zero};
  Register High[4] = {Corner[2], Corner[3], Zero, Zero};
  Register X = lerpVectors(Low, High, C.w(0));
  return NoiseLerp(X.GetElement(0), X.GetElement(1), C.w(1));
}

Register hash(const Cell &C, unsigned Axis, unsigned A, unsigned B) {
  Register S = SampleNoiseTexture(step(C.pi(Axis), A), step(C.pi(Axis + 1), B));
  return S.GetElement(HashChannel);
}

// Blends two lanes of V by T: lanes (0, 1) against (2, 3).
Register lerpHalves(const Register &V, const Register &T) {
  vector Lo(2), Hi(2);
  Lo[0] = V.GetElement(0);
  Lo[1] = V.GetElement(1);
  Hi[0] = V.GetElement(2);
  Hi[1] = V.GetElement(3);
  Register L = Lo.convertToRegister();
  return NoiseLerp(L, Hi.convertToRegister(), Inst::Smear(T, L));
}

// Hashes each xy corner once and shares it between two z corners: K = 5 has A = 1, B = 0, Z = 1
// and uses H[2]. The hash serves as the first coordinate of the gradient lookup, which makes 4 + 8
// = 12 lookups.
Register Noise3DBody(const Cell &C) {
  Register Zero = f(0.0f);
  Register H[4];
  for (unsigned K = 0; K < 4; ++K)
    H[K] = hash(C, 0, K >> 1, K & 1);
  Register Corner[8];
  for (unsigned K = 0; K < 8; ++K) {
    unsigned A = K >> 2, B = (K >> 1) & 1, Z = K & 1;
    Register D[4] = {toCorner(C.pf(0), A), toCorner(C.pf(1), B),
                     toCorner(C.pf(2), Z), Zero};
    Corner[K] = NoiseGradientDot(H[K >> 1], step(C.pi(2), Z), fourLanes(D), 3);
  }
  Register Low[4] = {Corner[0], Corner[1], Corner[2], Corner[3]};
  Register High[4] = {Corner[4], Corner[5], Corner[6], Corner[7]};
  Register X = lerpVectors(Low, High, C.w(0));
  Register Y = lerpHalves(X, C.w(1));
  return NoiseLerp(Y.GetElement(0), Y.GetElement(1), C.w(2));
}

// Hashes xy and zw apart and uses the two hashes as the coordinate of the gradient lookup. K = 6
// has B = 1 and Z = 1, so it takes HXY[1] and HZW[2]. One call emits 8 + 16 = 24 lookups, hence
// noise4 of a four-lane argument emits 96.
Register Noise4DBody(const Cell &C) {
  Register HXY[4], HZW[4];
  for (unsigned K = 0; K < 4; ++K) {
    HXY[K] = hash(C, 0, K >> 1, K & 1);
    HZW[K] = hash(C, 2, K >> 1, K & 1);
  }
  Register Corner[16];
  for (unsigned K = 0; K < 16; ++K) {
    unsigned A = K >> 3, B = (K >> 2) & 1, Z = (K >> 1) & 1, W = K & 1;
    Register D[4] = {toCorner(C.pf(0), A), toCorner(C.pf(1), B),
                     toCorner(C.pf(2), Z), toCorner(C.pf(3), W)};
    Corner[K] = NoiseGradientDot(HXY[K >> 2], HZW[K & 3], fourLanes(D), 4);
  }
  // Corners 0 and 8, like 4 and 12, differ only in bit 3 of K, the x corner. X0 gathers y = 0 and
  // X1 gathers y = 1, which C.w(1) blends next.
  Register X0Low[4] = {Corner[0], Corner[1], Corner[2], Corner[3]};
  Register X0High[4] = {Corner[8], Corner[9], Corner[10], Corner[11]};
  Register X1Low[4] = {Corner[4], Corner[5], Corner[6], Corner[7]};
  Register X1High[4] = {Corner[12], Corner[13], Corner[14], Corner[15]};
  Register X0 = lerpVectors(X0Low, X0High, C.w(0));
  Register X1 = lerpVectors(X1Low, X1High, C.w(0));
  Register Y = NoiseLerp(X0, X1, Inst::Smear(C.w(1), X0));
  Register Z = lerpHalves(Y, C.w(2));
  return NoiseLerp(Z.GetElement(0), Z.GetElement(1), C.w(3));
}

Register NoiseByDimension(const Register &P, unsigned N) {
  Cell C = cellOf(P);
  switch (N) {
  case 1:
    return Noise1DBody(C);
  case 2:
    return Noise2DBody(C);
  case 3:
    return Noise3DBody(C);
  default:
    return Noise4DBody(C);
  }
}

// The argument's lanes, padded with 0.0 to four, lane 0 replaced when
// Lane0 holds a value.
Register padded(const Register &X, unsigned N, const Register &Lane0) {
  vector P(4);
  for (unsigned I = 0; I < 4; ++I)
    P[I] = I == 0 && Lane0.GetValue()
               ? Lane0
               : (I < N ? (N > 1 ? X.GetElement(I) : X) : f(0.0f));
  return P.convertToRegister();
}

void noise(Args &A, unsigned Components) {
  if (!HasParameters(A, 1) || !HasBuiltinVariable(80))
    return;
  Register X = A[0];
  unsigned N = X.GetType()->isVectorTy() ? X.GetVectorSize() : 1;
  if (N > 4) {
    RefuseBody("noise of more than four lanes");
    return;
  }
  // A single component is returned as the scalar itself, not as a vector of one lane.
  if (Components == 1) {
    Inst::Return(NoiseByDimension(padded(X, N, Register()), N));
    return;
  }
  Register X0 = N > 1 ? X.GetElement(0) : X;
  vector R(Components);
  for (unsigned K = 0; K < Components; ++K)
    R[K] = NoiseByDimension(padded(X, N, X0 + f(ComponentOffsets[K])), N);
  Inst::Return(R.convertToRegister());
}

} // namespace

void vxglsl::WriteNoise1(Args &A) { noise(A, 1); }
void vxglsl::WriteNoise2(Args &A) { noise(A, 2); }
void vxglsl::WriteNoise3(Args &A) { noise(A, 3); }
void vxglsl::WriteNoise4(Args &A) { noise(A, 4); }
