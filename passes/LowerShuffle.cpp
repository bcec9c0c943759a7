//===- LowerShuffle.cpp - Element accesses and shuffles the generator takes
//===//
//
// The generator addresses vector lanes by constant index only. An element
// access at a variable index goes through a stack copy of the vector viewed
// as an array, and the OpenCL shuffle and shuffle2 built-ins with a constant
// mask become shufflevector. OpenCL reads only the low bits of each mask
// element, so constant elements are reduced to the lanes they select.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "utility/Lists.h"
#include "utility/Names.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

class LowerShuffle : public FunctionPass {
public:
  static char ID;
  LowerShuffle() : FunctionPass(ID) {}
  bool runOnFunction(Function &F) override;
};

// A lane access at a variable index into a fixed-width vector.
bool hasVariableIndex(const Instruction &I, Type *VecTy, unsigned Op) {
  return isa<FixedVectorType>(VecTy) && !isa<ConstantInt>(I.getOperand(Op));
}

// The bare built-in name of a direct call, or "".
StringRef calleeName(const CallInst &CI) {
  const Function *Callee = CI.getCalledFunction();
  return Callee ? Utility::DemangleFunctionName(Callee->getName()) : "";
}

// A stack copy of the vector, and the copy seen as an array.
struct Slot {
  AllocaInst *Alloca;
  Value *Array;
};

Slot makeSlot(Function &F, FixedVectorType *VT, IRBuilder<> &B) {
  IRBuilder<> Entry(&*F.getEntryBlock().getFirstInsertionPt());
  AllocaInst *A = Entry.CreateAlloca(VT);
  Type *ArrTy = ArrayType::get(VT->getElementType(), VT->getNumElements());
  Value *Array =
      B.Insert(CastInst::CreatePointerCast(A, ArrTy->getPointerTo()));
  return {A, Array};
}

Value *elementPointer(IRBuilder<> &B, const Slot &S, Value *Index) {
  Type *ArrTy = S.Array->getType()->getPointerElementType();
  return B.Insert(GetElementPtrInst::Create(
      ArrTy, S.Array, {ConstantInt::get(Index->getType(), 0), Index}));
}

// The mask lanes with each element reduced modulo Lanes, or false when an
// element is neither an integer nor undefined.
bool reduceMask(Constant *Mask, unsigned Lanes, SmallVectorImpl<int> &Out) {
  auto *MT = dyn_cast<FixedVectorType>(Mask->getType());
  if (!MT)
    return false;
  for (unsigned I = 0, E = MT->getNumElements(); I != E; ++I) {
    Constant *Elt = Mask->getAggregateElement(I);
    if (Elt && isa<UndefValue>(Elt)) {
      Out.push_back(UndefMaskElem);
      continue;
    }
    auto *C = dyn_cast_or_null<ConstantInt>(Elt);
    if (!C)
      return false;
    Out.push_back(int(C->getValue().urem(Lanes)));
  }
  return true;
}

// shuffle(x, m) and shuffle2(x, y, m) with a constant m, or null.
Value *lowerShuffleCall(CallInst &CI, bool Two) {
  Value *X = CI.getArgOperand(0);
  auto *XT = dyn_cast<FixedVectorType>(X->getType());
  auto *Mask = dyn_cast<Constant>(CI.getArgOperand(Two ? 2 : 1));
  if (!XT || !Mask)
    return nullptr;
  Value *Y = Two ? CI.getArgOperand(1) : UndefValue::get(XT);
  if (Y->getType() != XT)
    return nullptr;
  SmallVector<int, 16> Lanes;
  if (!reduceMask(Mask, XT->getNumElements() * (Two ? 2 : 1), Lanes))
    return nullptr;
  auto *SV = new ShuffleVectorInst(X, Y, Lanes, "", &CI);
  if (SV->getType() != CI.getType()) {
    SV->eraseFromParent();
    return nullptr;
  }
  return SV;
}

} // namespace

char LowerShuffle::ID = 0;

bool LowerShuffle::runOnFunction(Function &F) {
  SmallVector<InsertElementInst *, 8> Inserts;
  SmallVector<ExtractElementInst *, 8> Extracts;
  SmallVector<CallInst *, 8> Shuffles, Shuffles2;
  for (Instruction &I : instructions(F)) {
    if (auto *IE = dyn_cast<InsertElementInst>(&I)) {
      if (hasVariableIndex(*IE, IE->getType(), 2))
        Inserts.push_back(IE);
    } else if (auto *EE = dyn_cast<ExtractElementInst>(&I)) {
      if (hasVariableIndex(*EE, EE->getVectorOperandType(), 1))
        Extracts.push_back(EE);
    } else if (auto *CI = dyn_cast<CallInst>(&I)) {
      StringRef Name = calleeName(*CI);
      if (Name == "shuffle" && CI->arg_size() == 2 &&
          isa<Constant>(CI->getArgOperand(1)))
        Shuffles.push_back(CI);
      else if (Name == "shuffle2" && CI->arg_size() == 3 &&
               isa<Constant>(CI->getArgOperand(2)))
        Shuffles2.push_back(CI);
    }
  }
  if (Inserts.empty() && Extracts.empty() && Shuffles.empty() &&
      Shuffles2.empty())
    return false;

  Utility::ReplaceList Replace;
  Replace.mDeferredDelete = true;
  for (InsertElementInst *IE : llvm::reverse(Inserts)) {
    auto *VT = cast<FixedVectorType>(IE->getType());
    IRBuilder<> B(IE);
    Slot S = makeSlot(F, VT, B);
    B.CreateStore(IE->getOperand(0), S.Alloca);
    B.CreateStore(IE->getOperand(1), elementPointer(B, S, IE->getOperand(2)));
    Replace.add(IE, B.CreateLoad(VT, S.Alloca));
  }
  for (ExtractElementInst *EE : llvm::reverse(Extracts)) {
    auto *VT = cast<FixedVectorType>(EE->getVectorOperandType());
    IRBuilder<> B(EE);
    Slot S = makeSlot(F, VT, B);
    B.CreateStore(EE->getVectorOperand(), S.Alloca);
    Replace.add(EE, B.CreateLoad(VT->getElementType(),
                                 elementPointer(B, S, EE->getIndexOperand())));
  }
  for (CallInst *CI : llvm::reverse(Shuffles))
    if (Value *New = lowerShuffleCall(*CI, false))
      Replace.add(CI, New);
  for (CallInst *CI : llvm::reverse(Shuffles2))
    if (Value *New = lowerShuffleCall(*CI, true))
      Replace.add(CI, New);
  Replace.doIt();
  return true;
}

FunctionPass *llvm::createLowerShufflePass() { return new LowerShuffle(); }
