//===- FoldStaticOffsets.cpp - Global accesses at constant offsets --------===//
//
// The graphics call lowering reads and writes a global of a non-private
// address space at a constant byte offset directly. Every load and store
// that reaches such a global at an offset known at compile time becomes a
// call of "KVT::LoadWithOffset" or "KVT::StoreWithOffset" taking the global
// itself and the offset as an i32, so the address computation disappears.
// One function is declared per function type; the lowering recognises them
// by name prefix.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "utility/Calls.h"
#include "utility/Lists.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <map>

using namespace llvm;

namespace {

class FoldStaticOffsets : public ModulePass {
public:
  static char ID;
  FoldStaticOffsets() : ModulePass(ID) {}
  StringRef getPassName() const override { return "Fold static offsets"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;

private:
  SmallVector<Function *, 16> LoadFunctions;
  SmallVector<Function *, 16> StoreFunctions;
  Type *I32 = nullptr;
  Type *Void = nullptr;
  bool Generated = false;

  Function *functionFor(SmallVectorImpl<Function *> &List, FunctionType *FT,
                        const char *Name);
  bool runOnFunction(Function &F);
};

} // namespace

char FoldStaticOffsets::ID = 0;

// Made outside the module and added at the end of the run. A declaration
// keeps external linkage: the verifier refuses any other on a function
// without a body.
Function *FoldStaticOffsets::functionFor(SmallVectorImpl<Function *> &List,
                                         FunctionType *FT, const char *Name) {
  for (Function *F : List)
    if (F->getFunctionType() == FT)
      return F;
  Function *F = Function::Create(FT, GlobalValue::ExternalLinkage, Name);
  List.push_back(F);
  Generated = true;
  return F;
}

bool FoldStaticOffsets::runOnFunction(Function &F) {
  SmallVector<Instruction *, 32> Accesses;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      Value *P = nullptr;
      if (auto *LI = dyn_cast<LoadInst>(&I))
        P = LI->isSimple() ? LI->getPointerOperand() : nullptr;
      else if (auto *SI = dyn_cast<StoreInst>(&I))
        P = SI->isSimple() ? SI->getPointerOperand() : nullptr;
      // Volatile and atomic accesses keep their own instruction.
      if (P && P->getType()->getPointerAddressSpace() != 0)
        Accesses.push_back(&I);
    }
  if (Accesses.empty())
    return false;

  const DataLayout &DL = F.getParent()->getDataLayout();
  std::map<Value *, std::pair<Value *, int64_t>> Bases;
  auto BaseOf = [&](Value *P) {
    auto It = Bases.find(P);
    if (It != Bases.end())
      return It->second;
    int64_t Offset = 0;
    Value *B = GetPointerBaseWithConstantOffset(P, Offset, DL);
    return Bases[P] = {B, Offset};
  };

  Utility::ReplaceList Replacements;
  Replacements.mDeferredDelete = true;
  Replacements.reserve(Accesses.size());
  for (Instruction *I : Accesses) {
    Value *P = getLoadStorePointerOperand(I);
    auto [B, Offset] = BaseOf(P);
    if (B == P || !isa<GlobalVariable>(B))
      continue;
    Constant *O = ConstantInt::get(I32, uint32_t(Offset));
    CallInst *Call;
    if (auto *LI = dyn_cast<LoadInst>(I)) {
      FunctionType *FT =
          FunctionType::get(LI->getType(), {B->getType(), I32}, false);
      Function *Fn = functionFor(LoadFunctions, FT, "KVT::LoadWithOffset");
      Call = Utility::CreateCall(Fn, {B, O}, "", I);
    } else {
      Value *V = cast<StoreInst>(I)->getValueOperand();
      FunctionType *FT =
          FunctionType::get(Void, {V->getType(), B->getType(), I32}, false);
      Function *Fn = functionFor(StoreFunctions, FT, "KVT::StoreWithOffset");
      Call = Utility::CreateCall(Fn, {V, B, O}, "", I);
    }
    Replacements.add(I, Call);
  }
  bool Changed = !Replacements.empty();
  Replacements.doIt();
  return Changed;
}

bool FoldStaticOffsets::runOnModule(Module &M) {
  I32 = Type::getInt32Ty(M.getContext());
  Void = Type::getVoidTy(M.getContext());
  size_t FirstLoad = LoadFunctions.size(), FirstStore = StoreFunctions.size();
  bool Changed = false;
  for (Function &F : M)
    if (!F.isDeclaration())
      Changed |= runOnFunction(F);
  for (size_t K = FirstLoad; K < LoadFunctions.size(); ++K)
    M.getFunctionList().push_back(LoadFunctions[K]);
  for (size_t K = FirstStore; K < StoreFunctions.size(); ++K)
    M.getFunctionList().push_back(StoreFunctions[K]);
  return Changed || Generated;
}

ModulePass *llvm::createFoldStaticOffsetsPass() {
  return new FoldStaticOffsets();
}
