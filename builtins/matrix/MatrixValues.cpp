//===- MatrixValues.cpp - Reading matrices and converting their layout ----===//
//
// The writers read a matrix only through field 0 chains and never create a
// matrix type: the front end defines them. Input that has not this shape,
// or a module without the result type, leaves the declaration without body
// and fails the kernels that call it, instead of building invalid IR.
//
//===----------------------------------------------------------------------===//

#include "builtins/matrix/MatrixWriters.h"

#include "BuiltinsWriterPass.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"

#include <string>

using namespace llvm;
using namespace LLVMIRWriter;

namespace vxmatrix {

namespace {

// Recognises matrix values by their LLVM type, takes them apart into columns, rows or flat
// vectors, and rebuilds them in another layout. The checks must come first, because the functions
// that take a matrix apart follow field 0 without testing it. A check that returns false has
// already refused the body, so its caller only has to return. Messages and type lookups go by the
// function whose body is currently being written.
llvm::Function &current() {
  return *BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc();
}

// Walks struct, array, column struct and vector, and sets Columns and Rows only on success. Fields
// after field 0 are ignored, so they do not stop a type from matching.
bool matrixTypeShape(Type *T, unsigned &Columns, unsigned &Rows) {
  auto *ST = dyn_cast<StructType>(T);
  // An opaque or empty struct has no field 0, so this test must come before getElementType(0).
  if (!ST || ST->isOpaque() || ST->getNumElements() == 0)
    return false;
  auto *Array = dyn_cast<ArrayType>(ST->getElementType(0));
  if (!Array || Array->getNumElements() < 2 || Array->getNumElements() > 4)
    return false;
  auto *Column = dyn_cast<StructType>(Array->getElementType());
  if (!Column || Column->isOpaque() || Column->getNumElements() == 0)
    return false;
  auto *VT = dyn_cast<FixedVectorType>(Column->getElementType(0));
  if (!VT || VT->getNumElements() < 2 || VT->getNumElements() > 4 ||
      !VT->getElementType()->isFloatingPointTy())
    return false;
  Columns = Array->getNumElements();
  Rows = VT->getNumElements();
  return true;
}

// Flattening drops the layout of the argument, so one routine converts from any layout to the one
// the flags select.
void writeLayout(Args &A, bool Std140, bool Packed) {
  if (!CheckMatrixArgument(A, 0))
    return;
  unsigned C, R;
  Register Flat = FlattenMatrix(A[0], C, R);
  if (!CheckMatrixType(C, R, Std140, Packed))
    return;
  vector V(C * R);
  for (unsigned K = 0; K < C * R; ++K)
    V[K] = Flat.GetElement(K);
  Inst::Return(V.convertToMatrixRegister(R, C, Std140, Packed));
}

} // namespace

// The value is tested first, so an empty register gives false before its type is looked at.
bool MatrixShape(const Register &V, unsigned &Columns, unsigned &Rows) {
  return V.GetValue() && matrixTypeShape(V.GetType(), Columns, Rows);
}

// The callers return right after this, without writing an Inst::Return.
void RefuseMatrixBody(const Twine &Message) {
  FailBuiltinBody(current(), Message);
  DeclineBuiltinBody();
}

// The index is tested before A is read, so a missing argument is refused with the same message as
// one of the wrong type.
bool CheckMatrixArgument(const Args &A, unsigned Index) {
  unsigned C, R;
  if (Index < A.size() && MatrixShape(A[Index], C, R))
    return true;
  RefuseMatrixBody("argument " + Twine(Index) + " of \"" + current().getName() +
                   "\" is no matrix value");
  return false;
}

bool CheckMatrixType(unsigned Columns, unsigned Rows, bool Std140,
                     bool Packed) {
  // Three columns of 4 rows in std140 give "matrix3x4std140"; with both flags false there is no
  // suffix.
  std::string Name = "matrix" + std::to_string(Columns) + "x" +
                     std::to_string(Rows) + (Std140 ? "std140" : "") +
                     (Packed ? "packed" : "");
  unsigned C, R;
  // A type found by name must also have the expected shape; one with another body is refused like
  // an absent one.
  if (StructType *T = StructType::getTypeByName(current().getContext(), Name))
    if (matrixTypeShape(T, C, R) && C == Columns && R == Rows)
      return true;
  RefuseMatrixBody("\"" + current().getName() + "\" needs the matrix type \"" +
                   Name + "\", which the module does not define with " +
                   Twine(Columns) + " columns of " + Twine(Rows) + " rows");
  return false;
}

Register FlattenMatrix(const Register &M, unsigned &Columns, unsigned &Rows) {
  Register Array = M.GetElement(0);
  Columns = Array.GetArrayLength();
  // The elements of an array share one type, so column 0 gives the row count of them all.
  Rows = Array.GetElement(0).GetElement(0).GetVectorSize();
  vector V(Columns * Rows);
  for (unsigned C = 0; C < Columns; ++C) {
    Register Column = Array.GetElement(C).GetElement(0);
    // For 2 columns of 3 rows, row 1 of column 1 lands in lane 1*3+1 = 4.
    for (unsigned R = 0; R < Rows; ++R)
      V[C * Rows + R] = Column.GetElement(R);
  }
  return V.convertToRegister();
}

// A column is stored as a vector and is returned as it stands. Column must be below the matrix's
// column count, which is not checked here.
Register GetMatrixColumn(const Register &M, unsigned Column) {
  return M.GetElement(0).GetElement(Column).GetElement(0);
}

Register GetMatrixRow(const Register &M, unsigned Row) {
  Register Array = M.GetElement(0);
  unsigned Columns = Array.GetArrayLength();
  // A row is not stored in one piece, so it is put together from one lane of each column.
  vector V(Columns);
  for (unsigned C = 0; C < Columns; ++C)
    V[C] = Array.GetElement(C).GetElement(0).GetElement(Row);
  return V.convertToRegister();
}

void WriteLayoutStd430(Args &A) { writeLayout(A, false, false); }
void WriteLayoutStd140(Args &A) { writeLayout(A, true, false); }
void WriteLayoutPacked(Args &A) { writeLayout(A, false, true); }

} // namespace vxmatrix
