//===- MatrixWriters.h - GLSL matrix built-ins and rsMatrixMultiply -------===//
//
// A GLSL matrix of C columns and R rows is a value of the module's struct
// "matrix<C>x<R>" ("std140", "packed" appended for those layouts): field 0
// is the array of column structs, field 0 of each the column vector. The
// writers compute on its flat column-major form, element c * R + r being
// row r of column c, and build every result through
// vector::convertToMatrixRegister.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_MATRIX_MATRIXWRITERS_H
#define VX_BUILTINS_MATRIX_MATRIXWRITERS_H

#include "LLVMIRWriter.h"

namespace vxmatrix {

using Args = llvm::SmallVector<LLVMIRWriter::var, 16>;
using LLVMIRWriter::Internal::Register;

// The shape of a matrix value: false when V is no matrix value (a struct
// whose field 0 is an array of 2 to 4 structs whose field 0 is a float
// vector of 2 to 4 lanes).
bool MatrixShape(const Register &V, unsigned &Columns, unsigned &Rows);

// Refuses the body being written: the declaration keeps no body and every
// kernel reaching it fails with the message.
void RefuseMatrixBody(const llvm::Twine &Message);

// Checks that argument Index of the body is a matrix value, refusing the
// body when it is not.
bool CheckMatrixArgument(const Args &A, unsigned Index);

// Checks that the module defines the matrix type of that shape and layout,
// refusing the body when it does not.
bool CheckMatrixType(unsigned Columns, unsigned Rows, bool Std140 = false,
                     bool Packed = false);

// The C * R elements of M in flat order, as one vector register.
Register FlattenMatrix(const Register &M, unsigned &Columns, unsigned &Rows);
// Column c (R lanes).
Register GetMatrixColumn(const Register &M, unsigned Column);
// A C-lane vector whose lane c is row r of column c.
Register GetMatrixRow(const Register &M, unsigned Row);

Register MatrixDeterminant(const Register &M);
Register MatrixInverse(const Register &M);

void WriteLayoutStd430(Args &A);
void WriteLayoutStd140(Args &A);
void WriteLayoutPacked(Args &A);

void WriteMatrixPlusMatrix(Args &A);
void WriteMatrixMinusMatrix(Args &A);
void WriteMatrixPlusScalar(Args &A);
void WriteMatrixMinusScalar(Args &A);
void WriteScalarPlusMatrix(Args &A);
void WriteScalarMinusMatrix(Args &A);
void WriteMatrixDivMatrix(Args &A);
void WriteMatrixDivScalar(Args &A);
void WriteMatrixCompMult(Args &A);
void WriteMatrixTimesMatrix(Args &A);
void WriteMatrixTimesVector(Args &A);
void WriteVectorTimesMatrix(Args &A);
void WriteTranspose(Args &A);
void WriteOuterProduct(Args &A);
void WriteMatrixCompare(Args &A);
void WriteMatrixCompareNotEqual(Args &A);
void WriteRSMatrixMultiply(Args &A);

void WriteDeterminant(Args &A);
void WriteInverse(Args &A);

} // namespace vxmatrix

#endif
