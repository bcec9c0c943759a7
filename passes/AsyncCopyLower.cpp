//===- AsyncCopyLower.cpp - Work-group copies split per work-item ---------===//
//
// Under a required work-group size that divides a constant-length copy, every
// work-item copies its own consecutive slice with plain loads and stores.
// Copies whose pointers are aligned well enough for the generator's own copy
// stay calls, as does any call some reaching kernel runs under another size.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "passes/RequiredWorkGroupSize.h"

#include "ComputeInfo.h"
#include "platform/kvt/VxIntrinsics.h"
#include "utility/Calls.h"
#include "utility/Lists.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

// A source in this address space is the local side of the copy; otherwise the destination counts
// as local.
constexpr unsigned LocalAS = 3;

class AsyncCopyLower : public ModulePass {
public:
  static char ID;
  AsyncCopyLower() : ModulePass(ID) {}
  StringRef getPassName() const override { return "AsyncCopyLower"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;

private:
  const ComputeInfo *CI = nullptr;
  // True means the loads and stores are in place and the result's uses are replaced, while the
  // call itself still stands for runOnModule to collect. Every false return comes before an
  // instruction is added.
  bool lower(CallInst &Call);
};

} // namespace

char AsyncCopyLower::ID = 0;

bool AsyncCopyLower::lower(CallInst &Call) {
  if (Call.arg_size() != 3)
    return false;
  Value *Dst = Call.getArgOperand(0), *Src = Call.getArgOperand(1);
  auto *Count = dyn_cast<ConstantInt>(Call.getArgOperand(2));
  auto *DstTy = dyn_cast<PointerType>(Dst->getType());
  auto *SrcTy = dyn_cast<PointerType>(Src->getType());
  if (!Count || !DstTy || !SrcTy ||
      DstTy->getPointerElementType() != SrcTy->getPointerElementType())
    return false;
  unsigned Size[3];
  if (!getCommonRequiredWGSize(*CI, Call, Size))
    return false;
  uint32_t Total = Size[0] * Size[1] * Size[2];
  // Groups of fewer than 16 work-items keep the call: 4 x 2 x 1 gives 8 and stops here.
  if (Total < 16)
    return false;
  bool LocalSource = SrcTy->getAddressSpace() == LocalAS;
  Value *Local = LocalSource ? Src : Dst, *Global = LocalSource ? Dst : Src;
  // Both bounds must be met to keep the call: a global pointer aligned to 4 with a local one
  // aligned to 16 is still split.
  if (CI->GetAlignment(Global) >= 4 && CI->GetAlignment(Local) >= 32)
    return false;
  uint32_t Elements = uint32_t(Count->getZExtValue());
  uint32_t PerItem = Elements / Total;
  // 64 elements over 16 items give 4 each; 72 leave a remainder of 8 and stay a call. A count of 0
  // leaves no remainder, so it needs the second test.
  if (Elements % Total != 0 || PerItem == 0)
    return false;

  Module &M = *Call.getModule();
  Function *LocalId = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_ugetlocalid, {});
  if (!LocalId)
    return false;
  IRBuilder<> B(&Call);
  Type *IdxTy = LocalId->getFunctionType()->getParamType(0);
  auto Id = [&](unsigned D) {
    return Utility::CreateCall(B, LocalId, {ConstantInt::get(IdxTy, D)},
                               "lid" + Twine(D));
  };
  // lid0 * y * z + lid1 * z + lid2, dimension 2 fastest; size-1 terms out.
  Value *Index = ConstantInt::get(IdxTy, 0);
  // In a 4 x 2 x 2 group, item (3, 1, 0) gets 3 * 2 * 2 + 1 * 2 + 0 = 14. The indices run from 0
  // to 15 without repeats, so the slices neither overlap nor leave a gap.
  if (Size[0] != 1)
    Index = Id(0);
  Value *Lid1 = nullptr, *Lid2 = nullptr;
  if (Size[1] != 1) {
    Index = B.CreateNUWMul(Index, ConstantInt::get(IdxTy, Size[1]));
    Lid1 = Id(1);
  }
  if (Size[2] != 1) {
    Index = B.CreateNUWMul(Index, ConstantInt::get(IdxTy, Size[2]));
    if (Lid1)
      Lid1 = B.CreateNUWMul(Lid1, ConstantInt::get(IdxTy, Size[2]));
    Lid2 = Id(2);
  }
  if (Lid1)
    Index = B.CreateNUWAdd(Lid1, Index);
  if (Lid2)
    Index = B.CreateNUWAdd(Lid2, Index);
  Value *First =
      B.CreateMul(Index, ConstantInt::get(IdxTy, PerItem), "InstancePtrOffset");
  Type *Elt = SrcTy->getPointerElementType();
  // The loop runs at compile time and emits one load and store pair per element. With PerItem 4,
  // item 14 copies elements 56 to 59.
  for (uint32_t I = 0; I < PerItem; ++I) {
    Value *Offset = B.CreateAdd(First, ConstantInt::get(IdxTy, I));
    Value *From = B.CreateGEP(Elt, Src, Offset);
    Value *To = B.CreateGEP(Elt, Dst, Offset);
    B.CreateStore(B.CreateLoad(Elt, From), To);
  }
  // A call that still has uses cannot be deleted, so readers of the result get a null constant.
  if (!Call.getType()->isVoidTy())
    Call.replaceAllUsesWith(Constant::getNullValue(Call.getType()));
  return true;
}

bool AsyncCopyLower::runOnModule(Module &M) {
  SmallVector<Function *, 2> Copies;
  for (Function &F : M)
    if (kvt::getVxIntrinsic(&F) == kvt::zrc_asynccopy)
      Copies.push_back(&F);
  if (Copies.empty())
    return false;
  CI = &getAnalysis<ComputeInfo>();
  for (Function *F : Copies) {
    Utility::DeleteList Lowered;
    // Lowered calls are gathered, not erased here, because erasing one would change the use list
    // being walked. A call that merely passes F as an argument is skipped.
    for (User *U : F->users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Call->getCalledFunction() == F && lower(*Call))
          Lowered.push_back(Call);
  }
  return true;
}

ModulePass *llvm::createAsyncCopyLowerPass() { return new AsyncCopyLower(); }
