//===- TangentWriters.cpp - GLSL tan, tanpi and their reduction -----------===//
//
// Graphics modules have no class-writer pass, so their tangent reduces its
// argument with a generated helper of its own: x = q * pi/2 + r as a float2
// {r, bits of q}, Cody-Waite below 2*pi and a 192-bit 2/pi product above,
// exact for every finite float. tan(r) is then r / D with D the continued
// fraction of Lambert's expansion; odd quadrants give -D / r. tanpi is
// sinpi / cospi.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;
using namespace vxmath;

namespace {

using Args = SmallVector<var, 16>;

// Shifts A:B left until A's top bit is set (none when A <= 0), counting
// the shifts down in K.
void normalise(var &A, var &B, var &K) {
  // A is read as signed, so the loop ends once bit 31 is set and A turns negative. Each pass moves
  // B's top bit into A's lowest place.
  Inst::While(A > Register(0));
  A = As<Int>((As<UInt>(A) << u32(1)) | (B >> u32(31)));
  B = B << u32(1);
  K = K - Register(1);
  Inst::EndWhile();
}

} // namespace

void LargeArgumentReduction(Args &Arg) {
  Register X = Arg[0];
  vector Result(2);
  Result[0] = Register(0.0f);
  Result[1] = Register(0.0f);

  Inst::If(Inst::Abs(X) < floatBits(0x40c90fdb));
  {
    Register J = Inst::Call<1u, NoType>(RintWriter, X * floatBits(0x3f22f983));
    Result[1] = As<Float>(CastFPToSI(J));
    Register N = -J;
    // The leading parts of pi/2 end in zero bits, so their products with a q of at most 4 are
    // exact; they must be subtracted from largest to smallest.
    var R = Inst::Mad(N, floatBits(0x3fc90000), X);
    R = Inst::Mad(N, floatBits(0x39fd8000), R);
    R = Inst::Mad(N, floatBits(0x34a88000), R);
    R = Inst::Mad(N, floatBits(0x2e85a309), R);
    Result[0] = R;
    Inst::Return(Result);
  }
  Inst::EndIf();

  var E = As<UShort>(Inst::Exponent(X)).AsUnsigned();
  // From 2*pi up the biased exponent is at least 129, so this leaves it less 128: the distance to
  // shift the product left. For x = 8 it is 130 & 127 = 2.
  E = E & As<UShort>(u32(127));
  Register M = (As<UInt>(X) << u32(8)) | u32(0x80000000u);

  std::vector<var> R;
  R.reserve(6);
  var Carry = Inst::MulH(u32(TwoOverPiWords[0]), M);
  for (unsigned K = 1; K < 6; ++K) {
    Register H = Inst::MulH(u32(TwoOverPiWords[K]), M);
    Register L = Inst::MulL(u32(TwoOverPiWords[K]), M);
    Register S = (Carry + L).AsUnsigned();
    R.emplace_back(S);
    // The sum wrapped if it is smaller than one of its addends; the carry then goes into the high
    // half, which has room for it.
    Carry = Inst::Select(S < L, H + u32(1), H);
  }
  R.emplace_back(Carry);

  Register W = To<UInt>(E >> As<UShort>(u32(5)));
  var Hi = R[5], Lo = R[4], VeryLo = R[3];
  // Whole words of the shift are taken by choosing which three words to start from, the remaining
  // 0 to 31 bits below. Words above the chosen ones hold only multiples of 4 quadrants.
  Inst::If(W == u32(3));
  Hi = R[2];
  Lo = R[1];
  VeryLo = R[0];
  Inst::ElseIf(W == u32(2));
  Hi = R[3];
  Lo = R[2];
  VeryLo = R[1];
  Inst::ElseIf(W == u32(1));
  Hi = R[4];
  Lo = R[3];
  VeryLo = R[2];
  Inst::EndIf();

  Register S = To<UInt>(E & As<UShort>(u32(31)));
  // With S at 0 the opposite shift would be by 32, the full width of the word, so that case is
  // skipped.
  Inst::If(S != u32(0));
  {
    Register T = (u32(32) - S) & u32(65535);
    Hi = As<UInt>((Hi << S) | (Lo >> T));
    Lo = As<UInt>((Lo << S) | (VeryLo >> T));
  }
  Inst::EndIf();

  // The top two bits are the quadrant modulo 4 and the rest is the fraction. For x = 8, 8 * 2/pi
  // is about 5.09, so Q is 1 and the fraction 0.09.
  var Q = Hi >> u32(30);
  Hi = (Hi << u32(2)) | (Lo >> u32(30));
  Lo = Lo << u32(2);
  Register Up = Inst::Select((Inst::Select(Lo != u32(0), Hi + u32(1), Hi) &
                              u32(0x80000000u)) != u32(0),
                             u32(1), u32(0));
  Q = Q + Up;

  var Sign = As<UInt>(X) & u32(0x80000000u);
  // Q takes the sign of x, so this has to run before Sign is flipped for a rounded-up quadrant.
  Inst::If(Sign != u32(0));
  Q = (Q ^ u32(0xFFFFFFFFu)) + u32(1);
  Inst::EndIf();
  Result[1] = As<Float>(Q);

  // With the quadrant rounded up, the remainder is the fraction minus one: Hi:Lo is negated as a
  // 64-bit number and the sign flipped.
  Inst::If(Up != u32(0));
  Hi = ~Hi;
  Inst::If(Lo == u32(0));
  Hi = Hi + u32(1);
  Inst::EndIf();
  Lo = (Lo ^ u32(0xFFFFFFFFu)) + u32(1);
  Sign = Sign ^ u32(0x80000000u);
  Inst::EndIf();

  var K = To<Int>(Register(1));
  var Top = As<Int>(Hi);
  normalise(Top, Lo, K);
  Register PiOver2 = u32(0xC90FDAA2u);
  // The low half goes first, because the next line overwrites Top, which both halves need.
  Lo = Inst::MulL(As<UInt>(Top), PiOver2);
  Top = As<Int>(Inst::MulH(As<UInt>(Top), PiOver2));
  normalise(Top, Lo, K);
  Inst::If(Lo != u32(0));
  Top = Top + Register(1);
  Inst::EndIf();

  var Bits = As<UInt>(K + Register(126)) << u32(23);
  Bits = Bits | ((As<UInt>(Top) >> u32(8)) & u32(0x7FFFFF));
  // Rounds on the highest bit dropped from the significand; a carry out of the fraction bits runs
  // into the exponent, which is still the right encoding.
  Inst::If(((As<UInt>(Top) << u32(24)) & u32(0x80000000u)) != u32(0));
  Bits = Bits + u32(1);
  Inst::EndIf();
  Result[0] = As<Float>(Sign | Bits);
  Inst::Return(Result);
}

void GLSLTanWriter(Args &A) {
  Register X = A[0];
  if (X.GetType()->getScalarType()->isHalfTy())
    X = To<Float>(X);
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
  }
  var V = Register(Inst::Call<1u, Float2>(LargeArgumentReduction, X));
  var R = As<Float>(V[0]);
  Register Q = As<Int>(V[1]);

  Register X2 = R * R;
  // The continued fraction is worked from its innermost term outwards, each pass forming 1 + c *
  // r^2 / D, so the order of the constants matters.
  var D = Inst::Mad(X2, floatBits(0xbbe52598), Register(1.0f));
  for (unsigned C :
       {0xbc257eb5u, 0xbc820821u, 0xbcea0ea1u, 0xbd888889u, 0xbeaaaaabu}) {
    Register P = X2 * floatBits(C);
    D = Inst::Recip(D);
    D = Inst::Mad(P, D, Register(1.0f));
  }
  // Moving by pi/2 turns tan(r) into -1 / tan(r), hence -D / r; just the lowest bit of q matters,
  // also when q is negative.
  Inst::If(Inst::Lsb(Q));
  Inst::Return((-D) * Inst::Recip(R));
  Inst::EndIf();
  Register AX = Inst::Abs(X);
  Inst::If((AX > floatBits(0x40490fdb)) && (AX < floatBits(0x40c90fdb)));
  R = As<Float>(As<Int>(R) + Register(1));
  Inst::EndIf();
  Inst::Return(R * Inst::Recip(D));
}

void TanpiWriter(Args &A) {
  Register X = A[0];
  if (X.GetType()->getScalarType()->isHalfTy())
    X = To<Float>(X);
  // Floats of this size are all even integers, where the tangent is zero. Infinities come in here
  // too, so the finite test sits inside.
  Inst::If(Inst::Abs(X) >= floatBits(0x4b800000));
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(floatBits(QuietNaN));
    Inst::EndIf();
  }
  Inst::Return(X & u32(0x80000000u));
  Inst::EndIf();
  Register S = Inst::Call<1u, NoType>(SinpiWriter, X);
  var C = Register(Inst::Call<1u, NoType>(CospiWriter, X));
  // A cosine of -0 would flip the sign of the infinity at a pole; with +0 it follows the sine.
  Inst::If(C == floatBits(0x80000000u));
  C = Register(0.0f);
  Inst::EndIf();
  Inst::Return(S / C);
}
