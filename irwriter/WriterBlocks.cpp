//===- WriterBlocks.cpp - Toolkit structured blocks -----------------------===//
//
// Each construct pushes {first, second} on the open-block stack:
//   if      {exit, else (cleared by Else)}
//   for     {increment, exit}
//   while   {head, exit}
//   switch  {block ending in the switch, exit}
// Nothing is kept in registers across blocks, so no PHIs are made.
//
//===----------------------------------------------------------------------===//

#include "BuiltinClassWriter.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

// Builds branches, loops and switches as basic blocks around a moving insert point. An opening
// call creates its blocks and pushes an entry; the matching closing call pops it, ends the current
// block and moves the builder to the exit. Constructs must close in reverse order of opening,
// because Else, SwitchCase and Default look only at the top entry. Break alone searches further
// down, past enclosing ifs.
void branchIfOpen(IRBuilder<> &B, BasicBlock *To) {
  if (!B.GetInsertBlock()->getTerminator())
    B.CreateBr(To);
}

} // namespace

// Ends the current block by jumping to Target, or removes it and points its users at Target. After
// a removal the builder still refers to the erased block, so the caller must set a new insert
// point at once.
void BuiltinClassWriter::closeInto(BasicBlock *Target) {
  BasicBlock *Current = Builder.GetInsertBlock();
  if (Current->getTerminator())
    return;
  // An empty block is dropped; the entry block never is.
  if (Current->empty() && Current != &F->getEntryBlock()) {
    Current->replaceAllUsesWith(Target);
    Current->eraseFromParent();
  } else {
    Builder.CreateBr(Target);
  }
}

void BuiltinClassWriter::If(const WriterValue &C) {
  BasicBlock *Current = Builder.GetInsertBlock();
  BasicBlock *Then = CreateBlock("IfBranch");
  BasicBlock *Else = CreateBlock("ElseBranch");
  Then->moveAfter(Current);
  Else->moveAfter(Then);
  Builder.CreateCondBr(C.GetValue(), Then, Else);
  Builder.SetInsertPoint(Then);
  // The exit is parked at the end of the function and moved into place by EndIf, once the last
  // block of the body is known.
  BasicBlock *Exit = BasicBlock::Create(F->getContext(), "IfExit", F);
  OpenBlocks.push_back({Exit, Else, Construct::If});
}

void BuiltinClassWriter::Else() {
  auto &Top = OpenBlocks.back();
  BasicBlock *ElseBB = Top.second;
  // Null tells EndIf that the else block is in use and must not be erased.
  Top.second = nullptr;
  ElseBB->moveAfter(Builder.GetInsertBlock());
  branchIfOpen(Builder, Top.first);
  Builder.SetInsertPoint(ElseBB);
}

void BuiltinClassWriter::EndIf() {
  auto [Exit, ElseBB, Kind] = OpenBlocks.pop_back_val();
  (void)Kind;
  // This must come before closeInto, which may erase the block used here as the anchor.
  Exit->moveAfter(Builder.GetInsertBlock());
  closeInto(Exit);
  Builder.SetInsertPoint(Exit);
  // No Else was called, so the false edge of the branch goes straight to the exit and the unused
  // block is dropped.
  if (ElseBB) {
    ElseBB->replaceAllUsesWith(Exit);
    ElseBB->eraseFromParent();
  }
}

// The counter must be stored before the call. It lives in a stack variable, so the test and the
// step each work on its current value: from 0 with bound 4 and step 1 the body runs for 0, 1, 2
// and 3. Returns the targets for continuing and for leaving.
std::pair<BasicBlock *, BasicBlock *>
BuiltinClassWriter::For(WriterStackVar &Counter, const WriterOperand &Bound,
                        const WriterOperand &Step, const Twine &Prefix) {
  LLVMContext &Ctx = F->getContext();
  BasicBlock *Current = Builder.GetInsertBlock();
  BasicBlock *Head = BasicBlock::Create(Ctx, Prefix + "Entry", F);
  BasicBlock *Body = BasicBlock::Create(Ctx, Prefix + "Body", F);
  BasicBlock *Increment = BasicBlock::Create(Ctx, Prefix + "Increment", F);
  BasicBlock *Exit = CreateBlock(Prefix + "Exit");
  Head->moveAfter(Current);
  Body->moveAfter(Head);
  Increment->moveAfter(Body);
  Builder.CreateBr(Head);

  Builder.SetInsertPoint(Head);
  Builder.CreateCondBr(Counter.CmpLT(Bound).GetValue(), Body, Exit);
  Builder.SetInsertPoint(Increment);
  Counter.Store(Counter.Add(Step));
  Builder.CreateBr(Head);

  Builder.SetInsertPoint(Body);
  OpenBlocks.push_back({Increment, Exit, Construct::Loop});
  return {Increment, Exit};
}

BasicBlock *
BuiltinClassWriter::While(const std::function<WriterRegister()> &Condition,
                          const Twine &Prefix) {
  BasicBlock *Current = Builder.GetInsertBlock();
  BasicBlock *Head = CreateBlock(Prefix + "Head");
  BasicBlock *Body = CreateBlock(Prefix + "Body");
  BasicBlock *Exit = CreateBlock(Prefix + "Exit");
  Head->moveAfter(Current);
  Body->moveAfter(Head);
  Exit->moveAfter(Body);
  Builder.CreateBr(Head);
  Builder.SetInsertPoint(Head);
  // Called with the builder in the head, so whatever the condition emits runs again before each
  // iteration.
  WriterRegister C = Condition();
  Builder.CreateCondBr(C.GetValue(), Body, Exit);
  Builder.SetInsertPoint(Body);
  OpenBlocks.push_back({Head, Exit, Construct::Loop});
  return Head;
}

void BuiltinClassWriter::EndLoop() {
  auto [Continue, Exit, Kind] = OpenBlocks.pop_back_val();
  (void)Kind;
  closeInto(Continue);
  Builder.SetInsertPoint(Exit);
}

void BuiltinClassWriter::Switch(const WriterOperand &V) {
  BasicBlock *Current = Builder.GetInsertBlock();
  BasicBlock *Exit = BasicBlock::Create(F->getContext(), "SwitchExit", F);
  Exit->moveAfter(Current);
  BasicBlock *Default =
      BasicBlock::Create(F->getContext(), "SwitchDefault", F, Exit);
  // Current is recorded because SwitchCase and Default find the switch instruction as its
  // terminator. The builder stays in this closed block, so a SwitchCase or Default must come
  // before any further statement.
  OpenBlocks.push_back({Current, Exit, Construct::Switch});
  Builder.CreateSwitch(V.GetValue(Type::getInt32Ty(F->getContext())), Default,
                       10);
}

void BuiltinClassWriter::SwitchCase(int32_t N) {
  auto [Head, Exit, Kind] = OpenBlocks.back();
  (void)Kind;
  auto *SI = cast<SwitchInst>(Head->getTerminator());
  BasicBlock *Case =
      BasicBlock::Create(F->getContext(), "SwitchCase", F, Exit);
  SI->addCase(Builder.getInt32(N), Case);
  // A previous case left open falls through into this one, as in C. For the first case the current
  // block already ends in the switch, so nothing is added.
  branchIfOpen(Builder, Case);
  Builder.SetInsertPoint(Case);
}

void BuiltinClassWriter::Break() {
  for (auto It = OpenBlocks.rbegin(); It != OpenBlocks.rend(); ++It)
    if (It->kind != Construct::If) {
      Builder.CreateBr(It->second);
      return;
    }
  Fail("a break outside a loop or switch");
}

// Moves to the block that Switch made for unmatched values. That block starts empty, so a switch
// needs this call before EndSwitch for it to be filled and closed.
void BuiltinClassWriter::Default() {
  auto *SI = cast<SwitchInst>(OpenBlocks.back().first->getTerminator());
  branchIfOpen(Builder, SI->getDefaultDest());
  Builder.SetInsertPoint(SI->getDefaultDest());
}

void BuiltinClassWriter::EndSwitch() {
  BasicBlock *Exit = OpenBlocks.pop_back_val().second;
  branchIfOpen(Builder, Exit);
  Builder.SetInsertPoint(Exit);
}
