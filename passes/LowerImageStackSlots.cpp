//===- LowerImageStackSlots.cpp - Images and samplers out of stack slots --===//
//
// Without optimisation a kernel stores its image and sampler arguments into
// stack slots and loads them back before each image built-in. The generator
// needs the image or sampler itself at the call, so each loaded operand is
// followed back through its slot to the value first stored there (an
// argument, a constant, a constant global's initialiser) and the call uses
// that value. A slot stored with different values has no single origin and
// is left alone.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "utility/Lists.h"
#include "utility/Names.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class LowerImageStackSlots : public ModulePass {
public:
  static char ID;
  LowerImageStackSlots() : ModulePass(ID) {}
  StringRef getPassName() const override { return "Lower image stack slots"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;
};

// The value first stored where V comes from; null when there is none or
// when the stores disagree.
Value *findOrigin(Value *V, SmallPtrSetImpl<Value *> &Visiting) {
  while (true) {
    if (isa<Argument>(V) || isa<ConstantInt>(V))
      return V;
    if (!Visiting.insert(V).second)
      return nullptr; // a cycle through a slot leads nowhere
    if (auto *SI = dyn_cast<StoreInst>(V)) {
      V = SI->getValueOperand();
      continue;
    }
    auto *LI = dyn_cast<LoadInst>(V);
    if (!LI)
      return nullptr;
    Value *P = LI->getPointerOperand();
    if (auto *GV = dyn_cast<GlobalVariable>(P))
      return GV->hasInitializer() ? GV->getInitializer() : nullptr;
    Value *Found = nullptr;
    for (User *U : P->users()) {
      if (isa<LoadInst>(U))
        continue;
      // Every store into the slot must lead to the same value.
      auto *Into = dyn_cast<StoreInst>(U);
      bool Defines = Into && Into->getPointerOperand() == P;
      Value *O = findOrigin(U, Visiting);
      if (!O) {
        if (Defines)
          return nullptr;
        continue;
      }
      if (Found && Found != O)
        return nullptr;
      Found = O;
    }
    return Found;
  }
}

} // namespace

char LowerImageStackSlots::ID = 0;

bool LowerImageStackSlots::runOnModule(Module &M) {
  Utility::ReplaceList Replacements;
  SmallPtrSet<Value *, 16> Queued;
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    StringRef Bare = Utility::DemangleFunctionName(F.getName());
    if (Bare.size() <= 9)
      continue;
    bool Image = false, Sampler = false;
    if (Bare.startswith("read_image")) {
      Image = true;
      Sampler = F.arg_size() == 3;
    } else if (Bare.startswith("write_image") ||
               Bare.startswith("get_image_")) {
      Image = true;
    }
    if (!Image)
      continue;
    for (User *U : F.users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != &F)
        continue;
      for (unsigned K = 0; K < (Sampler ? 2u : 1u); ++K) {
        if (K >= Call->arg_size())
          break;
        Value *Op = Call->getArgOperand(K);
        SmallPtrSet<Value *, 8> Visiting;
        Value *Origin = findOrigin(Op, Visiting);
        if (Origin && Origin != Op && Origin->getType() == Op->getType() &&
            Queued.insert(Op).second)
          Replacements.add(Op, Origin);
      }
    }
  }
  bool Changed = !Replacements.empty();
  Replacements.doIt();
  return Changed;
}

ModulePass *llvm::CreateLowerImageStackSlots() {
  return new LowerImageStackSlots();
}
