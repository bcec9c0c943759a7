//===- PointerQueries.cpp - Pointer origin, memory, alignment, spilling ---===//
//
// The generator keeps private data in registers where it can, so for every
// pointer it must know which object it points into, which memories it may
// address, how well it is aligned and whether the memory behind it has to
// stay in memory. The answers come from use lists and are memoised.
//
// Walks through PHIs can come back to the value under examination. Such a
// value gets a provisional answer; the answers reached through it are kept
// only once the provisional one proved final, otherwise they are dropped and
// the walk is repeated with the better value, so no guess is ever left in a
// cache.
//
//===----------------------------------------------------------------------===//

#include "ComputeInfo.h"
#include "ComputeInfoHelpers.h"
#include "LogMessage.h"
#include "Utility.h"
#include "analysis/RSTypes.h"
#include "platform/kvt/VxIntrinsics.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>

using namespace llvm;
using computeinfo::getDemangledCallee;

namespace {
// The largest alignment any pointer is taken to have: that of a buffer the
// driver hands to a kernel.
constexpr unsigned MaxAlignment = 64;

bool isVxIntrinsicCall(const User *U, kvt::VxIntrinsic Which) {
  const auto *CB = dyn_cast<CallBase>(U);
  return CB && CB->getCalledFunction() && kvt::getVxIntrinsic(*CB) == Which;
}

// The largest power of two that divides N, at most MaxAlignment; 1 for 0.
// (Rounding a non-power-of-two alignment such as 12 down to 8 would claim an
// alignment that every second element lacks.)
unsigned powerOfTwoAlignment(uint64_t N) {
  if (N == 0)
    return 1;
  uint64_t Low = N & (~N + 1);
  return static_cast<unsigned>(std::min<uint64_t>(Low, MaxAlignment));
}

// log2 of the largest power of two known to divide the index value.
// ~0u stands for a constant 0, which every power divides.
unsigned indexFactorLog2(const Value *Index) {
  constexpr unsigned Any = ~0u;
  if (const auto *C = dyn_cast<ConstantInt>(Index)) {
    if (C->isZero())
      return Any;
    return C->getValue().countTrailingZeros();
  }
  if (const auto *BO = dyn_cast<BinaryOperator>(Index)) {
    unsigned L = indexFactorLog2(BO->getOperand(0));
    unsigned R = indexFactorLog2(BO->getOperand(1));
    switch (BO->getOpcode()) {
    case Instruction::Add:
    case Instruction::Sub:
      return std::min(L, R);
    case Instruction::Mul:
      if (L == Any || R == Any)
        return Any;
      return L + R;
    case Instruction::Shl:
      if (const auto *Amount = dyn_cast<ConstantInt>(BO->getOperand(1)))
        return L == Any ? Any : L + Amount->getZExtValue();
      return L;
    default:
      return 0;
    }
  }
  if (const auto *Cast = dyn_cast<CastInst>(Index))
    if (Cast->getOpcode() == Instruction::SExt ||
        Cast->getOpcode() == Instruction::ZExt)
      return indexFactorLog2(Cast->getOperand(0));
  return 0;
}

const Type *pointeeType(const Value *V) {
  const auto *PT = dyn_cast<PointerType>(V->getType());
  return PT ? PT->getPointerElementType() : nullptr;
}

unsigned typeAlignment(const Value *V) {
  const Type *T = pointeeType(V);
  return T ? powerOfTwoAlignment(Utility::GetAlignmentOfType(T)) : 1;
}

bool isCastInstruction(const User *U) { return isa<CastInst>(U); }
} // namespace

//===----------------------------------------------------------------------===//
// Origins
//===----------------------------------------------------------------------===//

const Value *ComputeInfo::GetOriginalPointer(const Value *V) const {
  auto It = mOriginalPointerCache.find(V);
  if (It != mOriginalPointerCache.end())
    return It->second;
  const Value *Base = Utility::GetOriginalPointer(V);
  if (mAPI == API_GLSL && Base) {
    if (const auto *LI = dyn_cast<LoadInst>(Base)) {
      Base = Utility::GetOriginalPointer(LI->getPointerOperand());
    } else if (const auto *CB = dyn_cast<CallBase>(Base)) {
      StringRef Callee = getDemangledCallee(CB);
      if (Callee.startswith("KVT::LoadWithOffset") && CB->arg_size() > 0)
        Base = Utility::GetOriginalPointer(CB->getArgOperand(0));
      else if (Callee.startswith("KVT::StoreWithOffset") && CB->arg_size() > 1)
        Base = Utility::GetOriginalPointer(CB->getArgOperand(1));
    }
  }
  mOriginalPointerCache[V] = Base;
  return Base;
}

bool ComputeInfo::GetOriginalPointers(
    const Value *V, SmallVectorImpl<const Value *> &Bases) const {
  SmallPtrSet<const Value *, 10> Visited;
  return GetOriginalPointers(V, Bases, Visited);
}

bool ComputeInfo::GetOriginalPointers(
    const Value *V, SmallVectorImpl<const Value *> &Bases,
    SmallPtrSetImpl<const Value *> &Visited) const {
  bool Unknown = false;
  bool Met = walkOriginalPointers(V, Bases, Visited, Unknown);
  if (Unknown)
    report_fatal_error("Unhandled instruction");
  return Met;
}

bool ComputeInfo::TryGetOriginalPointers(const Value *V,
                                         SmallVectorImpl<const Value *> &Bases,
                                         bool &MetTwice) const {
  SmallPtrSet<const Value *, 10> Visited;
  bool Unknown = false;
  MetTwice = walkOriginalPointers(V, Bases, Visited, Unknown);
  return !Unknown;
}

bool ComputeInfo::walkOriginalPointers(const Value *V,
                                       SmallVectorImpl<const Value *> &Bases,
                                       SmallPtrSetImpl<const Value *> &Visited,
                                       bool &Unknown) const {
  while (true) {
    if (!Visited.insert(V).second)
      return true;
    if (const Value *Base = GetOriginalPointer(V)) {
      Bases.push_back(Base);
      return false;
    }
    if (const auto *PN = dyn_cast<PHINode>(V)) {
      bool Met = false;
      for (const Value *In : PN->incoming_values())
        Met |= walkOriginalPointers(In, Bases, Visited, Unknown);
      return Met;
    }
    if (const auto *SI = dyn_cast<SelectInst>(V)) {
      bool Met =
          walkOriginalPointers(SI->getTrueValue(), Bases, Visited, Unknown);
      Met |= walkOriginalPointers(SI->getFalseValue(), Bases, Visited, Unknown);
      return Met;
    }
    if (const auto *BC = dyn_cast<BitCastInst>(V)) {
      V = BC->getOperand(0);
      continue;
    }
    if (const auto *GEP = dyn_cast<GetElementPtrInst>(V)) {
      V = GEP->getPointerOperand();
      continue;
    }
    Unknown = true;
    return false;
  }
}

//===----------------------------------------------------------------------===//
// Address spaces
//===----------------------------------------------------------------------===//

namespace {
// The memory an address space names; empty for the generic space and for
// the graphics spaces, which say nothing about it.
ComputeInfo::PossibleAS fromAddressSpace(unsigned AS) {
  switch (AS) {
  case 0:
    return ComputeInfo::PossibleAS::fromBits(ComputeInfo::PossibleAS::Private);
  case 1:
  case 2: // constant memory is global memory read only
    return ComputeInfo::PossibleAS::fromBits(ComputeInfo::PossibleAS::Global);
  case 3:
    return ComputeInfo::PossibleAS::fromBits(ComputeInfo::PossibleAS::Local);
  default:
    return ComputeInfo::PossibleAS();
  }
}

bool namesMemory(unsigned AS) { return AS <= 3; }
} // namespace

ComputeInfo::PossibleAS ComputeInfo::getPossibleAS(const Value *V) const {
  auto Known = mPossibleASCache.find(V);
  if (Known != mPossibleASCache.end())
    return Known->second;

  const auto *PN = dyn_cast<PHINode>(V);
  const auto *Arg = dyn_cast<Argument>(V);
  const auto *PT = dyn_cast<PointerType>(V->getType());
  bool Walks = (PN || Arg) && !(PT && namesMemory(PT->getAddressSpace()));
  if (!Walks) {
    PossibleAS R = computePossibleAS(V);
    mPossibleASCache[V] = R;
    if (!mPossibleASTentative.empty())
      mPossibleASTentative.push_back(V);
    return R;
  }

  // PHIs, and arguments of functions that call each other, can lead back to
  // themselves: start from nothing and widen until the union is stable,
  // dropping whatever was learnt from an outdated provisional answer.
  size_t Mark = mPossibleASTentative.size();
  mPossibleASTentative.push_back(V);
  PossibleAS Provisional;
  mPossibleASCache[V] = Provisional;
  while (true) {
    PossibleAS R;
    if (PN) {
      for (const Value *In : PN->incoming_values())
        R |= getPossibleAS(In);
    } else {
      const Function *F = Arg->getParent();
      for (const User *U : F->users()) {
        const auto *CB = dyn_cast<CallBase>(U);
        if (!CB || CB->getCalledFunction() != F ||
            CB->arg_size() <= Arg->getArgNo())
          continue;
        R |= getPossibleAS(CB->getArgOperand(Arg->getArgNo()));
      }
    }
    if (R == Provisional)
      break;
    Provisional = R;
    for (size_t I = Mark + 1, E = mPossibleASTentative.size(); I != E; ++I)
      mPossibleASCache.erase(mPossibleASTentative[I]);
    mPossibleASTentative.resize(Mark + 1);
    mPossibleASCache[V] = Provisional;
  }
  if (Mark == 0)
    mPossibleASTentative.clear();
  return Provisional;
}

ComputeInfo::PossibleAS ComputeInfo::computePossibleAS(const Value *V) const {
  if (const auto *Cast = dyn_cast<AddrSpaceCastOperator>(V)) {
    const Value *Src = Cast->getPointerOperand();
    unsigned SrcAS = Src->getType()->getPointerAddressSpace();
    if (SrcAS == 0 || SrcAS == 1 || SrcAS == 3)
      return fromAddressSpace(SrcAS);
    return getPossibleAS(Src);
  }
  if (const auto *GEP = dyn_cast<GEPOperator>(V))
    return getPossibleAS(GEP->getPointerOperand());
  // Generic code casts generic pointers between element types all the time;
  // the cast keeps the memory.
  if (const auto *BC = dyn_cast<BitCastOperator>(V))
    if (BC->getOperand(0)->getType()->isPointerTy())
      return getPossibleAS(BC->getOperand(0));
  if (const auto *SI = dyn_cast<SelectInst>(V)) {
    PossibleAS R = getPossibleAS(SI->getTrueValue());
    R |= getPossibleAS(SI->getFalseValue());
    return R;
  }
  if (isa<LoadInst>(V))
    return PossibleAS();
  // Globals, allocations, call results: their own type names the memory,
  // when it names one.
  if (const auto *PT = dyn_cast<PointerType>(V->getType()))
    return fromAddressSpace(PT->getAddressSpace());
  return PossibleAS();
}

//===----------------------------------------------------------------------===//
// Independence and escape
//===----------------------------------------------------------------------===//

bool ComputeInfo::isPointerIndependent(const Value *V) const {
  SmallPtrSet<const Value *, 16> Visited;
  return InternalIsPointerIndependent(V, Visited);
}

bool ComputeInfo::InternalIsPointerIndependent(
    const Value *V, SmallPtrSetImpl<const Value *> &Visited,
    bool CheckBase) const {
  if (CheckBase) {
    const Value *Base = Utility::GetOriginalPointer(V);
    if (!Base)
      return false;
    if (const auto *A = dyn_cast<Argument>(Base)) {
      if (!IsKernelFunc(A->getParent()))
        return false;
    } else if (!isa<GlobalVariable>(Base)) {
      return false;
    }
  }

  for (const User *U : V->users()) {
    if (isa<ConstantExpr>(U)) {
      if (!U->getType()->isPointerTy())
        return false;
    }
    if (isa<ConstantExpr>(U) || isa<GetElementPtrInst>(U) ||
        isa<BitCastInst>(U) || isa<PHINode>(U) || isa<SelectInst>(U)) {
      if (!Visited.insert(U).second)
        continue;
      // A GEP or cast of V has V's base, which is known good; walking back to
      // it again from every step of a long address chain is quadratic.
      bool SameBase = isa<GetElementPtrInst>(U) || isa<BitCastInst>(U);
      if (const auto *CE = dyn_cast<ConstantExpr>(U)) {
        unsigned Op = CE->getOpcode();
        SameBase = Op == Instruction::GetElementPtr ||
                   Op == Instruction::BitCast ||
                   Op == Instruction::AddrSpaceCast;
      }
      if (!InternalIsPointerIndependent(U, Visited, !SameBase))
        return false;
      continue;
    }
    if (isa<LoadInst>(U))
      continue;
    if (const auto *SI = dyn_cast<StoreInst>(U)) {
      if (SI->getPointerOperand() == V && SI->getValueOperand() != V)
        continue;
      return false;
    }
    if (const auto *CX = dyn_cast<AtomicCmpXchgInst>(U)) {
      if (CX->getPointerOperand() == V)
        continue;
      return false;
    }
    if (const auto *RMW = dyn_cast<AtomicRMWInst>(U)) {
      if (RMW->getPointerOperand() == V)
        continue;
      return false;
    }
    if (const auto *CB = dyn_cast<CallBase>(U)) {
      const Function *Callee = CB->getCalledFunction();
      if (!Callee || !Callee->getName().startswith("llvm."))
        return false;
      if (kvt::getVxIntrinsic(*CB) == kvt::zrc_loadalias &&
          !(CB->arg_size() > 0 && CB->getArgOperand(0) == V))
        return false;
      continue;
    }
    return false;
  }
  return true;
}

namespace {
bool escapes(const Value *X) {
  for (const User *U : X->users()) {
    if (const auto *SI = dyn_cast<StoreInst>(U)) {
      if (SI->getValueOperand() == X)
        return true;
      continue;
    }
    if (const auto *CB = dyn_cast<CallBase>(U)) {
      kvt::VxIntrinsic Which = kvt::getVxIntrinsic(*CB);
      if (Which == kvt::lifetime_start || Which == kvt::lifetime_end)
        continue;
      return true;
    }
    // Through a PHI, a select or a generic pointer, or written into another
    // global's initialiser, the address is out of sight: a select may pick
    // another allocation's address, and a generic pointer names stack
    // components, which an array of its own cannot hold.
    if (isa<PHINode>(U) || isa<SelectInst>(U) || isa<GlobalVariable>(U) ||
        isa<AddrSpaceCastOperator>(U))
      return true;
    if (U->getType()->isPointerTy()) {
      if (escapes(U))
        return true;
      continue;
    }
    if (isCastInstruction(U))
      return true;
  }
  return false;
}
} // namespace

bool ComputeInfo::IsAllocaRestrict(const Value *V) const {
  if (!V)
    return false;
  const Value *Base = V;
  if (!isa<AllocaInst>(Base) && !isa<GlobalVariable>(Base)) {
    Base = GetOriginalPointer(V);
    if (!Base || (!isa<AllocaInst>(Base) && !isa<GlobalVariable>(Base)))
      return false;
  }
  auto It = mAllocaRestrictCache.find(Base);
  if (It != mAllocaRestrictCache.end())
    return It->second;
  bool Restrict = !escapes(Base);
  mAllocaRestrictCache[Base] = Restrict;
  return Restrict;
}

//===----------------------------------------------------------------------===//
// Spilling
//===----------------------------------------------------------------------===//

bool ComputeInfo::RangeNeedsSpilling(const Value *V) const {
  auto It = mSpillCache.find(V);
  if (It != mSpillCache.end())
    return It->second;
  bool Spill = InternalRangeNeedsSpilling(V);
  mSpillCache[V] = Spill;
  return Spill;
}

bool ComputeInfo::InternalRangeNeedsSpilling(const Value *V) const {
  if (isa<Argument>(V) || isa<CallBase>(V))
    return true;
  if (mAPI == API_RenderScript)
    if (const auto *G = dyn_cast<GlobalVariable>(V)) {
      if (IsRSAllocationPointerType(G->getType()))
        return false;
      if (Utility::GetTypeSizeIfConsistent(G->getValueType()) == 0)
        return true;
    }
  for (const User *U : V->users()) {
    if (isCastInstruction(U) && V->getType()->isPointerTy()) {
      const auto *Cast = cast<CastInst>(U);
      const auto *From = dyn_cast<PointerType>(Cast->getSrcTy());
      const auto *To = dyn_cast<PointerType>(Cast->getDestTy());
      if (!From || !To)
        return true;
      const Type *FromElt =
          Utility::GetPrimitiveType(From->getPointerElementType());
      const Type *ToElt =
          Utility::GetPrimitiveType(To->getPointerElementType());
      if (FromElt->getPrimitiveSizeInBits() != ToElt->getPrimitiveSizeInBits())
        return true;
      if (RangeNeedsSpilling(U))
        return true;
      continue;
    }
    if (const auto *CB = dyn_cast<CallBase>(U)) {
      StringRef Callee = getDemangledCallee(CB);
      if (Callee == "printf" || Callee == "__rsDebug")
        continue;
      return true;
    }
    if (isa<LoadInst>(U) || isa<ExtractElementInst>(U) ||
        isa<ExtractValueInst>(U))
      continue;
    if (const auto *SI = dyn_cast<StoreInst>(U)) {
      // Once the pointer itself is in memory, the range can be reached
      // through it wherever it was stored.
      if (SI->getValueOperand() == V)
        return true;
      if (SI->getPointerAddressSpace() == 0)
        return true;
      continue;
    }
    if (isa<ReturnInst>(U))
      return true;
    if (isa<PHINode>(U) || isa<SelectInst>(U)) {
      if (!GetOriginalPointer(U))
        return true;
      continue;
    }
    if (RangeNeedsSpilling(U))
      return true;
  }
  return false;
}

bool ComputeInfo::IsBufferSpilledForFunction(const Value *V,
                                             const Function *F) const {
  auto It = mBufferSpillCache.find({V, F});
  if (It != mBufferSpillCache.end())
    return It->second;
  bool Spilled = false;
  for (const User *U : V->users())
    if (isVxIntrinsicCall(U, kvt::zrc_ptradd) &&
        IsUserReachableFromFunction(U, *F)) {
      Spilled = true;
      break;
    }
  mBufferSpillCache[{V, F}] = Spilled;
  return Spilled;
}

bool ComputeInfo::ConstantHasDynamicUses(const Value *C) const {
  auto It = mDynamicUseCache.find(C);
  if (It != mDynamicUseCache.end())
    return It->second;
  bool Dynamic = false;
  for (const User *U : C->users()) {
    if (const auto *EE = dyn_cast<ExtractElementInst>(U))
      if (!isa<Constant>(EE->getIndexOperand())) {
        Dynamic = true;
        break;
      }
    if (isa<GlobalVariable>(U)) {
      Dynamic = true;
      break;
    }
  }
  mDynamicUseCache[C] = Dynamic;
  return Dynamic;
}

//===----------------------------------------------------------------------===//
// Alignment
//===----------------------------------------------------------------------===//

unsigned ComputeInfo::GetAlignment(const Value *V) const {
  auto It = mAlignmentCache.find(V);
  if (It != mAlignmentCache.end())
    return It->second;
  if (!isa<PHINode>(V)) {
    unsigned A = computeAlignment(V);
    mAlignmentCache[V] = A;
    if (!mAlignmentTentative.empty())
      mAlignmentTentative.push_back(V);
    return A;
  }

  // A PHI in a loop depends on itself: start from its type's alignment and
  // narrow until the answer is stable, dropping whatever was derived from a
  // provisional answer that did not hold.
  const auto *PN = cast<PHINode>(V);
  size_t Mark = mAlignmentTentative.size();
  mAlignmentTentative.push_back(V);
  unsigned Provisional = typeAlignment(V);
  mAlignmentCache[V] = Provisional;
  while (true) {
    unsigned R = MaxAlignment;
    for (const Value *In : PN->incoming_values())
      R = std::min(R, GetAlignment(In));
    if (R == Provisional)
      break;
    Provisional = R;
    for (size_t I = Mark + 1, E = mAlignmentTentative.size(); I != E; ++I)
      mAlignmentCache.erase(mAlignmentTentative[I]);
    mAlignmentTentative.resize(Mark + 1);
    mAlignmentCache[V] = Provisional;
  }
  if (Mark == 0)
    mAlignmentTentative.clear();
  return Provisional;
}

unsigned ComputeInfo::computeAlignment(const Value *V) const {
  if (isa<Argument>(V))
    return MaxAlignment;
  unsigned A = typeAlignment(V);
  if (const auto *GEP = dyn_cast<GEPOperator>(V)) {
    unsigned Base = GetAlignment(GEP->getPointerOperand());
    if (GEP->getNumIndices() != 1)
      return std::min(A, Base);
    // base + index * element size: the offset is a multiple of the largest
    // power of two dividing both factors.
    unsigned IndexLog2 = indexFactorLog2(GEP->idx_begin()->get());
    if (IndexLog2 == ~0u)
      return Base;
    unsigned ElementSize =
        Utility::GetByteSizeOfType(GEP->getSourceElementType(), false);
    if (ElementSize == 0)
      return Base;
    unsigned SizeLog2 = countTrailingZeros(ElementSize);
    unsigned OffsetLog2 = IndexLog2 + SizeLog2;
    if (OffsetLog2 >= 6)
      return Base;
    return std::min(Base, 1u << OffsetLog2);
  }
  if (const auto *BC = dyn_cast<BitCastOperator>(V))
    if (BC->getOperand(0)->getType()->isPointerTy()) {
      // The cast cannot make the address better aligned than its source
      // proves.
      return GetAlignment(BC->getOperand(0));
    }
  return A;
}

//===----------------------------------------------------------------------===//
// RenderScript address spaces
//===----------------------------------------------------------------------===//

namespace {
// Stands for a base the RenderScript rules do not place.
constexpr unsigned UndecidedAddressSpace = ~0u;
} // namespace

unsigned ComputeInfo::RSGetAddrSpace(const Value *V) const {
  unsigned AS = rsPlaceAddressSpace(V);
  if (AS == UndecidedAddressSpace)
    report_fatal_error("Unexpected original pointer");
  return AS;
}

unsigned ComputeInfo::rsPlaceAddressSpace(const Value *V) const {
  const Value *Base = GetOriginalPointer(V);
  unsigned AS = 1;
  if (Base) {
    const auto *PT = dyn_cast<PointerType>(Base->getType());
    if (PT && PT->getAddressSpace() == 3) {
      AS = 3;
    } else if (isa<AllocaInst>(Base)) {
      AS = 0;
    } else if (isa<Argument>(Base) || isa<GlobalVariable>(Base)) {
      AS = 2;
    } else if (const auto *CB = dyn_cast<CallBase>(Base)) {
      AS = getDemangledCallee(CB).startswith("rsGetAllocationBasePtr") ? 1 : 0;
    } else if (const auto *LI = dyn_cast<LoadInst>(Base)) {
      if (!isa_and_nonnull<GlobalVariable>(
              GetOriginalPointer(LI->getPointerOperand())))
        return UndecidedAddressSpace;
      AS = 1;
    } else {
      return UndecidedAddressSpace;
    }
  }
  LogMessage(VX_LOG_TRACE, "Deciding address space of %s as %u",
             Base && Base->hasName() ? Base->getName().str().c_str()
                                     : "<no name>",
             AS);
  return AS;
}

unsigned ComputeInfo::RSDecideAddressSpace(const Value *V) const {
  Optional<unsigned> AS = RSTryDecideAddressSpace(V);
  if (!AS)
    report_fatal_error("Unexpected original pointer");
  return *AS;
}

Optional<unsigned> ComputeInfo::RSTryDecideAddressSpace(const Value *V) const {
  auto It = mRSAddressSpaceCache.find(V);
  unsigned AS;
  if (It != mRSAddressSpaceCache.end()) {
    AS = It->second;
  } else {
    AS = rsPlaceAddressSpace(V);
    mRSAddressSpaceCache[V] = AS;
  }
  if (AS == UndecidedAddressSpace)
    return None;
  return AS;
}
