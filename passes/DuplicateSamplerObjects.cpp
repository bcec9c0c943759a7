//===- DuplicateSamplerObjects.cpp - One sampler value per image ----------===//
//
// The generator lays out one sampler record per sampler value and gives each
// record to one image. So every image argument of a kernel must read through
// sampler values of its own: a sampler that a second image shares is
// replaced there by a copy, a call of the identity "__DuplicateSampler", and
// reads without a sampler get the constant sampler 16 (or a copy of it for
// each further image) and a declaration that takes one.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "ComputeInfo.h"
#include "utility/Calls.h"
#include "utility/Lists.h"
#include "utility/Names.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <map>
#include <string>
#include <utility>

using namespace llvm;

namespace {

// Walks a kernel's image arguments in order and rewires their read calls towards one image per
// sampler value. For each image, rewriteSamplerlessReads runs first and turns two-argument reads
// into three-argument ones; separateSharedSamplers then goes over the reads that carry a sampler,
// the new ones included. Both record in Owner which image holds a sampler, so a later image that
// meets a taken one gets the result of copyOf instead. Owner, Copies and DefaultSampler describe a
// single kernel and are reset before its walk.
class DuplicateSamplerObjects : public FunctionPass {
public:
  static char ID;
  DuplicateSamplerObjects() : FunctionPass(ID) {}
  StringRef getPassName() const override { return "Duplicate sampler objects"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.addPreserved<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnFunction(Function &F) override;

private:
  ComputeInfo *CI = nullptr;
  Function *Fn = nullptr;
  std::map<Value *, Argument *> Owner;
  std::map<std::pair<Argument *, Value *>, Value *> Copies;
  // Null until an image of this kernel has sampler-less reads; once set, the next such image takes
  // a copy instead of the constant itself.
  Value *DefaultSampler = nullptr;

  Value *copyOf(Value *Sampler);
  bool rewriteSamplerlessReads(Argument &A, bool &Stop);
  bool separateSharedSamplers(Argument &A);
};

} // namespace

char DuplicateSamplerObjects::ID = 0;

// A copy stands at the top of the entry block, where it dominates every
// read; a sampler computed by an instruction is copied right after it.
Value *DuplicateSamplerObjects::copyOf(Value *Sampler) {
  Module *M = Fn->getParent();
  Type *T = Sampler->getType();
  FunctionCallee Callee = M->getOrInsertFunction(
      "__DuplicateSampler", FunctionType::get(T, {T}, false));
  // A function already present under this name with another type may come back as a cast, not a
  // Function. On null, both callers leave the read concerned as it was.
  auto *F = dyn_cast<Function>(Callee.getCallee());
  if (!F)
    return nullptr;
  return Utility::CreateCall(F, {Sampler}, "DuplicateSampler",
                             Utility::InsertionPointAfter(Sampler, *Fn));
}

bool DuplicateSamplerObjects::rewriteSamplerlessReads(Argument &A, bool &Stop) {
  // Collected before any rewriting, because replacing a read changes the use list of A that this
  // loop walks.
  SmallVector<CallInst *, 8> Reads;
  for (User *U : A.users())
    if (auto *Call = dyn_cast<CallInst>(U))
      if (Function *Callee = Call->getCalledFunction()) {
        StringRef Bare = Utility::DemangleFunctionName(Callee->getName());
        if (Call->arg_size() == 2 && Bare.size() > 9 &&
            Bare.startswith("read_image") && Call->getArgOperand(0) == &A)
          Reads.push_back(Call);
      }
  if (Reads.empty())
    return false;

  unsigned Dim = CI->getImageDimension(&A);
  bool Array = CI->isImageArray(&A);
  bool Buffer = CI->isImageBuffer(&A);
  Type *I32 = Type::getInt32Ty(A.getContext());
  Value *Sampler = ConstantInt::get(I32, 16);
  if (DefaultSampler) {
    Value *Copy = copyOf(Sampler);
    if (!Copy)
      return false;
    Copies[{&A, DefaultSampler}] = Copy;
    Sampler = Copy;
  }
  DefaultSampler = Sampler;
  // Recording the owner here makes separateSharedSamplers pass over the reads created below.
  Owner[Sampler] = &A;

  bool Changed = false;
  for (auto It = Reads.rbegin(); It != Reads.rend(); ++It) {
    CallInst *R = *It;
    Function *Old = R->getCalledFunction();
    StringRef OldName = Old->getName();
    const char *Prefix = nullptr;
    // "_Z11" or "_Z12" takes 4 characters and "read_image" 10, so index 14 holds the first letter
    // of the result type: 'f' in "_Z11read_imagef", 'u' in "_Z12read_imageui". A shorter name
    // yields 0 and ends in the default case.
    switch (OldName.size() > 14 ? OldName[14] : 0) {
    case 'f':
      Prefix = "_Z11read_imagef";
      break;
    case 'h':
      Prefix = "_Z11read_imageh";
      break;
    case 'i':
      Prefix = "_Z11read_imagei";
      break;
    case 'u':
      Prefix = "_Z12read_imageui";
      break;
    default:
      // Reads rewritten so far stay, hence the return of Changed; Stop keeps the caller from
      // separating this image's samplers.
      Stop = true;
      return Changed;
    }
    std::string Name = Prefix;
    // The numbers are the lengths of the mangled type names: "ocl_image2d" has 11 characters,
    // "_array_t" adds 8 and "buffer" 6. With the old name's last letter as coordinate type,
    // "_Z11read_imagef11ocl_image2dDv2_i" becomes "_Z11read_imagef11ocl_image2d11ocl_sampleri".
    Name += Array ? "19" : Buffer ? "17" : "11";
    Name += Dim == 2 ? "ocl_image2d" : Dim == 3 ? "ocl_image3d" : "ocl_image1d";
    Name += Array ? "_array_t" : Buffer ? "buffer" : "";
    Name += "11ocl_sampler";
    Name += OldName.back();
    Value *Coord = R->getArgOperand(1);
    FunctionType *FT = FunctionType::get(
        R->getType(), {A.getType(), Sampler->getType(), Coord->getType()},
        false);
    Module *M = Fn->getParent();
    // Must be asked before getOrInsertFunction, which creates the declaration; one that was
    // already there keeps its own attributes and calling convention.
    bool Existed = M->getFunction(Name) != nullptr;
    auto *NF = dyn_cast<Function>(M->getOrInsertFunction(Name, FT).getCallee());
    if (!NF || NF->getFunctionType() != FT) {
      Stop = true;
      return Changed;
    }
    if (!Existed) {
      NF->setAttributes(Old->getAttributes());
      NF->setCallingConv(Old->getCallingConv());
    }
    CallInst *New = Utility::CreateCall(NF, {&A, Sampler, Coord}, "", R);
    New->takeName(R);
    Utility::CopyMetaData(R, New);
    R->replaceAllUsesWith(New);
    R->eraseFromParent();
    Changed = true;
  }
  return Changed;
}

bool DuplicateSamplerObjects::separateSharedSamplers(Argument &A) {
  bool OneKernel = CI->mKernels.size() == 1;
  bool Changed = false;
  SmallVector<CallInst *, 8> Reads;
  for (User *U : A.users())
    if (auto *Call = dyn_cast<CallInst>(U))
      if (Function *Callee = Call->getCalledFunction())
        if ((Callee->getName().startswith("_Z11read_image") ||
             Callee->getName().startswith("_Z12read_imageui")) &&
            Call->arg_size() > 2 && Call->getArgOperand(0) == &A)
          Reads.push_back(Call);
  for (CallInst *Call : Reads) {
    Value *S = Call->getArgOperand(1);
    auto Found = Owner.find(S);
    if (Found == Owner.end()) {
      // Equal integer constants are one value across kernels, while Owner knows only the current
      // one. With several kernels, even the first image to read through an unowned constant
      // therefore takes a copy.
      if (OneKernel || !isa<ConstantInt>(S)) {
        Owner[S] = &A;
        continue;
      }
    } else if (Found->second == &A) {
      continue;
    }
    // A reference into the map, so the copy made below is stored for A's next read through S. If
    // images A and B both read through s, A keeps s, B's first read creates a copy and B's second
    // reuses it.
    Value *&Copy = Copies[{&A, S}];
    if (!Copy) {
      Copy = copyOf(S);
      if (!Copy)
        continue;
      Owner[Copy] = &A;
    }
    Call->setArgOperand(1, Copy);
    Changed = true;
  }
  return Changed;
}

bool DuplicateSamplerObjects::runOnFunction(Function &F) {
  CI = &getAnalysis<ComputeInfo>();
  if (!CI->IsKernelFunc(&F))
    return false;
  Fn = &F;
  // Copies are instructions inside one kernel and must not be used from another.
  Owner.clear();
  Copies.clear();
  DefaultSampler = nullptr;
  bool Changed = false;
  for (Argument &A : F.args()) {
    if (!CI->isImage(&A))
      continue;
    bool Stop = false;
    Changed |= rewriteSamplerlessReads(A, Stop);
    if (!Stop)
      Changed |= separateSharedSamplers(A);
  }
  return Changed;
}

FunctionPass *llvm::createDuplicateSamplerObjectsPass() {
  return new DuplicateSamplerObjects();
}
