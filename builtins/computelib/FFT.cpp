//===- FFT.cpp - Radix-4 Stockham transforms of the compute library -------===//
//
// One work group transforms one row of an N x N complex matrix (group ids
// 1 and 2 pick the row and the matrix) in work-group local memory and
// writes it as a column of the result, so two passes give the 2-D
// transform. Each stage reads every butterfly's four inputs into private
// arrays, waits, writes the four outputs, and waits again. The callers keep
// N a power of 4 with local size * K = N / 4, one group in dimension 0, and
// pass K as a constant once the block is inlined (the private arrays take
// K elements).
//
// The inverse turns the other way (the angle's sign and the rotation of
// the odd difference) and divides by N as it stores. The row copy waits
// for any earlier use of the buffer, so transforms may follow each other.
//
//===----------------------------------------------------------------------===//

#include "builtins/computelib/KernelHelpers.h"
#include "builtins/computelib/KernelWriters.h"

#include "BuiltinsWriterPass.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace LLVMIRWriter;

namespace computelib {

namespace {

// (a0 a0 - a1 a1, a0 a1 + a0 a1).
Register complexSquare(const Register &A) {
  Register A0 = A.GetElement(0u), A1 = A.GetElement(1u);
  return ComplexPair(A0 * A0 - A1 * A1, A0 * A1 + A0 * A1);
}

// (cos t, sin t).
Register complexFromAngle(const Register &Theta) {
  return ComplexPair(Inst::CosHP(Theta), Inst::SinHP(Theta));
}

// a / (n, n), n converted in each lane.
Register complexDivideByInt(const Register &A, const Register &N) {
  Type *E = A.GetType()->getScalarType();
  return ComplexPair(A.GetElement(0u) / CastSIToFP(N, E),
                     A.GetElement(1u) / CastSIToFP(N, E));
}

// -i d for the forward transform, +i d for the inverse.
Register rotate(const Register &D, bool Inverse) {
  Register D0 = D.GetElement(0u), D1 = D.GetElement(1u);
  return Inverse ? ComplexPair(-D1, D0) : ComplexPair(D1, -D0);
}

// The complex element type, or null (the block refused) when the
// declaration does not fit; PerLocal receives the number of complex
// values a local element holds (1 or 2).
Type *acceptTransform(unsigned &PerLocal) {
  if (!AcceptBlock("ppiiip", {0, 1}))
    return nullptr;
  Function &F = CurrentFunction();
  Type *C = F.getArg(0)->getType()->getPointerElementType();
  auto *VT = dyn_cast<FixedVectorType>(C);
  if (!VT || VT->getNumElements() != 2 || !VT->getElementType()->isFloatTy()) {
    RefuseBlock(F, "the building block needs float2 elements");
    return nullptr;
  }
  const DataLayout &DL = F.getParent()->getDataLayout();
  Type *L = F.getArg(5)->getType()->getPointerElementType();
  uint64_t Size = L->isSized() ? DL.getTypeAllocSize(L) : 0;
  uint64_t Complex = DL.getTypeAllocSize(C);
  PerLocal = Size == 2 * Complex ? 2 : Size == Complex ? 1 : 0;
  if (!PerLocal) {
    RefuseBlock(F, "the building block needs a local buffer of one or two "
                   "complex values an element");
    return nullptr;
  }
  return C;
}

void transform(Args &A, bool Inverse) {
  unsigned PerLocal = 0;
  Type *C = acceptTransform(PerLocal);
  if (!C)
    return;
  Register In = A[0], Out = A[1], Local = A[5];
  Register N = A[2].AsUnsigned(), S = A[3].AsUnsigned(), K = A[4].AsUnsigned();
  Register Q = N / UInt32(4);
  Register Dim0 = UInt32(0), Dim1 = UInt32(1), Dim2 = UInt32(2);
  Register Lsz = Inst::GetLocalSize(Dim0);
  Register Gid0 = Inst::GetGlobalID(Dim0), Gid1 = Inst::GetGlobalID(Dim1);
  Register Grp1 = Inst::GetGroupID(Dim1), Grp2 = Inst::GetGroupID(Dim2);

  // The row into local memory, one work-group copy. It waits at a barrier
  // first: a second transform over the buffer must not overwrite it while
  // the first one's store still reads it in another slot (both fences, as
  // a barrier of the local fence alone at a kernel's start is where
  // coefficient tasks split off).
  Inst::Barrier(UInt32(3));
  Register Row = In + (N * Grp1 + N * N * Grp2);
  Type *LocalElement = Local.GetType()->getPointerElementType();
  Register Src = Row.BitCast(PointerType::get(LocalElement, 1));
  Inst::ASyncCopy(Local, Src, N / UInt32(PerLocal));
  Inst::Barrier(UInt32(1));
  Register L = Local.BitCast(PointerType::get(C, 3));

  Register P[4];
  for (Register &Each : P)
    Each = EntryArray(C, 4);
  Register IdxCell = PrivateSlot(Gid0), SpanCell = PrivateSlot(UInt32(1));
  Type *F32 = Type::getFloatTy(C->getContext());
  Register SigmaPi = As<Float>(Register(Inverse ? 0x40490FDBu : 0xC0490FDBu));
  {
    CountedLoop Stage(S, CountedLoop::UnsignedSlot, UInt32(0));
    Register Span = Inst::Load(SpanCell).AsUnsigned();
    Register Mask = Span - UInt32(1);
    {
      CountedLoop J(K, CountedLoop::UnsignedSlot, UInt32(0));
      Register Idx = Inst::Load(IdxCell).AsUnsigned();
      Register Kk = Idx & Mask;
      Register Theta =
          (SigmaPi * CastSIToFP(Kk, F32)) / CastSIToFP(UInt32(2) * Span, F32);
      Register W = complexFromAngle(Theta);
      Register X0 = Inst::Load(L + Idx);
      Register X1 = ComplexProduct(W, Inst::Load(L + (Idx + Q)));
      Register X2 = Inst::Load(L + (Idx + UInt32(2) * Q));
      Register X3 = ComplexProduct(W, Inst::Load(L + (Idx + UInt32(3) * Q)));
      W = complexSquare(W);
      X2 = ComplexProduct(W, X2);
      X3 = ComplexProduct(W, X3);
      Register Jj = J.index();
      Inst::Store(X0 + X2, P[0] + Jj);
      Inst::Store(X0 - X2, P[1] + Jj);
      Inst::Store(X1 + X3, P[2] + Jj);
      Inst::Store(rotate(X1 - X3, Inverse), P[3] + Jj);
      AddToSlot(IdxCell, Lsz);
      J.end(UInt32(1));
    }
    Inst::Barrier(UInt32(3));
    Inst::Store(Gid0, IdxCell);
    {
      CountedLoop J(K, CountedLoop::UnsignedSlot, UInt32(0));
      Register Idx = Inst::Load(IdxCell).AsUnsigned();
      Register Kk = Idx & Mask;
      Register Dst = ((Idx - Kk) << UInt32(2)) + Kk;
      Register Jj = J.index();
      Register Y0 = Inst::Load(P[0] + Jj), Y1 = Inst::Load(P[1] + Jj);
      Register Y2 = Inst::Load(P[2] + Jj), Y3 = Inst::Load(P[3] + Jj);
      Inst::Store(Y0 + Y2, L + Dst);
      Inst::Store(Y1 + Y3, L + (Dst + Span));
      Inst::Store(Y0 - Y2, L + (Dst + UInt32(2) * Span));
      Inst::Store(Y1 - Y3, L + (Dst + UInt32(3) * Span));
      AddToSlot(IdxCell, Lsz);
      J.end(UInt32(1));
    }
    Inst::Barrier(UInt32(3));
    Inst::Store(Gid0, IdxCell);
    Inst::Store(Span << UInt32(2), SpanCell);
    Stage.end(UInt32(1));
  }

  // Element i of the row goes to row i, column gid1 of the result.
  var Idx = Inst::Load(IdxCell).AsUnsigned();
  Register End = Idx + Lsz * K;
  Register Base = Out + N * N * Grp2;
  Inst::While(Idx < End);
  {
    for (unsigned M = 0; M < 4; ++M) {
      Register I = M ? Idx + UInt32(M) * Q : Register(Idx);
      Register V = Inst::Load(L + I);
      if (Inverse)
        V = complexDivideByInt(V, N);
      Inst::Store(V, Base + (I * N + Gid1));
    }
    Idx = AddToSlot(IdxCell, Lsz).AsUnsigned();
  }
  Inst::EndWhile();
  Inst::Return();
}

} // namespace

void FFTWriter(Args &A) { transform(A, false); }
void IFFTWriter(Args &A) { transform(A, true); }

} // namespace computelib
