//===- RelationalBuiltins.cpp - Bodies of the relational functions --------===//
//
// OpenCL answers a true scalar test with 1 and a true vector lane with -1,
// so each test has a scalar and a vector writer that differ only in the
// true value; the return adapts the int result to the declared result type
// (short for half vectors, long for long vectors, bool lanes in GLSL). The
// encoding tests read half values with half masks. The OpenCL vector forms
// of the five ordering tests go lane by lane through one shared helper;
// GLSL's take the whole vector, and its uvec comparisons reach them with
// unsigned arguments.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"
#include "builtins/math/ForEachComponent.h"

#include "llvm/IR/DerivedTypes.h"

#include <iterator>

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

constexpr int ScalarTrue = 1, VectorTrue = -1;

void answer(const Register &Condition, int True) {
  var T(True), F(0);
  Inst::Return(Inst::Select(Condition, T, F));
}

template <int True> void IsEqual(Args &A) { answer(A[0] == A[1], True); }
template <int True> void IsNotEqual(Args &A) { answer(A[0] != A[1], True); }
template <int True> void IsGreater(Args &A) { answer(A[0] > A[1], True); }
template <int True> void IsGreaterEqual(Args &A) { answer(A[0] >= A[1], True); }
template <int True> void IsLess(Args &A) { answer(A[0] < A[1], True); }
template <int True> void IsLessEqual(Args &A) { answer(A[0] <= A[1], True); }
template <int True> void IsLessGreater(Args &A) {
  answer((A[0] < A[1]) || (A[0] > A[1]), True);
}
template <int True> void IsNan(Args &A) { answer(A[0] != A[0], True); }
template <int True> void IsOrdered(Args &A) {
  var T(True), F(0);
  Register Unordered = Inst::IsNaN(A[0]) || Inst::IsNaN(A[1]);
  Inst::Return(Inst::Select(Unordered, F, T));
}
template <int True> void IsUnordered(Args &A) {
  answer(Inst::IsNaN(A[0]) || Inst::IsNaN(A[1]), True);
}
template <int True> void IsFinite(Args &A) {
  answer(Inst::IsFinite(A[0]), True);
}

// The encoding's masks: half values have their own.
struct Masks {
  unsigned Exponent, Sign;
};
bool isHalf(const Register &X) {
  return X.GetType()->getScalarType()->isHalfTy();
}
Masks masksOf(const Register &X) {
  return isHalf(X) ? Masks{0x7C00u, 0x8000u} : Masks{0x7F800000u, 0x80000000u};
}
Register bitsOf(const Register &X) {
  return isHalf(X) ? As<UShort>(X) : As<UInt>(X);
}

template <int True> void IsInf(Args &A) {
  Register Bits = bitsOf(Inst::Abs(A[0]));
  answer((Bits ^ Register(masksOf(A[0]).Exponent)) == Register(0u), True);
}
template <int True> void IsNormal(Args &A) {
  var T(True), F(0);
  Register Bits = bitsOf(A[0]), E(masksOf(A[0]).Exponent);
  Register NotZero = Inst::Select((Bits & E) != Register(0u), T, F);
  Register NotAllOnes = Inst::Select((~Bits & E) != Register(0u), T, F);
  Inst::Return(NotZero & NotAllOnes);
}
template <int True> void Signbit(Args &A) {
  answer((bitsOf(A[0]) & Register(masksOf(A[0]).Sign)) != Register(0u), True);
}

#define VX_RELATIONAL_PAIR(Name)                                               \
  void Name##Writer(Args &A) { Name<ScalarTrue>(A); }                          \
  void Name##VectorWriter(Args &A) { Name<VectorTrue>(A); }
VX_RELATIONAL_PAIR(IsEqual)
VX_RELATIONAL_PAIR(IsNotEqual)
VX_RELATIONAL_PAIR(IsGreater)
VX_RELATIONAL_PAIR(IsGreaterEqual)
VX_RELATIONAL_PAIR(IsLess)
VX_RELATIONAL_PAIR(IsLessEqual)
VX_RELATIONAL_PAIR(IsLessGreater)
VX_RELATIONAL_PAIR(IsNan)
VX_RELATIONAL_PAIR(IsOrdered)
VX_RELATIONAL_PAIR(IsUnordered)
VX_RELATIONAL_PAIR(IsFinite)
VX_RELATIONAL_PAIR(IsInf)
VX_RELATIONAL_PAIR(IsNormal)
VX_RELATIONAL_PAIR(Signbit)
#undef VX_RELATIONAL_PAIR

// The lanes' sign bits, one conditional return per lane.
void lanes(Args &A, bool Any) {
  var X = A[0];
  for (unsigned I = 0, N = X.GetVectorSize(); I < N; ++I) {
    Register Sign = Inst::SignBit(X[I]);
    Inst::If(Any ? Sign : !Sign);
    Inst::Return(Register(Any ? 1 : 0));
    Inst::EndIf();
  }
  Inst::Return(Register(Any ? 0 : 1));
}
void AnyWriter(Args &A) { lanes(A, true); }
void AllWriter(Args &A) { lanes(A, false); }

void BitselectWriter(Args &A) { Inst::Return((A[1] & A[2]) | (A[0] & ~A[2])); }
void SelectWriter(Args &A) {
  Inst::Return(Inst::Select(A[2] != Register(0), A[1], A[0]));
}
void SelectVectorWriter(Args &A) {
  Inst::Return(Inst::Select(Inst::SignBit(A[2]), A[1], A[0]));
}

// Lane Index of X by a chain of selects: an element read by a register
// index would make the generator spill the vector to private memory, once
// per read.
Register laneOf(const var &X, const Register &Index) {
  Register R = X[0u];
  for (unsigned K = 1, N = X.GetVectorSize(); K < N; ++K)
    R = Inst::Select(Index == Register(K), X[K], R);
  return R;
}

// Only the low bits of a mask lane count: log2 of x's lanes for shuffle,
// one more for shuffle2, whose upper half of indexes selects from y.
void ShuffleWriter(Args &A) {
  var X = A[0], Mask = A[1];
  unsigned N = X.GetVectorSize(), M = Mask.GetVectorSize();
  vector R(M);
  for (unsigned I = 0; I < M; ++I) {
    Register Index = Mask[I].AsUnsigned() & Register(N - 1);
    R[I] = laneOf(X, Index);
  }
  Inst::Return(R);
}
void Shuffle2Writer(Args &A) {
  var X = A[0], Y = A[1], Mask = A[2];
  unsigned N = X.GetVectorSize(), M = Mask.GetVectorSize();
  var Lanes(N);
  vector R(M);
  for (unsigned I = 0; I < M; ++I) {
    Register Lane = Mask[I].AsUnsigned() & Register(2 * N - 1);
    Register Index = Lane & Register(N - 1);
    R[I] = Inst::Select(Lane < Lanes, laneOf(X, Index), laneOf(Y, Index));
  }
  Inst::Return(R);
}

void GLSLNotWriter(Args &A) {
  var T(-1), F(0);
  Inst::Return(Inst::Select(A[0] != Register(0), F, T));
}

const BuiltinWriterEntry RelationalRows[] = {
    {"isequalDv", IsEqualVectorWriter, 0, 0},
    {"isequal", IsEqualWriter, 0, 0},
    {"isnotequalDv", IsNotEqualVectorWriter, 0, 0},
    {"isnotequal", IsNotEqualWriter, 0, 0},
    {"isgreaterequalDv", ForEachComponentInt<IsGreaterEqualVectorWriter>, 0, 0},
    {"isgreaterequal", IsGreaterEqualWriter, 0, 0},
    {"isgreaterDv", ForEachComponentInt<IsGreaterVectorWriter>, 0, 0},
    {"isgreater", IsGreaterWriter, 0, 0},
    {"islessequalDv", ForEachComponentInt<IsLessEqualVectorWriter>, 0, 0},
    {"islessequal", IsLessEqualWriter, 0, 0},
    {"islessgreaterDv", ForEachComponentInt<IsLessGreaterVectorWriter>, 0, 0},
    {"islessgreater", IsLessGreaterWriter, 0, 0},
    {"islessDv", ForEachComponentInt<IsLessVectorWriter>, 0, 0},
    {"isless", IsLessWriter, 0, 0},
    {"isfiniteDv", IsFiniteVectorWriter, 0, 0},
    {"isfinite", IsFiniteWriter, 0, 0},
    {"isinfDv", IsInfVectorWriter, 0, 0},
    {"isinf", IsInfWriter, 0, 0},
    {"isnanDv", IsNanVectorWriter, 0, 0},
    {"isnan", IsNanWriter, 0, 0},
    {"isnormalDv", IsNormalVectorWriter, 0, 0},
    {"isnormal", IsNormalWriter, 0, 0},
    {"isorderedDv", IsOrderedVectorWriter, 0, 0},
    {"isordered", IsOrderedWriter, 0, 0},
    {"isunorderedDv", IsUnorderedVectorWriter, 0, 0},
    {"isunordered", IsUnorderedWriter, 0, 0},
    {"signbitDv", SignbitVectorWriter, 0, 0},
    {"signbit", SignbitWriter, 0, 0},
    {"any", AnyWriter, 0, 0},
    {"all", AllWriter, 0, 0},
    {"bitselect", BitselectWriter, 0, 0},
    {"selectDv", SelectVectorWriter, 0, 0},
    {"select", SelectWriter, 0, 0},
    {"shuffle2", Shuffle2Writer, 0, 0},
    {"shuffle", ShuffleWriter, 0, 0},
};

// Each pattern twice: mediump (relaxed) then highp. The uvec rows come
// before the ivec ones and mark their arguments unsigned.
#define VX_GLSL_ROWS(Pattern, Writer, Unsigned)                                \
  {Pattern ":m", Writer, Unsigned, 1}, { Pattern ":h", Writer, Unsigned, 0 }
const BuiltinWriterEntry GLSLRelationalRows[] = {
    VX_GLSL_ROWS("greaterThanEqual_v*", IsGreaterEqualVectorWriter, 0),
    VX_GLSL_ROWS("greaterThanEqual_uv*", IsGreaterEqualVectorWriter, 1),
    VX_GLSL_ROWS("greaterThanEqual_iv*", IsGreaterEqualVectorWriter, 0),
    VX_GLSL_ROWS("greaterThanEqual*", IsGreaterEqualWriter, 0),
    VX_GLSL_ROWS("greaterThan_v*", IsGreaterVectorWriter, 0),
    VX_GLSL_ROWS("greaterThan_uv*", IsGreaterVectorWriter, 1),
    VX_GLSL_ROWS("greaterThan_iv*", IsGreaterVectorWriter, 0),
    VX_GLSL_ROWS("greaterThan*", IsGreaterWriter, 0),
    VX_GLSL_ROWS("lessThanEqual_v*", IsLessEqualVectorWriter, 0),
    VX_GLSL_ROWS("lessThanEqual_uv*", IsLessEqualVectorWriter, 1),
    VX_GLSL_ROWS("lessThanEqual_iv*", IsLessEqualVectorWriter, 0),
    VX_GLSL_ROWS("lessThanEqual*", IsLessEqualWriter, 0),
    VX_GLSL_ROWS("lessThan_v*", IsLessVectorWriter, 0),
    VX_GLSL_ROWS("lessThan_uv*", IsLessVectorWriter, 1),
    VX_GLSL_ROWS("lessThan_iv*", IsLessVectorWriter, 0),
    VX_GLSL_ROWS("lessThan*", IsLessWriter, 0),
    VX_GLSL_ROWS("notEqual_v*", IsNotEqualVectorWriter, 0),
    VX_GLSL_ROWS("notEqual_[bui]v*", IsNotEqualVectorWriter, 0),
    VX_GLSL_ROWS("notEqual*", IsNotEqualWriter, 0),
    VX_GLSL_ROWS("equal_v*", IsEqualVectorWriter, 0),
    VX_GLSL_ROWS("equal_[bui]v*", IsEqualVectorWriter, 0),
    VX_GLSL_ROWS("equal*", IsEqualWriter, 0),
    VX_GLSL_ROWS("isinf_v*", IsInfVectorWriter, 0),
    VX_GLSL_ROWS("isinf*", IsInfWriter, 0),
    VX_GLSL_ROWS("isnan_v*", IsNanVectorWriter, 0),
    VX_GLSL_ROWS("isnan*", IsNanWriter, 0),
    VX_GLSL_ROWS("any*", AnyWriter, 0),
    VX_GLSL_ROWS("all*", AllWriter, 0),
    VX_GLSL_ROWS("not*", GLSLNotWriter, 0),
};
#undef VX_GLSL_ROWS

} // namespace

BuiltinWriterTable RelationalBuiltinTable = {RelationalRows,
                                             std::size(RelationalRows)};
BuiltinWriterTable GLSLRelationalBuiltinTable = {GLSLRelationalRows,
                                                 std::size(GLSLRelationalRows)};
