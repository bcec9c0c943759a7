//===- SubElementAccess.cpp - Narrow accesses as whole wide elements ------===//
//
// A byte read from an on-chip word array names a component that does not
// exist: each component holds one whole element. The narrow access becomes
// an access of the wide element that holds it, with shifts and truncations
// for a load and a merge for a store. Narrow element j of a wide element
// holds the bits from j times the narrow width upward.
//
// Indexes are counted in narrow elements from the wide pointer and split
// with floor division, so a negative index names the word before, not the
// word after. A store into local memory merges with two atomic operations:
// work-items that write different bytes of one word must not lose each
// other's bytes.
//
//===----------------------------------------------------------------------===//

#include "passes/PointerCastRewrites.h"
#include "utility/Lists.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/KnownBits.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>

using namespace llvm;

namespace {

// One index step on the way from the cast to an access: Index times Scale
// narrow elements.
struct Step {
  Value *Index;
  unsigned Scale;
};

// A load, store or cast on the narrow pointer, with the steps that lead to
// it.
struct Access {
  Instruction *I;
  SmallVector<Step, 2> Steps;
};

class NarrowingCast {
public:
  NarrowingCast(BitCastInst *B, Value *Wide, unsigned SrcBits, unsigned DstBits)
      : B(B), Wide(Wide), SrcBits(SrcBits), DstBits(DstBits),
        Ratio(SrcBits / DstBits), AS(B->getType()->getPointerAddressSpace()),
        DL(B->getModule()->getDataLayout()) {}

  // Finds every access; false when one is not handled.
  bool collect() { return collectFrom(B, {}); }
  void rewrite(SmallVectorImpl<WeakVH> &Worklist);

private:
  BitCastInst *B;
  Value *Wide;
  unsigned SrcBits, DstBits, Ratio, AS;
  const DataLayout &DL;
  SmallVector<Access, 8> Accesses;
  SmallVector<GetElementPtrInst *, 8> Steps;
  SmallPtrSet<Value *, 8> Visited;

  bool collectFrom(Value *V, ArrayRef<Step> Path);
  bool handledAccess(Instruction *I, ArrayRef<Step> Path);
  unsigned elementsOf(Type *T) const;
  uint64_t knownMultiple(ArrayRef<Step> Path) const;

  Value *narrowIndex(IRBuilder<> &B, ArrayRef<Step> Path) const;
  Value *wideElement(IRBuilder<> &B, Value *Q) const;
  void extractLoad(LoadInst *L, Value *Q, Value *M);
  void insertStore(StoreInst *S, Value *Q, Value *M);
  void unpackLoad(LoadInst *L, Value *Q);
  void packStore(StoreInst *S, Value *Q);
};

// Narrow elements in a value of type T: a narrow scalar or a vector of them
// (three lanes counting four, as in memory); 0 for anything else.
unsigned NarrowingCast::elementsOf(Type *T) const {
  Type *Elt = T->getScalarType();
  if (T->isAggregateType() || T->isPointerTy() ||
      Elt->getPrimitiveSizeInBits() != DstBits)
    return 0;
  return Utility::GetNumElements(T);
}

// The largest power of two known to divide the narrow index of the path
// (capped at 64).
uint64_t NarrowingCast::knownMultiple(ArrayRef<Step> Path) const {
  uint64_t M = 64;
  for (const Step &S : Path) {
    uint64_t Term;
    if (auto *C = dyn_cast<ConstantInt>(S.Index)) {
      if (C->isZero())
        continue;
      Term = uint64_t(1) << std::min<unsigned>(
                 countTrailingZeros(C->getValue().getZExtValue()), 6);
    } else {
      KnownBits KB = computeKnownBits(S.Index, DL);
      Term = uint64_t(1) << std::min<unsigned>(KB.countMinTrailingZeros(), 6);
    }
    Term *= uint64_t(1) << countTrailingZeros(S.Scale);
    M = std::min(M, Term);
  }
  return M;
}

bool NarrowingCast::handledAccess(Instruction *I, ArrayRef<Step> Path) {
  Type *T = nullptr;
  if (auto *L = dyn_cast<LoadInst>(I)) {
    if (L->isAtomic())
      return false;
    T = L->getType();
  } else if (auto *S = dyn_cast<StoreInst>(I)) {
    if (S->isAtomic() || Visited.count(S->getValueOperand()))
      return false;
    T = S->getValueOperand()->getType();
  } else {
    return false;
  }
  unsigned N = elementsOf(T);
  if (!N)
    return false;
  if (!T->isVectorTy()) {
    // A local word is merged atomically through its 32-bit view.
    if (isa<StoreInst>(I) && AS == 3 && SrcBits != 32)
      return false;
    return true;
  }
  // Whole wide elements only: the lanes must start at one and fill it.
  auto *VT = cast<FixedVectorType>(T);
  return VT->getNumElements() == N && (N * DstBits) % SrcBits == 0 &&
         knownMultiple(Path) % Ratio == 0;
}

bool NarrowingCast::collectFrom(Value *V, ArrayRef<Step> Path) {
  if (!Visited.insert(V).second)
    return false;
  for (User *U : V->users()) {
    auto *I = dyn_cast<Instruction>(U);
    if (!I)
      return false;
    if (auto *GEP = dyn_cast<GetElementPtrInst>(I)) {
      unsigned Scale = elementsOf(GEP->getSourceElementType());
      if (GEP->getPointerOperand() != V || GEP->getNumIndices() != 1 ||
          !Scale || !GEP->getType()->isPointerTy())
        return false;
      SmallVector<Step, 4> Next(Path.begin(), Path.end());
      Next.push_back({GEP->getOperand(1), Scale});
      Steps.push_back(GEP);
      if (!collectFrom(GEP, Next))
        return false;
      continue;
    }
    if (auto *C = dyn_cast<BitCastInst>(I)) {
      // A view of wider elements again: it must start at a whole one of
      // them, which the index has to show.
      Type *Pointee = C->getType()->getPointerElementType();
      unsigned UBits = unsigned(
          Utility::GetPrimitiveType(Pointee)->getPrimitiveSizeInBits());
      if (Pointee->isStructTy() || UBits <= DstBits)
        return false;
      uint64_t StepBits = DL.getTypeAllocSizeInBits(Pointee);
      if (StepBits % DstBits || !isPowerOf2_64(StepBits / DstBits) ||
          knownMultiple(Path) % (StepBits / DstBits))
        return false;
      Accesses.push_back({C, SmallVector<Step, 2>(Path.begin(), Path.end())});
      continue;
    }
    if (!handledAccess(I, Path))
      return false;
    if (auto *S = dyn_cast<StoreInst>(I))
      if (S->getPointerOperand() != V)
        return false;
    Accesses.push_back({I, SmallVector<Step, 2>(Path.begin(), Path.end())});
  }
  return true;
}

Value *NarrowingCast::narrowIndex(IRBuilder<> &Bld, ArrayRef<Step> Path) const {
  Type *I32 = Bld.getInt32Ty();
  Value *Sum = nullptr;
  for (const Step &S : Path) {
    Value *X = Bld.CreateSExtOrTrunc(S.Index, I32);
    if (S.Scale != 1)
      X = Bld.CreateMul(X, ConstantInt::get(I32, S.Scale));
    Sum = Sum ? Bld.CreateAdd(Sum, X) : X;
  }
  return Sum ? Sum : ConstantInt::get(I32, 0);
}

Value *NarrowingCast::wideElement(IRBuilder<> &Bld, Value *Q) const {
  if (auto *C = dyn_cast<ConstantInt>(Q))
    if (C->isZero())
      return Wide;
  return Bld.CreateGEP(Wide->getType()->getPointerElementType(), Wide, Q,
                       "LowerPtrCastAdjustedPtr");
}

void NarrowingCast::extractLoad(LoadInst *L, Value *Q, Value *M) {
  IRBuilder<> Bld(L);
  Value *P = wideElement(Bld, Q);
  Type *S = P->getType()->getPointerElementType();
  LoadInst *W = Bld.CreateAlignedLoad(S, P, L->getAlign());
  W->setVolatile(L->isVolatile());
  Utility::CopyMetaData(L, W);
  Value *X = vxpasses::BitsAsInteger(Bld, W);
  Value *Shift = Bld.CreateZExtOrTrunc(
      Bld.CreateMul(M, ConstantInt::get(M->getType(), DstBits)), X->getType());
  Value *R = vxpasses::LowBitsAs(Bld, Bld.CreateLShr(X, Shift), L->getType());
  L->replaceAllUsesWith(R);
}

void NarrowingCast::insertStore(StoreInst *St, Value *Q, Value *M) {
  IRBuilder<> Bld(St);
  Value *P = wideElement(Bld, Q);
  Type *S = P->getType()->getPointerElementType();
  Value *V = St->getValueOperand();
  if (S->isHalfTy() && V->getType()->isIntegerTy(16)) {
    // The whole element is written: nothing of the old one stays.
    StoreInst *N =
        Bld.CreateAlignedStore(Bld.CreateBitCast(V, S), P, St->getAlign());
    N->setVolatile(St->isVolatile());
    Utility::CopyMetaData(St, N);
    return;
  }
  Type *IT = Bld.getIntNTy(SrcBits);
  Value *Shift = Bld.CreateZExtOrTrunc(
      Bld.CreateMul(M, ConstantInt::get(M->getType(), DstBits)), IT);
  Value *Bits =
      Bld.CreateShl(Bld.CreateZExt(vxpasses::BitsAsInteger(Bld, V), IT), Shift);
  Value *Mask = Bld.CreateNot(Bld.CreateShl(
      ConstantInt::get(IT, APInt::getLowBitsSet(SrcBits, DstBits)), Shift));
  if (AS == 3) {
    // Other work-items may write the word's other bytes meanwhile.
    Value *Word = Bld.CreatePointerCast(P, IT->getPointerTo(AS));
    auto *And = Bld.CreateAtomicRMW(AtomicRMWInst::And, Word, Mask, Align(4),
                                    AtomicOrdering::Monotonic);
    auto *Or = Bld.CreateAtomicRMW(AtomicRMWInst::Or, Word, Bits, Align(4),
                                   AtomicOrdering::Monotonic);
    And->setVolatile(St->isVolatile());
    Or->setVolatile(St->isVolatile());
    Utility::CopyMetaData(St, And, {Or});
    return;
  }
  LoadInst *Old = Bld.CreateAlignedLoad(S, P, St->getAlign());
  Old->setVolatile(St->isVolatile());
  Value *Merged = Bld.CreateOr(
      Bld.CreateAnd(vxpasses::BitsAsInteger(Bld, Old), Mask), Bits);
  if (!S->isIntegerTy())
    Merged = Bld.CreateBitCast(Merged, S);
  StoreInst *N = Bld.CreateAlignedStore(Merged, P, St->getAlign());
  N->setVolatile(St->isVolatile());
  Utility::CopyMetaData(St, N);
}

void NarrowingCast::unpackLoad(LoadInst *L, Value *Q) {
  IRBuilder<> Bld(L);
  auto *VT = cast<FixedVectorType>(L->getType());
  unsigned WideLanes = VT->getNumElements() * DstBits / SrcBits;
  Value *P = wideElement(Bld, Q);
  Type *S = P->getType()->getPointerElementType();
  Type *WT = WideLanes == 1 ? S : FixedVectorType::get(S, WideLanes);
  P = Bld.CreatePointerCast(P, WT->getPointerTo(AS));
  LoadInst *W = Bld.CreateAlignedLoad(WT, P, L->getAlign());
  W->setVolatile(L->isVolatile());
  Utility::CopyMetaData(L, W);
  Value *R = UndefValue::get(VT);
  Type *D = VT->getElementType();
  for (unsigned K = 0; K < WideLanes; ++K) {
    Value *Lane =
        WideLanes == 1 ? W : Bld.CreateExtractElement(W, K, "VecLoadExtr");
    Lane = vxpasses::BitsAsInteger(Bld, Lane);
    for (unsigned J = 0; J < Ratio; ++J) {
      Value *Piece = J ? Bld.CreateLShr(Lane, J * DstBits) : Lane;
      R = Bld.CreateInsertElement(R, vxpasses::LowBitsAs(Bld, Piece, D),
                                  Bld.getInt32(K * Ratio + J));
    }
  }
  L->replaceAllUsesWith(R);
}

void NarrowingCast::packStore(StoreInst *St, Value *Q) {
  IRBuilder<> Bld(St);
  Value *V = St->getValueOperand();
  auto *VT = cast<FixedVectorType>(V->getType());
  unsigned WideLanes = VT->getNumElements() * DstBits / SrcBits;
  Value *P = wideElement(Bld, Q);
  Type *S = P->getType()->getPointerElementType();
  Type *WT = WideLanes == 1 ? S : FixedVectorType::get(S, WideLanes);
  Type *IT = Bld.getIntNTy(SrcBits);
  Value *R = UndefValue::get(WT);
  for (unsigned K = 0; K < WideLanes; ++K) {
    Value *Word = ConstantInt::get(IT, 0);
    for (unsigned J = 0; J < Ratio; ++J) {
      Value *Lane = Bld.CreateExtractElement(V, K * Ratio + J, "VecLoadExtr");
      Value *Bits = Bld.CreateZExt(vxpasses::BitsAsInteger(Bld, Lane), IT);
      Word = Bld.CreateOr(Word, Bld.CreateShl(Bits, J * DstBits));
    }
    if (!S->isIntegerTy())
      Word = Bld.CreateBitCast(Word, S);
    R = WideLanes == 1 ? Word : Bld.CreateInsertElement(R, Word, K);
  }
  P = Bld.CreatePointerCast(P, WT->getPointerTo(AS));
  StoreInst *N = Bld.CreateAlignedStore(R, P, St->getAlign());
  N->setVolatile(St->isVolatile());
  Utility::CopyMetaData(St, N);
}

void NarrowingCast::rewrite(SmallVectorImpl<WeakVH> &Worklist) {
  unsigned Log2Ratio = Log2_32(Ratio);
  for (Access &A : Accesses) {
    IRBuilder<> Bld(A.I);
    Value *X = narrowIndex(Bld, A.Steps);
    if (auto *C = dyn_cast<BitCastInst>(A.I)) {
      Type *Pointee = C->getType()->getPointerElementType();
      unsigned K = unsigned(DL.getTypeAllocSizeInBits(Pointee) / DstBits);
      Value *Again =
          Bld.CreatePointerCast(Wide, C->getType(), "BitcastPtrAgain");
      // The index is known to be a multiple of K: the shift is exact.
      Value *Idx = Bld.CreateAShr(X, Log2_32(K), "", /*isExact=*/true);
      Value *New = Bld.CreateGEP(Pointee, Again, Idx, "LowerPtrCastNewPtr");
      C->replaceAllUsesWith(New);
      if (auto *AgainCast = dyn_cast<BitCastInst>(Again))
        Worklist.push_back(AgainCast);
      continue;
    }
    // Floor division and its remainder: exact for negative indexes too.
    Value *Q = Bld.CreateAShr(X, Log2Ratio);
    Value *M = Bld.CreateAnd(X, Ratio - 1);
    if (auto *L = dyn_cast<LoadInst>(A.I)) {
      if (L->getType()->isVectorTy())
        unpackLoad(L, Q);
      else
        extractLoad(L, Q, M);
    } else {
      auto *S = cast<StoreInst>(A.I);
      if (S->getValueOperand()->getType()->isVectorTy())
        packStore(S, Q);
      else
        insertStore(S, Q, M);
    }
  }
  // The old accesses, their steps and the cast go last, users first.
  for (Access &A : Accesses)
    A.I->eraseFromParent();
  for (auto It = Steps.rbegin(); It != Steps.rend(); ++It)
    (*It)->eraseFromParent();
}

} // namespace

Value *vxpasses::BitsAsInteger(IRBuilderBase &B, Value *V) {
  Type *T = V->getType();
  if (T->isIntegerTy())
    return V;
  return B.CreateBitCast(V, B.getIntNTy(unsigned(T->getPrimitiveSizeInBits())));
}

Value *vxpasses::LowBitsAs(IRBuilderBase &B, Value *V, Type *T) {
  V = B.CreateZExtOrTrunc(V,
                          B.getIntNTy(unsigned(T->getPrimitiveSizeInBits())));
  return T->isIntegerTy() ? V : B.CreateBitCast(V, T);
}

bool vxpasses::LowerNarrowingCast(BitCastInst *B, Value *Wide, unsigned SrcBits,
                                  unsigned DstBits,
                                  SmallVectorImpl<WeakVH> &Worklist) {
  if (!DstBits || SrcBits < DstBits || SrcBits % DstBits ||
      !isPowerOf2_32(SrcBits / DstBits))
    return false;
  NarrowingCast N(B, Wide, SrcBits, DstBits);
  if (!N.collect())
    return false;
  N.rewrite(Worklist);
  return true;
}
