//===- DirectWriters.cpp - Math built-ins of one or a few operations ------===//
//
// Bodies that map onto one target or LLVM intrinsic, which the generator
// translates into one Varnex operation, or onto a handful of them. Integer
// lanes of the GLSL abs, min and max follow the signedness of the overload.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"
#include "builtins/math/WriterLiterals.h"

#include "BuiltinsWriterPass.h"

#include "llvm/IR/Function.h"

#include <cctype>

using namespace LLVMIRWriter;
using Internal::Register;

namespace {

using vxmath::finiteMathOnly;
using vxmath::isHalf;

// Emits short math bodies: a writer takes its parameters as registers, builds an expression from
// Inst operations and returns it into the function under construction. A plain C++ if decides
// which code is generated, while Inst::If and Inst::Select test values when that code runs. Two
// things besides the parameters steer the output: the math flags, which can drop the NaN and
// finiteness tests, and the name of the current function, from which abs, min and max learn
// whether integers are unsigned.
bool fastMath() { return llvm::BuiltinsWriterPass::GetFlags().FastMath != 0; }

// GLSL overloads carry their element kind after the function's identifier
// ("max_uvec4:m", "findMSB_u:h"); mangled names carry it in their
// parameter codes (h, t, j, m are the unsigned integers).
bool unsignedOverload() {
  llvm::StringRef Name =
      llvm::BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc()->getName();
  if (Name.startswith("_Z")) {
    size_t I = 2, Len = 0;
    // isdigit is undefined for negative values, which a plain char may hold.
    while (I < Name.size() && std::isdigit(static_cast<unsigned char>(Name[I])))
      Len = Len * 10 + unsigned(Name[I++] - '0');
    llvm::StringRef Params = Name.drop_front(I + Len);
    if (Params.startswith("Dv")) {
      size_t Under = Params.find('_');
      Params =
          Under == llvm::StringRef::npos ? "" : Params.drop_front(Under + 1);
    }
    return !Params.empty() && llvm::StringRef("htjm").contains(Params[0]);
  }
  size_t Under = Name.find('_');
  return Under != llvm::StringRef::npos && Under + 1 < Name.size() &&
         Name[Under + 1] == 'u';
}

// LLVM integer types carry no sign, so it has to be put on the register. It matters for
// min(0xFFFFFFFF, 1): 1 when unsigned, -1 when signed. Float lanes pass through without a look at
// the name.
Register lane(const Register &R) {
  bool Int = !R.GetType()->isFPOrFPVectorTy();
  return Int && unsignedOverload() ? R.AsUnsigned() : R;
}

} // namespace

void FmaWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Mad(Args[0], Args[1], Args[2]));
}

// Lanes 0 to 2 of the first parameter weight the three values after it: weights (0.5, 0.25, 0.25)
// on 4, 8 and 0 give 2, then 4, then 4.
void InterpolateKVTWriter(vxmath::WriterArgs &Args) {
  Register W = Args[0], A = Args[1];
  auto Weight = [&](unsigned K) {
    Register Wk = W.GetElement(K);
    return A.GetType()->isVectorTy() ? Inst::Smear(Wk, A) : Wk;
  };
  var T = A * Weight(0);
  T = Inst::Mad(Args[2], Weight(1), T);
  T = Inst::Mad(Args[3], Weight(2), T);
  Inst::Return(T);
}

void FabsWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Abs(lane(Args[0])));
}

void GLSLMinWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Min(lane(Args[0]), lane(Args[1])));
}

void GLSLMaxWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Max(lane(Args[0]), lane(Args[1])));
}

void GLSLFractWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Frac(Args[0]));
}

// Flooring the quotient gives the result the sign of y: for mod(-1, 3) the floor is -1 and the
// result 2, where a truncated quotient would give -1. A scalar y is spread over the lanes of x
// first.
void GLSLModWriter(vxmath::WriterArgs &Args) {
  Register X = Args[0], Y = Args[1];
  if (X.GetType()->isVectorTy() && !Y.GetType()->isVectorTy())
    Y = Inst::Smear(Y, X);
  var Q = X / Y;
  var F = Inst::Floor(Q);
  Inst::Return(X - Y * F);
}

void FloorWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Floor(Args[0]));
}
void CeilWriter(vxmath::WriterArgs &Args) { Inst::Return(Inst::Ceil(Args[0])); }
void Log2Writer(vxmath::WriterArgs &Args) { Inst::Return(Inst::Log2(Args[0])); }
void Exp2Writer(vxmath::WriterArgs &Args) { Inst::Return(Inst::Exp2(Args[0])); }
void RsqrtWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Rsqrt(Args[0]));
}
void SqrtWriter(vxmath::WriterArgs &Args) { Inst::Return(Inst::Sqrt(Args[0])); }
void GLSLCosWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::CosHP(Args[0]));
}
void GLSLSinWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::SinHP(Args[0]));
}

void GLSLNormalizeWriter(vxmath::WriterArgs &Args) {
  Register X = Args[0];
  var R = Inst::Rsqrt(Inst::Dot(X, X));
  unsigned Lanes = X.GetVectorSize();
  // A one-lane vector takes the scalar path too.
  if (Lanes == 1 || !X.GetType()->isVectorTy()) {
    Inst::Return(X * R);
    return;
  }
  vector V(static_cast<unsigned char>(Lanes));
  for (unsigned I = 0; I < Lanes; ++I)
    V[I] = X.GetElement(I) * R;
  Inst::Return(V);
}

void FindMSBIntWriter(vxmath::WriterArgs &Args) {
  var T = Inst::Ctlzs(Args[0]);
  // A T of 28 gives bit 3. The -1 for no bit found must bypass the subtraction, which would make
  // it 32.
  Inst::Return(Inst::Select(T != Register(-1), Register(31) - T, T));
}

void FindMSBUintWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::Ftb(Args[0]));
}

void FindLSBWriter(vxmath::WriterArgs &Args) {
  Inst::Return(Inst::LSBPos(Args[0]));
}

void TruncWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  if (!finiteMathOnly()) {
    Inst::If(!Inst::IsFinite(X));
    Inst::Return(X);
    Inst::EndIf();
  }
  var A = Inst::Floor(Inst::Abs(X));
  // Flooring the magnitude rounds toward zero: -2.7 goes through 2.7 and 2 to -2, where a plain
  // floor gives -3.
  Inst::Return(Inst::Select(Inst::SignBit(X), -A, A));
}

void CopysignWriter(vxmath::WriterArgs &Args) {
  Register A = Inst::Abs(Args[0]);
  Register Y = Args[1];
  if (A.GetType()->isVectorTy() && !Y.GetType()->isVectorTy())
    Y = Inst::Smear(Y, A);
  // The sign bit is read instead of comparing with 0, so a y of -0.0 also makes the result
  // negative.
  Inst::Return(Inst::Select(Inst::SignBit(Y), -A, A));
}

void SincosWriter(vxmath::WriterArgs &Args) {
  var X = Args[0];
  // The cosine goes out through the pointer before the return ends the body.
  Inst::Store(Inst::CosHP(X), Args[1]);
  Inst::Return(Inst::SinHP(X));
}

void FdimWriter(vxmath::WriterArgs &Args) {
  var X = Args[0], Y = Args[1];
  if (!fastMath()) {
    // When both are NaN, X is the one returned.
    Inst::If(Inst::IsNaN(X));
    Inst::Return(X);
    Inst::EndIf();
    Inst::If(Inst::IsNaN(Y));
    Inst::Return(Y);
    Inst::EndIf();
  }
  // Equality belongs here: two equal infinities give 0, where their difference would be NaN.
  Inst::If(X <= Y);
  Inst::Return(Register(0.0f));
  Inst::EndIf();
  Inst::Return(X - Y);
}

void AtanWriter(vxmath::WriterArgs &Args) {
  if (Args.size() < 2) {
    Inst::Return(Inst::AtanHP(Args[0]));
    return;
  }
  // GLSL atan(y, x): the quotient's arc tangent brought into the quadrant
  // of (x, y), in [-pi, pi].
  Register Y = Args[0], X = Args[1];
  const float Pi = 3.14159265358979f, HalfPi = 1.57079632679490f;
  Register Zero(0.0f);
  var A = Inst::AtanHP(Y / X);
  Register Up = Inst::Select(Y >= Zero, Register(Pi), Register(-Pi));
  // For y = 1, x = -1 the arc tangent is -pi/4, and adding pi gives 3pi/4. With y = -1 it is pi/4
  // - pi = -3pi/4.
  A = Inst::Select(X < Zero, A + Up, A);
  Register OnAxis =
      Inst::Select(Y > Zero, Register(HalfPi),
                   Inst::Select(Y < Zero, Register(-HalfPi), Register(0.0f)));
  // Replaces whatever the division by zero left in A; atan(0, 0) becomes 0.
  A = Inst::Select(X == Zero, OnAxis, A);
  Inst::Return(A);
}
