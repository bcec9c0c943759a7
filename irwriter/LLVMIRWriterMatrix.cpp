//===- LLVMIRWriterMatrix.cpp - Stack vectors as matrix structs -----------===//
//
// GLSL matrix built-ins compute on a flat column-major stack vector and
// return the module's own matrix struct: "matrix<C>x<R>", with "std140"
// and then "packed" appended for those layouts. Its field 0 is an array of
// column structs whose field 0 is the column vector.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <string>

using namespace llvm;

namespace LLVMIRWriter {
using Internal::Register;

namespace {

// The column vector type of a matrix struct, or null when the struct does
// not have the matrix shape.
FixedVectorType *columnType(StructType *Matrix, unsigned Columns,
                            unsigned Rows) {
  if (Matrix->getNumElements() == 0)
    return nullptr;
  auto *Array = dyn_cast<ArrayType>(Matrix->getElementType(0));
  if (!Array || Array->getNumElements() != Columns)
    return nullptr;
  auto *Column = dyn_cast<StructType>(Array->getElementType());
  if (!Column || Column->getNumElements() == 0)
    return nullptr;
  auto *VT = dyn_cast<FixedVectorType>(Column->getElementType(0));
  return VT && VT->getNumElements() == Rows ? VT : nullptr;
}

} // namespace

Register vector::convertToMatrixRegister(unsigned char Rows,
                                         unsigned char Columns, bool Std140,
                                         bool Packed) const {
  IRBuilder<> &B = Internal::Builder();
  Function *F = B.GetInsertBlock()->getParent();
  std::string Name = "matrix" + std::to_string(Columns) + "x" +
                     std::to_string(Rows) + (Std140 ? "std140" : "") +
                     (Packed ? "packed" : "");
  StructType *Matrix = StructType::getTypeByName(F->getContext(), Name);
  FixedVectorType *ColumnVT =
      Matrix ? columnType(Matrix, Columns, Rows) : nullptr;
  if (!ColumnVT || unsigned(Rows) * Columns > Lanes) {
    FailBuiltinBody(*F, "no matrix type \"" + Name + "\" of " +
                            std::to_string(Columns) + " columns of " +
                            std::to_string(Rows) + " rows");
    llvm::Type *Result = Matrix;
    if (!Result)
      Result = B.getInt32Ty();
    return Register(UndefValue::get(Result));
  }
  auto *Array = cast<ArrayType>(Matrix->getElementType(0));
  auto *Column = cast<StructType>(Array->getElementType());

  Value *L = B.CreateLoad(Storage->getAllocatedType(), Storage);
  Value *Result = UndefValue::get(Array);
  for (unsigned C = 0; C < Columns; ++C) {
    Value *Vec = UndefValue::get(ColumnVT);
    for (unsigned R = 0; R < Rows; ++R) {
      Value *E = B.CreateExtractElement(L, B.getInt32(C * Rows + R));
      if (E->getType() != ColumnVT->getElementType())
        E = B.CreateFPCast(E, ColumnVT->getElementType());
      Vec = B.CreateInsertElement(Vec, E, B.getInt32(R));
    }
    Value *Col = B.CreateInsertValue(UndefValue::get(Column), Vec, 0);
    Result = B.CreateInsertValue(Result, Col, C);
  }
  return Register(B.CreateInsertValue(UndefValue::get(Matrix), Result, 0));
}

} // namespace LLVMIRWriter
