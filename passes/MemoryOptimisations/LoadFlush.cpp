//===- LoadFlush.cpp - Emptying a pending load list -----------------------===//
//
// Global and constant loads of one address become one load; the 32-bit
// loads left are grouped into bursts by their keys. Local loads are read
// where they are used: each use that comes before the flush point takes a
// "LoadAlias" of the address, which the generator binds to the memory
// itself, so no copy is made.
//
//===----------------------------------------------------------------------===//

#include "MemoryOptimisations.h"

#include "ComputeInfo.h"
#include "utility/Calls.h"
#include "utility/KernelList.h"
#include "utility/Lists.h"
#include "utility/TypeLayout.h"

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <climits>
#include <map>

using namespace llvm;

void llvm::CopyAccessMetadata(Instruction *From, Instruction *To) {
  Utility::CopyMetaData(From, To);
  if (isa<LoadInst>(To) || isa<StoreInst>(To))
    return;
  for (unsigned Kind :
       {LLVMContext::MD_tbaa, LLVMContext::MD_tbaa_struct,
        LLVMContext::MD_alias_scope, LLVMContext::MD_noalias,
        LLVMContext::MD_range, LLVMContext::MD_nonnull, LLVMContext::MD_align,
        LLVMContext::MD_dereferenceable,
        LLVMContext::MD_dereferenceable_or_null, LLVMContext::MD_invariant_load,
        LLVMContext::MD_nontemporal, LLVMContext::MD_noundef,
        LLVMContext::MD_access_group, LLVMContext::MD_mem_parallel_loop_access})
    To->setMetadata(Kind, nullptr);
}

namespace {
bool isReadOnlyArgument(const Value *V) {
  if (isa<Argument>(V))
    return true;
  auto *CB = dyn_cast<CallBase>(V);
  return CB && kvt::getVxIntrinsic(*CB) == kvt::zrc_ptradd;
}

// Whether the load reads whole lanes of the memory it is based on: an alias
// is bound to the lanes themselves, so a load that reads them as other
// lanes (a pointer cast between element sizes) keeps its own copy.
bool hasLaneLayoutOf(LoadInst *L) {
  const Value *Origin = Utility::GetOriginalPointer(L->getPointerOperand());
  if (!Origin || !Origin->getType()->isPointerTy())
    return false;
  Type *Stored =
      Utility::GetPrimitiveType(Origin->getType()->getPointerElementType());
  Type *Read = L->getType()->getScalarType();
  return Stored->isSingleValueType() && !Stored->isVectorTy() &&
         Stored->getPrimitiveSizeInBits() == Read->getPrimitiveSizeInBits();
}

// The uses of Old take New, cast to Old's type when the two differ in type
// but not in size; false when they cannot.
bool replaceLoad(LoadInst *Old, Instruction *New, const char *CastName,
                 bool CopyMetadata) {
  if (Old->getType() == New->getType()) {
    Old->replaceAllUsesWith(New);
    return true;
  }
  const DataLayout &DL = Old->getModule()->getDataLayout();
  if (!CastInst::isBitOrNoopPointerCastable(New->getType(), Old->getType(), DL))
    return false;
  Instruction *Cast =
      CastInst::CreateBitOrPointerCast(New, Old->getType(), CastName, Old);
  if (CopyMetadata)
    CopyAccessMetadata(Old, Cast);
  Old->replaceAllUsesWith(Cast);
  return true;
}

// The address a pointer holds in one made-up run of the function, where
// every value the address arithmetic cannot see into (an argument, a load, a
// call, a division...) takes a small number of its own. The alias analysis
// finds two addresses identical only by rewriting them into one sum of such
// values: adding, multiplying and shifting by constants, extending where the
// flags allow it, an or whose bits are clear taken as an add. Each rewrite
// keeps the value in this run, an or being taken as an add here whatever its
// bits, so two addresses of different values here are never found
// identical. Where the run would overflow a flagged operation, or reaches a
// value it cannot choose (a load of the list, which a replacement may turn
// into another), there is no value.
class AddressValues {
public:
  AddressValues(const DataLayout &DL,
                const SmallPtrSetImpl<const Value *> &Listed)
      : DL(DL), Listed(Listed) {}

  Optional<uint64_t> of(const Value *V) { return eval(V, 0); }

private:
  const DataLayout &DL;
  const SmallPtrSetImpl<const Value *> &Listed;
  DenseMap<const Value *, Optional<uint64_t>> Known;
  uint64_t Leaves = 0;

  static uint64_t mask(uint64_t X, unsigned Bits) {
    return Bits >= 64 ? X : X & ((uint64_t(1) << Bits) - 1);
  }
  static int64_t signExtend(uint64_t X, unsigned Bits) {
    return Bits >= 64 ? int64_t(X) : int64_t(X << (64 - Bits)) >> (64 - Bits);
  }
  // A value of its own, small enough that the arithmetic over it stays far
  // from overflowing: numbered in the order met, so the same on every run.
  uint64_t leaf() {
    uint64_t X = ++Leaves * 0x9e3779b97f4a7c15ull;
    X ^= X >> 29;
    return (X & 0xffff) + 1;
  }
  unsigned widthOf(const Value *V) const {
    Type *T = V->getType();
    if (T->isPointerTy())
      return DL.getIndexTypeSizeInBits(T);
    return T->isIntegerTy() ? T->getIntegerBitWidth() : 0;
  }

  Optional<uint64_t> eval(const Value *V, unsigned Depth) {
    auto Found = Known.find(V);
    if (Found != Known.end())
      return Found->second;
    Optional<uint64_t> R = compute(V, Depth);
    Known[V] = R;
    return R;
  }

  Optional<uint64_t> binary(const Operator *Op, unsigned Depth) {
    unsigned W = widthOf(Op);
    Optional<uint64_t> A = eval(Op->getOperand(0), Depth + 1);
    Optional<uint64_t> B = eval(Op->getOperand(1), Depth + 1);
    if (!A || !B || W == 0 || W > 64)
      return None;
    int64_t SA = signExtend(*A, W), SB = signExtend(*B, W);
    const auto *OBO = dyn_cast<OverflowingBinaryOperator>(Op);
    bool NSW = OBO && OBO->hasNoSignedWrap();
    bool NUW = OBO && OBO->hasNoUnsignedWrap();
    uint64_t Max = W >= 64 ? ~uint64_t(0) : (uint64_t(1) << W) - 1;
    int64_t SMin = W >= 64 ? INT64_MIN : -(int64_t(1) << (W - 1));
    int64_t SMax = W >= 64 ? INT64_MAX : (int64_t(1) << (W - 1)) - 1;
    auto FitsSigned = [&](bool Overflow, int64_t X) {
      return !NSW || (!Overflow && X >= SMin && X <= SMax);
    };
    switch (Op->getOpcode()) {
    case Instruction::Add:
    case Instruction::Or: {
      int64_t X;
      bool O = __builtin_add_overflow(SA, SB, &X);
      if (!FitsSigned(O, X) || (NUW && *A + *B < *A) || (NUW && *A + *B > Max))
        return None;
      return mask(*A + *B, W);
    }
    case Instruction::Sub: {
      int64_t X;
      bool O = __builtin_sub_overflow(SA, SB, &X);
      if (!FitsSigned(O, X) || (NUW && *A < *B))
        return None;
      return mask(*A - *B, W);
    }
    case Instruction::Mul: {
      int64_t X;
      bool O = __builtin_mul_overflow(SA, SB, &X);
      uint64_t U;
      bool UO = __builtin_mul_overflow(*A, *B, &U);
      if (!FitsSigned(O, X) || (NUW && (UO || U > Max)))
        return None;
      return mask(*A * *B, W);
    }
    case Instruction::Shl: {
      if (*B >= W)
        return None;
      uint64_t U = mask(*A << *B, W);
      if (NUW && (U >> *B) != *A)
        return None;
      if (NSW && signExtend(U, W) >> *B != SA)
        return None;
      return U;
    }
    default:
      return leaf();
    }
  }

  Optional<uint64_t> gep(const GEPOperator *G, unsigned Depth) {
    unsigned W = widthOf(G);
    if (W == 0 || W > 64 || G->getType()->isVectorTy())
      return None;
    Optional<uint64_t> Sum = eval(G->getPointerOperand(), Depth + 1);
    if (!Sum)
      return None;
    for (gep_type_iterator GTI = gep_type_begin(G), E = gep_type_end(G);
         GTI != E; ++GTI) {
      const Value *Index = GTI.getOperand();
      if (StructType *ST = GTI.getStructTypeOrNull()) {
        unsigned K = unsigned(cast<ConstantInt>(Index)->getZExtValue());
        *Sum += DL.getStructLayout(ST)->getElementOffset(K);
        continue;
      }
      if (Index->getType()->isVectorTy())
        return None;
      Optional<uint64_t> I = eval(Index, Depth + 1);
      if (!I)
        return None;
      unsigned IW = widthOf(Index);
      uint64_t Scaled =
          uint64_t(signExtend(*I, IW)) *
          DL.getTypeAllocSize(GTI.getIndexedType()).getFixedSize();
      *Sum += Scaled;
    }
    return mask(*Sum, W);
  }

  Optional<uint64_t> compute(const Value *V, unsigned Depth) {
    if (Depth > 32)
      return None;
    if (const auto *C = dyn_cast<ConstantInt>(V)) {
      if (C->getBitWidth() > 64)
        return None;
      return C->getZExtValue();
    }
    if (isa<ConstantPointerNull>(V))
      return 0;
    if (Listed.count(V))
      return None;
    if (const auto *GA = dyn_cast<GlobalAlias>(V))
      if (!GA->isInterposable())
        return eval(GA->getAliasee(), Depth + 1);
    const auto *Op = dyn_cast<Operator>(V);
    if (!Op)
      return leaf();
    switch (Op->getOpcode()) {
    case Instruction::BitCast:
    case Instruction::AddrSpaceCast:
      if (!V->getType()->isPointerTy())
        return leaf();
      return eval(Op->getOperand(0), Depth + 1);
    case Instruction::GetElementPtr:
      return gep(cast<GEPOperator>(Op), Depth);
    case Instruction::ZExt:
    case Instruction::SExt:
    case Instruction::Trunc: {
      const Value *From = Op->getOperand(0);
      unsigned FW = widthOf(From), W = widthOf(V);
      if (FW == 0 || FW > 64 || W == 0 || W > 64)
        return None;
      Optional<uint64_t> X = eval(From, Depth + 1);
      if (!X)
        return None;
      if (Op->getOpcode() == Instruction::SExt)
        return mask(uint64_t(signExtend(*X, FW)), W);
      return mask(*X, W);
    }
    case Instruction::Add:
    case Instruction::Or:
    case Instruction::Sub:
    case Instruction::Mul:
    case Instruction::Shl:
      return binary(Op, Depth);
    case Instruction::PHI:
      // The analysis looks through the one-way PHIs loop-closing leaves.
      if (cast<PHINode>(V)->getNumIncomingValues() == 1)
        return eval(cast<PHINode>(V)->getIncomingValue(0), Depth + 1);
      return leaf();
    case Instruction::Call:
      if (const Value *Arg = getArgumentAliasingToReturnedPointer(
              cast<CallBase>(V), /*MustPreserveNullness=*/false))
        return eval(Arg, Depth + 1);
      return leaf();
    default:
      return leaf();
    }
  }
};

// The loads of a list that may read one address as another, in list order.
// Alias analysis finds two addresses identical only where they lead back to
// one object, or where it looks through a PHI or select; a load whose
// address leads back to one of those, or to a load of the list (which a
// replacement may turn into another), is asked about with every load.
// Within one object, two addresses that are one pointer plus two different
// constant offsets are never identical, so a load is asked about only with
// the loads of its own offset from its pointer and those from other
// pointers: the lanes of a wide vector are not asked about one another. Of
// those, a load whose address has a value in the made-up run above is asked
// about only with the loads of the same value or of none.
class SameAddressCandidates {
public:
  explicit SameAddressCandidates(ArrayRef<LoadInst *> List) {
    SmallPtrSet<const Value *, 16> Listed(List.begin(), List.end());
    if (List.empty())
      return;
    AddressValues Values(List.front()->getModule()->getDataLayout(), Listed);
    for (unsigned I = 0; I < List.size(); ++I) {
      const Value *Ptr = List[I]->getPointerOperand();
      const Value *Object = getUnderlyingObject(Ptr, /*MaxLookup=*/0);
      if (isa<PHINode>(Object) ||
          Operator::getOpcode(Object) == Instruction::Select ||
          Listed.count(Object)) {
        Wild.push_back(I);
        Where.push_back({});
        continue;
      }
      auto Inserted = GroupIds.try_emplace(Object, Groups.size());
      if (Inserted.second)
        Groups.emplace_back();
      Group &G = Groups[Inserted.first->second];
      const DataLayout &DL = List[I]->getModule()->getDataLayout();
      APInt Offset(DL.getIndexTypeSizeInBits(Ptr->getType()), 0);
      const Value *Base = Ptr->stripAndAccumulateConstantOffsets(
          DL, Offset, /*AllowNonInbounds=*/true);
      auto Sub = G.BaseIds.try_emplace(Base, G.Bases.size());
      if (Sub.second)
        G.Bases.emplace_back();
      int64_t Key =
          Offset.getMinSignedBits() <= 64 ? Offset.getSExtValue() : INT64_MIN;
      G.Bases[Sub.first->second].push_back(I);
      G.Offsets[{Sub.first->second, Key}].push_back(I);
      Place P = {int(Inserted.first->second), Sub.first->second, Key};
      if (Optional<uint64_t> V = Values.of(Ptr)) {
        P.HasValue = true;
        P.Value = *V;
        G.ByValue[*V].push_back(I);
      } else {
        G.NoValue.push_back(I);
      }
      Where.push_back(P);
    }
  }

  // Calls F on each later load that may read I's address, in list order.
  template <typename Fn> void forEachAfter(unsigned I, Fn F) const {
    const Place &P = Where[I];
    if (P.Group < 0) {
      for (unsigned J = I + 1; J < Where.size(); ++J)
        F(J);
      return;
    }
    const Group &G = Groups[P.Group];
    if (P.HasValue) {
      // The loads of the same value and those of none, kept to the pairs
      // the object and offset leave.
      auto Asked = [&](unsigned J) {
        const Place &Q = Where[J];
        return Q.Base != P.Base || Q.Offset == P.Offset;
      };
      SmallVector<unsigned, 16> Later;
      for (unsigned J : after(G.ByValue.find(P.Value)->second, I))
        if (Asked(J))
          Later.push_back(J);
      ArrayRef<unsigned> None = after(G.NoValue, I);
      if (!None.empty()) {
        for (unsigned J : None)
          if (Asked(J))
            Later.push_back(J);
        llvm::sort(Later);
      }
      merge(Later, after(Wild, I), F);
      return;
    }
    ArrayRef<unsigned> Own =
        after(G.Offsets.find({P.Base, P.Offset})->second, I);
    if (G.Bases.size() == 1) {
      merge(Own, after(Wild, I), F);
      return;
    }
    SmallVector<unsigned, 16> Later(Own.begin(), Own.end());
    for (unsigned B = 0; B < G.Bases.size(); ++B)
      if (B != P.Base) {
        ArrayRef<unsigned> Other = after(G.Bases[B], I);
        Later.append(Other.begin(), Other.end());
      }
    llvm::sort(Later);
    merge(Later, after(Wild, I), F);
  }

private:
  struct Group {
    DenseMap<const Value *, unsigned> BaseIds;
    std::vector<SmallVector<unsigned, 4>> Bases;
    std::map<std::pair<unsigned, int64_t>, SmallVector<unsigned, 2>> Offsets;
    DenseMap<uint64_t, SmallVector<unsigned, 2>> ByValue;
    SmallVector<unsigned, 4> NoValue;
  };
  struct Place {
    int Group = -1;
    unsigned Base = 0;
    int64_t Offset = 0;
    bool HasValue = false;
    uint64_t Value = 0;
  };
  DenseMap<const Value *, unsigned> GroupIds;
  std::vector<Group> Groups;
  SmallVector<unsigned, 8> Wild;
  std::vector<Place> Where;

  static ArrayRef<unsigned> after(ArrayRef<unsigned> Sorted, unsigned I) {
    return Sorted.drop_front(std::upper_bound(Sorted.begin(), Sorted.end(), I) -
                             Sorted.begin());
  }
  template <typename Fn>
  static void merge(ArrayRef<unsigned> A, ArrayRef<unsigned> B, Fn F) {
    while (!A.empty() || !B.empty()) {
      if (B.empty() || (!A.empty() && A.front() < B.front())) {
        F(A.front());
        A = A.drop_front();
      } else {
        F(B.front());
        B = B.drop_front();
      }
    }
  }
};
} // namespace

void MemoryOptimisationsPass::flushMergedList(
    SmallVectorImpl<LoadInst *> &List) {
  SmallPtrSet<LoadInst *, 16> Queued;
  auto Queue = [&](LoadInst *L) {
    if (Queued.insert(L).second)
      mLoadDeletions.insert(L);
    mChanged = true;
  };

  // Loads of one address.
  SameAddressCandidates Candidates(List);
  for (unsigned I = 0; I < List.size(); ++I) {
    LoadInst *Li = List[I];
    if (Li->use_empty() || Queued.count(Li))
      continue;
    Candidates.forEachAfter(I, [&](unsigned J) {
      LoadInst *Lj = List[J];
      if (Queued.count(Lj))
        return;
      MemoryLocation A(Li->getPointerOperand(), LocationSize::precise(1));
      MemoryLocation B(Lj->getPointerOperand(), LocationSize::precise(1));
      if (mAA->alias(A, B) != AliasResult::MustAlias)
        return;
      // A load is never moved: between two loads of one address that
      // dominate one another the walk has flushed the list at every write,
      // while one hoisted from a sibling block could pass a write before
      // it in its own block.
      if (!mDT->dominates(Li->getParent(), Lj->getParent()))
        return;
      if (replaceLoad(Lj, Li, "DupLoadCoerce", /*CopyMetadata=*/false))
        Queue(Lj);
    });
  }

  // Keys of the 32-bit loads left.
  std::map<std::pair<unsigned, int32_t>, LoadInst *> Map;
  std::vector<AddressKey> Keys;
  for (LoadInst *L : List) {
    if (Queued.count(L))
      continue;
    if (L->use_empty()) {
      Queue(L);
      continue;
    }
    if (!L->getType()->isIntegerTy(32) && !L->getType()->isFloatTy())
      continue;
    Value *Ptr = L->getPointerOperand();
    if (AddressSpaceOf(Ptr) == 2) {
      const Value *Origin = Utility::GetOriginalPointer(Ptr);
      if (!Origin || !isReadOnlyArgument(Origin))
        continue;
    }
    if (L->getAlign().value() < 4)
      continue;
    AddressKey K = DecomposeAddress(Ptr);
    auto Slot = std::make_pair(baseNumber(K.Base), K.Offset);
    auto It = Map.find(Slot);
    if (It == Map.end()) {
      Map[Slot] = L;
      Keys.push_back(K);
      continue;
    }
    LoadInst *E = It->second;
    if (!mDT->dominates(E, L))
      continue;
    if (replaceLoad(L, E, "MemOptPassCast", /*CopyMetadata=*/true))
      Queue(L);
  }

  if (!Keys.empty())
    FormBurstLoads(Keys, Map);
  List.clear();
}

void MemoryOptimisationsPass::flushLocalList(Instruction *BarrierInst) {
  Module &M = *mDT->getRoot()->getModule();
  for (LoadInst *L : mLocalLoads) {
    Type *S = L->getType()->getScalarType();
    if (!S->isIntegerTy() && !S->isFloatingPointTy())
      continue;
    if (!hasLaneLayoutOf(L))
      continue;
    // The alias is read at each use, so a use may take it only where
    // nothing can have written the memory since the load: before the flush
    // point, and not in a loop the load is outside of (a later iteration
    // would read after the flush point). A PHI reads at the end of another
    // block; where the value is stored, passed or returned the generator
    // needs it in a register.
    Loop *LoadLoop = mLI->getLoopFor(L->getParent());
    SmallVector<Use *, 8> Slots;
    for (Use &U : L->uses()) {
      auto *UI = dyn_cast<Instruction>(U.getUser());
      if (!UI || isa<PHINode>(UI) || isa<StoreInst>(UI) || isa<CallBase>(UI) ||
          isa<ReturnInst>(UI) || isa<AtomicRMWInst>(UI) ||
          isa<AtomicCmpXchgInst>(UI))
        continue;
      Loop *UseLoop = mLI->getLoopFor(UI->getParent());
      if (UseLoop && UseLoop != LoadLoop && !UseLoop->contains(L->getParent()))
        continue;
      if (BarrierInst &&
          (UI == BarrierInst || !mDT->dominates(UI, BarrierInst)))
        continue;
      Slots.push_back(&U);
    }
    if (Slots.empty())
      continue;
    Function *Alias = kvt::getOrDeclareVxIntrinsic(
        M, kvt::zrc_loadalias,
        {L->getType(), L->getPointerOperand()->getType()});
    if (!Alias)
      continue;
    IRBuilder<> B(L);
    CallInst *Call =
        Utility::CreateCall(B, Alias, {L->getPointerOperand()}, "LoadAlias");
    CopyAccessMetadata(L, Call);
    for (Use *U : Slots)
      U->set(Call);
    if (L->use_empty())
      mLoadDeletions.insert(L);
    mChanged = true;
  }
  mLocalLoads.clear();
}

void MemoryOptimisationsPass::FlushLoadList(ListKind Kind,
                                            Instruction *BarrierInst) {
  switch (Kind) {
  case LocalList:
    flushLocalList(BarrierInst);
    return;
  case GlobalList:
    flushMergedList(mGlobalLoads);
    return;
  case ConstantList:
    flushMergedList(mConstantLoads);
    return;
  }
}
