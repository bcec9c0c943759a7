//===- SubRowMatMul.cpp - Sub-row matrix products of the compute library --===//
//
// Each work item computes one row segment of C = A * B: row y (global id 1)
// and the 32 columns of its group's block (group id 0), with the current row
// of B's block shared through a work-group local row. The three products
// differ in their element (real or complex), in how the row is filled (one
// element per work item, or a copy spread over any group size) and in the
// block's width (32, or the last block's columns of N).
//
// An empty product (K <= 0) stores zeros and reads neither A nor B, while
// every work item still meets the same barriers. The row is filled only
// after a barrier, so that a second call cannot overwrite it while the
// first one's last reads are still going on in another slot of the group;
// that barrier orders global memory too, as a barrier of the local fence
// alone at a kernel's start is where coefficient tasks split off.
//
//===----------------------------------------------------------------------===//

#include "builtins/computelib/KernelHelpers.h"
#include "builtins/computelib/KernelWriters.h"

#include "BuiltinsWriterPass.h"
#include "utility/Calls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace LLVMIRWriter;

namespace computelib {

namespace {

enum class Product { Real, Complex, ArbitrarySize };

bool isComplex(Type *T) {
  auto *VT = dyn_cast<FixedVectorType>(T);
  return VT && VT->getNumElements() >= 2 &&
         VT->getElementType()->isFloatingPointTy();
}

bool isArithmetic(Type *T) {
  return T->isIntOrIntVectorTy() || T->isFPOrFPVectorTy();
}

// The block a product calls under its plain name, declared with Type; null
// (the product refused) when the module has that name with another type.
Function *declareBlock(const char *Name, FunctionType *Type) {
  Function &F = CurrentFunction();
  Value *Callee = F.getParent()->getOrInsertFunction(Name, Type).getCallee();
  auto *Block = dyn_cast<Function>(Callee);
  if (!Block || Block->getFunctionType() != Type) {
    RefuseBlock(F, Twine("the module declares ") + Name +
                       " with parameters the building block cannot pass");
    return nullptr;
  }
  return Block;
}

void call(Function *Callee, ArrayRef<Register> Ops) {
  SmallVector<Value *, 6> Values;
  for (const Register &R : Ops)
    Values.push_back(R.GetValue());
  Utility::CreateCall(Internal::Builder(), Callee, Values);
}

void subRowProduct(Args &A, Product Kind) {
  const bool Complex = Kind == Product::Complex;
  const bool ArbSize = Kind == Product::ArbitrarySize;
  if (!AcceptBlock(ArbSize ? "ppp_iiiii" : "ppp_i_iii", {0, 1, 2}))
    return;
  Function &F = CurrentFunction();
  Module &M = *F.getParent();
  Type *T = A[0].GetType()->getPointerElementType();
  if (Complex ? !isComplex(T) : !isArithmetic(T)) {
    RefuseBlock(F, Complex ? "the building block needs complex elements"
                           : "the building block needs numeric elements");
    return;
  }
  IRBuilder<> &B = Internal::Builder();
  Type *I32 = B.getInt32Ty();
  Function *MAD = nullptr, *Copy = nullptr;
  if (Complex)
    MAD = declareBlock("__KVT_Complex_ComputeVectorMAD",
                       FunctionType::get(B.getVoidTy(),
                                         {PointerType::get(T, 0),
                                          PointerType::get(T, 3), T, I32},
                                         false));
  if (ArbSize)
    Copy = declareBlock("__KVT_Copy_To_Shared",
                        FunctionType::get(B.getVoidTy(),
                                          {PointerType::get(T, 3),
                                           A[1].GetType(), I32, I32, I32, I32},
                                          false));
  if ((Complex && !MAD) || (ArbSize && !Copy))
    return;

  Type *Row = ArrayType::get(T, 32);
  var Cache = Register(GetOrCreateLocalCache(M, SubRowCacheName, Row));
  Register Cache0 = Cache[0u];
  var Acc = Register(B.CreateAlloca(Row));
  Register Acc0 = Acc[0u];
  Register Zero(Constant::getNullValue(T));
  const CountedLoop::Counter Counter =
      Kind == Product::Real ? CountedLoop::Variable : CountedLoop::SignedSlot;
  {
    CountedLoop Z(Int32Constant(32), Counter);
    Inst::Store(Zero, Acc0 + Z.index());
    Z.end();
  }

  Register Ly = WorkItemQuery("_Z12get_local_idj", 1);
  WorkItemQuery("_Z12get_group_idj", 1);
  Register Y = WorkItemQuery("_Z13get_global_idj", 1);
  Register Lsz = ArbSize ? WorkItemQuery("_Z14get_local_sizej", 1) : Zero;
  Register Gx = WorkItemQuery("_Z12get_group_idj", 0);

  Register K = A[4];
  Register HasK = K > Int32(0);
  Register RowA = Y * A[6];
  Register ColBase = Gx * Int32(32);

  // Complex elements travel through private slots.
  Register ASlot = Complex ? EntryAlloca(T) : Register();
  Register FillSlot = Complex ? EntryAlloca(T) : Register();
  var AValue = Zero;
  auto SetA = [&](const Register &Index) {
    Register V = Inst::Load(A[0] + Index);
    if (Complex)
      Inst::Store(V, ASlot);
    else
      AValue = V;
  };

  Register Width = Int32Constant(32), Chunk, Rem, Lid, Size;
  if (ArbSize) {
    Width = Inst::Min(To<Int>(A[5] - ColBase), Int32(32));
    Lid = To<Int>(Ly);
    Size = To<Int>(Lsz);
    Chunk = Width / Size;
    Rem = Register(
        Internal::Builder().CreateSRem(Width.GetValue(), Size.GetValue()));
  }

  // Row Start of B's block into the shared row.
  auto Fill = [&](const Register &Start) {
    if (ArbSize) {
      call(Copy, {Cache0, A[1] + Start, Chunk, Rem, Lid, Size});
      return;
    }
    Register V = Inst::Load(A[1] + (Start + Ly));
    if (Complex) {
      Inst::Store(V, FillSlot);
      V = Inst::Load(FillSlot);
    }
    Inst::Store(V, Cache0 + Ly);
  };
  auto Accumulate = [&] {
    if (Complex)
      call(MAD, {Acc0, Cache0, Inst::Load(ASlot), Int32(32)});
    else
      AxpyLoop(Acc0, AValue, Cache0, Width, Counter);
  };

  Inst::If(HasK);
  SetA(RowA);
  Inst::EndIf();
  Inst::Barrier(Register(3));
  Inst::If(HasK);
  Fill(ColBase);
  Inst::EndIf();
  Inst::Barrier(Register(3));
  {
    CountedLoop L(K, Counter, Int32(1));
    Accumulate();
    SetA(RowA + L.index());
    Inst::Barrier(Register(3));
    Fill(ColBase + L.index() * A[7]);
    Inst::Barrier(Register(3));
    L.end();
  }
  Inst::If(HasK);
  Accumulate();
  Inst::EndIf();

  Register RowC = Y * A[8] + ColBase;
  {
    CountedLoop S(Width, Counter);
    Inst::Store(Inst::Load(Acc0 + S.index()), A[2] + (RowC + S.index()));
    S.end();
  }
  Inst::Return();
}

} // namespace

void GenMatMulSubRowWriter(Args &A) { subRowProduct(A, Product::Real); }
void ComplexMatMul32Writer(Args &A) { subRowProduct(A, Product::Complex); }
void MatMulSubRowArbSizeWriter(Args &A) {
  subRowProduct(A, Product::ArbitrarySize);
}

void ComplexComputeVectorMADWriter(Args &A) {
  if (!AcceptBlock("ppci", {0, 1}))
    return;
  Function &F = CurrentFunction();
  if (A[0].GetType()->getPointerElementType() != A[2].GetType()) {
    RefuseBlock(F, "the building block needs parameter 2 of the type "
                   "parameter 0 points to");
    return;
  }
  F.addFnAttr(Attribute::AlwaysInline);
  ComplexAxpyLoop(A[0], A[2], A[1], A[3], CountedLoop::SignedSlot);
}

void CopyToSharedWriter(Args &A) {
  if (!AcceptBlock("ppiiii", {0, 1}))
    return;
  Register Chunk = A[2], Rem = A[3], Lid = A[4], Size = A[5];
  Register Base = Chunk * Lid;
  {
    CountedLoop L(Chunk, CountedLoop::SignedSlot);
    Register V = Inst::Load((A[1] + Base) + L.index());
    Inst::Store(V, (A[0] + Base) + L.index());
    L.end();
  }
  Inst::If(Lid < Rem);
  Register Tail = Chunk * Size + Lid;
  Inst::Store(Inst::Load(A[1] + Tail), A[0] + Tail);
  Inst::EndIf();
  Inst::Return();
}

} // namespace computelib
