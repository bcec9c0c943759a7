//===- LLVMIRWriterBlocks.cpp - Structured control flow and its PHIs ------===//
//
// If/Else/EndIf and While/EndWhile are paired host calls; the code between
// them runs once and emits the branch or the loop body. Writes of vars are
// recorded per block, and the joins and loop headers get their PHIs from
// that record rather than from an SSA construction over the finished CFG.
//
// Loop headers get one PHI per live var when the loop opens, and those the
// body leaves unchanged are folded away when it closes: reads in the body
// then never need to be redirected by value, which would confuse two vars
// holding the same value.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace LLVMIRWriter {
namespace Internal {

Block::Block(llvm::Function &Fn, Block *P, BlockType T, bool Relaxed)
    : Type(T), Parent(P), F(&Fn),
      CurrentBB(BasicBlock::Create(Fn.getContext(), "", &Fn)), IRB(CurrentBB) {
  FMWord = BuiltinsWriterPass::GetFlags().FastMath ? 31u : 0u;
  if (Relaxed)
    FMWord |= 32u;
}

Block::~Block() {
  for (Block *B : Retired)
    delete B;
}

Block *Block::GetCurrBlock() {
  Block *B = this;
  while (B->OpenChild)
    B = B->OpenChild;
  return B;
}

Value *Block::FindRegisterWrite(const Register *R) const {
  for (const Block *B = this; B; B = B->Parent) {
    auto It = B->Writes.find(R);
    if (It != B->Writes.end())
      return It->second;
  }
  return nullptr;
}

bool Block::BlockIsChild(const BasicBlock *BB) const {
  if (BB == CurrentBB || is_contained(EarlierBBs, BB))
    return true;
  for (const Block *C : Children)
    if (C->BlockIsChild(BB))
      return true;
  for (const Block *C : Retired)
    if (C->BlockIsChild(BB))
      return true;
  return false;
}

void Block::SetCurrentBB(BasicBlock *BB) {
  EarlierBBs.push_back(CurrentBB);
  CurrentBB = BB;
  IRB.SetInsertPoint(BB);
}

Function::Function(llvm::Function &F, bool Relaxed)
    : LLVMFunc(&F), Root(F, nullptr, FunctionBody, Relaxed) {}

Function::~Function() = default;

Block *Function::GetInnermost() { return Root.GetCurrBlock(); }

BasicBlock *Function::GetLLVMBlock() { return GetInnermost()->CurrentBB; }

IRBuilder<> &Function::GetIRBuilder() { return GetInnermost()->IRB; }

void Function::RegisterWasWritten(Register &R) {
  GetInnermost()->Writes[&R] = R.GetValue();
}

void Function::RegisterWasDeleted(Register &R) {
  GetInnermost()->Writes.erase(&R);
}

Block *Function::FindOwnerOfInnermost() {
  Block *B = &Root;
  while (B->OpenChild && B->OpenChild->OpenChild)
    B = B->OpenChild;
  return B->OpenChild ? B : nullptr;
}

void Function::StartBlock(BlockType Type) {
  // Else: the If's false target becomes the open branch.
  Block *B = FindOwnerOfInnermost();
  if (!B || !B->Next)
    return;
  Block *E = B->Next;
  E->Type = Type;
  B->OpenChild = E;
  B->Children.push_back(E);
  B->Next = new Block(*LLVMFunc, B, Type, false);
}

void Function::StartBlock(BlockType Type, const Register &Cond) {
  if (Type == WhileBlock)
    HandleWhileLoopStart(Cond);
  else
    HandleIfElseBlockStart(Cond);
}

void Function::HandleIfElseBlockStart(const Register &Cond) {
  Block *B = GetInnermost();
  auto *A = new Block(*LLVMFunc, B, IfBlock, false);
  B->OpenChild = A;
  B->Children.push_back(A);
  if (!B->Next)
    B->Next = new Block(*LLVMFunc, B, IfBlock, false);
  if (!B->Merge)
    B->Merge = new Block(*LLVMFunc, B, B->Type, false);
  B->IRB.CreateCondBr(Cond.GetValue(), A->CurrentBB, B->Next->CurrentBB);
}

void Function::CloseBranch(Block *B, Block *X) {
  BasicBlock *BB = X->CurrentBB;
  Instruction *T = BB->empty() ? nullptr : &BB->back();
  if (!T || !(isa<ReturnInst>(T) || isa<BranchInst>(T)))
    X->IRB.CreateBr(B->Merge->CurrentBB);
}

void Function::RestoreRegisters(Block *B, Block *X) {
  for (auto &W : X->Writes) {
    auto *R = const_cast<Register *>(W.first);
    if (Value *Before = B->FindRegisterWrite(R)) {
      bool U = R->IsUnsigned();
      *R = U ? Register(Before).AsUnsigned() : Register(Before);
    }
  }
}

void Function::EndBlock(BlockType Type) {
  Block *B = FindOwnerOfInnermost();
  if (!B)
    return;
  if (Type == WhileBlock)
    HandleWhileLoopEnd(B);
  else
    HandleIfElseBlockEnd(B, Type);
}

void Function::HandleIfElseBlockEnd(Block *B, BlockType Type) {
  Block *X = B->OpenChild;
  CloseBranch(B, X);
  // The next branch must see the values from before. At the end the join's
  // PHIs decide; a var only returned branches wrote is its earlier value.
  RestoreRegisters(B, X);
  if (Type != IfBlock)
    return;

  BasicBlock *NextBB = B->Next->CurrentBB;
  BasicBlock *MergeBB = B->Merge->CurrentBB;
  NextBB->replaceAllUsesWith(MergeBB);
  NextBB->eraseFromParent();

  if (pred_empty(MergeBB)) {
    MergeBB->eraseFromParent();
  } else {
    B->IRB.SetInsertPoint(MergeBB);
    EmitPhiInst(B);
    B->EarlierBBs.push_back(B->CurrentBB);
    B->CurrentBB = MergeBB;
  }

  delete B->Merge;
  delete B->Next;
  B->Merge = B->Next = B->OpenChild = nullptr;
  B->Retired.append(B->Children.begin(), B->Children.end());
  B->Children.clear();
}

void Function::EmitPhiInst(Block *B) {
  // Per var, the (value, block) pairs of the incoming edges.
  std::map<const Register *, SmallVector<std::pair<Value *, Block *>, 4>>
      Entries;
  for (Block *X : B->Children)
    for (auto &W : X->Writes)
      Entries[W.first].push_back({W.second, X});

  size_t N = B->Children.size();
  bool LastIsElse = B->Children.back()->Type == ElseBlock;
  for (auto &E : Entries) {
    auto &List = E.second;
    if (List.size() > N || (List.size() == N && LastIsElse))
      continue;
    Value *Before = B->FindRegisterWrite(E.first);
    if (!Before)
      continue;
    for (Block *X : B->Children) {
      bool Has = false;
      for (auto &P : List)
        Has |= P.second == X;
      if (!Has)
        List.push_back({Before, X});
    }
    if (!LastIsElse)
      List.push_back({Before, B});
  }

  BasicBlock *MergeBB = B->Merge->CurrentBB;
  SmallPtrSet<BasicBlock *, 8> Preds(pred_begin(MergeBB), pred_end(MergeBB));
  for (auto &E : Entries) {
    // Branches that returned are no predecessors.
    SmallVector<std::pair<Value *, BasicBlock *>, 4> In;
    for (auto &P : E.second)
      if (Preds.count(P.second->CurrentBB))
        In.push_back({P.first, P.second->CurrentBB});
    if (E.second.size() < 2 || In.empty())
      continue;
    auto *R = const_cast<Register *>(E.first);
    bool U = R->IsUnsigned();
    Value *V;
    if (In.size() == 1) {
      V = In.front().first;
    } else {
      PHINode *Phi = B->IRB.CreatePHI(R->GetType(), In.size());
      for (auto &P : In)
        Phi->addIncoming(P.first, P.second);
      V = Phi;
    }
    *R = U ? Register(V).AsUnsigned() : Register(V);
    B->Writes[R] = V;
  }
}

void Function::HandleWhileLoopStart(const Register &Cond) {
  Block *I = GetInnermost();
  auto *H = new Block(*LLVMFunc, I, WhileBlock, false);
  auto *Body = new Block(*LLVMFunc, I, WhileBlock, false);
  auto *Exit = new Block(*LLVMFunc, I, WhileBlock, false);
  I->Children.append({H, Body, Exit});
  I->OpenChild = Body;
  I->Merge = I->Next = Exit;
  I->IRB.CreateBr(H->CurrentBB);

  // One PHI per live var; the innermost record of a var wins.
  std::map<const Register *, Value *> Live;
  for (Block *S = I; S; S = S->Parent)
    for (auto &W : S->Writes)
      Live.insert(W);
  SmallPtrSet<Value *, 16> VarValues;
  for (auto &L : Live) {
    auto *R = const_cast<Register *>(L.first);
    VarValues.insert(R->GetValue());
    PHINode *Phi = H->IRB.CreatePHI(R->GetType(), 2);
    Phi->addIncoming(R->GetValue(), I->CurrentBB);
    H->LoopPhis.push_back({R, Phi});
  }

  // The comparison and the casts that only it uses are evaluated per
  // iteration; what they were computed from stays before the loop.
  if (auto *C = dyn_cast<Instruction>(Cond.GetValue())) {
    if (C->use_empty() && !VarValues.count(C)) {
      for (unsigned Op = 0; Op < 2 && Op < C->getNumOperands(); ++Op)
        if (auto *Cast = dyn_cast<CastInst>(C->getOperand(Op)))
          if (Cast->hasOneUse() && !VarValues.count(Cast) &&
              !is_contained(H->LoopCondition, Cast)) {
            Cast->removeFromParent();
            H->CurrentBB->getInstList().push_back(Cast);
            H->LoopCondition.push_back(Cast);
          }
      C->removeFromParent();
      H->CurrentBB->getInstList().push_back(C);
      H->LoopCondition.push_back(C);
    }
  }
  H->IRB.SetInsertPoint(H->CurrentBB);
  H->IRB.CreateCondBr(Cond.GetValue(), Body->CurrentBB, Exit->CurrentBB);

  for (auto &P : H->LoopPhis) {
    bool U = P.first->IsUnsigned();
    *P.first = U ? Register(P.second).AsUnsigned() : Register(P.second);
    Body->Writes[P.first] = P.second;
  }
}

void Function::HandleWhileLoopEnd(Block *I) {
  Block *H = I->Children[0], *Body = I->Children[1], *Exit = I->Children[2];
  Body->IRB.CreateBr(H->CurrentBB);
  BasicBlock *Latch = Body->CurrentBB;

  // Operands of the moved condition read the var's value per iteration;
  // among vars holding the same value, one the loop changes wins.
  std::map<Value *, PHINode *> ByBefore;
  for (auto &P : H->LoopPhis) {
    Value *Back = P.first->GetValue();
    Value *Before = P.second->getIncomingValue(0);
    bool Changes = Back != P.second;
    auto It = ByBefore.find(Before);
    if (It == ByBefore.end())
      ByBefore[Before] = P.second;
    else if (Changes)
      It->second = P.second;
    P.second->addIncoming(Back, Latch);
  }
  for (Instruction *C : H->LoopCondition)
    for (Use &U : C->operands()) {
      auto It = ByBefore.find(U.get());
      if (It != ByBefore.end())
        U.set(It->second);
    }

  for (auto &P : H->LoopPhis) {
    Register *R = P.first;
    PHINode *Phi = P.second;
    Value *Before = Phi->getIncomingValue(0);
    bool U = R->IsUnsigned();
    if (Phi->getIncomingValue(1) == Phi) {
      Phi->replaceAllUsesWith(Before);
      Phi->eraseFromParent();
      *R = U ? Register(Before).AsUnsigned() : Register(Before);
      continue;
    }
    *R = U ? Register(Phi).AsUnsigned() : Register(Phi);
    I->Writes[R] = Phi;
  }

  I->EarlierBBs.push_back(I->CurrentBB);
  I->CurrentBB = Exit->CurrentBB;
  I->IRB.SetInsertPoint(I->CurrentBB);
  I->Retired.append({H, Body, Exit});
  I->Children.clear();
  I->Merge = I->Next = I->OpenChild = nullptr;
}

} // namespace Internal

namespace Inst {

namespace {
// Moves I to the end of To after the casts of From that only it uses.
void moveWithCasts(Instruction *I, BasicBlock *From, BasicBlock *To) {
  for (Value *Op : I->operands())
    if (auto *Cast = dyn_cast<CastInst>(Op))
      if (Cast->hasOneUse() && Cast->getParent() == From)
        moveWithCasts(Cast, From, To);
  I->removeFromParent();
  To->getInstList().push_back(I);
}

Internal::Function *fn() {
  return llvm::BuiltinsWriterPass::GetCurrentFunction();
}
} // namespace

void If(const Register &Cond) { fn()->StartBlock(Internal::IfBlock, Cond); }

void ElseIf(const Register &Cond) {
  // An Else holding an If, closed by the one EndIf. The condition was
  // computed where the writer stood, in the finished branch: an unused
  // comparison moves into the Else, with the casts only it uses.
  fn()->EndBlock(Internal::ElseIfBlock);
  fn()->StartBlock(Internal::ElseBlock);
  fn()->GetInnermost()->ChainedElse = true;
  if (auto *C = dyn_cast<Instruction>(Cond.GetValue()))
    if (C->use_empty())
      moveWithCasts(C, C->getParent(), fn()->GetLLVMBlock());
  fn()->StartBlock(Internal::IfBlock, Cond);
}

void Else() {
  fn()->EndBlock(Internal::ElseBlock);
  fn()->StartBlock(Internal::ElseBlock);
}

void EndIf() {
  fn()->EndBlock(Internal::IfBlock);
  for (Internal::Block *B = fn()->GetInnermost(); B->ChainedElse;
       B = fn()->GetInnermost()) {
    B->ChainedElse = false;
    fn()->EndBlock(Internal::IfBlock);
  }
}

void While(const Register &Cond) {
  fn()->StartBlock(Internal::WhileBlock, Cond);
}

void EndWhile() { fn()->EndBlock(Internal::WhileBlock); }

} // namespace Inst
} // namespace LLVMIRWriter
