//===- LowerPointerCasts.cpp - On-chip accesses of the elements held ------===//
//
// Private and local memory keep one register component per element, so a
// pointer cast between element types of different widths cannot be taken
// literally there. An access through a cast to wider elements is split into
// accesses of the narrow elements the memory holds (the widening case); one
// through a cast to narrower elements becomes an access of the whole wide
// element with shifts and masks (the narrowing case). A cast whose users
// are not all rewritten stays as it is, and the generator refuses it with a
// message.
//
// The pass also takes one-element arrays apart, folds a load that is cast
// straight back to the pointer's own type in other memories, and replaces a
// cast to the generic address space whose pointer can only address one
// memory by that pointer, and one between two named spaces, either of them
// on chip, by NULL.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "passes/PointerCastRewrites.h"

#include "ComputeInfo.h"
#include "utility/AddressSpaceReplace.h"
#include "utility/Lists.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class LowerPointerCasts : public FunctionPass {
public:
  static char ID;
  LowerPointerCasts() : FunctionPass(ID) {}
  StringRef getPassName() const override { return "LowerPointerCasts"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnFunction(Function &F) override;

private:
  SmallVector<WeakVH, 16> Worklist;
  ComputeInfo *CI = nullptr;
  Utility::DeleteList Deleted;

  bool lowerBitCast(BitCastInst *B);
  bool lowerGenericCast(AddrSpaceCastInst *A);
};

//===----------------------------------------------------------------------===//
// Widening: accesses split into the narrow elements held
//===----------------------------------------------------------------------===//

// An access through the wide pointer, with the index (in wide elements) of
// the GEP that leads to it, if any.
struct WideAccess {
  Instruction *I;
  Value *Index;
};

class WideningCast {
public:
  WideningCast(BitCastInst *B, Value *P0) : B(B), P0(P0) {
    E = P0->getType()->getPointerElementType();
    W = B->getType()->getPointerElementType();
    auto *EV = dyn_cast<FixedVectorType>(E);
    Lane = EV ? EV->getElementType() : E;
  }

  bool collect();
  void rewrite();

private:
  BitCastInst *B;
  Value *P0;
  Type *E, *W, *Lane;
  unsigned K = 0; // lanes of the storage in one wide value
  SmallVector<WideAccess, 8> Accesses;
  SmallVector<GetElementPtrInst *, 4> GEPs;

  bool addAccess(Instruction *I, Value *Pointer, Value *Index);
  Value *load(LoadInst *L, Value *Index);
  void store(StoreInst *S, Value *Index);
};

bool WideningCast::addAccess(Instruction *I, Value *Pointer, Value *Index) {
  if (auto *L = dyn_cast<LoadInst>(I)) {
    if (L->isAtomic())
      return false;
  } else if (auto *S = dyn_cast<StoreInst>(I)) {
    if (S->isAtomic() || S->getPointerOperand() != Pointer ||
        S->getValueOperand() == Pointer)
      return false;
  } else {
    return false;
  }
  Accesses.push_back({I, Index});
  return true;
}

bool WideningCast::collect() {
  // Integer lanes only: a float element would have integer pieces put into
  // it; that stays with the generator, which refuses it.
  if (!Lane->isIntegerTy() || E->isStructTy())
    return false;
  auto *EV = dyn_cast<FixedVectorType>(E);
  if (W->isAggregateType() || W->isPointerTy() || !W->isSized())
    return false;
  uint64_t WBits = W->getPrimitiveSizeInBits();
  unsigned LBits = unsigned(Lane->getPrimitiveSizeInBits());
  if (!WBits || WBits % LBits)
    return false;
  K = unsigned(WBits / LBits);
  // Whole values are built from and split into one integer.
  if (WBits > 64 || (EV && EV->getNumElements() == 3 && K > 3))
    return false;
  for (User *U : B->users()) {
    auto *I = dyn_cast<Instruction>(U);
    if (!I)
      return false;
    if (auto *GEP = dyn_cast<GetElementPtrInst>(I)) {
      // A step in wide elements is K steps in narrow ones.
      if (EV || GEP->getPointerOperand() != B || GEP->getNumIndices() != 1)
        return false;
      for (User *GU : GEP->users())
        if (!isa<Instruction>(GU) ||
            !addAccess(cast<Instruction>(GU), GEP, GEP->getOperand(1)))
          return false;
      GEPs.push_back(GEP);
      continue;
    }
    if (!addAccess(I, B, nullptr))
      return false;
  }
  return true;
}

Value *WideningCast::load(LoadInst *L, Value *Index) {
  IRBuilder<> Bld(L);
  unsigned LBytes = unsigned(Lane->getPrimitiveSizeInBits() / 8);
  if (!isa<FixedVectorType>(E)) {
    Value *Base =
        Index ? Bld.CreateMul(Bld.CreateSExtOrTrunc(Index, Bld.getInt32Ty()),
                              Bld.getInt32(K))
              : nullptr;
    Value *V = UndefValue::get(FixedVectorType::get(E, K));
    for (unsigned I = 0; I < K; ++I) {
      Value *Idx = Base ? Bld.CreateAdd(Base, Bld.getInt32(I))
                        : static_cast<Value *>(Bld.getInt32(I));
      Value *Ptr = Bld.CreateGEP(E, P0, Idx);
      LoadInst *Piece = Bld.CreateAlignedLoad(
          E, Ptr, commonAlignment(L->getAlign(), uint64_t(I) * LBytes));
      Piece->setVolatile(L->isVolatile());
      Utility::CopyMetaData(L, Piece);
      V = Bld.CreateInsertElement(V, Piece, Bld.getInt32(I));
    }
    return Bld.CreateBitCast(V, W);
  }
  Type *VT = FixedVectorType::get(Lane, K);
  Value *Ptr = Bld.CreatePointerCast(
      P0, VT->getPointerTo(P0->getType()->getPointerAddressSpace()),
      "UpcastCastLoad");
  LoadInst *Whole = Bld.CreateAlignedLoad(VT, Ptr, L->getAlign());
  Whole->setVolatile(L->isVolatile());
  Utility::CopyMetaData(L, Whole);
  Type *IT = Bld.getIntNTy(unsigned(W->getPrimitiveSizeInBits()));
  Value *R = ConstantInt::get(IT, 0);
  for (unsigned I = 0; I < K; ++I) {
    Value *X = Bld.CreateExtractElement(Whole, I, "UpcastExtract");
    X = Bld.CreateZExt(vxpasses::BitsAsInteger(Bld, X), IT);
    R = Bld.CreateOr(R, Bld.CreateShl(X, I * 8 * LBytes));
  }
  return Bld.CreateBitCast(R, W);
}

void WideningCast::store(StoreInst *S, Value *Index) {
  IRBuilder<> Bld(S);
  unsigned LBytes = unsigned(Lane->getPrimitiveSizeInBits() / 8);
  unsigned AS = P0->getType()->getPointerAddressSpace();
  bool Vector = isa<FixedVectorType>(E);
  Value *Ptr = P0;
  if (Index) {
    Value *Base = Bld.CreateMul(Bld.CreateSExtOrTrunc(Index, Bld.getInt32Ty()),
                                Bld.getInt32(K));
    Ptr = Bld.CreateGEP(E, P0, Base);
  }
  Type *VT = FixedVectorType::get(Lane, K);
  Ptr = Bld.CreatePointerCast(Ptr, VT->getPointerTo(AS),
                              Vector ? "UpcastCastStore" : "");
  Value *X = vxpasses::BitsAsInteger(Bld, S->getValueOperand());
  Value *V = UndefValue::get(VT);
  for (unsigned I = 0; I < K; ++I) {
    Value *Piece =
        Bld.CreateTrunc(I ? Bld.CreateLShr(X, I * 8 * LBytes) : X, Lane);
    V = Bld.CreateInsertElement(V, Piece, Bld.getInt32(I),
                                Vector ? "UpcastInsert"
                                       : "UpcastInsertElement");
  }
  StoreInst *N = Bld.CreateAlignedStore(V, Ptr, S->getAlign());
  N->setVolatile(S->isVolatile());
  Utility::CopyMetaData(S, N);
}

void WideningCast::rewrite() {
  for (WideAccess &A : Accesses) {
    if (auto *L = dyn_cast<LoadInst>(A.I))
      L->replaceAllUsesWith(load(L, A.Index));
    else
      store(cast<StoreInst>(A.I), A.Index);
  }
  for (WideAccess &A : Accesses)
    A.I->eraseFromParent();
  for (GetElementPtrInst *GEP : GEPs)
    GEP->eraseFromParent();
}

//===----------------------------------------------------------------------===//
// Generic pointers that can only address one memory
//===----------------------------------------------------------------------===//

bool pointerHasSingleAddressSpace(const Value *V, const ComputeInfo &CI,
                                  SmallPtrSetImpl<const Value *> &Visited) {
  // A pointer met again is already being answered for.
  if (!Visited.insert(V).second)
    return true;
  if (isa<CallBase>(V) && !V->use_empty())
    return false;
  for (const User *U : V->users())
    if (U->getType() == V->getType() &&
        !pointerHasSingleAddressSpace(U, CI, Visited))
      return false;
  ComputeInfo::PossibleAS P = CI.getPossibleAS(V);
  return P.MayBeGlobal + P.MayBeLocal + P.MayBePrivate == 1;
}

// A conversion between two named spaces is what to_global, to_local and
// to_private leave once the optimiser has seen through the generic pointer.
// When either space is on-chip memory, the pointer cannot address the other:
// the conversion gives NULL, as OpenCL's conversions do.
bool foldCastToOtherMemory(AddrSpaceCastInst *A, Utility::DeleteList &Deleted) {
  unsigned From = A->getSrcAddressSpace(), To = A->getDestAddressSpace();
  auto OnChip = [](unsigned AS) { return AS == 0 || AS == 3; };
  if (From == 4 || From == To || !(OnChip(From) || OnChip(To)))
    return false;
  A->replaceAllUsesWith(
      ConstantPointerNull::get(cast<PointerType>(A->getType())));
  Deleted.push_back(A);
  return true;
}

} // namespace

bool LowerPointerCasts::lowerGenericCast(AddrSpaceCastInst *A) {
  Value *Src = A->getPointerOperand();
  bool Changed = false;
  for (User *U : A->users()) {
    auto *S = dyn_cast<SelectInst>(U);
    if (!S)
      continue;
    auto *Br = dyn_cast<BranchInst>(S->getParent()->getTerminator());
    if (!Br || !Br->isConditional() || Br->getCondition() != S->getCondition())
      continue;
    BasicBlock *Succ = Br->getSuccessor(S->getTrueValue() == A ? 0 : 1);
    if (Succ->getSinglePredecessor() != S->getParent())
      continue;
    // There the select picked A: a cast of it back to A's own pointer is
    // that pointer.
    for (User *SU : S->users())
      if (auto *Back = dyn_cast<AddrSpaceCastInst>(SU))
        if (Back->getParent() == Succ && Back->getType() == Src->getType() &&
            !Back->use_empty()) {
          Back->replaceAllUsesWith(Src);
          Changed = true;
        }
  }
  SmallPtrSet<const Value *, 16> Visited;
  if (Src->getType()->getPointerElementType() !=
          A->getType()->getPointerElementType() ||
      !pointerHasSingleAddressSpace(A, *CI, Visited))
    return Changed;
  Utility::AddressSpaceReplace(A, Src, &Deleted);
  Deleted.push_back(A);
  return true;
}

bool LowerPointerCasts::lowerBitCast(BitCastInst *B) {
  Value *P = B->getOperand(0);
  if (!B->getType()->isPointerTy() || !P->getType()->isPointerTy() ||
      B->use_empty())
    return false;
  bool RS = CI->mAPI == ComputeInfo::API_RenderScript;
  unsigned AS =
      RS ? CI->RSDecideAddressSpace(B) : B->getType()->getPointerAddressSpace();
  Type *Pointee = B->getType()->getPointerElementType();
  if (Pointee->isStructTy())
    return false;

  if (AS != 0 && AS != 3) {
    // Only a load that is cast straight back to the pointer's own type.
    auto *L = B->hasOneUse() ? dyn_cast<LoadInst>(B->user_back()) : nullptr;
    if (!L || L->isAtomic() || L->getPointerOperand() != B || !L->hasOneUse())
      return false;
    auto *C = dyn_cast<BitCastInst>(L->user_back());
    Type *Own = P->getType()->getPointerElementType();
    if (!C || C->getType() != Own)
      return false;
    auto *N = new LoadInst(Own, P, "", L->isVolatile(), L->getAlign(), L);
    N->takeName(L);
    Utility::CopyMetaData(L, N);
    C->replaceAllUsesWith(N);
    Deleted.push_back(B);
    return true;
  }

  // A pointer to a one-element struct is a pointer to its element.
  Value *Source = P;
  BitCastInst *Cast = B;
  Instruction *StructGEP = nullptr;
  if (auto *ST =
          dyn_cast<StructType>(Utility::GetPrimitiveType(P->getType()))) {
    if (ST->getNumElements() != 1 ||
        P->getType()->getPointerElementType() != ST)
      return false;
    IRBuilder<> Bld(B);
    Source = Bld.CreateInBoundsGEP(ST, P, {Bld.getInt32(0), Bld.getInt32(0)},
                                   "StructToIdx0");
    StructGEP = cast<Instruction>(Source);
    Cast = cast<BitCastInst>(
        Bld.CreateBitCast(Source, B->getType(), "StructToIdx0Bitcast"));
    B->replaceAllUsesWith(Cast);
  }

  auto Undo = [&] {
    if (Cast == B)
      return false;
    Cast->replaceAllUsesWith(B);
    Cast->eraseFromParent();
    StructGEP->eraseFromParent();
    return false;
  };

  Type *SrcPrim = Utility::GetPrimitiveType(Source->getType());
  Type *DstPrim = Utility::GetPrimitiveType(Cast->getType());
  unsigned SrcBits = unsigned(SrcPrim->getPrimitiveSizeInBits());
  unsigned DstBits = unsigned(DstPrim->getPrimitiveSizeInBits());
  if (!SrcBits || !DstBits)
    return Undo();
  if (SrcBits == DstBits && SrcPrim->isHalfTy() == DstPrim->isHalfTy())
    return Undo();

  if (SrcBits < DstBits) {
    if (Utility::ChoosesElementsOf(Source, DstBits))
      return Undo();
    Value *P0 = Source;
    Type *E = P0->getType()->getPointerElementType();
    Instruction *ElemCast = nullptr;
    if (E->isArrayTy()) {
      Type *Elt = Utility::GetArrayElementType(E);
      IRBuilder<> Bld(Cast);
      P0 = Bld.CreatePointerCast(
          P0, Elt->getPointerTo(P0->getType()->getPointerAddressSpace()),
          "ArrayToElemPtr");
      ElemCast = dyn_cast<Instruction>(P0);
    }
    WideningCast Widen(Cast, P0);
    if (!Widen.collect()) {
      if (ElemCast)
        ElemCast->eraseFromParent();
      return Undo();
    }
    Widen.rewrite();
  } else {
    // The wide elements as the memory holds them.
    Value *Wide = Source;
    Type *Inner = Utility::GetPrimitiveType(Source->getType());
    if (Source->getType()->getPointerElementType() != Inner) {
      IRBuilder<> Bld(Cast);
      Wide = Bld.CreatePointerCast(
          Source,
          Bld.getIntNTy(SrcBits)->getPointerTo(
              Source->getType()->getPointerAddressSpace()),
          "LowerPtrCastCompatPtr");
    }
    if (!vxpasses::LowerNarrowingCast(Cast, Wide, SrcBits, DstBits, Worklist)) {
      if (Wide != Source && isa<Instruction>(Wide) && Wide->use_empty())
        cast<Instruction>(Wide)->eraseFromParent();
      return Undo();
    }
  }
  Deleted.push_back(Cast);
  if (Cast != B)
    Deleted.push_back(B);
  return true;
}

bool LowerPointerCasts::runOnFunction(Function &F) {
  bool Changed = false;
  SmallVector<AllocaInst *, 8> Arrays;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB)
      if (auto *A = dyn_cast<AllocaInst>(&I))
        if (A->getAllocatedType()->isArrayTy())
          Arrays.push_back(A);
  for (auto It = Arrays.rbegin(); It != Arrays.rend(); ++It)
    Changed |= vxpasses::RewriteSingleElementArray(*It);

  CI = &getAnalysis<ComputeInfo>();
  bool RS = CI->mAPI == ComputeInfo::API_RenderScript;
  SmallVector<AddrSpaceCastInst *, 8> Generic;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      if (auto *A = dyn_cast<AddrSpaceCastInst>(&I)) {
        Generic.push_back(A);
        continue;
      }
      auto *B = dyn_cast<BitCastInst>(&I);
      if (!B)
        continue;
      if (RS && B->getType()->isPointerTy()) {
        // Under RenderScript only stack objects are rewritten.
        const Value *Base = CI->GetOriginalPointer(B->getOperand(0));
        if (Base && !isa<AllocaInst>(Base))
          continue;
      }
      Worklist.push_back(B);
    }

  // Casts appended while this runs are lowered in the same walk.
  for (size_t I = 0; I < Worklist.size(); ++I)
    if (auto *B = dyn_cast_or_null<BitCastInst>(Worklist[I]))
      Changed |= lowerBitCast(B);

  for (auto It = Generic.rbegin(); It != Generic.rend(); ++It)
    if ((*It)->getType()->getPointerAddressSpace() == 4)
      Changed |= lowerGenericCast(*It);

  Deleted.doIt();
  Deleted.doIt();
  Worklist.clear();
  // Replacing a generic pointer by its named one turns the casts of it
  // into casts between named spaces too.
  if (!RS) {
    SmallVector<AddrSpaceCastInst *, 8> Named;
    for (BasicBlock &BB : F)
      for (Instruction &I : BB)
        if (auto *A = dyn_cast<AddrSpaceCastInst>(&I))
          if (A->getSrcAddressSpace() != 4 && A->getDestAddressSpace() != 4)
            Named.push_back(A);
    for (AddrSpaceCastInst *A : Named)
      Changed |= foldCastToOtherMemory(A, Deleted);
    Deleted.doIt();
  }
  return Changed;
}

char LowerPointerCasts::ID = 0;

FunctionPass *llvm::createLowerPointerCastsPass() {
  return new LowerPointerCasts();
}
