//===- ExpandNewerIntrinsics.cpp - Intrinsics the generator never met -----===//
//
// LLVM 14's optimisers turn compare-and-select idioms, rotates and clamps
// into intrinsics (abs, min/max, funnel shifts, saturating arithmetic) and
// leave hints behind (assume, expect, alias scope declarations). The
// generator translates the instruction forms, so this pass puts them back:
// compares and selects, shifts and or, overflow tests. Hints carry no code
// and go away. The 32-bit bit reverse stays: it is the target's own.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "utility/Lists.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

namespace {

class ExpandNewerIntrinsics : public ModulePass {
public:
  static char ID;
  ExpandNewerIntrinsics() : ModulePass(ID) {}
  StringRef getPassName() const override { return "Expand LLVM 14 intrinsics"; }
  bool runOnModule(Module &M) override;
};

Value *expandMinMax(IRBuilder<> &B, Intrinsic::ID ID, Value *A, Value *C) {
  CmpInst::Predicate P;
  switch (ID) {
  case Intrinsic::smin:
    P = CmpInst::ICMP_SLT;
    break;
  case Intrinsic::smax:
    P = CmpInst::ICMP_SGT;
    break;
  case Intrinsic::umin:
    P = CmpInst::ICMP_ULT;
    break;
  default:
    P = CmpInst::ICMP_UGT;
    break;
  }
  Value *Cmp = B.CreateICmp(P, A, C);
  return B.CreateSelect(Cmp, A, C);
}

Value *expandAbs(IRBuilder<> &B, Value *X) {
  Value *Neg = B.CreateNeg(X);
  Value *NonNeg = B.CreateICmpSGT(X, Constant::getAllOnesValue(X->getType()));
  return B.CreateSelect(NonNeg, X, Neg);
}

// fshl: high half of (Hi:Lo) << S; fshr: low half of (Hi:Lo) >> S, with S
// taken modulo the width. A zero shift would make the other half's shift
// equal the width, which is poison, so it selects the unshifted operand.
Value *expandFunnelShift(IRBuilder<> &B, bool Left, Value *Hi, Value *Lo,
                         Value *Amount) {
  Type *Ty = Hi->getType();
  unsigned W = Ty->getScalarSizeInBits();
  Value *S = isPowerOf2_32(W) ? B.CreateAnd(Amount, ConstantInt::get(Ty, W - 1))
                              : B.CreateURem(Amount, ConstantInt::get(Ty, W));
  Value *Rest = B.CreateSub(ConstantInt::get(Ty, W), S);
  // Operands made one by one: argument evaluation order is unspecified.
  Value *First = Left ? B.CreateShl(Hi, S) : B.CreateLShr(Lo, S);
  Value *Second = Left ? B.CreateLShr(Lo, Rest) : B.CreateShl(Hi, Rest);
  Value *Or = B.CreateOr(First, Second);
  Value *Zero = B.CreateICmpEQ(S, Constant::getNullValue(Ty));
  return B.CreateSelect(Zero, Left ? Hi : Lo, Or);
}

// The saturated value of a signed overflow: the largest value when A is not
// negative, else the smallest.
Value *signedLimit(IRBuilder<> &B, Value *A) {
  Type *Ty = A->getType();
  unsigned W = Ty->getScalarSizeInBits();
  Value *Sign = B.CreateAShr(A, ConstantInt::get(Ty, W - 1));
  return B.CreateXor(Sign, ConstantInt::get(Ty, APInt::getSignedMaxValue(W)));
}

Value *expandSaturating(IRBuilder<> &B, Intrinsic::ID ID, Value *A, Value *C) {
  Type *Ty = A->getType();
  Value *Zero = Constant::getNullValue(Ty);
  switch (ID) {
  case Intrinsic::uadd_sat: {
    Value *Sum = B.CreateAdd(A, C);
    Value *Wrapped = B.CreateICmpULT(Sum, A);
    return B.CreateSelect(Wrapped, Constant::getAllOnesValue(Ty), Sum);
  }
  case Intrinsic::usub_sat: {
    Value *Diff = B.CreateSub(A, C);
    Value *Below = B.CreateICmpULT(A, C);
    return B.CreateSelect(Below, Zero, Diff);
  }
  case Intrinsic::sadd_sat: {
    // Overflow exactly when both operands have the sign the sum lacks.
    Value *Sum = B.CreateAdd(A, C);
    Value *SignA = B.CreateXor(A, Sum);
    Value *SignC = B.CreateXor(C, Sum);
    Value *Ovf = B.CreateICmpSLT(B.CreateAnd(SignA, SignC), Zero);
    Value *Limit = signedLimit(B, A);
    return B.CreateSelect(Ovf, Limit, Sum);
  }
  default: {
    // Overflow exactly when the operands' signs differ and the difference
    // lost A's sign.
    Value *Diff = B.CreateSub(A, C);
    Value *Signs = B.CreateXor(A, C);
    Value *Lost = B.CreateXor(A, Diff);
    Value *Ovf = B.CreateICmpSLT(B.CreateAnd(Signs, Lost), Zero);
    Value *Limit = signedLimit(B, A);
    return B.CreateSelect(Ovf, Limit, Diff);
  }
  }
}

} // namespace

char ExpandNewerIntrinsics::ID = 0;

bool ExpandNewerIntrinsics::runOnModule(Module &M) {
  Utility::DeleteList Deleted;
  SmallPtrSet<Function *, 8> Expanded;
  SmallVector<IntrinsicInst *, 16> Calls;
  for (Function &F : M)
    for (BasicBlock &BB : F)
      for (Instruction &I : BB)
        if (auto *II = dyn_cast<IntrinsicInst>(&I))
          Calls.push_back(II);

  bool Changed = false;
  for (IntrinsicInst *II : Calls) {
    IRBuilder<> B(II);
    Value *New = nullptr;
    Intrinsic::ID ID = II->getIntrinsicID();
    switch (ID) {
    case Intrinsic::abs:
      New = expandAbs(B, II->getArgOperand(0));
      break;
    case Intrinsic::smin:
    case Intrinsic::smax:
    case Intrinsic::umin:
    case Intrinsic::umax:
      New = expandMinMax(B, ID, II->getArgOperand(0), II->getArgOperand(1));
      break;
    case Intrinsic::fshl:
    case Intrinsic::fshr:
      New = expandFunnelShift(B, ID == Intrinsic::fshl, II->getArgOperand(0),
                              II->getArgOperand(1), II->getArgOperand(2));
      break;
    case Intrinsic::uadd_sat:
    case Intrinsic::usub_sat:
    case Intrinsic::sadd_sat:
    case Intrinsic::ssub_sat:
      New = expandSaturating(B, ID, II->getArgOperand(0), II->getArgOperand(1));
      break;
    case Intrinsic::expect:
      New = II->getArgOperand(0);
      break;
    case Intrinsic::assume:
    case Intrinsic::experimental_noalias_scope_decl:
      Expanded.insert(II->getCalledFunction());
      Deleted.push_back(II);
      Changed = true;
      continue;
    default:
      continue;
    }
    // IRBuilder gave the new instructions the call's debug location.
    Expanded.insert(II->getCalledFunction());
    II->replaceAllUsesWith(New);
    Deleted.push_back(II);
    Changed = true;
  }
  Deleted.doIt();
  // The rewritten intrinsics' declarations are of no use any more.
  for (Function &F : make_early_inc_range(M))
    if (F.isIntrinsic() && F.use_empty() && Expanded.count(&F))
      F.eraseFromParent();
  return Changed;
}

ModulePass *llvm::createExpandNewerIntrinsicsPass() {
  return new ExpandNewerIntrinsics();
}
