//===- AddressKeys.cpp - Accesses as a base and a word offset -------------===//
//
// Two accesses are compared, merged and grouped by the word they address:
// a base pointer and a count of 32-bit words from it. Constant parts of the
// indices become the offset; the rest stays in the base, which is an
// existing address computation where one serves, so that accesses written
// as p[i], p[i + 1], ... share one base.
//
//===----------------------------------------------------------------------===//

#include "MemoryOptimisations.h"

#include "utility/TypeLayout.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <limits>

using namespace llvm;

unsigned MemoryOptimisationsPass::baseNumber(Value *Base) {
  unsigned Next = mBaseNumbers.size();
  return mBaseNumbers.try_emplace(Base, Next).first->second;
}

bool MemoryOptimisationsPass::CompareAddressKeys(const AddressKey &A,
                                                 const AddressKey &B) {
  unsigned NA = baseNumber(A.Base), NB = baseNumber(B.Base);
  if (NA != NB)
    return NA < NB;
  return A.Offset < B.Offset;
}

namespace {
// An index as a variable part (or none) plus a constant.
struct Split {
  Value *Variable = nullptr;
  int64_t Constant = 0;
  // The extensions the variable part was found under, outermost first.
  SmallVector<CastInst *, 2> Extensions;
};

Split splitIndex(Value *V, const DataLayout &DL) {
  if (isa<ZExtInst>(V) || isa<SExtInst>(V)) {
    Split S = splitIndex(cast<CastInst>(V)->getOperand(0), DL);
    if (S.Variable)
      S.Extensions.insert(S.Extensions.begin(), cast<CastInst>(V));
    return S;
  }
  if (auto *C = dyn_cast<ConstantInt>(V)) {
    Split S;
    const APInt &Val = C->getValue();
    S.Constant = Val.getBitWidth() > 64 ? int64_t(Val.getRawData()[0])
                                        : Val.getSExtValue();
    return S;
  }
  auto *BO = dyn_cast<BinaryOperator>(V);
  if (!BO)
    return Split();
  auto *C = dyn_cast<ConstantInt>(BO->getOperand(1));
  if (!C || C->getBitWidth() > 64)
    return Split();
  // An or adds only where the constant's bits are known clear.
  bool Adds = BO->getOpcode() == Instruction::Add ||
              (BO->getOpcode() == Instruction::Or &&
               haveNoCommonBitsSet(BO->getOperand(0), C, DL));
  if (!Adds)
    return Split();
  Split S = splitIndex(BO->getOperand(0), DL);
  S.Constant += C->getSExtValue();
  if (!S.Variable) {
    S.Variable = BO->getOperand(0);
    S.Extensions.clear();
  }
  return S;
}

bool fitsWords(int64_t W) {
  return W >= std::numeric_limits<int32_t>::min() &&
         W <= std::numeric_limits<int32_t>::max();
}
} // namespace

bool MemoryOptimisationsPass::HoistWithOperands(Instruction *I,
                                                Instruction *Pos) {
  if (isa<PHINode>(I) || !mDT->dominates(Pos->getParent(), I->getParent()))
    return false;
  SmallVector<Instruction *, 4> Needed;
  for (Value *Op : I->operands()) {
    auto *OI = dyn_cast<Instruction>(Op);
    if (!OI || mDT->dominates(OI, Pos))
      continue;
    if (isa<PHINode>(OI))
      return false;
    // Operands that read memory or may trap stay where they are.
    if (OI->mayReadOrWriteMemory() || !isSafeToSpeculativelyExecute(OI))
      return false;
    Needed.push_back(OI);
  }
  for (Instruction *OI : llvm::reverse(Needed)) {
    if (mDT->dominates(OI, Pos))
      continue;
    if (!HoistWithOperands(OI, Pos))
      return false;
  }
  I->moveBefore(Pos);
  return true;
}

Value *MemoryOptimisationsPass::RebuildBaseAddress(GetElementPtrInst *G,
                                                   ArrayRef<Value *> Indices) {
  Value *Ptr = G->getPointerOperand();
  GetElementPtrInst *Found = nullptr;
  for (User *U : Ptr->users()) {
    auto *F = dyn_cast<GetElementPtrInst>(U);
    if (!F || F == G || F->getPointerOperand() != Ptr ||
        F->getSourceElementType() != G->getSourceElementType() ||
        F->getNumIndices() != Indices.size() ||
        !std::equal(F->idx_begin(), F->idx_end(), Indices.begin()))
      continue;
    if (mDT->dominates(F, G) || HoistWithOperands(F, G)) {
      Found = F;
      break;
    }
  }
  if (Found) {
    if (Found->getType() == G->getType())
      return Found;
    for (User *U : Found->users()) {
      auto *BC = dyn_cast<BitCastInst>(U);
      if (BC && BC->getType() == G->getType() &&
          (mDT->dominates(BC, G) || HoistWithOperands(BC, G)))
        return BC;
    }
    return CastInst::CreatePointerCast(Found, G->getType(), "BitCastUsedGep",
                                       G);
  }
  auto *NG = GetElementPtrInst::Create(G->getSourceElementType(), Ptr, Indices,
                                       G->getName(), G);
  if (NG->getType() == G->getType())
    return NG;
  return CastInst::CreatePointerCast(NG, G->getType(), "BitCastBurstGep", G);
}

namespace {
// The variable part as the index it was found in: under the same
// extensions, reusing an extension that already exists.
Value *materialise(Value *V, ArrayRef<CastInst *> Extensions,
                   Instruction *Before, DominatorTree &DT) {
  for (CastInst *Ext : llvm::reverse(Extensions)) {
    Value *Next = nullptr;
    for (User *U : V->users()) {
      auto *C = dyn_cast<CastInst>(U);
      if (C && C->getOpcode() == Ext->getOpcode() &&
          C->getType() == Ext->getType() && DT.dominates(C, Before)) {
        Next = C;
        break;
      }
    }
    if (!Next)
      Next = CastInst::Create(Ext->getOpcode(), V, Ext->getType(), "", Before);
    V = Next;
  }
  return V;
}
} // namespace

AddressKey MemoryOptimisationsPass::DecomposeAddress(Value *Ptr) {
  Value *V = Ptr;
  while (auto *CI = dyn_cast<CastInst>(V)) {
    // Another address space is another memory: the cast is the base.
    if (isa<AddrSpaceCastInst>(CI) ||
        !CI->getOperand(0)->getType()->isPointerTy())
      return {CI, 0};
    V = CI->getOperand(0);
  }
  auto *G = dyn_cast<GetElementPtrInst>(V);
  if (!G)
    return {V, 0};

  const DataLayout &DL = G->getModule()->getDataLayout();
  unsigned N = G->getNumIndices();
  SmallVector<int64_t, 4> Steps;
  SmallVector<bool, 4> Fixed;
  for (gep_type_iterator GTI = gep_type_begin(G), E = gep_type_end(G); GTI != E;
       ++GTI) {
    if (StructType *ST = GTI.getStructTypeOrNull()) {
      unsigned K =
          unsigned(cast<ConstantInt>(GTI.getOperand())->getZExtValue());
      Steps.push_back(Utility::GetStructElementOffset(ST, K));
      Fixed.push_back(true);
    } else {
      Steps.push_back(Utility::GetByteSizeOfType(GTI.getIndexedType()));
      Fixed.push_back(false);
    }
  }

  SmallVector<Value *, 4> Indices(G->idx_begin(), G->idx_end());
  int64_t W = 0;
  auto KeepWhole = [&](unsigned I) -> AddressKey {
    if (I == N)
      return {G, 0};
    Value *Base = RebuildBaseAddress(G, makeArrayRef(Indices).take_front(I));
    return {Base, int32_t(W)};
  };
  for (unsigned I = N; I >= 1; --I) {
    Split S = splitIndex(Indices[I - 1], DL);
    if (!S.Variable && S.Constant == 0)
      return KeepWhole(I);
    if (!fitsWords(S.Constant))
      return KeepWhole(I);
    int64_t Bytes = Fixed[I - 1] ? Steps[I - 1] : Steps[I - 1] * S.Constant;
    if (Bytes % 4 || !fitsWords(W + Bytes / 4))
      return KeepWhole(I);
    W += Bytes / 4;
    if (S.Variable) {
      SmallVector<Value *, 4> L(Indices.begin(), Indices.begin() + (I - 1));
      L.push_back(materialise(S.Variable, S.Extensions, G, *mDT));
      return {RebuildBaseAddress(G, L), int32_t(W)};
    }
  }
  AddressKey K = DecomposeAddress(G->getPointerOperand());
  if (!fitsWords(int64_t(K.Offset) + W))
    return {G, 0};
  K.Offset += int32_t(W);
  return K;
}
