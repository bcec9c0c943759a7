//===- MatrixTables.cpp - The GLSL matrix and RenderScript matrix tables --===//
//
// Each GLSL stem is entered twice: ":m" with relaxed precision, then ":h".
// A matrix-with-matrix row stands before the matrix-with-scalar row of the
// same operation, which would also match its names; only three-row
// matrices have a packed conversion.
//
//===----------------------------------------------------------------------===//

#include "builtins/matrix/MatrixWriters.h"

#include "BuiltinsWriterPass.h"

#include <iterator>

using namespace vxmatrix;

namespace {

#define VX_MATRIX_ROWS(Stem, Writer)                                           \
  {Stem ":m", Writer, 0, 1}, { Stem ":h", Writer, 0, 0 }

// clang-format off
const BuiltinWriterEntry GLSLMatrixRows[] = {
    VX_MATRIX_ROWS("layoutStd430_m[432]x[432]*", WriteLayoutStd430),
    VX_MATRIX_ROWS("layoutStd140_m[432]x[432]*", WriteLayoutStd140),
    VX_MATRIX_ROWS("layoutPacked_m[423]x3*", WriteLayoutPacked),
    VX_MATRIX_ROWS("compare_m[432]x[432]_m*", WriteMatrixCompare),
    VX_MATRIX_ROWS("compareneq_m[432]x[432]_m*", WriteMatrixCompareNotEqual),
    VX_MATRIX_ROWS("fadd_m[432]x[432]_m*", WriteMatrixPlusMatrix),
    VX_MATRIX_ROWS("fsub_m[432]x[432]_m*", WriteMatrixMinusMatrix),
    VX_MATRIX_ROWS("fadd_m[432]x[432]*", WriteMatrixPlusScalar),
    VX_MATRIX_ROWS("fsub_m[432]x[432]*", WriteMatrixMinusScalar),
    VX_MATRIX_ROWS("fadd_f_m*", WriteScalarPlusMatrix),
    VX_MATRIX_ROWS("fsub_f_m*", WriteScalarMinusMatrix),
    VX_MATRIX_ROWS("fmul_m[432]x[432]_m*", WriteMatrixTimesMatrix),
    VX_MATRIX_ROWS("fmul_m[432]x[432]*", WriteMatrixTimesVector),
    VX_MATRIX_ROWS("fmul_v[234]_m*", WriteVectorTimesMatrix),
    VX_MATRIX_ROWS("fmul_f_m*", WriteVectorTimesMatrix),
    VX_MATRIX_ROWS("fdiv_m[432]x[432]_m*", WriteMatrixDivMatrix),
    VX_MATRIX_ROWS("fdiv_m[432]x[432]*", WriteMatrixDivScalar),
    VX_MATRIX_ROWS("transpose*", WriteTranspose),
    VX_MATRIX_ROWS("inverse*", WriteInverse),
    VX_MATRIX_ROWS("determinant*", WriteDeterminant),
    VX_MATRIX_ROWS("outerProduct*", WriteOuterProduct),
    VX_MATRIX_ROWS("matrixCompMult*", WriteMatrixCompMult),
};

const BuiltinWriterEntry RSMatrixRows[] = {
    {"rsMatrixMultiply", WriteRSMatrixMultiply, 0, 0},
};
// clang-format on

#undef VX_MATRIX_ROWS

} // namespace

BuiltinWriterTable GLSLMatrixBuiltinTable = {GLSLMatrixRows,
                                             std::size(GLSLMatrixRows)};
BuiltinWriterTable RSMatrixBuiltinTable = {RSMatrixRows,
                                           std::size(RSMatrixRows)};
