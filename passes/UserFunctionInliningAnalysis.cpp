//===- UserFunctionInliningAnalysis.cpp - Inline where constants fold -----===//
//
// A call that passes constants for every argument some arithmetic of the
// callee takes directly gains from inlining: the arithmetic then works on
// constants. Such calls move to one always-inline copy of their callee; the
// always-inliner does the rest, and calls that do not gain keep the callee.
//
//===----------------------------------------------------------------------===//

#include "passes/Inlining.h"
#include "passes/Passes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <cstdint>
#include <map>

using namespace llvm;

namespace {

// Arguments counted in the eight bits of a mask.
constexpr unsigned MaxArguments = 7;

class UserFunctionInliningAnalysis : public ModulePass {
public:
  static char ID;
  UserFunctionInliningAnalysis() : ModulePass(ID) {}
  StringRef getPassName() const override {
    return "User Function inlining analysis";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;

private:
  using OperandMasks = std::map<const Instruction *, uint8_t>;
  // Per callee, the arguments each arithmetic instruction takes directly.
  std::map<const Function *, OperandMasks> MaskCache;

  const OperandMasks &masksOf(const Function &F);
};

char UserFunctionInliningAnalysis::ID = 0;

const UserFunctionInliningAnalysis::OperandMasks &
UserFunctionInliningAnalysis::masksOf(const Function &F) {
  auto Found = MaskCache.find(&F);
  if (Found != MaskCache.end())
    return Found->second;
  OperandMasks &Masks = MaskCache[&F];
  for (const Argument &A : F.args())
    for (const User *U : A.users())
      if (auto *BO = dyn_cast<BinaryOperator>(U))
        Masks[BO] |= static_cast<uint8_t>(1u << (A.getArgNo() & 7));
  return Masks;
}

bool UserFunctionInliningAnalysis::runOnModule(Module &M) {
  // Masks are keyed by address: functions and instructions of an earlier
  // run may since have been freed and their addresses reused.
  MaskCache.clear();
  std::map<Function *, Function *> Duplicates;
  bool Changed = false;

  // Duplicates are appended as the walk goes and are walked in turn.
  for (Function &F : M) {
    for (BasicBlock &BB : F) {
      for (Instruction &I : BB) {
        auto *Call = dyn_cast<CallInst>(&I);
        if (!Call || Call->arg_size() > MaxArguments)
          continue;
        Function *Callee = Call->getCalledFunction();
        if (!Callee)
          continue;
        unsigned ConstantMask = 0;
        for (unsigned K = 0, E = Call->arg_size(); K != E; ++K)
          if (isa<Constant>(Call->getArgOperand(K)))
            ConstantMask |= 1u << K;
        bool Qualifies = false;
        for (auto &Entry : masksOf(*Callee))
          if ((Entry.second & ~ConstantMask) == 0) {
            Qualifies = true;
            break;
          }
        if (!Qualifies)
          continue;
        Function *&Dup = Duplicates[Callee];
        if (!Dup) {
          Dup = CloneFunctionWithSuffix(Callee, "__inline_duplicate");
          vxpasses::markAlwaysInline(*Dup);
        }
        Call->setCalledFunction(Dup);
        Changed = true;
      }
    }
  }
  return Changed;
}

} // namespace

ModulePass *llvm::createUserFunctionInliningAnalysisPass() {
  return new UserFunctionInliningAnalysis();
}
