//===- MemoryOptimisationsPass.cpp - The pass and its module-wide phases --===//
//
// Three phases: globals that nothing writes move to constant memory, every
// defined function goes through the walk that merges and bursts its
// accesses, and constant tables of one element type are merged into one
// global so that they share one constant buffer.
//
//===----------------------------------------------------------------------===//

#include "MemoryOptimisations.h"

#include "ComputeInfo.h"
#include "passes/Passes.h"
#include "utility/AddressSpaceReplace.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"

#include <algorithm>

using namespace llvm;

char MemoryOptimisationsPass::ID = 0;

MemoryOptimisationsPass::MemoryOptimisationsPass() : ModulePass(ID) {
  // The pass may run in a pass manager that has not met LLVM's analyses.
  PassRegistry &R = *PassRegistry::getPassRegistry();
  initializeAnalysis(R);
  initializeCore(R);
}

MemoryOptimisationsPass::~MemoryOptimisationsPass() = default;

void MemoryOptimisationsPass::getAnalysisUsage(AnalysisUsage &AU) const {
  AU.setPreservesCFG();
  AU.addRequiredTransitive<AAResultsWrapperPass>();
  AU.addRequired<ComputeInfo>();
  AU.addRequired<DominatorTreeWrapperPass>();
  AU.addRequired<LoopInfoWrapperPass>();
  AU.addPreserved<DominatorTreeWrapperPass>();
  AU.addPreserved<LoopInfoWrapperPass>();
}

unsigned MemoryOptimisationsPass::AddressSpaceOf(const Value *Ptr) const {
  if (mCI && mCI->mAPI == ComputeInfo::API_RenderScript)
    return mCI->RSDecideAddressSpace(Ptr);
  return Ptr->getType()->getPointerAddressSpace();
}

namespace {
// Private, global, constant and local memory are separate memories; generic
// pointers and the other spaces may reach any of them.
bool disjointSpaces(unsigned A, unsigned B) {
  return A != B && A <= 3 && B <= 3;
}

// The pointer a load, store or atomic accesses memory through.
Value *accessPointer(Instruction *I) {
  if (Value *P = getLoadStorePointerOperand(I))
    return P;
  if (auto *RMW = dyn_cast<AtomicRMWInst>(I))
    return RMW->getPointerOperand();
  if (auto *CX = dyn_cast<AtomicCmpXchgInst>(I))
    return CX->getPointerOperand();
  return nullptr;
}

// Unknown in size unless Precise and the access is a plain load or store.
MemoryLocation accessLocation(Instruction *I, Value *Ptr, bool Precise) {
  if (Precise && (isa<LoadInst>(I) || isa<StoreInst>(I)))
    return MemoryLocation::get(I);
  return MemoryLocation::getBeforeOrAfter(Ptr);
}
} // namespace

bool MemoryOptimisationsPass::MayAlias(Instruction *A, Instruction *B,
                                       bool Precise) {
  Value *PA = accessPointer(A), *PB = accessPointer(B);
  if (!PA || !PB)
    return true;
  if (disjointSpaces(AddressSpaceOf(PA), AddressSpaceOf(PB)))
    return false;
  return !mAA->isNoAlias(accessLocation(A, PA, Precise),
                         accessLocation(B, PB, Precise));
}

//===----------------------------------------------------------------------===//
// Read-only pointers
//===----------------------------------------------------------------------===//

namespace {
// Whether a constant holds the pointer as data: a global's initialiser, or
// an aggregate that may become one.
bool constantHoldsAddress(Constant *C) {
  for (User *U : C->users()) {
    if (isa<GlobalVariable>(U))
      return true;
    if (auto *UC = dyn_cast<Constant>(U))
      if (constantHoldsAddress(UC))
        return true;
  }
  return false;
}
} // namespace

bool MemoryOptimisationsPass::IsReadOnlyPointer(
    Value *Ptr, SmallPtrSetImpl<Value *> &Visited) {
  for (User *U : Ptr->users()) {
    if (auto *CE = dyn_cast<ConstantExpr>(U)) {
      // An address computed in a constant is followed like one computed by
      // an instruction; any other constant use is data.
      if (CE->getOpcode() == Instruction::GetElementPtr ||
          CE->getOpcode() == Instruction::AddrSpaceCast) {
        if (!IsReadOnlyPointer(CE, Visited))
          return false;
        continue;
      }
      return false;
    }
    if (auto *C = dyn_cast<Constant>(U)) {
      // The address stored in a global's initialiser can be written through
      // by whoever loads it.
      if (isa<GlobalVariable>(C) || constantHoldsAddress(C))
        return false;
      continue;
    }
    auto *I = dyn_cast<Instruction>(U);
    if (!I)
      return false;
    if (isa<LoadInst>(I))
      continue;
    if (auto *CI = dyn_cast<ICmpInst>(I)) {
      if (CI->getOperand(0) == Ptr &&
          isa<ConstantPointerNull>(CI->getOperand(1)))
        continue;
      return false;
    }
    if (isa<GetElementPtrInst>(I) || isa<AddrSpaceCastInst>(I)) {
      if (!IsReadOnlyPointer(I, Visited))
        return false;
      continue;
    }
    if (isa<PHINode>(I)) {
      if (!Visited.insert(I).second)
        continue;
      if (!IsReadOnlyPointer(I, Visited))
        return false;
      continue;
    }
    // Stores, bit casts, atomics, selects, calls, integer conversions,
    // returns and whatever else may write through the pointer or hand it to
    // code that does.
    return false;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Module phases
//===----------------------------------------------------------------------===//

namespace {
bool promoteReadOnlyGlobals(Module &M, ComputeInfo &CI,
                            MemoryOptimisationsPass &P) {
  bool Changed = false;
  SmallVector<GlobalVariable *, 8> Candidates;
  for (GlobalVariable &G : M.globals()) {
    if (G.use_empty() || G.hasCommonLinkage())
      continue;
    unsigned AS = G.getType()->getAddressSpace();
    if (AS == 2 || AS == 3)
      continue;
    // Without an initialiser there is nothing a constant could hold.
    if (!G.hasInitializer())
      continue;
    if (!CI.isPointerIndependent(&G))
      continue;
    if (!G.isConstant()) {
      SmallPtrSet<Value *, 8> Visited;
      if (!P.IsReadOnlyPointer(&G, Visited))
        continue;
      G.setConstant(true);
      Changed = true;
    }
    Candidates.push_back(&G);
  }
  for (GlobalVariable *G : llvm::reverse(Candidates)) {
    auto *NG = new GlobalVariable(
        M, G->getValueType(), /*isConstant=*/true, GlobalValue::PrivateLinkage,
        G->getInitializer(), "", G, G->getThreadLocalMode(), 2,
        /*isExternallyInitialized=*/false);
    NG->takeName(G);
    NG->setAlignment(G->getAlign());
    Utility::AddressSpaceReplace(G, NG);
    if (G->use_empty())
      G->eraseFromParent();
    Changed = true;
  }
  return Changed;
}
} // namespace

bool MemoryOptimisationsPass::MergeConstantGlobals(Module &M) {
  const bool RS = mCI->mAPI == ComputeInfo::API_RenderScript;
  SmallVector<GlobalVariable *, 8> Members;
  for (GlobalVariable &G : M.globals()) {
    unsigned AS =
        RS ? mCI->RSDecideAddressSpace(&G) : G.getType()->getAddressSpace();
    if (AS != 2 || !G.isConstant() || G.isDeclaration())
      continue;
    if (!mCI->RangeNeedsSpilling(&G))
      continue;
    Constant *Init = G.getInitializer();
    if (auto *CDS = dyn_cast<ConstantDataSequential>(Init))
      if (CDS->isString())
        continue;
    // A member sits at its type's natural offset in the merged structure;
    // one that asks for more alignment than that stays on its own.
    unsigned Natural =
        std::max(1u, Utility::GetAlignmentOfType(G.getValueType()));
    if (G.getAlignment() > Natural)
      continue;
    Members.push_back(&G);
  }

  // Primitive types numbered by first appearance keep the grouping the same
  // on every run.
  DenseMap<Type *, unsigned> TypeNumbers;
  for (GlobalVariable *G : Members)
    TypeNumbers.try_emplace(
        Utility::GetPrimitiveType(G->getInitializer()->getType()),
        TypeNumbers.size());
  auto Number = [&](GlobalVariable *G) {
    return TypeNumbers.lookup(
        Utility::GetPrimitiveType(G->getInitializer()->getType()));
  };
  std::stable_sort(Members.begin(), Members.end(),
                   [&](GlobalVariable *A, GlobalVariable *B) {
                     return Number(A) < Number(B);
                   });

  bool Merged = false;
  LLVMContext &Ctx = M.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  while (!Members.empty()) {
    unsigned N = Number(Members.back());
    SmallVector<GlobalVariable *, 8> Group;
    while (!Members.empty() && Number(Members.back()) == N) {
      Group.push_back(Members.back());
      Members.pop_back();
    }
    if (Group.size() < 2)
      continue;
    SmallVector<Type *, 8> Types;
    SmallVector<Constant *, 8> Inits;
    unsigned Align = 1;
    for (GlobalVariable *G : Group) {
      Types.push_back(G->getInitializer()->getType());
      Inits.push_back(G->getInitializer());
      Align = std::max({Align, unsigned(G->getAlignment()),
                        Utility::GetAlignmentOfType(G->getValueType())});
    }
    StructType *ST = StructType::create(Ctx, Types);
    auto *NG = new GlobalVariable(
        M, ST, /*isConstant=*/true, GlobalValue::InternalLinkage,
        ConstantStruct::get(ST, Inits), "MergedGlobal", nullptr,
        GlobalValue::NotThreadLocal, RS ? 0 : 2,
        /*isExternallyInitialized=*/false);
    NG->setAlignment(MaybeAlign(Align));
    for (unsigned K = 0; K < Group.size(); ++K) {
      Constant *Idx[] = {ConstantInt::get(I32, 0), ConstantInt::get(I32, K)};
      Constant *Addr = ConstantExpr::getInBoundsGetElementPtr(ST, NG, Idx);
      if (Addr->getType() != Group[K]->getType())
        Addr = ConstantExpr::getPointerBitCastOrAddrSpaceCast(
            Addr, Group[K]->getType());
      Group[K]->replaceAllUsesWith(Addr);
    }
    Merged = true;
  }
  return Merged;
}

bool MemoryOptimisationsPass::runOnModule(Module &M) {
  mCI = &getAnalysis<ComputeInfo>();
  mBaseNumbers.clear();
  bool Changed = false;
  if (mCI->mAPI != ComputeInfo::API_RenderScript)
    Changed |= promoteReadOnlyGlobals(M, *mCI, *this);

  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    // The alias analysis last: asking for another analysis of the same
    // function afterwards would rebuild it under our feet.
    mDT = &getAnalysis<DominatorTreeWrapperPass>(F).getDomTree();
    mLI = &getAnalysis<LoopInfoWrapperPass>(F).getLoopInfo();
    mAA = &getAnalysis<AAResultsWrapperPass>(F).getAAResults();
    Changed |= OptimiseFunction(F);
    mDT = nullptr;
    mLI = nullptr;
    mAA = nullptr;
    mBaseNumbers.clear();
  }

  if (mCI->mAPI == ComputeInfo::API_OpenCL ||
      mCI->mAPI == ComputeInfo::API_RenderScript)
    Changed |= MergeConstantGlobals(M);
  return Changed;
}

ModulePass *llvm::createMemoryOptimisationsPass() {
  return new MemoryOptimisationsPass();
}
