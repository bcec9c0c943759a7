//===- DeterminantInverse.cpp - Closed-form determinant and inverse -------===//
//
// Cofactor expansions unrolled when the body is written: straight-line
// code, one reciprocal of the determinant multiplied into every adjugate
// entry. The determinant inside an inverse is written without relaxed
// precision, since a 16-bit determinant would ruin every entry it scales;
// the signs of the adjugate go on the reciprocal (or, for two rows, on the
// element) through the target's negation, so an identity's off-diagonal
// lanes of odd position come out as -0.
//
//===----------------------------------------------------------------------===//

#include "builtins/matrix/MatrixWriters.h"

#include "BuiltinsWriterPass.h"
#include "builtins/math/WriterLiterals.h"

#include "platform/kvt/VxFastMath.h"

#include "llvm/ADT/SmallVector.h"

using namespace llvm;
using namespace LLVMIRWriter;

namespace vxmatrix {

namespace {

using Elements = SmallVector<Register, 16>;

Register Determinant2x2(const Register &A, const Register &B, const Register &C,
                        const Register &D) {
  Register P = A * D;
  Register Q = B * C;
  return P - Q;
}

Register Determinant3x3(ArrayRef<Register> E) {
  Register T0 = E[0] * Determinant2x2(E[4], E[5], E[7], E[8]);
  Register T1 = (-E[1]) * Determinant2x2(E[3], E[5], E[6], E[8]);
  Register T2 = E[2] * Determinant2x2(E[3], E[4], E[6], E[7]);
  return (T0 + T1) + T2;
}

Elements elementsOf(const Register &M, unsigned &Rows) {
  unsigned Columns;
  Register Flat = FlattenMatrix(M, Columns, Rows);
  Elements E;
  for (unsigned K = 0; K < Columns * Rows; ++K)
    E.push_back(Flat.GetElement(K));
  return E;
}

// The elements outside row Skip1 and column Skip2, in flat order.
Elements minorOf(ArrayRef<Register> E, unsigned Rows, unsigned Skip1,
                 unsigned Skip2) {
  Elements Minor;
  for (unsigned C = 0; C < Rows; ++C)
    for (unsigned R = 0; R < Rows; ++R)
      if (C != Skip1 && R != Skip2)
        Minor.push_back(E[C * Rows + R]);
  return Minor;
}

Register determinantOf(ArrayRef<Register> E, unsigned Rows) {
  if (Rows == 2)
    return Determinant2x2(E[0], E[1], E[2], E[3]);
  if (Rows == 3)
    return Determinant3x3(E);
  Register Sum = E[0] * Determinant3x3(minorOf(E, 4, 0, 0));
  Sum = Sum - E[1] * Determinant3x3(minorOf(E, 4, 0, 1));
  Sum = Sum + E[2] * Determinant3x3(minorOf(E, 4, 0, 2));
  return Sum - E[3] * Determinant3x3(minorOf(E, 4, 0, 3));
}

bool checkSquare(Args &A) {
  if (!CheckMatrixArgument(A, 0))
    return false;
  unsigned C, R;
  MatrixShape(A[0], C, R);
  if (C == R)
    return true;
  RefuseMatrixBody(
      "\"" +
      BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc()->getName() +
      "\" takes a square matrix");
  return false;
}

} // namespace

Register MatrixDeterminant(const Register &M) {
  unsigned Rows;
  Elements E = elementsOf(M, Rows);
  return determinantOf(E, Rows);
}

Register MatrixInverse(const Register &M) {
  unsigned Rows;
  Elements E = elementsOf(M, Rows);
  Internal::Block *B = BuiltinsWriterPass::GetCurrentFunction()->GetInnermost();
  unsigned Saved = B->FMWord;
  B->FMWord = Saved & ~unsigned(kvt::VXFM_RelaxedPrecision);
  Register Det = determinantOf(E, Rows);
  B->FMWord = Saved;
  Register Inv = vxmath::floatBits(0x3F800000) / Det;
  Register NegInv = -Inv;
  vector V(Rows * Rows);
  for (unsigned C = 0; C < Rows; ++C)
    for (unsigned R = 0; R < Rows; ++R) {
      bool Odd = (R + C) & 1;
      Elements Minor = minorOf(E, Rows, R, C);
      if (Rows == 2)
        V[C * Rows + R] = (Odd ? -Minor[0] : Minor[0]) * Inv;
      else if (Rows == 3)
        V[C * Rows + R] =
            (Odd ? NegInv : Inv) *
            Determinant2x2(Minor[0], Minor[1], Minor[2], Minor[3]);
      else
        V[C * Rows + R] = (Odd ? NegInv : Inv) * Determinant3x3(Minor);
    }
  return V.convertToMatrixRegister(Rows, Rows, false, false);
}

void WriteDeterminant(Args &A) {
  if (checkSquare(A))
    Inst::Return(MatrixDeterminant(A[0]));
}

void WriteInverse(Args &A) {
  if (!checkSquare(A))
    return;
  unsigned C, R;
  MatrixShape(A[0], C, R);
  if (CheckMatrixType(R, R))
    Inst::Return(MatrixInverse(A[0]));
}

} // namespace vxmatrix
