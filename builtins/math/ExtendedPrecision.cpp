//===- ExtendedPrecision.cpp - Float pairs and exponent-field helpers -----===//

#include "builtins/math/ExtendedPrecision.h"

using namespace LLVMIRWriter;

namespace MathHelpers {

// Each helper writes its arithmetic exact (ExactArithmetic): with the
// compile's fast-math flags LLVM would fold the error terms to 0.

namespace {
// Every pair helper works on float: integers are reinterpreted.
var asFloat(const Register &R) { return var(As<Float>(R)); }
// Cuts a 24-bit significand into two halves short enough for their products to be exact in a
// float. The multiplication must not overflow, which limits operands to about 8e34.
const float Split = 4097.0f; // 2^12 + 1
} // namespace

void DekkerSplit(var &P, var &E, const Register &A0, const Register &B0) {
  ExactArithmetic Exact;
  var A = asFloat(A0), B = asFloat(B0);
  var CA = A * Register(Split);
  var CB = B * Register(Split);
  // Rounding against the large CA drops the low bits: for A = 1 + 2^-23, AHi is 1 and ALo is
  // 2^-23.
  var AHi = (A - CA) + CA;
  var BHi = (B - CB) + CB;
  var ALo = A - AHi;
  var BLo = B - BHi;
  var Prod = A * B;
  // The largest partial product meets Prod first and cancels most of it; the smaller ones then fit
  // into Err without loss.
  var Err = AHi * BHi - Prod;
  Err = Err + AHi * BLo;
  Err = Err + ALo * BHi;
  Err = Err + ALo * BLo;
  P = Prod;
  E = Err;
}

void TwoSum(var &S, var &E, const Register &A0, const Register &B0) {
  ExactArithmetic Exact;
  var A = asFloat(A0), B = asFloat(B0);
  var Sum = A + B;
  // With A = 2^24 and B = 1 the sum rounds to 2^24, and Err recovers the lost 1.
  var Err = B - (Sum - A);
  S = Sum;
  E = Err;
}

void TwoProductAdd(var &Hi, var &Lo, const Register &A0, const Register &BHi0,
                   const Register &BLo0) {
  ExactArithmetic Exact;
  var A = asFloat(A0), BHi = asFloat(BHi0), BLo = asFloat(BLo0);
  var P(0.0f), E(0.0f);
  DekkerSplit(P, E, A, BHi);
  // A * BLo is rounded, since it only touches the low part. F stays small beside P as long as BLo
  // is small beside BHi, which TwoSum needs.
  var F = E + A * BLo;
  TwoSum(Hi, Lo, P, F);
}

void PairAdd(var &Hi, var &Lo, const Register &AHi0, const Register &ALo0,
             const Register &BHi0, const Register &BLo0) {
  ExactArithmetic Exact;
  var AHi = asFloat(AHi0), ALo = asFloat(ALo0);
  var BHi = asFloat(BHi0), BLo = asFloat(BLo0);
  var S = AHi + BHi;
  // Recovers the rounding error of S from the side of AHi, then adds the low parts.
  var T = (((AHi - S) + BHi) + BLo) + ALo;
  var H = S + T;
  var L = (S - H) + T;
  Hi = H;
  Lo = L;
}

void PairAddOrdered(var &Hi, var &Lo, const Register &AHi0,
                    const Register &ALo0, const Register &BHi0,
                    const Register &BLo0) {
  ExactArithmetic Exact;
  var AHi = asFloat(AHi0), ALo = asFloat(ALo0);
  var BHi = asFloat(BHi0), BLo = asFloat(BLo0);
  var S = AHi + BHi;
  var T(0.0f);
  // Subtracting S from the larger high part keeps the recovered error exact.
  Inst::If(Inst::Abs(AHi) >= Inst::Abs(BHi));
  T = (((AHi - S) + BHi) + BLo) + ALo;
  Inst::Else();
  T = (((BHi - S) + AHi) + ALo) + BLo;
  Inst::EndIf();
  var H = S + T;
  var L = (S - H) + T;
  Hi = H;
  Lo = L;
}

void PairMultiply(var &Hi, var &Lo, const Register &AHi0, const Register &ALo0,
                  const Register &BHi0, const Register &BLo0) {
  ExactArithmetic Exact;
  var AHi = asFloat(AHi0), ALo = asFloat(ALo0);
  var BHi = asFloat(BHi0), BLo = asFloat(BLo0);
  var P(0.0f), E(0.0f);
  DekkerSplit(P, E, AHi, BHi);
  E = E + AHi * BLo;
  E = E + ALo * BHi;
  // ALo * BLo is left out: with low parts near 2^-24 of their high parts it is about 2^-48 of the
  // product. The last two sums renormalise the pair.
  var H = P + E;
  var L = (P - H) + E;
  Hi = H;
  Lo = L;
}

// Takes at most one step per call, and powers of two scale without rounding: 2^70 becomes 2^6 with
// Count up by 64. Hi is compared with its sign, so it is expected to be positive.
void PairRescale(var &Hi, var &Lo, var &Count) {
  ExactArithmetic Exact;
  const float Two64 = 18446744073709551616.0f; // 0x5f800000
  const float TwoM64 = 5.42101086e-20f;        // 0x1f800000
  const float TwoM39 = 1.8189894e-12f;         // 0x2c000000
  Inst::If(Hi >= Register(Two64));
  Hi = Hi * Register(TwoM64);
  Lo = Lo * Register(TwoM64);
  Count = Count + Register(64);
  Inst::Else();
  Inst::If(Hi < Register(TwoM39));
  Hi = Hi * Register(Two64);
  Lo = Lo * Register(Two64);
  Count = Count - Register(64);
  Inst::EndIf();
  Inst::EndIf();
}

Register IsOddInteger(const Register &X) {
  ExactArithmetic Exact;
  var A = Inst::Abs(As<Float>(X));
  const float Two24 = 16777216.0f; // 0x4b800000
  // Between 2^24 and 2^25 floats are 2 apart, so the addition rounds A to an even integer. 3
  // becomes 4 and 5 becomes 4, both off by 1; 2.5 becomes 2, off by 0.5. Larger floats are even
  // themselves and never differ by 1.
  var D = ((A + Register(Two24)) - Register(Two24)) - A;
  return Inst::Abs(D) == Register(1.0f);
}

Register TruncToIntegral(const Register &X) {
  bool IsHalf = X.GetType()->getScalarType()->isHalfTy();
  Register V = IsHalf ? As<Half>(X) : As<Float>(X);
  // X must fit the integer type, as LLVM leaves the conversion undefined beyond it. -2.7 gives -2,
  // while -0.5 gives +0.0 because an integer zero has no sign.
  Register I = CastFPToSI(V, true);
  // sitofp rounds to nearest even, as the target's default conversion.
  return CastSIToFP(I, IsHalf ? V.GetType()->getScalarType()
                              : V.GetType()->getScalarType());
}

Register Int32(int V) {
  return Register(Internal::Builder().getInt32(uint32_t(V)));
}

Register AddToExponent(const Register &X, const Register &N) {
  if (X.GetType()->getScalarType()->isHalfTy()) {
    var B = As<Short>(X);
    var K = To<Short>(N);
    var E =
        As<Short>(((As<UShort>(B) & Register(0x7C00u)) >> Register(10u))) + K;
    // Field 31 is reserved for infinity and NaN, so reaching it already counts as overflow.
    var Over = E >= Register(short(31));
    E = E << Register(short(10));
    var Kept = (B & Register(short(-31745))) | E; // sign and significand
    return As<Half>(Inst::Select(Over, As<Short>(Register(0x7C00u)), Kept));
  }
  var B = As<Int>(X);
  var K = To<Int>(N);
  var E = As<Int>((As<UInt>(B) & Register(0x7F800000u)) >> Register(23u)) + K;
  // One mask catches both ends: 254 + 2 = 256 sets bit 8, and a negative sum sets the high bits.
  // It must be taken before E is shifted into place. In range, 1.5 with N = 3 moves the field from
  // 127 to 130 and gives 12.
  var Out = E & As<Int>(Register(0xFFFFFF00u));
  E = E << Register(23);
  E = Inst::Select(Out == Register(0), E, As<Int>(Register(0x7F800000u)));
  return As<Float>((B & As<Int>(Register(0x807FFFFFu))) | E);
}

} // namespace MathHelpers
