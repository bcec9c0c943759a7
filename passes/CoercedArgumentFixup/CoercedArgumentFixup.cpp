//===- CoercedArgumentFixup.cpp - RenderScript signatures in real types ---===//
//
// Three phases, each over a list gathered before it starts and handled last
// first: struct-return functions return their structure, mangled functions
// take their coerced arguments in their real types, and foreach kernels
// whose coerced arguments are only bit-cast back take the bit-cast types.
//
//===----------------------------------------------------------------------===//

#include "passes/CoercedArgumentFixup/CoercedArgumentFixup.h"
#include "passes/Passes.h"

#include "ComputeInfo.h"
#include "utility/Calls.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <map>

using namespace llvm;
using namespace vxpasses;

char CoercedArgumentFixup::ID = 0;

CoercedArgumentFixup::CoercedArgumentFixup() : ModulePass(ID) {
  mAllocaMap.max_load_factor(1.0f);
}

void CoercedArgumentFixup::getAnalysisUsage(AnalysisUsage &AU) const {
  AU.addRequired<ComputeInfo>();
  AU.setPreservesCFG();
}

namespace {

// The struct-return function F becomes one that returns the structure.
void convertStructReturn(Function &F) {
  Module &M = *F.getParent();
  Type *RetTy = F.getArg(0)->getType()->getPointerElementType();
  SmallVector<Type *, 8> Params(F.getFunctionType()->param_begin() + 1,
                                F.getFunctionType()->param_end());
  FunctionType *FTy = FunctionType::get(RetTy, Params, false);
  Function *G = Function::Create(FTy, F.getLinkage(), "", &M);
  G->takeName(&F);
  G->setCallingConv(F.getCallingConv());

  if (!F.isDeclaration()) {
    BasicBlock *Entry = BasicBlock::Create(F.getContext(), "entry", G);
    auto *Ret = new AllocaInst(RetTy, M.getDataLayout().getAllocaAddrSpace(),
                               "ret", Entry);
    ValueToValueMapTy VMap;
    VMap[F.getArg(0)] = Ret;
    for (unsigned K = 1, E = F.arg_size(); K != E; ++K) {
      G->getArg(K - 1)->setName(F.getArg(K)->getName());
      VMap[F.getArg(K)] = G->getArg(K - 1);
    }
    // F itself is not mapped: a call of F inside the body still passes the
    // hidden pointer and is rebuilt below with the other calls.
    SmallVector<ReturnInst *, 8> Returns;
    CloneFunctionInto(G, &F, VMap, CloneFunctionChangeType::GlobalChanges,
                      Returns);
    BranchInst::Create(cast<BasicBlock>(VMap[&F.getEntryBlock()]), Entry);
    for (ReturnInst *R : reverse(Returns)) {
      auto *Value = new LoadInst(RetTy, Ret, "load_returned_value", R);
      ReturnInst::Create(F.getContext(), Value, R);
      R->eraseFromParent();
    }
  }

  SmallVector<CallInst *, 8> Calls;
  for (User *U : F.users())
    if (auto *C = dyn_cast<CallInst>(U))
      if (C->getCalledOperand() == &F)
        Calls.push_back(C);
  for (CallInst *C : reverse(Calls)) {
    SmallVector<Value *, 8> Args(C->arg_begin() + 1, C->arg_end());
    CallInst *New = Utility::CreateCall(G, Args, "", C);
    New->takeName(C);
    new StoreInst(New, C->getArgOperand(0), C);
    C->eraseFromParent();
  }
}

// A foreach kernel whose ".coerce" arguments are only bit-cast back takes
// the bit-cast types; the module's foreach list names kernels by name, so
// the rebuilt kernel takes the old one's.
bool rewriteForeachKernel(Function &K) {
  SmallVector<Type *, 8> Params;
  bool Matched = false;
  for (Argument &A : K.args()) {
    auto *Cast = A.hasOneUse() ? dyn_cast<BitCastInst>(A.user_back()) : nullptr;
    if (A.getName().endswith(".coerce") && A.getName().size() >= 7 && Cast) {
      Params.push_back(Cast->getType());
      Matched = true;
    } else {
      Params.push_back(A.getType());
    }
  }
  FunctionType *FTy =
      FunctionType::get(K.getReturnType(), Params, K.isVarArg());
  if (!Matched || FTy == K.getFunctionType())
    return false;
  // Erasing a kernel that is still called would leave the calls dangling.
  if (!K.use_empty())
    return false;

  Function *N = Function::Create(FTy, K.getLinkage(), K.getName() + "_fixed",
                                 K.getParent());
  ValueToValueMapTy VMap;
  std::map<BitCastInst *, Argument *> Casts;
  for (Argument &A : K.args()) {
    Argument *NA = N->getArg(A.getArgNo());
    if (A.getType() == NA->getType()) {
      NA->setName(A.getName());
      VMap[&A] = NA;
      continue;
    }
    Casts[cast<BitCastInst>(A.user_back())] = NA;
    VMap[&A] = UndefValue::get(A.getType());
  }
  VMap[&K] = N;
  SmallVector<ReturnInst *, 8> Returns;
  CloneFunctionInto(N, &K, VMap, CloneFunctionChangeType::GlobalChanges,
                    Returns);
  for (auto &Entry : Casts) {
    auto *Copy = cast<Instruction>(VMap[Entry.first]);
    Copy->replaceAllUsesWith(Entry.second);
    Copy->eraseFromParent();
    // Named once the cast's copy is gone, so the name needs no suffix.
    Entry.second->setName(
        K.getArg(Entry.second->getArgNo())->getName().drop_back(7));
  }
  N->takeName(&K);
  K.eraseFromParent();
  return true;
}

} // namespace

bool CoercedArgumentFixup::runOnModule(Module &M) {
  mCI = &getAnalysis<ComputeInfo>();
  bool Changed = false;

  SmallVector<Function *, 16> List;
  for (Function &F : M)
    if (!mCI->IsKernelFunc(&F) && !F.use_empty() && F.arg_size() != 0 &&
        F.getArg(0)->hasStructRetAttr())
      List.push_back(&F);
  Changed |= !List.empty();
  for (Function *F : reverse(List))
    convertStructReturn(*F);

  List.clear();
  for (Function &F : M)
    if (!mCI->IsKernelFunc(&F) && !F.use_empty() && F.arg_size() != 0 &&
        F.getName().startswith("_Z"))
      List.push_back(&F);
  Changed |= !List.empty();
  for (Function *F : reverse(List))
    RewriteCoercedFunction(*F);

  List.clear();
  for (Function &F : M)
    if (mCI->IsForeachable(&F))
      List.push_back(&F);
  Changed |= !List.empty();
  for (Function *K : reverse(List))
    rewriteForeachKernel(*K);
  return Changed;
}

ModulePass *llvm::createCoercedArgumentFixupPass() {
  return new CoercedArgumentFixup();
}
