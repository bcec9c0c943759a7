//===- GLSLCommonBuiltins.cpp - GLSL radians, degrees, clamp, step, mix ---===//
//
// The graphics pipeline has no class-writer pass, so the GLSL common
// functions get these table bodies. Literals take the element type of the
// value they meet (a float constant meeting half is rounded to half). A
// GLSL name whose codes say unsigned lanes clamps with the unsigned
// maximum and minimum. mix keeps its precise form, x * (1 - a) + y * a,
// unless the compile is fast-math.
//
//===----------------------------------------------------------------------===//

#include "builtins/opencl/CommonBuiltins.h"

#include "BuiltinsWriterPass.h"
#include "builtins/math/ForEachComponent.h"

#include "llvm/IR/Constants.h"

#include <iterator>

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

using vxmath::FloatOfBits;
using vxmath::Literal;

void GLSLRadiansWriter(Args &A) {
  var F = Literal(A[0], FloatOfBits(0x3c8efa35));
  Inst::Return(A[0] * F);
}

// One unit in the last place below the float nearest to 180/pi.
void GLSLDegreesWriter(Args &A) {
  var F = Literal(A[0], FloatOfBits(0x42652ee0));
  Inst::Return(A[0] * F);
}

void GLSLClampWriter(Args &A) {
  vxmath::AdoptGLSLSignedness(A);
  var R = Inst::Clamp(A[0], A[1], A[2]);
  Inst::Return(R);
}

// step(float edge, vecN x).
void GLSLStepScalarEdgeWriter(Args &A) {
  Register X = A[1];
  Register E = Inst::Smear(A[0], X);
  Register Cond = X < E;
  Inst::Return(Inst::Select(Cond, Literal(X, 0.0), Literal(X, 1.0)));
}

// One lane of step(edge, x): NaN on either side gives 1.
void GLSLStepWriter(Args &A) {
  Register X = A[1];
  Inst::Return(Inst::Select(X < A[0], Literal(X, 0.0), Literal(X, 1.0)));
}

// One lane: 1, -1, or x itself (so ±0 and NaN come back unchanged).
void GLSLSignWriter(Args &A) {
  Register X = A[0];
  var R = X;
  Inst::If(X > Literal(X, 0.0));
  R = Literal(X, 1.0);
  Inst::ElseIf(X < Literal(X, 0.0));
  R = Literal(X, -1.0);
  Inst::EndIf();
  Inst::Return(R);
}

void GLSLIntSignWriter(Args &A) {
  Register X = A[0];
  Register Zero(ConstantInt::get(X.GetType(), 0));
  var R = X;
  Inst::If(X > Zero);
  R = Register(ConstantInt::get(X.GetType(), 1));
  Inst::ElseIf(X < Zero);
  R = Register(ConstantInt::getSigned(X.GetType(), -1));
  Inst::EndIf();
  Inst::Return(R);
}

void GLSLMixWriter(Args &In) {
  var X = In[0], Y = In[1], A = In[2];
  if (!A.GetType()->isVectorTy() && X.GetType()->isVectorTy())
    A = Inst::Smear(A, X);
  if (!X.GetType()->isFPOrFPVectorTy() ||
      BuiltinsWriterPass::GetFlags().FastMath) {
    var T = Y - X;
    T = T * A;
    Inst::Return(X + T);
    return;
  }
  Register One = Literal(A, 1.0);
  Register D = Inst::SubPrecise(One, A);
  Register P = Inst::MulPrecise(X, D);
  Register Q = Y * A;
  Inst::Return(P + Q);
}

// clang-format off
const BuiltinWriterEntry GLSLCommonRows[] = {
    {"radians*:m", GLSLRadiansWriter, 0, 1},
    {"radians*:h", GLSLRadiansWriter, 0, 0},
    {"degrees*:m", GLSLDegreesWriter, 0, 1},
    {"degrees*:h", GLSLDegreesWriter, 0, 0},
    {"smoothstep*:m", SmoothstepTableWriter, 0, 1},
    {"smoothstep*:h", SmoothstepTableWriter, 0, 0},
    {"clamp*:m", GLSLClampWriter, 0, 1},
    {"clamp*:h", GLSLClampWriter, 0, 0},
    {"step_f_v*:m", GLSLStepScalarEdgeWriter, 0, 1},
    {"step_f_v*:h", GLSLStepScalarEdgeWriter, 0, 0},
    {"step*:m", ForEachComponent<GLSLStepWriter>, 0, 1},
    {"step*:h", ForEachComponent<GLSLStepWriter>, 0, 0},
    {"sign_i*:m", ForEachComponent<GLSLIntSignWriter>, 0, 1},
    {"sign_i*:h", ForEachComponent<GLSLIntSignWriter>, 0, 0},
    {"sign*:m", ForEachComponent<GLSLSignWriter>, 0, 1},
    {"sign*:h", ForEachComponent<GLSLSignWriter>, 0, 0},
    {"mix*:m", GLSLMixWriter, 0, 1},
    {"mix*:h", GLSLMixWriter, 0, 0},
};
// clang-format on

} // namespace

// t * (t * (3 - t * 2)), t the ratio clamped to [0, 1]; the division is a
// multiplication by the reciprocal.
void SmoothstepTableWriter(Args &A) {
  Register X = A[2];
  var T = X - A[0];
  var B = A[1] - A[0];
  B = Inst::Recip(B);
  B = T * B;
  B = Inst::Clamp(B, Literal(B, 0.0), Literal(B, 1.0));
  var Three = Literal(B, 3.0);
  T = B * Literal(B, 2.0);
  T = Three - T;
  T = B * T;
  T = B * T;
  Inst::Return(T);
}

BuiltinWriterTable GLSLCommonBuiltinTable = {GLSLCommonRows,
                                             std::size(GLSLCommonRows)};
