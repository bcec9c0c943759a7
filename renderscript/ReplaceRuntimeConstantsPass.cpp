//===- ReplaceRuntimeConstantsPass.cpp - Folding known allocation shapes --===//
//
// A recompile for a known launch describes each bound allocation; its
// queries become constants so that address arithmetic folds, and base
// pointers of unshared allocations get a no-alias result.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "ComputeInfo.h"
#include "Utility.h"
#include "analysis/RSMetadata.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <string>

using namespace llvm;

namespace {

// For every global with a valid runtime description, looks at the direct calls that take it and
// matches their demangled names against a prefix table. Dimension, stride and element-size queries
// turn into constants of the call's type, and a base-pointer query can turn into a call of another
// function. A null result from the helpers means that the query stays. Replaced calls are deleted
// only after the users of that global have been walked.
enum class Fold { DimX, DimY, DimZ, StrideX, StrideY, ElementSize, BasePtr };

struct FoldRow {
  const char *Prefix;
  Fold Kind;
};

// Names are matched by prefix and the first hit ends the search; no prefix here begins another, so
// the order of the rows does not matter. A new row must keep to that.
const FoldRow FoldRows[] = {
    {"rsAllocationGetDimX", Fold::DimX},
    {"rsAllocationGetDimY", Fold::DimY},
    {"rsAllocationGetDimZ", Fold::DimZ},
    {"rsAllocationGetStrideX", Fold::StrideX},
    {"rsAllocationGetStrideY", Fold::StrideY},
    {"rsAllocationGetElementSize", Fold::ElementSize},
    {"rsGetAllocationBasePtr", Fold::BasePtr},
};

class ReplaceRuntimeConstantsPass : public ModulePass {
public:
  static char ID;
  ReplaceRuntimeConstantsPass() : ModulePass(ID) {}

  StringRef getPassName() const override {
    return "Replace Runtime Constants Pass";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;
};

char ReplaceRuntimeConstantsPass::ID = 0;

// The row's constant as the call's type: its low bits, as the stream
// writes them.
Value *asCallType(Constant *C, Type *T) {
  if (!C || !C->getType()->isIntegerTy() || !T->isIntegerTy())
    return nullptr;
  // Narrowing drops high bits and widening fills with zeros: an i64 4294967297 becomes i32 1, an
  // i32 -1 becomes i64 4294967295.
  return ConstantExpr::getIntegerCast(C, T, /*isSigned=*/false);
}

Value *foldedValue(Fold Kind, const GlobalRuntimeInfo &Info, CallInst &Call) {
  Type *T = Call.getType();
  switch (Kind) {
  case Fold::DimX:
    return asCallType(Info.dimX, T);
  case Fold::DimY:
    return asCallType(Info.dimY, T);
  case Fold::DimZ:
    return asCallType(Info.dimZ, T);
  case Fold::StrideX:
    return asCallType(Info.strideX, T);
  case Fold::StrideY:
    return asCallType(Info.strideY, T);
  case Fold::ElementSize: {
    if (!Info.element || !T->isIntegerTy())
      return nullptr;
    unsigned Size = Utility::GetByteSizeOfType(Info.element->getType());
    return ConstantInt::get(T, Size, /*isSigned=*/true);
  }
  case Fold::BasePtr:
    break;
  }
  return nullptr;
}

// A call of the unique base-pointer function in place of the query.
Value *uniqueBasePointer(Module &M, CallInst &Call) {
  FunctionType *FT = Call.getFunctionType();
  std::string Name =
      Utility::GetMangledName("rsGetAllocationBasePtrUnique", FT);
  FunctionCallee Callee = M.getOrInsertFunction(Name, FT);
  // If the module already has the name with another type, the callee is a cast expression and not
  // a Function, and no attributes are added.
  if (auto *F = dyn_cast<Function>(Callee.getCallee())) {
    F->addFnAttr(Attribute::ReadNone);
    F->addFnAttr(Attribute::NoUnwind);
    if (F->getReturnType()->isPointerTy())
      F->addRetAttr(Attribute::NoAlias);
  }
  SmallVector<Value *, 2> Args(Call.args());
  return CallInst::Create(Callee, Args, "allocation_unique_base_ptr", &Call);
}

bool ReplaceRuntimeConstantsPass::runOnModule(Module &M) {
  ComputeInfo &CI = getAnalysis<ComputeInfo>();
  bool Changed = false;
  for (GlobalVariable &G : M.globals()) {
    GlobalRuntimeInfo Info = GetGlobalRuntimeInfo(M, CI, &G);
    if (!Info.valid)
      continue;
    Utility::DeleteList Deleted;
    // uniqueBasePointer adds a user of G during this walk. LLVM puts new uses at the head of the
    // list, so the loop does not meet the new call, whose name would match the base-pointer prefix
    // again.
    for (User *U : G.users()) {
      auto *Call = dyn_cast<CallInst>(U);
      Function *Callee = Call ? Call->getCalledFunction() : nullptr;
      if (!Callee)
        continue;
      StringRef Name = Utility::DemangleFunctionName(Callee->getName());
      for (const FoldRow &Row : FoldRows) {
        if (!Name.startswith(Row.Prefix))
          continue;
        Value *New = nullptr;
        // A base pointer is replaced only when flag7 is present and zero; an absent flag leaves
        // the query alone.
        if (Row.Kind != Fold::BasePtr)
          New = foldedValue(Row.Kind, Info, *Call);
        else if (Info.flag7 && Info.flag7->isNullValue())
          New = uniqueBasePointer(M, *Call);
        if (New) {
          Call->replaceAllUsesWith(New);
          Deleted.push_back(Call);
        }
        break;
      }
    }
    Changed |= !Deleted.empty();
    // Done before the next global, so that a call which also takes a later global is not handled a
    // second time.
    Deleted.doIt();
  }
  return Changed;
}

} // namespace

ModulePass *llvm::createReplaceRuntimeConstantsPass() {
  return new ReplaceRuntimeConstantsPass();
}
