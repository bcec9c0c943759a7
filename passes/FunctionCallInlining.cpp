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

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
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
  // The module's kernels and enqueued kernels, which the pass leaves as
  // they are, for a lookup per use.
  SmallPtrSet<const Function *, 16> Entries;

  bool isEntry(const Function *F) const { return Entries.count(F); }

  bool takesImageOrSampler(const Function &F) const;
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

// An image or sampler parameter is known only at its kernel argument (or
// constant sampler): the generator names the image and sampler slots there.
bool FunctionCallInlining::takesImageOrSampler(const Function &F) const {
  for (const Argument &A : F.args())
    if (CI->isImage(&A) || CI->isSampler(&A))
      return true;
  return false;
}

bool FunctionCallInlining::isCandidate(const Function &F) const {
  if (F.use_empty() || F.isDeclaration())
    return false;
  if (isEntry(&F))
    return false;
  if (F.hasFnAttribute(Attribute::AlwaysInline))
    return false;
  if (F.hasFnAttribute(Attribute::NoInline) && !usedThroughCast(F) &&
      !takesFunctionPointer(F) && !takesImageOrSampler(F))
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
    if (CI->isImage(&A) || CI->isSampler(&A))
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
    const bool Counted = isEntry(Caller) || !isa<CallInst>(I) ||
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

// The lowest position among the functions that F's body refers to.
unsigned firstUsedPosition(const Function &F,
                           const DenseMap<const Function *, unsigned> &Pos,
                           unsigned Lowest) {
  SmallPtrSet<const Constant *, 16> Seen;
  SmallVector<const Constant *, 16> Work;
  for (const Instruction &I : instructions(F))
    for (const Value *Op : I.operands())
      if (auto *C = dyn_cast<Constant>(Op))
        if (Seen.insert(C).second)
          Work.push_back(C);
  while (!Work.empty()) {
    const Constant *C = Work.pop_back_val();
    if (auto *G = dyn_cast<Function>(C)) {
      auto It = Pos.find(G);
      if (It != Pos.end())
        Lowest = std::min(Lowest, It->second);
      continue;
    }
    if (isa<GlobalValue>(C))
      continue;
    for (const Value *Op : C->operands())
      if (auto *D = dyn_cast<Constant>(Op))
        if (Seen.insert(D).second)
          Work.push_back(D);
  }
  return Lowest;
}

bool FunctionCallInlining::runOnModule(Module &M) {
  CI = &getAnalysis<ComputeInfo>();
  API = CI->mAPI;
  Entries.clear();
  Entries.insert(CI->mKernels.begin(), CI->mKernels.end());
  Entries.insert(CI->mEnqueuedKernels.begin(), CI->mEnqueuedKernels.end());
  const bool AnalyseCallers =
      CI->mKernels.size() >= 2 || CI->mEnqueuedKernels.size() >= 2;
  bool Changed = false;

  // Each step acts on the first function in module order that a rule
  // holds for. A step on F can only change what holds for F and for the
  // functions its body refers to (their uses and their callers' marks), so
  // the next search starts at the first of those rather than at the top.
  std::vector<Function *> Order;
  DenseMap<const Function *, unsigned> Pos;
  auto addNewFunctions = [&] {
    auto Next =
        Order.empty() ? M.begin() : std::next(Order.back()->getIterator());
    for (; Next != M.end(); ++Next) {
      Pos[&*Next] = Order.size();
      Order.push_back(&*Next);
    }
  };
  addNewFunctions();

  for (unsigned From = 0; From < Order.size();) {
    unsigned Acted = Order.size();
    for (unsigned I = From; I < Order.size(); ++I) {
      Function &F = *Order[I];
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
        Acted = I;
      } else if (AnalyseCallers && analyseCallers(F)) {
        Acted = I;
      }
      if (Acted == I)
        break;
    }
    if (Acted == Order.size())
      break;
    Changed = true;
    // A copy made for single callers goes to the module's end; its body
    // refers to what F's does.
    addNewFunctions();
    From = firstUsedPosition(*Order[Acted], Pos, Acted);
  }
  return Changed;
}

} // namespace

ModulePass *llvm::createFunctionCallInliningPass() {
  return new FunctionCallInlining();
}
