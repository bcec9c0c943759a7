//===- LegaliseIntegerWidths.cpp - Odd integer widths in register widths --===//
//
// Induction-variable rewriting and instcombine leave integers of widths the
// registers do not have (an i33 trip-count product, an i24 narrowed mask).
// Each such value is carried in the next register width with its high bits
// clear. Operations that read those bits as a sign (signed compares and
// division, arithmetic shifts, sign extension, signed conversion, GEP
// indices) sign-extend their operands first; operations that can set them
// (add, sub, mul, shl, truncation, conversions) clear them after. A function
// that uses such a width where this pass has no rewrite (memory, calls,
// aggregates, bit casts, widths above 64) is left alone for the generator
// to refuse.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

namespace {

class LegaliseIntegerWidths : public ModulePass {
public:
  static char ID;
  LegaliseIntegerWidths() : ModulePass(ID) {}
  StringRef getPassName() const override { return "Legalise integer widths"; }
  bool runOnModule(Module &M) override;
};

unsigned registerWidth(unsigned N) {
  return N <= 8 ? 8 : N <= 16 ? 16 : N <= 32 ? 32 : 64;
}

// The width of an integer (or integer vector) type that needs promoting,
// or 0.
unsigned oddWidth(const Type *T) {
  const auto *IT = dyn_cast<IntegerType>(T->getScalarType());
  if (!IT)
    return 0;
  unsigned N = IT->getBitWidth();
  return N == 1 || N == 8 || N == 16 || N == 32 || N == 64 ? 0 : N;
}

bool tooWide(const Type *T) {
  const auto *IT = dyn_cast<IntegerType>(T->getScalarType());
  return IT && IT->getBitWidth() > 64;
}

Type *promotedType(Type *T) {
  unsigned N = oddWidth(T);
  if (!N)
    return T;
  Type *E = IntegerType::get(T->getContext(), registerWidth(N));
  if (auto *VT = dyn_cast<VectorType>(T))
    return VectorType::get(E, VT->getElementCount());
  return E;
}

bool promotableIntrinsic(Intrinsic::ID ID) {
  switch (ID) {
  case Intrinsic::umin:
  case Intrinsic::umax:
  case Intrinsic::smin:
  case Intrinsic::smax:
  case Intrinsic::abs:
  case Intrinsic::ctpop:
  case Intrinsic::ctlz:
  case Intrinsic::cttz:
  case Intrinsic::bswap:
  case Intrinsic::bitreverse:
    return true;
  default:
    return false;
  }
}

// Whether I touches an odd width, and whether it does so in a form the
// pass rewrites.
bool touchesOddWidth(const Instruction &I) {
  if (oddWidth(I.getType()))
    return true;
  return any_of(I.operands(),
                [](const Use &U) { return oddWidth(U->getType()) != 0; });
}

bool rewritable(const Instruction &I) {
  if (tooWide(I.getType()))
    return false;
  for (const Use &U : I.operands()) {
    if (tooWide(U->getType()))
      return false;
    // Constant expressions of odd widths are not taken apart here.
    if (oddWidth(U->getType()) && isa<ConstantExpr>(U.get()))
      return false;
  }
  if (!touchesOddWidth(I))
    return true;
  if (isa<BinaryOperator>(I) || isa<ICmpInst>(I) || isa<SelectInst>(I) ||
      isa<PHINode>(I) || isa<FreezeInst>(I) || isa<ExtractElementInst>(I) ||
      isa<InsertElementInst>(I) || isa<ShuffleVectorInst>(I) ||
      isa<GetElementPtrInst>(I) || isa<SwitchInst>(I))
    return true;
  if (const auto *C = dyn_cast<CastInst>(&I))
    return C->getOpcode() != Instruction::BitCast;
  if (const auto *II = dyn_cast<IntrinsicInst>(&I))
    return promotableIntrinsic(II->getIntrinsicID());
  return false;
}

class Legaliser {
public:
  explicit Legaliser(Function &F) : F(F), B(F.getContext()) {}
  void run();

private:
  Value *get(Value *V);
  Value *clearHigh(Value *V, unsigned N);
  Value *signed_(Value *V, unsigned N);
  Value *translate(Instruction &I);
  Value *translateCast(CastInst &C);
  Value *translateIntrinsic(IntrinsicInst &II);

  Function &F;
  IRBuilder<> B;
  DenseMap<Value *, Value *> Promoted;
};

Value *Legaliser::get(Value *V) {
  if (!oddWidth(V->getType()))
    return V;
  auto Found = Promoted.find(V);
  if (Found != Promoted.end())
    return Found->second;
  // Only constants come here: every instruction was translated first (the
  // blocks go in reverse post-order, PHIs filled last).
  auto *C = cast<Constant>(V);
  Type *T = promotedType(C->getType());
  if (isa<UndefValue>(C))
    return Constant::getNullValue(T);
  return ConstantExpr::getZExt(C, T);
}

Value *Legaliser::clearHigh(Value *V, unsigned N) {
  unsigned M = V->getType()->getScalarSizeInBits();
  return N >= M ? V
                : B.CreateAnd(V, ConstantInt::get(V->getType(),
                                                  APInt::getLowBitsSet(M, N)));
}

// V's odd-width value of N bits sign-extended through its register width.
Value *Legaliser::signed_(Value *V, unsigned N) {
  unsigned M = V->getType()->getScalarSizeInBits();
  if (N >= M)
    return V;
  Constant *Shift = ConstantInt::get(V->getType(), M - N);
  return B.CreateAShr(B.CreateShl(V, Shift), Shift);
}

Value *Legaliser::translateCast(CastInst &C) {
  Value *Src = C.getOperand(0);
  unsigned SrcN = oddWidth(Src->getType());
  unsigned DstN = oddWidth(C.getType());
  Type *Dst = promotedType(C.getType());
  Value *S = get(Src);
  switch (C.getOpcode()) {
  case Instruction::ZExt:
    return B.CreateZExtOrTrunc(S, Dst);
  case Instruction::SExt: {
    Value *R = B.CreateSExtOrTrunc(SrcN ? signed_(S, SrcN) : S, Dst);
    return DstN ? clearHigh(R, DstN) : R;
  }
  case Instruction::Trunc: {
    Value *R = B.CreateZExtOrTrunc(S, Dst);
    return DstN ? clearHigh(R, DstN) : R;
  }
  case Instruction::UIToFP:
    return B.CreateUIToFP(S, Dst);
  case Instruction::SIToFP:
    return B.CreateSIToFP(signed_(S, SrcN), Dst);
  case Instruction::FPToUI:
    return clearHigh(B.CreateFPToUI(S, Dst), DstN);
  case Instruction::FPToSI:
    return clearHigh(B.CreateFPToSI(S, Dst), DstN);
  case Instruction::PtrToInt:
    return clearHigh(B.CreatePtrToInt(S, Dst), DstN);
  case Instruction::IntToPtr:
    return B.CreateIntToPtr(S, Dst);
  default:
    llvm_unreachable("bit casts are not rewritten");
  }
}

Value *Legaliser::translateIntrinsic(IntrinsicInst &II) {
  unsigned N = oddWidth(II.getType());
  Value *X = get(II.getArgOperand(0));
  unsigned M = X->getType()->getScalarSizeInBits();
  Intrinsic::ID ID = II.getIntrinsicID();
  auto Call = [&](ArrayRef<Value *> Args) {
    return B.CreateIntrinsic(ID, {X->getType()}, Args);
  };
  switch (ID) {
  case Intrinsic::umin:
  case Intrinsic::umax:
    return Call({X, get(II.getArgOperand(1))});
  case Intrinsic::smin:
  case Intrinsic::smax:
    return clearHigh(
        Call({signed_(X, N), signed_(get(II.getArgOperand(1)), N)}), N);
  case Intrinsic::abs:
    return clearHigh(Call({signed_(X, N), II.getArgOperand(1)}), N);
  case Intrinsic::ctpop:
    return Call({X});
  case Intrinsic::ctlz:
    return B.CreateSub(Call({X, II.getArgOperand(1)}),
                       ConstantInt::get(X->getType(), M - N));
  case Intrinsic::cttz: {
    // A bit just above the value stops the count of a zero at N.
    Value *Stop = ConstantInt::get(X->getType(), APInt::getOneBitSet(M, N));
    return Call({B.CreateOr(X, Stop), II.getArgOperand(1)});
  }
  default: // bswap, bitreverse: the value lands in the high bits
    return B.CreateLShr(Call({X}), ConstantInt::get(X->getType(), M - N));
  }
}

Value *Legaliser::translate(Instruction &I) {
  B.SetInsertPoint(&I);
  B.SetCurrentDebugLocation(I.getDebugLoc());
  if (auto *BO = dyn_cast<BinaryOperator>(&I)) {
    unsigned N = oddWidth(I.getType());
    Value *A = get(BO->getOperand(0));
    Value *C = get(BO->getOperand(1));
    switch (BO->getOpcode()) {
    case Instruction::Add:
    case Instruction::Sub:
    case Instruction::Mul:
    case Instruction::Shl:
      return clearHigh(B.CreateBinOp(BO->getOpcode(), A, C), N);
    case Instruction::AShr:
      return clearHigh(B.CreateAShr(signed_(A, N), C), N);
    case Instruction::SDiv:
    case Instruction::SRem:
      return clearHigh(
          B.CreateBinOp(BO->getOpcode(), signed_(A, N), signed_(C, N)), N);
    default: // and, or, xor, lshr, udiv, urem keep the high bits clear
      return B.CreateBinOp(BO->getOpcode(), A, C);
    }
  }
  if (auto *Cmp = dyn_cast<ICmpInst>(&I)) {
    unsigned N = oddWidth(Cmp->getOperand(0)->getType());
    Value *A = get(Cmp->getOperand(0));
    Value *C = get(Cmp->getOperand(1));
    if (Cmp->isSigned()) {
      A = signed_(A, N);
      C = signed_(C, N);
    }
    return B.CreateICmp(Cmp->getPredicate(), A, C);
  }
  if (auto *C = dyn_cast<CastInst>(&I))
    return translateCast(*C);
  if (auto *II = dyn_cast<IntrinsicInst>(&I))
    return translateIntrinsic(*II);
  if (auto *S = dyn_cast<SelectInst>(&I))
    return B.CreateSelect(get(S->getCondition()), get(S->getTrueValue()),
                          get(S->getFalseValue()));
  if (auto *Fr = dyn_cast<FreezeInst>(&I))
    return B.CreateFreeze(get(Fr->getOperand(0)));
  if (auto *EE = dyn_cast<ExtractElementInst>(&I))
    return B.CreateExtractElement(get(EE->getVectorOperand()),
                                  get(EE->getIndexOperand()));
  if (auto *IE = dyn_cast<InsertElementInst>(&I))
    return B.CreateInsertElement(get(IE->getOperand(0)), get(IE->getOperand(1)),
                                 get(IE->getOperand(2)));
  if (auto *SV = dyn_cast<ShuffleVectorInst>(&I))
    return B.CreateShuffleVector(get(SV->getOperand(0)), get(SV->getOperand(1)),
                                 SV->getShuffleMask());
  if (auto *GEP = dyn_cast<GetElementPtrInst>(&I)) {
    // An index is signed: it takes its sign through the register width.
    SmallVector<Value *, 4> Indices;
    for (Use &Index : GEP->indices()) {
      unsigned N = oddWidth(Index->getType());
      Indices.push_back(N ? signed_(get(Index), N) : Index.get());
    }
    return GEP->isInBounds()
               ? B.CreateInBoundsGEP(GEP->getSourceElementType(),
                                     GEP->getPointerOperand(), Indices)
               : B.CreateGEP(GEP->getSourceElementType(),
                             GEP->getPointerOperand(), Indices);
  }
  auto &SI = cast<SwitchInst>(I);
  auto *T = cast<IntegerType>(promotedType(SI.getCondition()->getType()));
  SI.setCondition(get(SI.getCondition()));
  for (auto Case : SI.cases())
    Case.setValue(ConstantInt::get(
        T->getContext(),
        Case.getCaseValue()->getValue().zext(T->getBitWidth())));
  return nullptr;
}

void Legaliser::run() {
  removeUnreachableBlocks(F);
  SmallVector<Instruction *, 16> Old;
  SmallVector<std::pair<PHINode *, PHINode *>, 8> Phis;
  ReversePostOrderTraversal<Function *> RPO(&F);
  for (BasicBlock *BB : RPO)
    for (Instruction &I : *BB) {
      if (!touchesOddWidth(I))
        continue;
      if (auto *Phi = dyn_cast<PHINode>(&I)) {
        PHINode *New = PHINode::Create(promotedType(Phi->getType()),
                                       Phi->getNumIncomingValues(), "", Phi);
        New->takeName(Phi);
        Promoted[Phi] = New;
        Phis.push_back({Phi, New});
        Old.push_back(Phi);
        continue;
      }
      Value *New = translate(I);
      if (!New) // a switch, rewritten in place
        continue;
      if (oddWidth(I.getType())) {
        Promoted[&I] = New;
      } else {
        New->takeName(&I);
        I.replaceAllUsesWith(New);
      }
      Old.push_back(&I);
    }
  for (auto &P : Phis)
    for (unsigned K = 0, E = P.first->getNumIncomingValues(); K != E; ++K)
      P.second->addIncoming(get(P.first->getIncomingValue(K)),
                            P.first->getIncomingBlock(K));
  for (Instruction *I : Old)
    I->dropAllReferences();
  for (Instruction *I : Old) {
    // Debug records of a dropped value describe it no longer.
    if (!I->use_empty())
      I->replaceAllUsesWith(UndefValue::get(I->getType()));
    I->eraseFromParent();
  }
}

bool legalisable(const Function &F) {
  bool Odd = false;
  for (const Argument &A : F.args())
    if (oddWidth(A.getType()) || tooWide(A.getType()))
      return false;
  if (oddWidth(F.getReturnType()))
    return false;
  for (const BasicBlock &BB : F)
    for (const Instruction &I : BB) {
      if (!rewritable(I))
        return false;
      Odd |= touchesOddWidth(I);
    }
  return Odd;
}

} // namespace

char LegaliseIntegerWidths::ID = 0;

bool LegaliseIntegerWidths::runOnModule(Module &M) {
  bool Changed = false;
  for (Function &F : M) {
    if (F.isDeclaration() || !legalisable(F))
      continue;
    Legaliser(F).run();
    Changed = true;
  }
  return Changed;
}

ModulePass *llvm::createLegaliseIntegerWidthsPass() {
  return new LegaliseIntegerWidths();
}
