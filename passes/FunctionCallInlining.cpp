//===- FunctionCallInlining.cpp - Choose the user functions to inline -----===//
//
// The generator compiles each called function once per kernel, so a helper
// that only one call site uses is cheaper inlined. This pass only decides:
// it marks the chosen functions always-inline, or gives the callers that
// call a helper once an always-inline copy of it, and leaves the inlining to
// LLVM's always-inliner that runs next. Under RenderScript every function
// with a body is inlined.
//
//===----------------------------------------------------------------------===//

#include "passes/Inlining.h"
#include "passes/Passes.h"

#include "ComputeInfo.h"
#include "utility/Names.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <map>

using namespace llvm;

Function *llvm::CloneFunctionWithSuffix(Function *F, StringRef Suffix) {
  ValueToValueMapTy VMap;
  Function *Copy = CloneFunction(F, VMap);
  // CloneFunction appends the copy to F's module under a uniqued name.
  Copy->setName(F->getName() + Suffix);
  return Copy;
}

void vxpasses::markAlwaysInline(Function &F) {
  F.removeFnAttr(Attribute::NoInline);
  F.removeFnAttr(Attribute::OptimizeNone);
  F.addFnAttr(Attribute::AlwaysInline);
}

namespace {

using vxpasses::markAlwaysInline;

class FunctionCallInlining : public ModulePass {
public:
  static char ID;
  FunctionCallInlining() : ModulePass(ID) {}
  StringRef getPassName() const override { return "Function call inlining"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;

private:
  ComputeInfo *CI = nullptr;
  unsigned API = ComputeInfo::API_None;

  bool isCandidate(const Function &F) const;
  bool directRuleHolds(const Function &F) const;
  bool analyseCallers(Function &F);
};

char FunctionCallInlining::ID = 0;

bool takesFunctionPointer(const Function &F) {
  for (const Argument &A : F.args())
    if (auto *PT = dyn_cast<PointerType>(A.getType()))
      if (PT->getPointerElementType()->isFunctionTy())
        return true;
  return false;
}

bool usedThroughCast(const Function &F) {
  for (const User *U : F.users())
    if (auto *CE = dyn_cast<ConstantExpr>(U))
      if (CE->isCast())
        return true;
  return false;
}

bool FunctionCallInlining::isCandidate(const Function &F) const {
  if (F.use_empty() || F.isDeclaration())
    return false;
  if (CI->IsKernelFunc(&F) || CI->isEnqueued(&F))
    return false;
  if (F.hasFnAttribute(Attribute::AlwaysInline))
    return false;
  if (F.hasFnAttribute(Attribute::NoInline) && !usedThroughCast(F) &&
      !takesFunctionPointer(F))
    return false;
  return true;
}

bool FunctionCallInlining::directRuleHolds(const Function &F) const {
  if (F.hasOneUse())
    return true;
  const bool Graphics = API == ComputeInfo::API_GLSL;
  const bool Vyra = F.getParent()->getNamedMetadata("SPV.API.vyra");
  if (Graphics && !Vyra)
    return true;
  for (const Argument &A : F.args()) {
    if (Graphics && Vyra && A.getType()->isPointerTy() &&
        A.getType()->getPointerAddressSpace() != 0)
      return true;
    if (CI->isImage(&A))
      return true;
    if (Graphics && CI->isSampler(&A))
      return true;
  }
  return false;
}

// Returns true when F was marked or duplicated.
bool FunctionCallInlining::analyseCallers(Function &F) {
  std::map<Function *, unsigned> Counts;
  std::map<Function *, Use *> FirstUse;
  for (Use &U : F.uses()) {
    auto *I = dyn_cast<Instruction>(U.getUser());
    if (!I)
      continue;
    Function *Caller = I->getFunction();
    const bool Counted = CI->IsKernelFunc(Caller) || CI->isEnqueued(Caller) ||
                         !isa<CallInst>(I) ||
                         Caller->hasFnAttribute(Attribute::AlwaysInline);
    // A caller that may itself be inlined later decides in a later walk.
    if (!Counted)
      return false;
    if (Counts[Caller]++ == 0)
      FirstUse[Caller] = &U;
  }

  SmallVector<Function *, 8> Single;
  for (auto &Entry : Counts)
    if (Entry.second == 1)
      Single.push_back(Entry.first);
  if (Single.size() == Counts.size()) {
    markAlwaysInline(F);
    return true;
  }
  if (Single.empty())
    return false;

  Function *Dup = CloneFunctionWithSuffix(&F, "__inline_duplicate");
  markAlwaysInline(*Dup);
  for (Function *Caller : Single)
    FirstUse[Caller]->set(Dup);
  return true;
}

bool FunctionCallInlining::runOnModule(Module &M) {
  CI = &getAnalysis<ComputeInfo>();
  API = CI->mAPI;
  const bool AnalyseCallers =
      CI->mKernels.size() >= 2 || CI->mEnqueuedKernels.size() >= 2;
  bool Changed = false;

  for (bool Restart = true; Restart;) {
    Restart = false;
    for (Function &F : M) {
      if (API == ComputeInfo::API_RenderScript) {
        if (!F.isDeclaration()) {
          markAlwaysInline(F);
          Changed = true;
          continue;
        }
        StringRef Id = Utility::DemangleFunctionName(F.getName());
        if (Id.startswith("rsGetElementAt") ||
            Id.startswith("rsAllocationGetDim")) {
          F.addFnAttr(Attribute::ReadNone);
          F.addFnAttr(Attribute::NoUnwind);
          Changed = true;
        }
      }
      if (!isCandidate(F))
        continue;
      if (directRuleHolds(F)) {
        markAlwaysInline(F);
        Restart = true;
      } else if (AnalyseCallers && analyseCallers(F)) {
        Restart = true;
      }
      if (Restart)
        break;
    }
    Changed |= Restart;
  }
  return Changed;
}

} // namespace

ModulePass *llvm::createFunctionCallInliningPass() {
  return new FunctionCallInlining();
}
