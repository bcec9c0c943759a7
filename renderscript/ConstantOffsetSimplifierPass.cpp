//===- ConstantOffsetSimplifierPass.cpp - Constants moved outward ---------===//
//
// Element addresses after unrolling look like base + (i + 1) * stride + 4 +
// 8. Distributing constant products and folding chains of constant
// additions leaves base + variable part + one constant, which the generator
// turns into an immediate offset.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "Utility.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Pass.h"

#include <algorithm>
#include <cstdint>

using namespace llvm;

namespace {

class ConstantOffsetSimplifierPass : public FunctionPass {
public:
  static char ID;
  ConstantOffsetSimplifierPass() : FunctionPass(ID) {}

  StringRef getPassName() const override {
    return "Constant Offset Simplifier";
  }
  bool runOnFunction(Function &F) override;
};

char ConstantOffsetSimplifierPass::ID = 0;

// Constants of up to 64 bits: the sums are taken in 64-bit wrap-around.
ConstantInt *smallConstant(Value *V) {
  auto *C = dyn_cast<ConstantInt>(V);
  return C && C->getBitWidth() <= 64 ? C : nullptr;
}

bool isAdd(Value *V) {
  auto *BO = dyn_cast<BinaryOperator>(V);
  return BO && BO->getOpcode() == Instruction::Add;
}

bool isConstantRightAdd(Value *V) {
  return isAdd(V) && smallConstant(cast<BinaryOperator>(V)->getOperand(1));
}

// The base of V's chain of constant-right additions, adding each constant
// to Sum and raising Width to the widest seen.
Value *StripConstantChain(Value *V, uint64_t &Sum, unsigned &Width) {
  while (isConstantRightAdd(V)) {
    auto *BO = cast<BinaryOperator>(V);
    ConstantInt *C = smallConstant(BO->getOperand(1));
    Sum += C->getZExtValue();
    Width = std::max(Width, C->getBitWidth());
    V = BO->getOperand(0);
  }
  return V;
}

BinaryOperator *newAdd(Value *A, Value *B, const Twine &Name, Instruction *At) {
  return BinaryOperator::Create(Instruction::Add, A, B, Name, At);
}

// (y + k) * c becomes y * c + k * c.
bool DistributeConstantProducts(ArrayRef<BasicBlock *> Blocks) {
  struct Pair {
    BinaryOperator *M, *X;
    ConstantInt *C, *K;
    Value *Y;
  };
  SmallVector<Pair, 16> Pairs;
  for (BasicBlock *BB : Blocks)
    for (Instruction &I : *BB) {
      auto *M = dyn_cast<BinaryOperator>(&I);
      if (!M || M->getOpcode() != Instruction::Mul)
        continue;
      unsigned CIdx = smallConstant(M->getOperand(0)) ? 0 : 1;
      ConstantInt *C = smallConstant(M->getOperand(CIdx));
      Value *X = M->getOperand(1 - CIdx);
      if (!C || !isAdd(X))
        continue;
      auto *XA = cast<BinaryOperator>(X);
      unsigned KIdx = smallConstant(XA->getOperand(0)) ? 0 : 1;
      ConstantInt *K = smallConstant(XA->getOperand(KIdx));
      if (!K)
        continue;
      Pairs.push_back({M, XA, C, K, XA->getOperand(1 - KIdx)});
    }
  Utility::DeleteList Deleted;
  for (const Pair &P : Pairs) {
    auto *Mul = BinaryOperator::Create(Instruction::Mul, P.Y, P.C, "", P.M);
    Mul->takeName(P.M);
    Utility::CopyMetaData(P.M, Mul);
    Constant *Product = ConstantInt::get(
        P.M->getType(), P.K->getZExtValue() * P.C->getZExtValue());
    auto *Add = newAdd(Mul, Product, P.X->getName(), P.M);
    Utility::CopyMetaData(P.X, Add);
    P.M->replaceAllUsesWith(Add);
    Deleted.push_back(P.M);
  }
  Deleted.doIt();
  return !Pairs.empty();
}

// ((x + 4) + 8) + y becomes (x + y) + 12.
bool FoldConstantAdditions(ArrayRef<BasicBlock *> Blocks) {
  SmallVector<BinaryOperator *, 16> Adds;
  for (BasicBlock *BB : Blocks)
    for (Instruction &I : *BB)
      if (isAdd(&I) && !I.use_empty() &&
          (isConstantRightAdd(I.getOperand(0)) ||
           isConstantRightAdd(I.getOperand(1))))
        Adds.push_back(cast<BinaryOperator>(&I));
  Utility::ReplaceList Replaced;
  for (BinaryOperator *A : Adds) {
    unsigned IIdx = isConstantRightAdd(A->getOperand(0)) ? 0 : 1;
    Value *I = A->getOperand(IIdx), *O = A->getOperand(1 - IIdx);
    uint64_t Sum = 0;
    unsigned Width = 0;
    Value *Prev;
    if (ConstantInt *OC = smallConstant(O)) {
      Sum += OC->getZExtValue();
      Width = OC->getBitWidth();
      Prev = StripConstantChain(I, Sum, Width);
    } else {
      Prev = newAdd(StripConstantChain(I, Sum, Width), O, "", A);
    }
    // Every constant of one chain has A's type; the sum wraps at its width.
    Replaced.add(A, newAdd(Prev, ConstantInt::get(A->getType(), Sum), "", A));
  }
  Replaced.doIt();
  return !Adds.empty();
}

bool ConstantOffsetSimplifierPass::runOnFunction(Function &F) {
  if (F.isDeclaration())
    return false;
  // Unreachable code may hold an addition that is its own operand; the
  // phases would never end there.
  df_iterator_default_set<BasicBlock *> Reachable;
  for (BasicBlock *BB : depth_first_ext(&F.getEntryBlock(), Reachable))
    (void)BB;
  SmallVector<BasicBlock *, 32> Blocks;
  for (BasicBlock &BB : F)
    if (Reachable.count(&BB))
      Blocks.push_back(&BB);
  bool Changed = false;
  while (true) {
    bool Now = DistributeConstantProducts(Blocks);
    Now |= FoldConstantAdditions(Blocks);
    if (!Now)
      return Changed;
    Changed = true;
  }
}

} // namespace

FunctionPass *llvm::createConstantOffsetSimplifierPass() {
  return new ConstantOffsetSimplifierPass();
}
