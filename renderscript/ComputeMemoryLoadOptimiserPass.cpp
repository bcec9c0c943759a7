//===- ComputeMemoryLoadOptimiserPass.cpp - Neighbour loads as samples ----===//
//
// With the driver's description of an allocation, a load of an element
// other than the kernel's own reads better through the texture unit: each
// placeholder whose value still comes from memory becomes a sample of the
// allocation as a 2-D image. 3-D allocations and long 1-D ones are folded
// onto two dimensions of at most 16384. No placeholder outlives the pass.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "ComputeInfo.h"
#include "Utility.h"
#include "analysis/RSMetadata.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/Local.h"

#include <map>

using namespace llvm;

namespace {

// The largest extent of one image dimension.
constexpr uint64_t MaxImageExtent = 16384;

class ComputeMemoryLoadOptimiserPass : public ModulePass {
public:
  static char ID;
  ComputeMemoryLoadOptimiserPass() : ModulePass(ID) {}
  ~ComputeMemoryLoadOptimiserPass() override { SlotMap.clear(); }

  StringRef getPassName() const override {
    return "Compute Memory Load Optimiser Pass";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;

private:
  uint32_t SlotCounter = 0;
  std::map<const Value *, ConstantInt *> SlotMap;
  ComputeInfo *CI = nullptr;
  Module *Mod = nullptr;

  bool OptimiseKernelLoads(Function &K);
  ConstantInt *slotOf(const Value *Allocation);
};

char ComputeMemoryLoadOptimiserPass::ID = 0;

bool isPlaceholder(const Instruction &I) {
  const auto *C = dyn_cast<CallInst>(&I);
  const Function *Callee = C ? C->getCalledFunction() : nullptr;
  return Callee && C->arg_size() >= 2 &&
         Utility::DemangleFunctionName(Callee->getName()) ==
             "rsSamplePlaceholder";
}

// Whether V's value is read from memory on the way; PHI nodes and calls end
// the search. Each instruction is searched once, however many paths reach
// it.
bool DependsOnLoad(const Value *V) {
  SmallVector<const Instruction *, 16> Work;
  SmallPtrSet<const Instruction *, 16> Seen;
  if (const auto *I = dyn_cast<Instruction>(V))
    Work.push_back(I);
  while (!Work.empty()) {
    const Instruction *I = Work.pop_back_val();
    if (!Seen.insert(I).second)
      continue;
    if (isa<LoadInst>(I))
      return true;
    if (isa<PHINode>(I) || isa<CallBase>(I))
      continue;
    for (const Value *Op : I->operands())
      if (const auto *OpI = dyn_cast<Instruction>(Op))
        Work.push_back(OpI);
  }
  return false;
}

ConstantInt *ComputeMemoryLoadOptimiserPass::slotOf(const Value *Allocation) {
  auto It = SlotMap.find(Allocation);
  if (It != SlotMap.end())
    return It->second;
  ConstantInt *Slot =
      ConstantInt::get(Type::getInt32Ty(Mod->getContext()), SlotCounter++);
  SlotMap[Allocation] = Slot;
  return Slot;
}

uint64_t extent(Constant *C, bool &Known) {
  auto *CI = dyn_cast_or_null<ConstantInt>(C);
  if (!CI || CI->getBitWidth() > 64) {
    Known = false;
    return 0;
  }
  return CI->getZExtValue();
}

// The image coordinates of element (x, y, z) of the allocation; null when
// the placeholder has fewer indices than its shape needs.
Value *coordinates(IRBuilder<> &B, const GlobalRuntimeInfo &Info,
                   ArrayRef<Value *> Idx) {
  bool Known = true;
  uint64_t DimX = extent(Info.dimX, Known), DimY = extent(Info.dimY, Known),
           DimZ = extent(Info.dimZ, Known);
  if (!Known)
    return nullptr;
  Type *F32 = B.getFloatTy();
  auto ToFloat = [&](Value *V) { return B.CreateUIToFP(V, F32); };
  auto Pair = [&](Value *U, Value *V) {
    Value *Vec = UndefValue::get(FixedVectorType::get(F32, 2));
    Vec = B.CreateInsertElement(Vec, ToFloat(U), B.getInt32(0));
    return B.CreateInsertElement(Vec, ToFloat(V), B.getInt32(1));
  };
  auto Const = [&](Value *Like, uint64_t N) {
    return ConstantInt::get(Like->getType(), N);
  };
  if (DimZ != 1) {
    if (Idx.size() < 3)
      return nullptr;
    Value *X = Idx[0], *Y = Idx[1], *Z = Idx[2];
    if (DimX * DimY > MaxImageExtent)
      return Pair(X, B.CreateAdd(Y, B.CreateMul(Z, Const(Z, DimY))));
    return Pair(B.CreateAdd(X, B.CreateMul(Y, Const(Y, DimX))), Z);
  }
  if (DimY == 1) {
    if (Idx.empty())
      return nullptr;
    Value *X = Idx[0];
    if (DimX <= MaxImageExtent)
      return ToFloat(X);
    return Pair(B.CreateSRem(X, Const(X, MaxImageExtent)),
                B.CreateSDiv(X, Const(X, MaxImageExtent)));
  }
  if (Idx.size() < 2)
    return nullptr;
  return Pair(Idx[0], Idx[1]);
}

// Each placeholder left gives way to the value it wraps.
bool removePlaceholders(Function &F) {
  Utility::ReplaceList Remaining;
  Remaining.mDeferredDelete = true;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB)
      if (isPlaceholder(I))
        Remaining.add(&I, cast<CallInst>(I).getArgOperand(0));
  bool Any = !Remaining.empty();
  Remaining.doIt();
  return Any;
}

bool ComputeMemoryLoadOptimiserPass::OptimiseKernelLoads(Function &K) {
  SmallVector<CallInst *, 16> Placeholders;
  for (BasicBlock &BB : K)
    for (Instruction &I : BB)
      if (isPlaceholder(I))
        Placeholders.push_back(cast<CallInst>(&I));

  bool Changed = false;
  for (CallInst *P : Placeholders) {
    Value *V = P->getArgOperand(0), *Allocation = P->getArgOperand(1);
    if (!DependsOnLoad(V))
      continue;
    GlobalRuntimeInfo Info = GetGlobalRuntimeInfo(*Mod, *CI, Allocation);
    if (!Info.valid)
      continue;
    SmallVector<Value *, 3> Idx;
    for (unsigned I = 2; I < P->arg_size() && I < 5; ++I)
      Idx.push_back(P->getArgOperand(I));
    IRBuilder<> B(P);
    Value *Coords = coordinates(B, Info, Idx);
    if (!Coords)
      continue;
    auto *FT = FunctionType::get(
        P->getType(),
        {Allocation->getType(), B.getInt32Ty(), Coords->getType()}, false);
    Function *Sample =
        declareReadNone(*Mod, Utility::GetMangledName("rsSamplePhony", FT), FT);
    if (!Sample) {
      RecursivelyDeleteTriviallyDeadInstructions(Coords);
      continue;
    }
    ConstantInt *Slot = slotOf(Allocation);
    P->replaceAllUsesWith(B.CreateCall(Sample, {Allocation, Slot, Coords}));
    // The load and its address go with the placeholder when nothing else
    // reads them.
    P->eraseFromParent();
    RecursivelyDeleteTriviallyDeadInstructions(V);
    Changed = true;
  }

  Changed |= removePlaceholders(K);
  SlotMap.clear();
  SlotCounter = 0;
  return Changed;
}

bool ComputeMemoryLoadOptimiserPass::runOnModule(Module &M) {
  CI = &getAnalysis<ComputeInfo>();
  Mod = &M;
  bool Changed = false;
  SmallPtrSet<Function *, 8> Kernels;
  for (Function *K : CI->mForeachKernels)
    if (K && !K->isDeclaration() && Kernels.insert(K).second)
      Changed |= OptimiseKernelLoads(*K);
  // A function the inliner left has no kernel to number slots for; its
  // placeholders must not reach the generator either.
  for (Function &F : M)
    if (!F.isDeclaration() && !Kernels.count(&F))
      Changed |= removePlaceholders(F);
  return Changed;
}

} // namespace

ModulePass *llvm::createComputeMemoryLoadOptimiserPass() {
  return new ComputeMemoryLoadOptimiserPass();
}
