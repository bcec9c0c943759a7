//===- AsTypeBuiltins.cpp - The as_ reinterpretations ---------------------===//
//
// as_T returns the argument's bits as a T. A 3-lane vector occupies the
// space of 4 lanes, so when the sizes differ a 3-lane side goes through the
// 4-lane layout: a 3-lane argument is widened (lane 3 repeats lane 0) and a
// 3-lane result is the first three lanes of the 4-lane one. clang expands
// as_type itself; these bodies are for modules that call the built-ins.
// Signed and unsigned targets share a row: their LLVM types agree.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"

#include <iterator>

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

unsigned lanesOf(Type *T) {
  auto *V = dyn_cast<FixedVectorType>(T);
  return V ? V->getNumElements() : 1;
}

uint64_t bitsOf(Type *T) {
  return uint64_t(lanesOf(T)) * T->getScalarSizeInBits();
}

// The 4-lane form of a 3-lane vector type; other types are their own.
Type *layoutOf(Type *T) {
  if (lanesOf(T) != 3)
    return T;
  return FixedVectorType::get(T->getScalarType(), 4);
}

Register shuffle(const Register &X, ArrayRef<int> Mask) {
  return Register(Internal::Builder().CreateShuffleVector(X.GetValue(), Mask));
}

void reinterpret(Args &A, DataType Target, unsigned Lanes) {
  llvm::Function &F = *BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc();
  Type *T = Internal::DType(Target, F.getContext(), Lanes);
  Register X = A[0];
  Type *From = X.GetType();
  if (From == T) {
    Inst::Return(X);
    return;
  }
  if (!From->isFirstClassType() || From->isAggregateType() ||
      From->isPointerTy()) {
    FailBuiltinBody(F, "as_: the argument is no scalar or vector value");
    Inst::Return(Register(UndefValue::get(T)));
    return;
  }
  if (bitsOf(From) == bitsOf(T)) {
    Inst::Return(X.BitCast(T));
    return;
  }
  Type *Wide = layoutOf(T);
  if (bitsOf(layoutOf(From)) != bitsOf(Wide)) {
    FailBuiltinBody(F, "as_: the argument's size is not the result's");
    Inst::Return(Register(UndefValue::get(T)));
    return;
  }
  if (lanesOf(From) == 3)
    X = shuffle(X, {0, 1, 2, 0});
  Register R = X.BitCast(Wide);
  if (Wide != T)
    R = shuffle(R, {0, 1, 2});
  Inst::Return(R);
}

#define VX_AS(Name, Type, Lanes)                                               \
  void As##Name##Writer(Args &A) { reinterpret(A, Type, Lanes); }
#define VX_AS_ALL(Name, Type)                                                  \
  VX_AS(Name##2, Type, 2)                                                      \
  VX_AS(Name##3, Type, 3)                                                      \
  VX_AS(Name##4, Type, 4)                                                      \
  VX_AS(Name##8, Type, 8)                                                      \
  VX_AS(Name##16, Type, 16)                                                    \
  VX_AS(Name, Type, 1)
VX_AS_ALL(Char, Char)
VX_AS_ALL(Short, Short)
VX_AS_ALL(Half, Half)
VX_AS_ALL(Int, Int)
VX_AS_ALL(Float, Float)
VX_AS_ALL(Long, Long)
#undef VX_AS_ALL
#undef VX_AS

// Each type's scalar row follows its vector rows, a prefix of them.
#define VX_ROWS(Pattern, Name)                                                 \
  {Pattern "2", As##Name##2Writer, 0, 0},                                      \
      {Pattern "3", As##Name##3Writer, 0, 0},                                  \
      {Pattern "4", As##Name##4Writer, 0, 0},                                  \
      {Pattern "8", As##Name##8Writer, 0, 0},                                  \
      {Pattern "16", As##Name##16Writer, 0, 0}, {                              \
    Pattern, As##Name##Writer, 0, 0                                            \
  }
const BuiltinWriterEntry AsTypeRows[] = {
    VX_ROWS("as_u?char", Char), VX_ROWS("as_u?short", Short),
    VX_ROWS("as_half", Half),   VX_ROWS("as_u?int", Int),
    VX_ROWS("as_float", Float), VX_ROWS("as_u?long", Long),
};
#undef VX_ROWS

} // namespace

BuiltinWriterTable AsTypeBuiltinTable = {AsTypeRows, std::size(AsTypeRows)};
