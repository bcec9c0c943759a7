//===- LaunchPerChildKernel.cpp - One launch function per child ----------===//
//
// The generator answers a child's argument and work-group-constant places
// from that child's compiled table and indexes its per-child tables, both
// of which need the kernel ID as a constant. Once the optimisers have
// folded the ID queries, every constant ID gets its own copy of the launch
// function with the ID built in.
//
//===----------------------------------------------------------------------===//

#include "opencl2/Passes.h"
#include "passes/Passes.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <vector>

using namespace llvm;

namespace {

class SpecialiseKernelEnqueue : public ModulePass {
public:
  static char ID;
  SpecialiseKernelEnqueue() : ModulePass(ID) {}
  StringRef getPassName() const override {
    return "Specialise KernelEnqueue per KernelID";
  }
  bool runOnModule(Module &M) override;
};

char SpecialiseKernelEnqueue::ID = 0;

Function *CloneWithConstantArgument(Function *F, unsigned ArgNo,
                                    Constant *Value) {
  Function *Clone = CloneFunctionWithSuffix(F, "ConstProp");
  Clone->getArg(ArgNo)->replaceAllUsesWith(Value);
  return Clone;
}

Argument *kernelIDArgument(Function &F) {
  for (Argument &A : F.args())
    if (A.getName() == "kernelID")
      return &A;
  return nullptr;
}

} // namespace

bool SpecialiseKernelEnqueue::runOnModule(Module &M) {
  std::vector<Function *> Launches;
  for (Function &F : M)
    if (F.getName().startswith("::KVT:KernelEnqueue") && !F.isDeclaration())
      Launches.push_back(&F);
  bool Changed = false;
  for (Function *F : Launches) {
    Argument *KernelID = kernelIDArgument(*F);
    if (!KernelID || KernelID->use_empty())
      continue;
    unsigned ArgNo = KernelID->getArgNo();
    SmallVector<CallInst *, 8> Calls;
    for (User *U : F->users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Call->getCalledFunction() == F)
          Calls.push_back(Call);
    // Clones in the order their keys are first met.
    SmallVector<std::pair<Constant *, Function *>, 4> Clones;
    for (CallInst *Call : Calls) {
      // A variable ID stays on the general function; the generator refuses
      // its queries by name.
      auto *Key = dyn_cast<ConstantInt>(Call->getArgOperand(ArgNo));
      if (!Key)
        continue;
      Function *Clone = nullptr;
      for (auto &Entry : Clones)
        if (Entry.first == Key)
          Clone = Entry.second;
      if (!Clone) {
        Clone = CloneWithConstantArgument(F, ArgNo, Key);
        Clones.emplace_back(Key, Clone);
      }
      Call->setCalledFunction(Clone);
      Call->setArgOperand(ArgNo, UndefValue::get(Key->getType()));
      Changed = true;
    }
  }
  return Changed;
}

ModulePass *llvm::createSpecialiseKernelEnqueuePass() {
  return new SpecialiseKernelEnqueue();
}
