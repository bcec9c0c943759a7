//===- MatrixArithmetic.cpp - Component-wise and product matrix writers ---===//
//
// Every matrix result is the module's unsuffixed (std430) type of its
// shape, whatever the arguments' layouts. Subtraction of two matrices adds
// the negated element, as the target has it; a matrix product's sum starts
// from the integer 0, whose bit-level addition keeps the first product
// exactly. rsMatrixMultiply reads the RenderScript matrix through its
// pointer and treats a short vector as extended with 0, and with 1 in lane
// 3 of a four-by-four matrix.
//
//===----------------------------------------------------------------------===//

#include "builtins/matrix/MatrixWriters.h"

#include "BuiltinsWriterPass.h"
#include "builtins/math/WriterLiterals.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"

using namespace llvm;
using namespace LLVMIRWriter;

namespace vxmatrix {

namespace {

// Writes the bodies of the GLSL matrix operators and of rsMatrixMultiply. The writers test their
// arguments first, because the readers that take a matrix apart follow its fields without testing
// them. Results are then gathered element by element, matrices in flat column-major order, and end
// in one Inst::Return. When a test fails, the body is refused and the writer returns without a
// result. The C++ loops and switches run while the body is being written, so the body itself holds
// only straight-line arithmetic.
enum class ElementOp {
  PlusMatrix,
  MinusMatrix,
  PlusScalar,
  MinusScalar,
  ScalarPlus,
  ScalarMinus,
  DivMatrix,
  DivScalar,
  CompMult
};

llvm::Function &current() {
  return *BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc();
}

// True for the forms that pair one matrix with one scalar. The remaining forms need a second
// matrix as argument 1.
bool isScalarOperand(ElementOp Op) {
  return Op == ElementOp::PlusScalar || Op == ElementOp::MinusScalar ||
         Op == ElementOp::ScalarPlus || Op == ElementOp::ScalarMinus ||
         Op == ElementOp::DivScalar;
}

// One routine serves all nine operations: Op decides which arguments are matrices and which
// instruction is written for each element.
void writeComponentWise(Args &A, ElementOp Op) {
  bool ScalarFirst =
      Op == ElementOp::ScalarPlus || Op == ElementOp::ScalarMinus;
  // The checks and the flattening below go by this index, because a scalar-first form such as
  // fadd_f_m has its matrix in argument 1.
  unsigned MatrixArg = ScalarFirst ? 1 : 0;
  if (A.size() < 2 || !CheckMatrixArgument(A, MatrixArg))
    return;
  if (!isScalarOperand(Op) && !CheckMatrixArgument(A, 1))
    return;
  unsigned C, R;
  Register Flat = FlattenMatrix(A[MatrixArg], C, R);
  Register Other;
  if (!isScalarOperand(Op)) {
    unsigned C2, R2;
    Other = FlattenMatrix(A[1], C2, R2);
    // Equal element counts are not enough. With 2 columns of 3 rows, flat element 2 is row 2 of
    // column 0, but with 3 columns of 2 rows it is row 0 of column 1.
    if (C2 != C || R2 != R) {
      RefuseMatrixBody("the matrices of \"" + current().getName() +
                       "\" differ in shape");
      return;
    }
  }
  // S stays empty for the matrix forms, as Other does for the scalar forms. Each case below may
  // therefore read only the operand its form has set.
  Register S =
      isScalarOperand(Op) ? Register(A[ScalarFirst ? 0 : 1]) : Register();
  if (!CheckMatrixType(C, R))
    return;
  vector V(C * R);
  for (unsigned K = 0; K < C * R; ++K) {
    Register E = Flat.GetElement(K);
    switch (Op) {
    case ElementOp::PlusMatrix:
      V[K] = E + Other.GetElement(K);
      break;
    case ElementOp::MinusMatrix:
      V[K] = E + (-Other.GetElement(K));
      break;
    case ElementOp::PlusScalar:
    // Addition gives the same result in either order, so both scalar forms share this case.
    // Subtraction does not, which is why ScalarMinus has its own.
    case ElementOp::ScalarPlus:
      V[K] = E + S;
      break;
    case ElementOp::MinusScalar:
      V[K] = E - S;
      break;
    case ElementOp::ScalarMinus:
      V[K] = S - E;
      break;
    case ElementOp::DivMatrix:
      V[K] = E / Other.GetElement(K);
      break;
    case ElementOp::DivScalar:
      V[K] = E / S;
      break;
    case ElementOp::CompMult:
      V[K] = E * Other.GetElement(K);
      break;
    }
  }
  // The shape goes in as rows, then columns, the reverse of CheckMatrixType. The two false flags
  // select the layout without a suffix, the one checked above.
  Inst::Return(V.convertToMatrixRegister(R, C, false, false));
}

// M times X, or X times M when Left is set; a scalar X scales every element.
void MultiplyMatrixVector(const Register &M, const Register &X, bool Left) {
  unsigned C, R;
  MatrixShape(M, C, R);
  unsigned N = X.GetVectorSize();
  // A scalar factor gives the same product on either side, so Left plays no part here. The result
  // keeps the matrix's shape and so needs its type in the module.
  if (!X.GetType()->isVectorTy()) {
    if (!CheckMatrixType(C, R))
      return;
    vector V(C * R);
    for (unsigned Col = 0; Col < C; ++Col) {
      Register Column = GetMatrixColumn(M, Col);
      for (unsigned Row = 0; Row < R; ++Row)
        V[Col * R + Row] = Column.GetElement(Row) * X;
    }
    Inst::Return(V.convertToMatrixRegister(R, C, false, false));
    return;
  }
  // M times X takes one lane per column, X times M one per row. For 4 columns of 3 rows, M times X
  // turns 4 lanes into 3, and X times M turns 3 lanes into 4.
  if (N != (Left ? R : C)) {
    RefuseMatrixBody("the vector of \"" + current().getName() + "\" has " +
                     Twine(N) + " lanes for a matrix of " + Twine(C) +
                     " columns of " + Twine(R) + " rows");
    return;
  }
  unsigned Lanes = Left ? C : R;
  vector V(Lanes);
  for (unsigned L = 0; L < Lanes; ++L) {
    // Each result lane is the dot product of X with a row of M, or with a column when Left is set.
    // With columns (1,2) and (3,4) and X = (5,6), M times X is (1*5+3*6, 2*5+4*6) = (23,34), and X
    // times M is (1*5+2*6, 3*5+4*6) = (17,39).
    Register Line = Left ? GetMatrixColumn(M, L) : GetMatrixRow(M, L);
    Register Sum = Line.GetElement(0) * X.GetElement(0);
    for (unsigned K = 1; K < N; ++K)
      Sum = Line.GetElement(K) * X.GetElement(K) + Sum;
    V[L] = Sum;
  }
  Inst::Return(V.convertToRegister());
}

// Both arguments must already have passed CheckMatrixArgument, as the results of MatrixShape are
// ignored here. The product has the columns of M2 and the rows of M1: 2 columns of 3 rows times 4
// columns of 2 rows gives 4 columns of 3 rows.
void MultiplyMatrices(const Register &M1, const Register &M2) {
  unsigned C1, R, C2, R2;
  MatrixShape(M1, C1, R);
  MatrixShape(M2, C2, R2);
  if (R2 != C1) {
    RefuseMatrixBody("\"" + current().getName() + "\" multiplies a matrix of " +
                     Twine(C1) + " columns by one of " + Twine(R2) + " rows");
    return;
  }
  if (!CheckMatrixType(C2, R))
    return;
  vector V(C2 * R);
  for (unsigned I = 0; I < R; ++I) {
    Register Row = GetMatrixRow(M1, I);
    for (unsigned J = 0; J < C2; ++J) {
      Register Column = GetMatrixColumn(M2, J);
      Register Sum = vxmath::i32(0);
      for (unsigned K = 0; K < Row.GetVectorSize(); ++K)
        Sum = Row.GetElement(K) * Column.GetElement(K) + Sum;
      V[J * R + I] = Sum;
    }
  }
  Inst::Return(V.convertToMatrixRegister(R, C2, false, false));
}

// Accepts 32-bit float lanes only. A scalar, or a vector of half or double, gives false.
bool isFloatVector(const Register &V, unsigned Min, unsigned Max) {
  auto *VT = dyn_cast<FixedVectorType>(V.GetType());
  return VT && VT->getElementType()->isFloatTy() &&
         VT->getNumElements() >= Min && VT->getNumElements() <= Max;
}

void writeCompare(Args &A, bool NotEqual) {
  if (A.size() < 2 || !CheckMatrixArgument(A, 0) || !CheckMatrixArgument(A, 1))
    return;
  // True is the integer -1, all bits set, and false is 0.
  Register T = As<Int>(Register(-1));
  Register F = As<Int>(Register(0));
  unsigned C, R, C2, R2;
  Register X = FlattenMatrix(A[0], C, R);
  Register Y = FlattenMatrix(A[1], C2, R2);
  if (C2 != C || R2 != R) {
    RefuseMatrixBody("the matrices of \"" + current().getName() +
                     "\" differ in shape");
    return;
  }
  Register X0 = X.GetElement(0);
  // The seed compares element 0 with itself and cannot change the result. It differs from the
  // neutral value only when X0 is NaN, and then the comparison of element 0 with Y decides the
  // same way. The loop must still start at 0, since the seed never looks at Y.
  Register Acc = NotEqual ? (X0 != X0) : (X0 == X0);
  for (unsigned K = 0; K < C * R; ++K) {
    Register XK = X.GetElement(K), YK = Y.GetElement(K);
    // One differing element is enough to turn the AND chain false and the OR chain true.
    Acc = NotEqual ? (Acc | (XK != YK)) : (Acc & (XK == YK));
  }
  Inst::Return(Inst::Select(Acc, T, F));
}

// 2, 3 or 4 from "struct.rs_matrixNxN", also with a "." suffix; 0 otherwise.
unsigned rsMatrixOrder(Type *T) {
  auto *ST = dyn_cast<StructType>(T);
  if (!ST || !ST->hasName() || ST->isOpaque())
    return 0;
  StringRef Name = ST->getName();
  for (unsigned D : {4u, 3u, 2u}) {
    std::string Stem =
        "struct.rs_matrix" + std::to_string(D) + "x" + std::to_string(D);
    // LLVM appends a dot and a number when a struct name is already taken. Asking for the dot
    // keeps out longer names that merely begin with the stem.
    if (Name != Stem && !Name.startswith(Stem + "."))
      continue;
    auto *Array = ST->getNumElements() == 1
                      ? dyn_cast<ArrayType>(ST->getElementType(0))
                      : nullptr;
    // The name alone is not trusted: the struct must hold exactly one array of D * D floats, 9 of
    // them for order 3. Otherwise the search ends with 0, as no other stem can match this name.
    if (Array && Array->getNumElements() == D * D &&
        Array->getElementType()->isFloatTy())
      return D;
    return 0;
  }
  return 0;
}

} // namespace

void WriteMatrixPlusMatrix(Args &A) {
  writeComponentWise(A, ElementOp::PlusMatrix);
}
void WriteMatrixMinusMatrix(Args &A) {
  writeComponentWise(A, ElementOp::MinusMatrix);
}
void WriteMatrixPlusScalar(Args &A) {
  writeComponentWise(A, ElementOp::PlusScalar);
}
void WriteMatrixMinusScalar(Args &A) {
  writeComponentWise(A, ElementOp::MinusScalar);
}
void WriteScalarPlusMatrix(Args &A) {
  writeComponentWise(A, ElementOp::ScalarPlus);
}
void WriteScalarMinusMatrix(Args &A) {
  writeComponentWise(A, ElementOp::ScalarMinus);
}
void WriteMatrixDivMatrix(Args &A) {
  writeComponentWise(A, ElementOp::DivMatrix);
}
void WriteMatrixDivScalar(Args &A) {
  writeComponentWise(A, ElementOp::DivScalar);
}
void WriteMatrixCompMult(Args &A) {
  writeComponentWise(A, ElementOp::CompMult);
}

void WriteMatrixTimesMatrix(Args &A) {
  if (A.size() < 2 || !CheckMatrixArgument(A, 0) || !CheckMatrixArgument(A, 1))
    return;
  MultiplyMatrices(A[0], A[1]);
}

// Argument 1 may be a vector or a scalar; MultiplyMatrixVector tells them apart and checks the
// lane count.
void WriteMatrixTimesVector(Args &A) {
  if (A.size() < 2 || !CheckMatrixArgument(A, 0))
    return;
  MultiplyMatrixVector(A[0], A[1], false);
}

// The matrix is argument 1 here, so the arguments are swapped for the shared routine. The table
// sends scalar-times-matrix here too.
void WriteVectorTimesMatrix(Args &A) {
  if (A.size() < 2 || !CheckMatrixArgument(A, 1))
    return;
  MultiplyMatrixVector(A[1], A[0], true);
}

void WriteTranspose(Args &A) {
  if (!CheckMatrixArgument(A, 0))
    return;
  unsigned C, R;
  MatrixShape(A[0], C, R);
  // The result has R columns of C rows, so the shape is swapped here and again when the matrix is
  // built.
  if (!CheckMatrixType(R, C))
    return;
  vector V(C * R);
  for (unsigned Col = 0; Col < C; ++Col) {
    Register Column = GetMatrixColumn(A[0], Col);
    // Row r of column c moves to row c of column r. For 2 columns of 3 rows, row 0 of column 1
    // goes from flat element 3 to 0*2+1 = 1.
    for (unsigned Row = 0; Row < R; ++Row)
      V[Row * C + Col] = Column.GetElement(Row);
  }
  Inst::Return(V.convertToMatrixRegister(C, R, false, false));
}

void WriteOuterProduct(Args &A) {
  if (A.size() < 2 || !isFloatVector(A[0], 2, 4) ||
      !isFloatVector(A[1], 2, 4)) {
    RefuseMatrixBody("\"" + current().getName() +
                     "\" takes two float vectors of 2 to 4 lanes");
    return;
  }
  unsigned R = A[0].GetVectorSize(), C = A[1].GetVectorSize();
  if (!CheckMatrixType(C, R))
    return;
  vector V(C * R);
  // The first vector runs down the rows and the second across the columns: (1,2) and (3,4,5) give
  // the columns (3,6), (4,8) and (5,10).
  for (unsigned J = 0; J < C; ++J)
    for (unsigned I = 0; I < R; ++I)
      V[J * R + I] = A[0].GetElement(I) * A[1].GetElement(J);
  Inst::Return(V.convertToMatrixRegister(R, C, false, false));
}

void WriteMatrixCompare(Args &A) { writeCompare(A, false); }
void WriteMatrixCompareNotEqual(Args &A) { writeCompare(A, true); }

void WriteRSMatrixMultiply(Args &A) {
  auto *PT = A.empty() ? nullptr : dyn_cast<PointerType>(A[0].GetType());
  // D stays 0 when there is no argument, when it is no pointer, or when the struct does not match,
  // so one test covers all three.
  unsigned D = PT ? rsMatrixOrder(PT->getPointerElementType()) : 0;
  if (!D) {
    RefuseMatrixBody("\"" + current().getName() +
                     "\": the first parameter points to no "
                     "rs_matrix2x2, rs_matrix3x3 or rs_matrix4x4");
    return;
  }
  if (A.size() < 2 || !isFloatVector(A[1], 2, 4)) {
    RefuseMatrixBody("\"" + current().getName() +
                     "\": the second parameter is no float vector of 2 to 4 "
                     "lanes");
    return;
  }
  // Field 0 is the flat array itself, with no column structs, so its elements are indexed directly
  // as column * D + row.
  Register M = Inst::Load(A[0]).GetElement(0);
  Register X = A[1];
  unsigned N = X.GetVectorSize();
  vector V(D);
  for (unsigned I = 0; I < D; ++I) {
    Register Lane = Register(0.0f);
    for (unsigned K = 0; K < D; ++K) {
      if (K < N)
        Lane = Lane + M.GetElement(K * D + I) * X.GetElement(K);
      else if (K == 3)
        Lane = Lane + M.GetElement(12 + I);
    }
    V[I] = Lane;
  }
  Inst::Return(V.convertToRegister());
}

} // namespace vxmatrix
