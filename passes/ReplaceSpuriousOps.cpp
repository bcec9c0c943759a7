//===- ReplaceSpuriousOps.cpp - Undo what promotion and expansion left ----===//
//
// Integer promotion, address arithmetic and built-in expansion leave work
// the GPU does not need: sign extension as a shift pair, arithmetic widened
// and truncated again, multiply-then-divide pairs in address indices,
// insertions read straight back and conversions that change nothing.
//
// Shift amount masks (x << (y & 31)) stay: in LLVM a shift by the width or
// more is poison, and the 64-bit shifts of the target give 0 for such
// counts, where OpenCL reads only the low bits.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "utility/Lists.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/Local.h"

#include <map>

using namespace llvm;

namespace {

class ReplaceSpuriousOps : public FunctionPass {
public:
  static char ID;
  ReplaceSpuriousOps() : FunctionPass(ID) {}
  StringRef getPassName() const override {
    return "Replace spurious operations";
  }
  bool runOnFunction(Function &F) override;
};

//===-- Sign extension by shifts ------------------------------------------===//

// ashr (shl x, C), C with C 8 or 16 -> sext (trunc x).
bool replaceShiftPair(Instruction &S) {
  if (S.getOpcode() != Instruction::Shl || !S.getType()->isIntegerTy() ||
      !S.hasOneUse())
    return false;
  auto *A = dyn_cast<BinaryOperator>(S.user_back());
  if (!A || A->getOpcode() != Instruction::AShr || A->getOperand(0) != &S)
    return false;
  auto *C = dyn_cast<ConstantInt>(S.getOperand(1));
  if (!C || C != A->getOperand(1))
    return false;
  unsigned Width = S.getType()->getIntegerBitWidth();
  uint64_t Amount = C->getLimitedValue();
  if ((Amount != 8 && Amount != 16) || Amount >= Width)
    return false;
  // Only to the widths the target's registers hold: the generator has no
  // sign extension from 24, 48 or 56 bits.
  unsigned NarrowWidth = Width - unsigned(Amount);
  if (NarrowWidth != 8 && NarrowWidth != 16)
    return false;
  Type *Narrow = IntegerType::get(S.getContext(), NarrowWidth);
  auto *T = CastInst::CreateTruncOrBitCast(S.getOperand(0), Narrow, "", A);
  auto *X = CastInst::CreateSExtOrBitCast(T, S.getType(), "", A);
  Utility::CopyMetaData(&S, T);
  Utility::CopyMetaData(A, X);
  A->replaceAllUsesWith(X);
  RecursivelyDeleteTriviallyDeadInstructions(A);
  return true;
}

bool replaceShiftPairs(Function &F) {
  bool Changed = false;
  for (BasicBlock &BB : F) {
    bool Restart;
    do {
      Restart = false;
      for (Instruction &I : BB)
        if (replaceShiftPair(I)) {
          Restart = Changed = true;
          break;
        }
    } while (Restart);
  }
  return Changed;
}

//===-- Narrowing ---------------------------------------------------------===//

using NarrowMap = std::map<Instruction *, Instruction *>;

// V computed in the type U. trunc distributes over add, sub and mul, and
// over shl when the amount stays below the narrow width. An expression that
// uses one value many times is narrowed once per value, and a chain deeper
// than any promotion leaves is not followed.
class Narrower {
public:
  explicit Narrower(IntegerType *U) : U(U) {}
  Value *narrow(Value *V, unsigned Depth = 0);

private:
  static constexpr unsigned MaxDepth = 32;
  IntegerType *U;
  DenseMap<Value *, Value *> Done;
  Value *compute(Value *V, unsigned Depth);
};

Value *Narrower::narrow(Value *V, unsigned Depth) {
  auto It = Done.find(V);
  if (It != Done.end())
    return It->second;
  Value *N = Depth < MaxDepth ? compute(V, Depth) : nullptr;
  Done[V] = N;
  return N;
}

Value *Narrower::compute(Value *V, unsigned Depth) {
  if (auto *Cast = dyn_cast<CastInst>(V))
    return Cast->getOperand(0)->getType() == U ? Cast->getOperand(0) : nullptr;
  if (auto *C = dyn_cast<ConstantInt>(V))
    return ConstantInt::get(U, C->getValue().trunc(U->getBitWidth()));
  auto *BO = dyn_cast<BinaryOperator>(V);
  if (!BO)
    return nullptr;
  Value *L = narrow(BO->getOperand(0), Depth + 1);
  Value *R = narrow(BO->getOperand(1), Depth + 1);
  if (!L || !R)
    return nullptr;
  switch (BO->getOpcode()) {
  case Instruction::Shl: {
    auto *Amount = dyn_cast<ConstantInt>(BO->getOperand(1));
    if (!Amount || Amount->getValue().uge(U->getBitWidth()))
      return nullptr;
    break;
  }
  case Instruction::Add:
  case Instruction::Sub:
  case Instruction::Mul:
    break;
  default:
    return nullptr;
  }
  if (!BO->hasNoSignedWrap() && !BO->hasNoUnsignedWrap())
    return nullptr;
  return BinaryOperator::Create(BO->getOpcode(), L, R, "", BO);
}

// The value of a division operand before it was sign-extended.
Value *narrowDivisionOperand(Value *V, const NarrowMap &Map) {
  if (auto *SExt = dyn_cast<SExtInst>(V))
    return SExt->getOperand(0);
  if (auto *I = dyn_cast<Instruction>(V)) {
    auto It = Map.find(I);
    if (It != Map.end())
      return It->second;
  }
  return nullptr;
}

// The operands of a narrow division in place of the wide D, or false. A
// narrow division of the smallest value by -1 overflows, which is undefined
// where the wide one was not: one operand must be a constant that rules it
// out (a divisor other than -1, a dividend other than the smallest value).
bool narrowDivisionOperands(Instruction &D, const NarrowMap &Map, Value *&P,
                            Value *&Q) {
  P = narrowDivisionOperand(D.getOperand(0), Map);
  Q = narrowDivisionOperand(D.getOperand(1), Map);
  auto *CP = dyn_cast<ConstantInt>(D.getOperand(0));
  auto *CQ = dyn_cast<ConstantInt>(D.getOperand(1));
  Type *Narrow = P ? P->getType() : Q ? Q->getType() : nullptr;
  if (!Narrow || !Narrow->isIntegerTy())
    return false;
  unsigned Width = Narrow->getIntegerBitWidth();
  auto Fit = [&](ConstantInt *C) -> Value * {
    return C->getValue().isSignedIntN(Width)
               ? ConstantInt::get(Narrow, C->getValue().trunc(Width))
               : nullptr;
  };
  if (!P && CP)
    P = Fit(CP);
  if (!Q && CQ)
    Q = Fit(CQ);
  if (!P || !Q || P->getType() != Q->getType())
    return false;
  auto *NP = dyn_cast<ConstantInt>(P), *NQ = dyn_cast<ConstantInt>(Q);
  return (NQ && !NQ->isMinusOne()) || (NP && !NP->isMinValue(/*Signed=*/true));
}

bool narrowBlock(BasicBlock &BB, NarrowMap &Map) {
  bool Changed = false, TruncsGone = false;
  SmallVector<Instruction *, 32> Work;
  for (Instruction &I : BB)
    Work.push_back(&I);
  for (Instruction *I : Work) {
    if (I->getOpcode() == Instruction::SDiv) {
      Value *P, *Q;
      if (!narrowDivisionOperands(*I, Map, P, Q))
        continue;
      auto *D =
          BinaryOperator::Create(Instruction::SDiv, P, Q, I->getName(), I);
      Utility::CopyMetaData(I, D);
      Map[I] = D;
      Changed = true;
      for (User *U : I->users())
        if (auto *T = dyn_cast<TruncInst>(U))
          if (T->getType() == D->getType()) {
            T->replaceAllUsesWith(D);
            TruncsGone = true;
          }
      continue;
    }
    auto *T = dyn_cast<TruncInst>(I);
    if (!T || T->use_empty() || !T->getType()->isIntegerTy())
      continue;
    Value *N =
        Narrower(cast<IntegerType>(T->getType())).narrow(T->getOperand(0));
    if (!N)
      continue;
    if (auto *NI = dyn_cast<Instruction>(N)) {
      if (!NI->hasName())
        NI->takeName(T);
      Utility::CopyMetaData(T, NI);
    }
    T->replaceAllUsesWith(N);
    Changed = true;
  }
  if (TruncsGone) {
    bool Deleted;
    do {
      Deleted = false;
      for (Instruction &I : BB)
        if (isInstructionTriviallyDead(&I)) {
          I.eraseFromParent();
          Deleted = true;
          break;
        }
    } while (Deleted);
  }
  return Changed;
}

bool narrowArithmetic(Function &F) {
  NarrowMap Map;
  bool Changed = false;
  for (BasicBlock &BB : F)
    Changed |= narrowBlock(BB, Map);
  return Changed;
}

//===-- Address indices ---------------------------------------------------===//

// X when Index is (X * a) / a, (X << k) >> k, (X << k) / 2^k or
// (X * 2^k) >> k and the inner operation cannot wrap in the sense the outer
// one reads it (an index may be unsigned and wrap), else null. 2^k is
// taken in the index's own width.
Value *cancelIndexPair(Value *Index) {
  auto *Outer = dyn_cast<Operator>(Index);
  if (!Outer || !Index->getType()->isIntegerTy())
    return nullptr;
  unsigned OuterOp = Outer->getOpcode();
  bool Signed = OuterOp == Instruction::SDiv || OuterOp == Instruction::AShr;
  bool Division = OuterOp == Instruction::SDiv || OuterOp == Instruction::UDiv;
  if (!Signed && !Division && OuterOp != Instruction::LShr)
    return nullptr;
  auto *Inner = dyn_cast<OverflowingBinaryOperator>(Outer->getOperand(0));
  if (!Inner)
    return nullptr;
  unsigned InnerOp = Inner->getOpcode();
  if (InnerOp != Instruction::Mul && InnerOp != Instruction::Shl)
    return nullptr;
  if (Signed ? !Inner->hasNoSignedWrap() : !Inner->hasNoUnsignedWrap())
    return nullptr;
  Value *By = Outer->getOperand(1), *InnerBy = Inner->getOperand(1);
  bool InnerMul = InnerOp == Instruction::Mul;
  if (Division == InnerMul)
    return By == InnerBy ? Inner->getOperand(0) : nullptr;
  // Division of a shift: divisor 2^amount; shift of a product: multiplier
  // 2^amount. A signed 2^(width - 1) is negative and never cancels.
  auto *OC = dyn_cast<ConstantInt>(By), *IC = dyn_cast<ConstantInt>(InnerBy);
  if (!OC || !IC)
    return nullptr;
  const APInt &Amount = (Division ? IC : OC)->getValue();
  const APInt &Factor = (Division ? OC : IC)->getValue();
  unsigned Width = Factor.getBitWidth();
  if (Amount.uge(Width - (Signed ? 1 : 0)))
    return nullptr;
  if (Factor != APInt::getOneBitSet(Width, unsigned(Amount.getZExtValue())))
    return nullptr;
  return Inner->getOperand(0);
}

bool cancelIndexPairs(Function &F) {
  bool Changed = false;
  for (Instruction &I : instructions(F))
    if (auto *GEP = dyn_cast<GetElementPtrInst>(&I))
      for (Use &Idx : GEP->indices())
        if (Value *X = cancelIndexPair(Idx.get())) {
          Idx.set(X);
          Changed = true;
        }
  return Changed;
}

//===-- Insertion forwarding ----------------------------------------------===//

bool forwardInsertions(Function &F) {
  SmallVector<Instruction *, 16> Dead;
  for (Instruction &I : instructions(F)) {
    auto *E = dyn_cast<InsertElementInst>(&I);
    if (!E)
      continue;
    Value *V = E->getOperand(0), *A = E->getOperand(1), *Idx = E->getOperand(2);
    SmallVector<User *, 8> Users(E->users());
    for (User *U : Users) {
      if (auto *X = dyn_cast<ExtractElementInst>(U)) {
        if (X->getIndexOperand() == Idx && X->getType() == A->getType()) {
          X->replaceAllUsesWith(A);
          Dead.push_back(X);
        }
      } else if (auto *Next = dyn_cast<InsertElementInst>(U)) {
        if (Next->getOperand(2) == Idx && Next->getOperand(0) == E)
          Next->setOperand(0, V);
      }
    }
    if (E->use_empty() || llvm::all_of(E->users(), [&](User *U) {
          return llvm::is_contained(Dead, U);
        }))
      Dead.push_back(E);
  }
  for (Instruction *I : llvm::reverse(Dead)) {
    I->replaceAllUsesWith(UndefValue::get(I->getType()));
    I->eraseFromParent();
  }
  return !Dead.empty();
}

//===-- Conversion calls --------------------------------------------------===//

// A convert_ built-in taken apart: the destination, _sat, the rounding.
struct Conversion {
  bool Saturating = false;
  bool Unsigned = false;
};

bool parseConversion(const CallInst &CI, Conversion &Out) {
  const Function *Callee = CI.getCalledFunction();
  if (!Callee || CI.arg_size() != 1)
    return false;
  StringRef Bare = Utility::DemangleFunctionName(Callee->getName());
  if (Bare.size() < 8 || !Bare.consume_front("convert_"))
    return false;
  StringRef Dest = Bare.take_while([](char C) { return C != '_'; });
  StringRef Rest = Bare.drop_front(Dest.size());
  Out.Saturating = Rest.consume_front("_sat");
  if (!Rest.empty() && Rest != "_rte" && Rest != "_rtz" && Rest != "_rtp" &&
      Rest != "_rtn")
    return false;
  Out.Unsigned = Dest.startswith("u");
  return true;
}

// Converting T to M and back gives every value of T again.
bool roundTripExact(Type *T, Type *M) {
  Type *TE = Utility::GetPrimitiveType(T), *ME = Utility::GetPrimitiveType(M);
  if (TE == ME)
    return true;
  if (TE->isDoubleTy() || TE->isFloatTy())
    return false;
  if (TE->isHalfTy())
    return ME->isFloatTy() || ME->isDoubleTy();
  if (!TE->isIntegerTy())
    return false;
  unsigned N = TE->getIntegerBitWidth();
  if (ME->isFloatTy())
    return N <= 16;
  if (ME->isDoubleTy())
    return N <= 32;
  if (ME->isFloatingPointTy())
    return N <= 8;
  return ME->isIntegerTy() && ME->getIntegerBitWidth() > N;
}

// M holds every integer value of T.
bool widensInteger(Type *T, Type *M) {
  Type *TE = Utility::GetPrimitiveType(T), *ME = Utility::GetPrimitiveType(M);
  return TE->isIntegerTy() && ME->isIntegerTy() &&
         ME->getIntegerBitWidth() > TE->getIntegerBitWidth();
}

// The source of a conversion counts as unsigned by its last parameter code.
bool sourceUnsigned(const CallInst &CI) {
  StringRef Name = Utility::DemangleFunctionName(
      CI.getCalledFunction()->getName(), /*KeepParameterCodes=*/true);
  if (Name.empty())
    return false;
  char Last = Name.back();
  return Last == 't' || Last == 'j' || Last == 'm' ||
         (Last == 'h' && !Name.drop_back().endswith("D"));
}

bool removeConversions(Function &F) {
  SmallVector<Instruction *, 16> Dead;
  for (Instruction &I : instructions(F)) {
    auto *C = dyn_cast<CallInst>(&I);
    Conversion Outer;
    if (!C || !parseConversion(*C, Outer))
      continue;
    Value *X = C->getArgOperand(0);
    auto *XC = dyn_cast<CallInst>(X);
    Conversion Inner;
    if (XC && parseConversion(*XC, Inner) &&
        XC->getArgOperand(0)->getType() == C->getType()) {
      // A saturating conversion clamps values the round trip must keep:
      // convert_uchar_sat(convert_int(c)) is 0 for c = -1, and
      // convert_uint(convert_int_sat(u)) loses the values above INT_MAX.
      bool Clamps =
          Outer.Saturating ||
          (Inner.Saturating && !widensInteger(C->getType(), XC->getType()));
      if (!Clamps && roundTripExact(C->getType(), XC->getType())) {
        C->replaceAllUsesWith(XC->getArgOperand(0));
        Dead.push_back(C);
      }
      continue;
    }
    if (X->getType() == C->getType() && Outer.Unsigned == sourceUnsigned(*C)) {
      C->replaceAllUsesWith(X);
      Dead.push_back(C);
    }
  }
  for (Instruction *I : llvm::reverse(Dead))
    I->eraseFromParent();
  return !Dead.empty();
}

} // namespace

char ReplaceSpuriousOps::ID = 0;

bool ReplaceSpuriousOps::runOnFunction(Function &F) {
  bool Changed = replaceShiftPairs(F);
  Changed |= narrowArithmetic(F);
  Changed |= cancelIndexPairs(F);
  Changed |= forwardInsertions(F);
  Changed |= removeConversions(F);
  return Changed;
}

FunctionPass *llvm::createReplaceSpuriousOpsPass() {
  return new ReplaceSpuriousOps();
}
