//===- BuiltinClassWriter.cpp - The class-writer base ---------------------===//
//
// A writer owns an IR builder placed in a block of its own: out of line the
// declared function's new "entry", inline a block spliced in before the
// call, whose second half is the continuation. Finish() tidies the blocks
// that the structured constructs leave behind.
//
//===----------------------------------------------------------------------===//

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "utility/Names.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

using namespace llvm;

// Supplies the frame in which the IR of a built-in is written, and on top of it a way to turn an
// element-wise vector built-in into one scalar call per lane. The constructor sets up argument
// registers, the fast-math word and the entry block; the body is then emitted through the shared
// builder, and Finish has to come last, since blocks may lack terminators until then. Continuation
// is set only when a call is given and tells later methods the mode: inline, F must be the
// function holding that call, and the body falls through to Continuation instead of returning.
// Failures are recorded while emission goes on.
BuiltinClassWriter::BuiltinClassWriter(const BuiltinClassWriterArgs &Args,
                                       CallInst *Call)
    : Builder(Args.function->getContext()), CI(Args.computeInfo),
      F(Args.function) {
  // LLVM integer types carry no sign, so it is taken from the mangled name; an argument beyond the
  // parameters the name yields counts as signed.
  Mangler::DemangledName D(F->getContext(), F->getName(), F->getParent());
  for (Argument &A : F->args()) {
    bool Signed =
        A.getArgNo() < D.params.size() ? D.params[A.getArgNo()].isSigned : true;
    ArgRegisters.push_back(WriterRegister(this, Signed, &A));
  }
  if (Args.fastMath)
    FastMathWord |= kvt::VXFM_Fast;
  if (Args.finiteMathOnly)
    FastMathWord |= kvt::VXFM_NoNaNs | kvt::VXFM_NoInfs;
  if (Args.precisionMode == 2)
    FastMathWord |= kvt::VXFM_RelaxedPrecision;

  Entry = BasicBlock::Create(F->getContext(), "entry", F);
  Builder.SetInsertPoint(Entry);
  if (!Call)
    return;
  BasicBlock *Head = Call->getParent();
  // The call and everything after it move to Continuation, and Head is left with one unconditional
  // branch, which is why successor 0 can be redirected to Entry. Continuation then has no
  // predecessor until the body branches to it or Finish adds the branch.
  Continuation = SplitBlock(Head, Call);
  cast<BranchInst>(Head->getTerminator())->setSuccessor(0, Entry);
  Entry->setName("inlineBuiltinEntry");
  Entry->moveAfter(Head);
}

BuiltinClassWriter::~BuiltinClassWriter() = default;

Module *BuiltinClassWriter::GetModule() const { return F->getParent(); }

void BuiltinClassWriter::DumpFunction() const { F->print(errs()); }

// Renames the IR argument itself. An index out of range fails the body but still returns an i32
// undef, so the caller can go on emitting.
WriterRegister BuiltinClassWriter::GetArg(unsigned Index, const Twine &Name) {
  if (Index >= ArgRegisters.size())
    return undefined(Type::getInt32Ty(F->getContext()),
                     "argument " + Twine(Index) + " does not exist");
  ArgRegisters[Index].GetValue()->setName(Name);
  return ArgRegisters[Index];
}

// Control returns to the caller, which still has to supply a value or a terminator, as undefined()
// and Build() do.
void BuiltinClassWriter::Fail(const Twine &Message) {
  FailBuiltinBody(*F, Message);
  HasFailed = true;
}

WriterRegister BuiltinClassWriter::undefined(Type *T, const Twine &Message) {
  Fail(Message);
  return WriterRegister(this, 1, T->isVoidTy() ? nullptr : UndefValue::get(T));
}

// The builder may fold an operation to a constant, so V need not be an instruction; it is then
// returned unchanged.
Value *BuiltinClassWriter::ApplyFastMath(Value *V) const {
  if (auto *I = dyn_cast<Instruction>(V))
    if (isa<FPMathOperator>(I))
      kvt::setVxFastMath(*I, FastMathWord);
  return V;
}

BasicBlock *BuiltinClassWriter::CreateBlock(const Twine &Name) {
  return BasicBlock::Create(F->getContext(), Name, F, Continuation);
}

// In a function with a result this returns undef, which lets a failed body still end in a
// terminator. Inline it emits nothing, and Finish links the open block to Continuation.
void BuiltinClassWriter::Return() {
  if (Continuation) {
    Fail("an inline writer returns from its caller");
    return;
  }
  if (F->getReturnType()->isVoidTy()) {
    Builder.CreateRetVoid();
    return;
  }
  Builder.CreateRet(UndefValue::get(F->getReturnType()));
}

void BuiltinClassWriter::Return(const WriterValue &V) {
  if (Continuation) {
    Fail("an inline writer returns from its caller");
    return;
  }
  Type *RetTy = F->getReturnType();
  if (RetTy->isVoidTy()) {
    Builder.CreateRetVoid();
    return;
  }
  Builder.CreateRet(WriterOperand(V).GetValue(RetTy));
}

void BuiltinClassWriter::FoldUniformTerminator(
    BasicBlock *BB, SmallVectorImpl<BasicBlock *> &Dead) {
  // The entry block stays: its successor would become an entry block with
  // predecessors.
  const bool IsEntry = BB == &F->getEntryBlock();
  if (Instruction *T = BB->getTerminator()) {
    // Inline, Finish also walks the caller's own blocks, so whatever already has a terminator is
    // left alone.
    if (Continuation || T->getNumSuccessors() == 0)
      return;
    BasicBlock *S = T->getSuccessor(0);
    for (unsigned I = 1; I < T->getNumSuccessors(); ++I)
      if (T->getSuccessor(I) != S)
        return;
    // A block that only jumps is bypassed. With P -> A -> B -> C and both A and B empty, visiting
    // A points P at B and visiting B points P at C. A block that jumps to itself has no other
    // target and stays.
    if (&BB->front() == T && !IsEntry && S != BB) {
      T->eraseFromParent();
      BB->replaceAllUsesWith(S);
      Dead.push_back(BB);
      return;
    }
    if (auto *Br = dyn_cast<BranchInst>(T))
      if (Br->isUnconditional())
        return;
    T->eraseFromParent();
    Builder.SetInsertPoint(BB);
    Builder.CreateBr(S);
    return;
  }
  if (Continuation) {
    // If the writer emitted nothing, this makes Head branch straight to Continuation.
    if (BB->empty() && !IsEntry) {
      BB->replaceAllUsesWith(Continuation);
      Dead.push_back(BB);
      return;
    }
    Builder.SetInsertPoint(BB);
    Builder.CreateBr(Continuation);
    return;
  }
  // Out of line a block without terminator has nowhere to go: void bodies
  // end in a return, an unreachable block goes, anything else is the
  // writer's fault.
  if (BB->empty() && !IsEntry && pred_empty(BB)) {
    Dead.push_back(BB);
    return;
  }
  Builder.SetInsertPoint(BB);
  if (F->getReturnType()->isVoidTy()) {
    Builder.CreateRetVoid();
    return;
  }
  Fail("a block of the body ends without a return");
  // Fail only records the error; the block still needs a terminator to be well formed.
  Builder.CreateUnreachable();
}

void BuiltinClassWriter::Finish() {
  // Variables that live as long as the writer end their lifetime where the
  // body ended, not in whichever block the folding touched last.
  BasicBlock *Last = Builder.GetInsertBlock();
  SmallVector<BasicBlock *, 16> Dead;
  for (BasicBlock &BB : *F)
    FoldUniformTerminator(&BB, Dead);
  // Erased only now, because the loop above was iterating over the function's block list.
  for (BasicBlock *BB : Dead) {
    if (Last == BB)
      Last = nullptr;
    BB->eraseFromParent();
  }
  if (Last)
    Builder.SetInsertPoint(Last);
  else
    Builder.ClearInsertionPoint();
}

// Looks up or declares the scalar form under the same bare name. When that is F itself, WriteBody
// emits the real computation; otherwise F becomes a loop unrolled over the result's lanes.
void ScalarisingClassWriter::Build() {
  Type *FloatTy = Type::getFloatTy(F->getContext());
  // Requires a vector result, so a scalar half function is not widened and still finds itself as
  // its own scalar form below.
  bool ViaFloat = HalfLanesInFloat() && F->getReturnType()->isVectorTy() &&
                  F->getReturnType()->getScalarType()->isHalfTy();
  // Captures ViaFloat by reference, so calls after the next loop see its final value.
  auto LaneType = [&](Type *T) {
    return ViaFloat && T->getScalarType()->isHalfTy() ? FloatTy
                                                      : T->getScalarType();
  };
  SmallVector<Mangler::TypeSignPair, 16> Scalar;
  for (const WriterRegister &R : ArgRegisters) {
    // One pointer argument turns the float route off: LaneType leaves pointers alone, so the
    // pointee would stay half while the values became float.
    ViaFloat &= !R.GetType()->isPointerTy();
    Scalar.push_back(
        Mangler::TypeSignPair(R.GetType(), R.IsSigned()).GetScalar());
  }
  if (ViaFloat)
    for (Mangler::TypeSignPair &P : Scalar)
      P = Mangler::TypeSignPair(LaneType(P.type), P.isSigned);
  Mangler::TypeSignPair Ret =
      Mangler::TypeSignPair(F->getReturnType(), false).GetScalar();
  if (ViaFloat)
    Ret = Mangler::TypeSignPair(FloatTy, false);
  StringRef Bare = Utility::DemangleFunctionName(F->getName());
  Function *ScalarF = Mangler::BuildFunction(*GetModule(), Bare, Scalar, Ret);
  if (!ScalarF) {
    Fail("the module declares " + Mangler::MangleFnName(Bare, Scalar) +
         " with another type");
    Return();
    return;
  }
  if (ScalarF == F) {
    WriteBody();
    return;
  }
  auto *RetTy = dyn_cast<FixedVectorType>(F->getReturnType());
  if (!RetTy) {
    Fail("an element-wise built-in without a vector result");
    Return();
    return;
  }
  // A scalar form declared here takes the vector form's calling convention.
  if (ScalarF->use_empty())
    ScalarF->setCallingConv(F->getCallingConv());
  WriterStackVar Result(this, "returnVar", RetTy, true);
  Result.Store(0u);
  // For a float3 result and arguments (float3 a, float3 *p, int n), lane 2 passes a[2], the
  // address of (*p)[2] and n. Lane indexes each vector argument, so these need at least as many
  // elements as the result.
  for (unsigned Lane = 0; Lane < RetTy->getNumElements(); ++Lane) {
    WriterOperandList Ops;
    for (const WriterRegister &R : ArgRegisters) {
      Type *T = R.GetType();
      if (T->isVectorTy() && ViaFloat) {
        // Only half lanes change type here; an integer vector's lane keeps its own type.
        Ops.push_back(WriterRegister(
                          this, 1,
                          WriterElementRef(R, WriterOperand(Lane)).GetValue())
                          .ConvertToType(LaneType(T), true));
      } else if (T->isVectorTy()) {
        Ops.push_back(WriterElementRef(R, WriterOperand(Lane)));
      } else if (T->isPointerTy() &&
                 T->getPointerElementType()->isVectorTy()) {
        // Each lane's own element, not the vector's first one.
        WriterOperand Idx[] = {WriterOperand(0u), WriterOperand(Lane)};
        Ops.push_back(WriterElementRef(R, Idx, 2).GetAddress());
      } else {
        Ops.push_back(R);
      }
    }
    WriterRegister V = Call(ScalarF, Ops.data(), Ops.size());
    if (ViaFloat)
      V = V.ConvertToType(RetTy->getElementType(), true);
    WriterElementRef(Result, WriterOperand(Lane)).Store(V);
  }
  Return(Result);
}
