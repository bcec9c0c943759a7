//===- KernelHelpers.cpp - Pieces the compute-library blocks are built from
//===//

#include "builtins/computelib/KernelHelpers.h"

#include "BuiltinsWriterPass.h"
#include "utility/Calls.h"
#include "utility/InvalidInput.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <cstring>

using namespace llvm;
using namespace LLVMIRWriter;

namespace computelib {

Function &CurrentFunction() {
  return *BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc();
}

namespace {

LLVMIRWriter::Internal::Function &current() {
  return *BuiltinsWriterPass::GetCurrentFunction();
}

Module &currentModule() { return *current().GetLLVMFunc()->getParent(); }

} // namespace

Register Int32(int V) { return As<Int>(Register(V)); }

Register UInt32(unsigned V) { return As<UInt>(Register(V)); }

Register Int32Constant(int V) {
  return Register(ConstantInt::getSigned(Internal::Builder().getInt32Ty(), V));
}

IntegerType *PointerSizedIntType(const Module &M) {
  return IntegerType::get(M.getContext(),
                          8 * M.getDataLayout().getPointerSize(1));
}

std::string TypeSuffix(Type *Ty) {
  while (auto *AT = dyn_cast<ArrayType>(Ty))
    Ty = AT->getElementType();
  std::string Lanes;
  if (auto *VT = dyn_cast<FixedVectorType>(Ty)) {
    Lanes = "v" + std::to_string(VT->getNumElements());
    Ty = VT->getElementType();
  }
  const char Kind = Ty->isFloatingPointTy() ? 'f' : 'i';
  return Lanes + Kind + std::to_string(Ty->getPrimitiveSizeInBits());
}

// The first type to ask for a name gets it plain, so a float tile made first leaves a later half
// tile with the ".f16" name. The lookups pass true to find globals of internal linkage too.
GlobalVariable *GetOrCreateLocalCache(Module &M, const char *Name, Type *Ty) {
  std::string Wanted = Name;
  if (GlobalVariable *G = M.getGlobalVariable(Wanted, true)) {
    if (G->getValueType() == Ty)
      return G;
    Wanted += "." + TypeSuffix(Ty);
    if (GlobalVariable *Own = M.getGlobalVariable(Wanted, true))
      if (Own->getValueType() == Ty)
        return Own;
  }
  return new GlobalVariable(M, Ty, false, GlobalValue::LinkOnceAnyLinkage,
                            UndefValue::get(Ty), Wanted, nullptr,
                            GlobalValue::NotThreadLocal, 3, false);
}

Register CallWorkItemFunction(Module &M, const char *Name, IRBuilder<> &B,
                              const Register &Dim) {
  auto *FT = FunctionType::get(PointerSizedIntType(M), {Dim.GetType()}, false);
  FunctionCallee Callee = M.getOrInsertFunction(Name, FT);
  auto *F = dyn_cast<Function>(Callee.getCallee()->stripPointerCasts());
  // Read-none lets the optimiser merge repeated queries and drop unused ones.
  if (F)
    F->addFnAttr(Attribute::ReadNone);
  if (F && F->getFunctionType() == FT)
    return Register(Utility::CreateCall(B, F, {Dim.GetValue()}));
  // A declaration of another type: called as this one, in its convention.
  CallInst *C = B.CreateCall(Callee, {Dim.GetValue()});
  // In LLVM a call whose convention differs from its callee's is undefined behaviour.
  if (F)
    C->setCallingConv(F->getCallingConv());
  return Register(C);
}

Register WorkItemQuery(const char *Name, int D) {
  Register Dim = As<Int>(Register(D));
  return CallWorkItemFunction(currentModule(), Name, Internal::Builder(), Dim);
}

Register EntryAlloca(Type *T) {
  BasicBlock &Entry = current().GetLLVMFunc()->getEntryBlock();
  IRBuilder<> B(&Entry, Entry.getFirstInsertionPt());
  return Register(B.CreateAlloca(T));
}

// Looks through the users of the function. Calls passing 4, 16 and 8 give an array of 16; a user
// that is not a direct call, or that passes a variable, zero or negative count, ends the search
// and leaves the parameter as the count, as does a function without users.
Register EntryArray(Type *T, unsigned CountParam) {
  Function &F = *current().GetLLVMFunc();
  Value *Count = F.getArg(CountParam);
  ConstantInt *Largest = nullptr;
  for (User *U : F.users()) {
    auto *CB = dyn_cast<CallBase>(U);
    auto *C = CB && CB->getCalledOperand() == &F
                  ? dyn_cast<ConstantInt>(CB->getArgOperand(CountParam))
                  : nullptr;
    if (!C || !C->getValue().isStrictlyPositive()) {
      Largest = nullptr;
      break;
    }
    if (!Largest || C->getValue().sgt(Largest->getValue()))
      Largest = C;
  }
  if (Largest)
    Count = Largest;
  BasicBlock &Entry = F.getEntryBlock();
  IRBuilder<> B(&Entry, Entry.getFirstInsertionPt());
  return Register(B.CreateAlloca(T, Count));
}

// The alloca goes to the entry block but the store is written at the current position, so a slot
// made inside an outer loop's body is set to Start again on each pass.
Register PrivateSlot(const Register &Start) {
  Register Slot = EntryAlloca(Internal::Builder().getInt32Ty());
  Inst::Store(Start, Slot);
  return Slot;
}

Register AddToSlot(const Register &Slot, const Register &Inc) {
  Register X = Inst::Load(Slot).AsUnsigned();
  X = X + Inc;
  Inst::Store(X, Slot);
  return Inst::Load(Slot);
}

void AccumulateSquare(const Register &Acc, const Register &Src) {
  Register S = Inst::Load(Src);
  Register A = Inst::Load(Acc);
  Inst::Store(A + S * S, Acc);
}

// Expects the sum to hold the elements up to the head, including the one about to leave. With Size
// = 5, PostPad = 2 and Head = 5 it subtracts the square of element 0 and writes element 3 as K +
// sum * AlphaOverSize, the sum then covering elements 1 to 5.
void LRNWindowStep(const Register &Out, const Register &In,
                   const Register &HeadSlot, const Register &Size,
                   const Register &Step, const Register &PostPad,
                   const Register &K, const Register &SumSlot,
                   const Register &AlphaOverSize, bool SkipBeforeStart) {
  var Head = Inst::Load(HeadSlot);
  var J = Head - Size;
  // While the head is below Size, no element has left the window yet and there is nothing to
  // subtract.
  Inst::If(J >= Int32(0));
  {
    var W = Inst::Load(In + J * Step);
    Inst::Store(Inst::Load(SumSlot) - W * W, SumSlot);
  }
  Inst::EndIf();
  Register Position = Head - PostPad;
  // The flag is read while writing, so the If and its EndIf must depend on it alike. The head
  // moves on even when the store is skipped: with one element and PostPad = 2, heads 1 and 2 give
  // positions -1, skipped, and 0, written.
  if (SkipBeforeStart)
    Inst::If(Position >= Int32(0));
  Inst::Store(K + Inst::Load(SumSlot) * AlphaOverSize, Out + Position * Step);
  if (SkipBeforeStart)
    Inst::EndIf();
  Inst::Store(Head + Int32(1), HeadSlot);
}

Register ComplexPair(const Register &Re, const Register &Im) {
  LLVMIRWriter::vector Pair(2);
  Pair[0] = Re;
  Pair[1] = Im;
  return Pair.convertToRegister();
}

Register ComplexLane(const Register &V, unsigned I) {
  return ComplexPair(V.GetElement(2 * I), V.GetElement(2 * I + 1));
}

Register ComplexProduct(const Register &A, const Register &B) {
  Register A0 = A.GetElement(0u), A1 = A.GetElement(1u);
  Register B0 = B.GetElement(0u), B1 = B.GetElement(1u);
  return ComplexPair(A0 * B0 - A1 * B1, A1 * B0 + A0 * B1);
}

// Undoes SplitLinearIndex when P holds the strides of the same extents: strides {60, 20, 5, 1} and
// coordinates {0, 2, 1, 2} give 47.
Register LinearOffset(const Register *Regs, const Register &P, unsigned Count) {
  var Result = Register(Constant::getNullValue(Regs[0].GetType()));
  for (unsigned I = 0; I < Count; ++I)
    Result = Result + Inst::Load(P + UInt32(I)) * Regs[I];
  return Result;
}

// Index 47 over extents {2, 3, 4, 5} leaves remainder 2 and quotient 9, then 1 and 2, then 2 and
// 0, so the coordinates are {0, 2, 1, 2}.
void SplitLinearIndex(var *Coords, var &Index, const Register &Dims,
                      IRBuilder<> &B) {
  for (unsigned K = 3; K >= 1; --K) {
    Register D = Inst::Load(Dims + UInt32(K));
    Register N = Index;
    // The builder's remainder needs both operands of the same type, and Index may differ in width
    // from the extents.
    Internal::PromoteIntegerOperands(N, D);
    Coords[K] = Register(B.CreateSRem(N.GetValue(), D.GetValue(), ""));
    Index = Index / D;
  }
  Coords[0] = Index;
}

CountedLoop::CountedLoop(const Register &Bound, Counter Kind,
                         const Register &Start)
    : Kind(Kind), I(Start) {
  if (Kind != Variable) {
    Slot = PrivateSlot(Start);
    I = Inst::Load(Slot);
  }
  if (Kind == UnsignedSlot)
    I = Register(I).AsUnsigned();
  Inst::While(I < Bound);
}

// A loop not closed by hand is closed here with step 1. Locals are destroyed in reverse order, so
// nested loops close innermost first.
CountedLoop::~CountedLoop() {
  if (Open)
    end();
}

void CountedLoop::end(const Register &Step) {
  Open = false;
  if (Kind == Variable)
    I = I + Step;
  else if (Kind == SignedSlot)
    I = AddToSlot(Slot, Step).AsSigned();
  else
    I = AddToSlot(Slot, Step).AsUnsigned();
  Inst::EndWhile();
}

namespace {

void axpy(const Register &Dst, const Register &A, const Register &Src,
          const Register &N, CountedLoop::Counter Kind, bool Complex) {
  CountedLoop L(N, Kind);
  Register S = Inst::Load(Src + L.index());
  Register D = Inst::Load(Dst + L.index());
  Register P = Complex ? ComplexProduct(A, S) : A * S;
  Inst::Store(P + D, Dst + L.index());
  L.end();
}

} // namespace

void AxpyLoop(const Register &Dst, const Register &A, const Register &Src,
              const Register &N, CountedLoop::Counter Kind) {
  axpy(Dst, A, Src, N, Kind, false);
}

void ComplexAxpyLoop(const Register &Dst, const Register &A,
                     const Register &Src, const Register &N,
                     CountedLoop::Counter Kind) {
  axpy(Dst, A, Src, N, Kind, true);
}

// A declaration may have more parameters than codes; the extra ones are not checked. A code
// without a case of its own, such as '_', accepts any type.
std::string CheckBlockParameters(const Function &F, const char *Codes) {
  const size_t Needed = std::strlen(Codes);
  if (F.arg_size() < Needed)
    return "takes " + std::to_string(Needed) +
           " parameters, the declaration has " + std::to_string(F.arg_size());
  for (size_t I = 0; I < Needed; ++I) {
    Type *T = F.getArg(I)->getType();
    const char *Wanted = nullptr;
    switch (Codes[I]) {
    case 'p':
      if (!T->isPointerTy())
        Wanted = "a pointer";
      break;
    case 'i':
      if (!T->isIntegerTy())
        Wanted = "an integer";
      break;
    case 'f':
      if (!T->isFloatingPointTy())
        Wanted = "a floating-point scalar";
      break;
    case 'c': {
      auto *VT = dyn_cast<FixedVectorType>(T);
      if (!VT || VT->getNumElements() < 2 ||
          !VT->getElementType()->isFloatingPointTy())
        Wanted = "a complex (two-lane floating) value";
      break;
    }
    default:
      break;
    }
    if (Wanted)
      return "needs " + std::string(Wanted) + " for parameter " +
             std::to_string(I);
  }
  return "";
}

// The parameters must already be known to exist and be pointers. Types are compared by address,
// which works because LLVM keeps one object per type in a context.
std::string CheckSamePointee(const Function &F,
                             std::initializer_list<unsigned> Params) {
  Type *First = nullptr;
  for (unsigned P : Params) {
    Type *T = F.getArg(P)->getType()->getPointerElementType();
    if (!First)
      First = T;
    else if (T != First)
      return "needs parameter " + std::to_string(P) +
             " to point to the element type of parameter " +
             std::to_string(*Params.begin());
  }
  if (First && !First->isSized())
    return "needs matrix elements of a known size";
  return "";
}

// Walks the call graph upward from F with a work list. If kernel k calls h and h calls F, both h
// and k receive the text prefixed with F's name; Seen ends the walk on recursion.
void RefuseBlock(Function &F, const Twine &Message) {
  std::string Text = Message.str();
  FailBuiltinBody(F, Text);
  std::string Reached = F.getName().str() + ": " + Text;
  SmallVector<Function *, 8> Work{&F};
  SmallPtrSet<Function *, 8> Seen{&F};
  while (!Work.empty()) {
    Function *G = Work.pop_back_val();
    for (User *U : G->users())
      if (auto *CB = dyn_cast<CallBase>(U)) {
        Function *Caller = CB->getFunction();
        if (!Seen.insert(Caller).second)
          continue;
        // A caller already marked keeps its earlier message, but its own callers are still
        // visited.
        if (!Caller->hasFnAttribute(Utility::InvalidInputAttribute))
          Caller->addFnAttr(Utility::InvalidInputAttribute, Reached);
        Work.push_back(Caller);
      }
  }
  DeclineBuiltinBody();
}

bool AcceptBlock(const char *Codes,
                 std::initializer_list<unsigned> SamePointee) {
  Function &F = *current().GetLLVMFunc();
  std::string Problem = CheckBlockParameters(F, Codes);
  // CheckSamePointee reads pointees, so it waits until the parameter kinds have passed. With an
  // empty list the element type's size goes unchecked.
  if (Problem.empty() && SamePointee.size())
    Problem = CheckSamePointee(F, SamePointee);
  if (Problem.empty())
    return true;
  RefuseBlock(F, "the building block " + Problem);
  return false;
}

} // namespace computelib
