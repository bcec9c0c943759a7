//===- GenericAddressSpace.cpp - Functions cloned per concrete pointer space
//===//
//
// A generic pointer costs a tag test on every access. A function that takes
// generic pointers is cloned ("_variant") once per combination of the
// concrete address spaces its calls pass, and those calls go to the clone,
// whose body then works in those address spaces. Callers are cloned before
// their callees, so the calls inside a clone, now concrete, are found when
// the callee's turn comes. Calls whose pointers cannot be traced to one
// concrete space keep calling the function itself. Volatile accesses stay
// volatile.
//
//===----------------------------------------------------------------------===//

#include "opencl2/Passes.h"

#include "ComputeInfo.h"
#include "utility/AddressSpaceReplace.h"
#include "utility/Calls.h"
#include "utility/KernelList.h"
#include "utility/Lists.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <map>
#include <vector>

using namespace llvm;

namespace {

const unsigned GenericAS = 4;

using SpaceVector = std::vector<unsigned>;

class GenericAddressSpacePass : public ModulePass {
public:
  static char ID;
  GenericAddressSpacePass() : ModulePass(ID) {}
  StringRef getPassName() const override {
    return "Generic address space support";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;

private:
  bool specialise(Function &F);
  void specialiseCalls(Function &F, ArrayRef<CallInst *> Sites,
                       const std::vector<bool> &Unused,
                       std::map<SpaceVector, Function *> &Variants,
                       Utility::ReplaceList &Calls, bool &Changed);
};

char GenericAddressSpacePass::ID = 0;

bool isGenericPointer(const Type *T) {
  return T->isPointerTy() && T->getPointerAddressSpace() == GenericAS;
}

bool hasGenericParameter(const Function &F) {
  for (const Argument &A : F.args())
    if (isGenericPointer(A.getType()))
      return true;
  return false;
}

// Callers before callees: the reverse of a post-order of the call graph
// (any order within a cycle).
std::vector<Function *> callersFirst(Module &M) {
  std::vector<Function *> PostOrder;
  SmallPtrSet<Function *, 32> Seen;
  std::vector<std::pair<Function *, std::vector<Function *>>> Stack;
  auto callees = [](Function &F) {
    std::vector<Function *> Out;
    for (Instruction &I : instructions(F))
      if (auto *CB = dyn_cast<CallBase>(&I))
        if (Function *Callee = CB->getCalledFunction())
          if (!Callee->isDeclaration())
            Out.push_back(Callee);
    return Out;
  };
  for (Function &Root : M) {
    if (Root.isDeclaration() || !Seen.insert(&Root).second)
      continue;
    Stack.emplace_back(&Root, callees(Root));
    while (!Stack.empty()) {
      auto &Top = Stack.back();
      if (Top.second.empty()) {
        PostOrder.push_back(Top.first);
        Stack.pop_back();
        continue;
      }
      Function *Next = Top.second.back();
      Top.second.pop_back();
      if (Seen.insert(Next).second)
        Stack.emplace_back(Next, callees(*Next));
    }
  }
  return {PostOrder.rbegin(), PostOrder.rend()};
}

Function *makeVariant(Function &F, const SpaceVector &Spaces,
                      const std::vector<bool> &Unused) {
  std::vector<Type *> Params;
  unsigned K = 0;
  for (Argument &A : F.args()) {
    Type *T = A.getType();
    if (isGenericPointer(T) && !Unused[A.getArgNo()])
      T = T->getPointerElementType()->getPointerTo(Spaces[K++]);
    Params.push_back(T);
  }
  auto *FT = FunctionType::get(F.getReturnType(), Params, false);
  Function *V = Function::Create(FT, F.getLinkage(), F.getName() + "_variant",
                                 F.getParent());
  BasicBlock *Entry = BasicBlock::Create(F.getContext(), "", V);

  ValueToValueMapTy VMap;
  std::vector<Instruction *> Casts;
  for (Argument &A : F.args()) {
    Argument *NewA = V->getArg(A.getArgNo());
    NewA->setName(A.getName());
    if (NewA->getType() == A.getType()) {
      VMap[&A] = NewA;
      continue;
    }
    auto *Cast = CastInst::CreatePointerBitCastOrAddrSpaceCast(
        NewA, A.getType(), "", Entry);
    Casts.push_back(Cast);
    VMap[&A] = Cast;
  }
  // Calls of F inside the clone keep calling F: the pointers they pass are
  // only concrete after the rewrite below, and the next round of F's call
  // sites sends them to the clone of their own spaces.
  SmallVector<ReturnInst *, 4> Returns;
  CloneFunctionInto(V, &F, VMap, CloneFunctionChangeType::GlobalChanges,
                    Returns);
  auto *ClonedEntry = cast<BasicBlock>(VMap[&F.getEntryBlock()]);
  BranchInst::Create(ClonedEntry, Entry);
  // The entry's allocas stay in the entry block.
  MergeBlockIntoPredecessor(ClonedEntry);

  Utility::AddressSpaceReplaceList Replace;
  for (Instruction *Cast : Casts)
    Replace.add(Cast, Cast->getOperand(0));
  Replace.doIt();
  return V;
}

// The argument for a parameter of the variant: the call's own, the source
// of a cast that made it, or a cast of it.
Value *argumentFor(Value *Arg, Type *ParamT, CallInst &Call) {
  if (Arg->getType() == ParamT)
    return Arg;
  if (auto *Cast = dyn_cast<CastInst>(Arg))
    if (Cast->getOperand(0)->getType() == ParamT)
      return Cast->getOperand(0);
  if (auto *CE = dyn_cast<ConstantExpr>(Arg))
    if ((CE->getOpcode() == Instruction::BitCast ||
         CE->getOpcode() == Instruction::AddrSpaceCast) &&
        CE->getOperand(0)->getType() == ParamT)
      return CE->getOperand(0);
  return CastInst::CreatePointerBitCastOrAddrSpaceCast(Arg, ParamT, "", &Call);
}

// The calls of F not seen yet, in program order, so that variants are named
// in the order of their first calls.
std::vector<CallInst *> newCallSites(Function &F,
                                     SmallPtrSetImpl<CallInst *> &Seen) {
  SmallPtrSet<Function *, 8> Callers;
  for (User *U : F.users())
    if (auto *CI = dyn_cast<CallInst>(U))
      if (CI->getCalledFunction() == &F && !Seen.count(CI))
        Callers.insert(CI->getFunction());
  std::vector<CallInst *> Sites;
  for (Function &Caller : *F.getParent()) {
    if (!Callers.count(&Caller))
      continue;
    for (Instruction &I : instructions(Caller))
      if (auto *CI = dyn_cast<CallInst>(&I))
        if (CI->getCalledFunction() == &F && Seen.insert(CI).second)
          Sites.push_back(CI);
  }
  return Sites;
}

bool GenericAddressSpacePass::specialise(Function &F) {
  std::vector<bool> Unused;
  for (Argument &A : F.args())
    Unused.push_back(A.use_empty());

  bool Changed = false;
  std::map<SpaceVector, Function *> Variants;
  Utility::ReplaceList Calls;
  // A call of a function with a body may write memory: it is never
  // trivially dead.
  Calls.mDeferredDelete = true;
  SmallPtrSet<CallInst *, 16> Seen;
  for (;;) {
    std::vector<CallInst *> Sites = newCallSites(F, Seen);
    if (Sites.empty())
      break;
    specialiseCalls(F, Sites, Unused, Variants, Calls, Changed);
  }
  Calls.doIt();
  return Changed || !Variants.empty();
}

void GenericAddressSpacePass::specialiseCalls(
    Function &F, ArrayRef<CallInst *> Sites, const std::vector<bool> &Unused,
    std::map<SpaceVector, Function *> &Variants, Utility::ReplaceList &Calls,
    bool &Changed) {
  for (CallInst *CI : Sites) {
    SpaceVector Spaces;
    bool Traced = true;
    for (Argument &A : F.args()) {
      if (!isGenericPointer(A.getType()))
        continue;
      Value *Arg = CI->getArgOperand(A.getArgNo());
      if (Unused[A.getArgNo()]) {
        if (!isa<UndefValue>(Arg)) {
          CI->setArgOperand(A.getArgNo(), UndefValue::get(Arg->getType()));
          Changed = true;
        }
        continue;
      }
      if (isa<UndefValue>(Arg)) {
        Traced = false;
        break;
      }
      const Value *Base = Utility::GetOriginalPointer(Arg);
      if (!Base || !Base->getType()->isPointerTy() ||
          Base->getType()->getPointerAddressSpace() == GenericAS) {
        Traced = false;
        break;
      }
      Spaces.push_back(Base->getType()->getPointerAddressSpace());
    }
    if (!Traced || Spaces.empty())
      continue;

    Function *&V = Variants[Spaces];
    if (!V)
      V = makeVariant(F, Spaces, Unused);
    std::vector<Value *> Args;
    for (Argument &P : V->args())
      Args.push_back(
          argumentFor(CI->getArgOperand(P.getArgNo()), P.getType(), *CI));
    CallInst *New = Utility::CreateCall(V, Args, "", CI);
    New->setAttributes(AttributeList::get(
        F.getContext(), CI->getAttributes().getFnAttrs(), AttributeSet(), {}));
    Calls.add(CI, New);
  }
}

bool GenericAddressSpacePass::runOnModule(Module &M) {
  ComputeInfo &CI = getAnalysis<ComputeInfo>();
  SmallPtrSet<Function *, 16> Candidates;
  for (Function &F : M)
    if (!F.isDeclaration() && !F.use_empty() && !CI.IsKernelFunc(&F) &&
        hasGenericParameter(F))
      Candidates.insert(&F);
  if (Candidates.empty())
    return false;

  bool Changed = false;
  for (Function *F : callersFirst(M))
    if (Candidates.count(F))
      Changed |= specialise(*F);
  return Changed;
}

} // namespace

ModulePass *llvm::createGenericAddressSpacePass() {
  return new GenericAddressSpacePass();
}
