//===- SparseAndIm2Col.cpp - CSR products and convolution rearrangements --===//
//
// Sparse matrix (compressed rows) times a dense vector, one work item a row
// or two a row with a work-group sum; and a convolution input rearranged
// into a matrix (image to columns, image to rows), one window element per
// work item: output position and channel in dimension 0, the window's
// column in dimension 1 and its row in dimension 2. Padding reads as zero.
//
//===----------------------------------------------------------------------===//

#include "builtins/computelib/KernelHelpers.h"
#include "builtins/computelib/KernelWriters.h"

#include "BuiltinsWriterPass.h"
#include "utility/Calls.h"
#include "utility/Names.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace LLVMIRWriter;

namespace computelib {

namespace {

Register globalID(int D) { return To<Int>(Inst::GetGlobalID(Int32(D))); }

// rowPtr, colIdx, values, x, y, rows: integer index arrays, value arrays of
// one floating element type.
bool acceptCSR() {
  if (!AcceptBlock("pppppi", {2, 3, 4}))
    return false;
  Function &F = CurrentFunction();
  for (unsigned I : {0u, 1u})
    if (!F.getArg(I)->getType()->getPointerElementType()->isIntegerTy(32)) {
      RefuseBlock(F, "the building block needs int indexes in parameter " +
                         std::to_string(I));
      return false;
    }
  if (!F.getArg(2)->getType()->getPointerElementType()->isFloatingPointTy()) {
    RefuseBlock(F, "the building block needs floating-point values");
    return false;
  }
  return true;
}

// acc over the stored values of the row from Start, Step apart.
Register rowDot(Args &A, const Register &Start, const Register &End,
                const Register &Step, Type *T) {
  var Acc = Register(Constant::getNullValue(T));
  var JJ = Start;
  Inst::While(JJ < End);
  {
    Register V = Inst::Load(A[2] + JJ);
    Register C = Inst::Load(A[1] + JJ);
    Acc = Acc + V * Inst::Load(A[3] + C);
    JJ = JJ + Step;
  }
  Inst::EndWhile();
  return Acc;
}

// The work-group collective, declared as clang declares it.
Register workGroupReduceAdd(const Register &V) {
  Module &M = *CurrentFunction().getParent();
  Type *T = V.GetType();
  auto *FT = FunctionType::get(T, {T}, false);
  std::string Name = Utility::GetMangledName("work_group_reduce_add", FT);
  FunctionCallee Callee = M.getOrInsertFunction(Name, FT);
  auto *F = dyn_cast<Function>(Callee.getCallee());
  IRBuilder<> &B = Internal::Builder();
  if (F && F->getFunctionType() == FT)
    return Register(Utility::CreateCall(B, F, {V.GetValue()}));
  return Register(B.CreateCall(Callee, {V.GetValue()}));
}

enum class Layout { Columns, Rows };

void rearrange(Args &A, Layout L) {
  if (!AcceptBlock("piiiiiiiiiiiip", {0, 13}))
    return;
  Register C = A[1], H = A[2], W = A[3], KH = A[4], KW = A[5];
  Register PadY = A[6], PadX = A[7], StrideY = A[8], StrideX = A[9];
  Register OH = A[10], OW = A[11], N = A[12];
  IRBuilder<> &B = Internal::Builder();
  auto urem = [&](const Register &X, const Register &Y) {
    Register P = X, Q = Y;
    Internal::PromoteIntegerOperands(P, Q);
    return Register(B.CreateURem(P.GetValue(), Q.GetValue()));
  };
  Register G0 = globalID(0);
  Register Kx = globalID(1), Ky = globalID(2);
  Register Plane = OH * OW;
  Register Ox = urem(G0, OW);
  Register Oy = urem(G0 / OW, OH);
  Register Ch = urem(G0 / Plane, C);
  Register Img = (G0 / Plane) / C;
  Register Iy = Oy * StrideY - PadY + Ky;
  Register Ix = Ox * StrideX - PadX + Kx;
  Register InIndex = (Img * C + Ch) * H * W + (Iy * W + Ix);
  Register Inside =
      ((Iy >= Int32(0)) && (Iy < H)) && ((Ix >= Int32(0)) && (Ix < W));
  Type *Out = A[13].GetType()->getPointerElementType();
  var V = Register(Constant::getNullValue(Out));
  Inst::If(Inside);
  V = Inst::Load(A[0] + InIndex);
  Inst::EndIf();
  Register Window = Ky * KW + Kx;
  Register OutIndex =
      L == Layout::Columns
          ? (Ch * KH * KW * N + Img) * Plane +
                (Window * Plane * N + Oy * OW + Ox)
          : urem(G0, Plane) * KH * KW * C + (Window + Ch * KH * KW);
  Inst::Store(V, A[13] + OutIndex);
  Inst::Return();
}

} // namespace

void SpmvCsrScalarWriter(Args &A) {
  if (!acceptCSR())
    return;
  Type *T = A[2].GetType()->getPointerElementType();
  Register R = globalID(0);
  Inst::If(R < A[5]);
  {
    Register Start = Inst::Load(A[0] + R);
    Register End = Inst::Load(A[0] + (R + Int32(1)));
    Inst::Store(rowDot(A, Start, End, Int32(1), T), A[4] + R);
  }
  Inst::EndIf();
  Inst::Return();
}

// Two work items a row, a group of exactly two: the lanes stride through
// the row's values and the collective adds their sums.
void SpmvCsrVectorWriter(Args &A) {
  if (!acceptCSR())
    return;
  Module &M = *CurrentFunction().getParent();
  Type *T = A[2].GetType()->getPointerElementType();
  Register Vec = To<Int>(UInt32(2));
  Register Lid = To<Int>(Inst::GetLocalID(Int32(0)));
  Register G0 = globalID(0);
  Register R = G0 / Vec;
  Register Lane = G0 & (Vec - Int32(1));
  var P = Register(GetOrCreateLocalCache(M, "::KVT::PartialSPMVDotProductArray",
                                         ArrayType::get(T, 2)));
  Register P0 = P[0u];
  Inst::If(R < A[5]);
  {
    Register Start = Inst::Load(A[0] + R);
    Register End = Inst::Load(A[0] + (R + Int32(1)));
    Inst::Store(rowDot(A, Start + Lane, End, Vec, T), P0 + Lid);
    Inst::Barrier(UInt32(3));
    Register S = workGroupReduceAdd(Inst::Load(P0 + Lid));
    Inst::If(Lane == Int32(0));
    Inst::Store(S, A[4] + R);
    Inst::EndIf();
    Inst::Barrier(UInt32(3));
  }
  Inst::EndIf();
  Inst::Return();
}

void ConvInput2ColWriter(Args &A) { rearrange(A, Layout::Columns); }
void ConvInput2RowWriter(Args &A) { rearrange(A, Layout::Rows); }

} // namespace computelib
