//===- StripeMatMul.cpp - Stripe matrix products of the compute library ---===//
//
// Each work item computes one row of C (global id 1) over a stripe of S
// columns starting at col0, C = alpha * (A * B) + beta * C; the work items
// of a group share blocks of lsz rows of B's stripe through the caller's
// local tile and keep their S sums in private memory. The callers keep the
// local size a multiple of 8 and at least S, and pass S as a constant once
// the block is inlined: the private arrays take S elements, and a run-time
// count reaches the generator as a dynamic allocation, which it refuses.
//
// The tile's rows are S elements apart whatever row type the caller's
// pointer has, so a flat local pointer serves as well as a pointer to rows.
//
//===----------------------------------------------------------------------===//

#include "builtins/computelib/KernelHelpers.h"
#include "builtins/computelib/KernelWriters.h"

#include "BuiltinsWriterPass.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace LLVMIRWriter;

namespace computelib {

namespace {

// The element type of the block's matrices, or null (the block refused)
// when the declaration's types do not fit the product.
Type *acceptStripe(bool Complex) {
  if (!AcceptBlock("pppii_iiiiip__", {0, 1, 2}))
    return nullptr;
  Function &F = CurrentFunction();
  Type *T = F.getArg(0)->getType()->getPointerElementType();
  auto *VT = dyn_cast<FixedVectorType>(T);
  bool Fits = Complex ? VT && VT->getNumElements() == 2 &&
                            VT->getElementType()->isFloatingPointTy()
                      : T->isFloatingPointTy() || T->isIntegerTy();
  const char *Problem =
      Complex ? "the building block needs complex (two-lane floating) "
                "elements"
              : "the building block needs scalar numeric elements";
  if (Fits) {
    Type *Tile = F.getArg(11)->getType()->getPointerElementType();
    if (auto *Row = dyn_cast<ArrayType>(Tile))
      Tile = Row->getElementType();
    Problem = "the building block needs parameters 11 to 13 of its element "
              "type";
    Fits = Tile == T && F.getArg(12)->getType() == T &&
           F.getArg(13)->getType() == T;
  }
  if (Fits)
    return T;
  RefuseBlock(F, Problem);
  return nullptr;
}

Register localFence() { return UInt32(1); }

void stripeProduct(Args &A, bool Complex) {
  Type *T = acceptStripe(Complex);
  if (!T)
    return;
  Type *E = T->getScalarType();
  auto *V = FixedVectorType::get(E, Complex ? 8 : 4);
  const Align ElementAlign(E->getPrimitiveSizeInBits() / 8);

  Register M = A[3].AsUnsigned(), K = A[4].AsUnsigned();
  Register Lda = A[6].AsUnsigned(), Ldb = A[7].AsUnsigned();
  Register Ldc = A[8].AsUnsigned(), S = A[9].AsUnsigned();
  Register Col0 = A[10].AsUnsigned();
  Register Alpha = A[12], Beta = A[13];
  Register Tile0(Internal::Builder().CreatePointerCast(
      A[11].GetValue(), PointerType::get(T, A[11].GetAddressSpace())));

  Register Gid = To<UInt>(WorkItemQuery("_Z13get_global_idj", 1));
  Register Lid = To<UInt>(WorkItemQuery("_Z12get_local_idj", 1));
  Register Acc = EntryArray(T, 9);
  Register Zero(Constant::getNullValue(T));
  {
    CountedLoop Z(S, CountedLoop::UnsignedSlot);
    Inst::Store(Zero, Acc + Z.index());
    Z.end(Int32(1));
  }
  Register ASlot = PrivateSlot(To<UInt>(Gid * Lda));
  Register BSlot = PrivateSlot(To<UInt>(Lid * Ldb + Col0));
  Register Lsz = To<UInt>(WorkItemQuery("_Z14get_local_sizej", 1));
  Register KMain = (K / Lsz) * Lsz;
  Register Active = Gid < M;

  auto MultiplyAdd = [&](const Register &Element, const Register &Row) {
    if (Complex)
      ComplexAxpyLoop(Acc, Element, Row, S);
    else
      AxpyLoop(Acc, Element, Row, S);
  };
  // Four elements of A at the position in ASlot, in one load of V with
  // the element's alignment; the position moves on by four.
  auto LoadFour = [&] {
    Register At = A[0] + Inst::Load(ASlot).AsUnsigned();
    IRBuilder<> &B = Internal::Builder();
    Value *P = B.CreatePointerCast(At.GetValue(),
                                   PointerType::get(V, At.GetAddressSpace()));
    Register Four(B.CreateAlignedLoad(V, P, ElementAlign));
    AddToSlot(ASlot, UInt32(4));
    return Four;
  };

  {
    CountedLoop Block(KMain, CountedLoop::UnsignedSlot, UInt32(0));
    Inst::Barrier(localFence());
    Register Base = Inst::Load(BSlot).AsUnsigned();
    Register Own = Tile0 + Lid * S;
    {
      CountedLoop J(S, CountedLoop::UnsignedSlot, UInt32(0));
      Inst::Store(Inst::Load(A[1] + (Base + J.index())), Own + J.index());
      J.end(UInt32(1));
    }
    AddToSlot(BSlot, Lsz * Ldb);
    Inst::Barrier(localFence());
    Inst::If(Active);
    {
      CountedLoop J(Lsz, CountedLoop::UnsignedSlot, UInt32(0));
      Register Row = Tile0 + J.index() * S;
      for (unsigned Half = 0; Half < 2; ++Half) {
        Register Four = LoadFour();
        for (unsigned Q = 0; Q < 4; ++Q) {
          if (Half || Q)
            Row = Row + S;
          MultiplyAdd(Complex ? ComplexLane(Four, Q) : Four.GetElement(Q), Row);
        }
      }
      J.end(UInt32(8));
    }
    Inst::EndIf();
    Block.end(Lsz);
  }
  {
    CountedLoop Rest(K, CountedLoop::UnsignedSlot, KMain);
    Inst::Barrier(localFence());
    Inst::If(Lid < S);
    Inst::Store(Inst::Load(A[1] + ((Rest.index() * Ldb + Col0) + Lid)),
                Tile0 + Lid);
    Inst::EndIf();
    AddToSlot(BSlot, Ldb);
    Inst::Barrier(localFence());
    Inst::If(Active);
    MultiplyAdd(Inst::Load(A[0] + (Gid * Lda + Rest.index())), Tile0);
    Inst::EndIf();
    Rest.end(UInt32(1));
  }

  // Rows past M have taken part in every barrier; they write nothing.
  Inst::If(Active);
  {
    Register C0 = A[2] + (Gid * Ldc + Col0);
    Register Tmp = EntryArray(T, 9);
    {
      CountedLoop L(S, CountedLoop::UnsignedSlot, UInt32(0));
      Register X = Inst::Load(Acc + L.index());
      Register Y = Inst::Load(C0 + L.index());
      Register R = Complex ? ComplexProduct(Alpha, X) + ComplexProduct(Beta, Y)
                           : Alpha * X + Beta * Y;
      Inst::Store(R, Tmp + L.index());
      L.end(UInt32(1));
    }
    CountedLoop L(S, CountedLoop::UnsignedSlot, UInt32(0));
    Inst::Store(Inst::Load(Tmp + L.index()), C0 + L.index());
    L.end(UInt32(1));
  }
  Inst::EndIf();
  Inst::Return();
}

} // namespace

void MatMulStripeRealWriter(Args &A) { stripeProduct(A, false); }
void MatMulStripeComplexWriter(Args &A) { stripeProduct(A, true); }

} // namespace computelib
