//===- WriterStackVar.cpp - Toolkit stack variables and element references ===//
//
// A stack variable lives in an alloca of the entry block and keeps its last
// loaded or stored value per block, so that reads within one block cost one
// load. An element reference reads and writes one element of a pointer's
// target, a vector, an aggregate or a variable's contents.
//
//===----------------------------------------------------------------------===//

#include "BuiltinClassWriter.h"
#include "utility/Calls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

// The size of -1 tells LLVM that the marker covers the whole object, so aggregates need no size
// computed. If no declaration can be had, no marker is emitted and the variable still works.
void lifetimeMarker(IRBuilder<> &B, kvt::VxIntrinsic Marker, AllocaInst *A) {
  Module &M = *A->getModule();
  Type *I64 = Type::getInt64Ty(M.getContext());
  if (Function *Decl =
          kvt::getOrDeclareVxIntrinsic(M, Marker, {I64, A->getType()}))
    Utility::CreateCall(B, Decl, {ConstantInt::getSigned(I64, -1), A});
}

} // namespace

WriterStackVar::WriterStackVar(BuiltinClassWriter *Owner, const Twine &Name,
                               Type *T, bool Signed)
    : WriterValue(Owner, Signed) {
  IRBuilder<> &B = Owner->GetIRBuilder();
  // The alloca is first created at the builder's current position, possibly deep inside the
  // function, and then moved. LLVM treats an alloca as part of the fixed frame only in the entry
  // block; one left in a loop would take new stack on every pass.
  Slot = B.CreateAlloca(T, nullptr, Name);
  BasicBlock &Entry = Slot->getFunction()->getEntryBlock();
  Instruction *Before = nullptr;
  // Finds the first instruction that is not an alloca, so the slot joins the end of the leading
  // group and precedes any code that could use it. An entry block that holds only allocas leaves
  // Before null, and the slot goes to the block's end.
  for (Instruction &I : Entry)
    if (!isa<AllocaInst>(I) && &I != Slot) {
      Before = &I;
      break;
    }
  if (Before)
    Slot->moveBefore(Before);
  else
    Slot->moveBefore(Entry, Entry.end());
  // The marker stays at the builder's position and does not follow the alloca into the entry
  // block, so the lifetime starts where the variable is declared.
  lifetimeMarker(B, kvt::lifetime_start, Slot);
  // A new aggregate starts as a cached undef, so building it field by field in the entry block
  // begins with an insertvalue and no load of unwritten memory. In any other block the cache does
  // not match and GetValue loads.
  if (T->isStructTy() || T->isArrayTy()) {
    Cached = UndefValue::get(T);
    CachedBlock = &Entry;
  }
}

WriterStackVar::~WriterStackVar() {
  IRBuilder<> &Owners = Owner->GetIRBuilder();
  BasicBlock *BB = Owners.GetInsertBlock();
  // No block: the writer is finished and its last block was removed; a
  // missing end marker is always safe.
  if (!BB || !Slot)
    return;
  // A separate builder places the end marker, so the owner's insertion point does not move when a
  // variable goes out of scope.
  IRBuilder<> B(BB->getContext());
  // Nothing may follow a terminator, so in a closed block the marker goes just before it. In an
  // open block it goes where the owner is writing, with the owner's debug location.
  if (Instruction *T = BB->getTerminator()) {
    B.SetInsertPoint(T);
  } else {
    B.SetInsertPoint(BB, Owners.GetInsertPoint());
    B.SetCurrentDebugLocation(Owners.getCurrentDebugLocation());
  }
  lifetimeMarker(B, kvt::lifetime_end, Slot);
}

WriterStackVar WriterStackVar::CreateInt32(BuiltinClassWriter *Owner,
                                           const Twine &Name) {
  return WriterStackVar(Owner, Name,
                        Type::getInt32Ty(Owner->GetFunction()->getContext()),
                        false);
}

Type *WriterStackVar::GetType() const { return Slot->getAllocatedType(); }

// The cache holds for one block only: a value computed in another block need not dominate this
// one, and another path may have stored since. Moving to a new block therefore costs one fresh
// load. A store to Slot that bypasses StoreRaw would leave the cached value out of date.
Value *WriterStackVar::GetValue() const {
  IRBuilder<> &B = Owner->GetIRBuilder();
  if (Cached && CachedBlock == B.GetInsertBlock())
    return Cached;
  Cached = B.CreateLoad(GetType(), Slot);
  CachedBlock = B.GetInsertBlock();
  return Cached;
}

// V must already have the slot's type, as nothing is converted here. Updating the cache along with
// the store lets the next read in this block return V without a load.
void WriterStackVar::StoreRaw(Value *V) {
  IRBuilder<> &B = Owner->GetIRBuilder();
  B.CreateStore(V, Slot);
  Cached = V;
  CachedBlock = B.GetInsertBlock();
}

WriterStackVar &WriterStackVar::Store(const WriterValue &V) {
  // Integer widening follows the sign of V, not that of the variable.
  StoreRaw(V.AdaptToType(GetType()).GetValue());
  return *this;
}

WriterStackVar &WriterStackVar::Store(unsigned Pattern) {
  // The variable's type decides what the pattern means: 0x3F800000 stores 1.0 in a float variable
  // and 1065353216 in an i32 one.
  StoreRaw(WriterOperand(Pattern).AsValueLike(*this).GetValue());
  return *this;
}

// Serves all four increment and decrement forms. The arithmetic is integer only and wraps: an i32
// of 0xFFFFFFFF incremented becomes 0. For a vector, One is a splat, so every lane steps.
WriterRegister WriterStackVar::step(bool Increment, bool ReturnOld) {
  IRBuilder<> &B = Owner->GetIRBuilder();
  Value *Old = GetValue();
  Constant *One = ConstantInt::get(Old->getType(), 1);
  Value *New = Increment ? B.CreateAdd(Old, One) : B.CreateSub(Old, One);
  // Old is an SSA value, so the register returned by the post forms keeps the earlier number even
  // though the slot has changed.
  if (ReturnOld) {
    StoreRaw(New);
    return WriterRegister(Owner, Signed, Old);
  }
  WriterRegister R(Owner, Signed, New);
  StoreRaw(R.AdaptToType(GetType()).GetValue());
  return R;
}

WriterRegister WriterStackVar::PostIncrement() { return step(true, true); }
WriterRegister WriterStackVar::PostDecrement() { return step(false, true); }
WriterRegister WriterStackVar::PreIncrement() { return step(true, false); }
WriterRegister WriterStackVar::PreDecrement() { return step(false, false); }

//===----------------------------------------------------------------------===//
// Element references
//===----------------------------------------------------------------------===//

namespace {

// The index as a constant number: a literal, or a constant value operand.
bool constantIndex(const WriterOperand &Op, uint64_t &N) {
  if (!Op.IsValue()) {
    // Indices are read as unsigned, so the pattern 0xFFFFFFFF means 4294967295 and not -1.
    N = Op.GetIntLiteral().getZExtValue();
    return true;
  }
  if (auto *C = dyn_cast<ConstantInt>(Op.GetRawValue())) {
    N = C->getZExtValue();
    return true;
  }
  return false;
}

} // namespace

// Passing the address of Index is enough, because the constructor it delegates to copies the
// operands.
WriterElementRef::WriterElementRef(const WriterValue &Base,
                                   const WriterOperand &Index)
    : WriterElementRef(Base, &Index, 1) {}

// Base is read once, here. Later changes to whatever produced it are not seen through this
// reference.
WriterElementRef::WriterElementRef(const WriterValue &Base,
                                   const WriterOperand *Indices,
                                   unsigned long Count)
    : WriterValue(Base.GetOwner(), Base.IsSigned()), Base(Base.GetValue()),
      Indices(Indices, Indices + Count) {}

WriterElementRef::WriterElementRef(WriterStackVar &Parent,
                                   const WriterOperand &Index)
    : WriterElementRef(Parent, &Index, 1) {}

// Keeps a pointer to the variable instead of its value, so each access sees the latest contents
// and a write can be put back. The variable must outlive the reference.
WriterElementRef::WriterElementRef(WriterStackVar &Parent,
                                   const WriterOperand *Indices,
                                   unsigned long Count)
    : WriterValue(Parent.GetOwner(), Parent.IsSigned()), Parent(&Parent),
      Indices(Indices, Indices + Count) {}

// With a parent this may emit a load at the current insertion point.
Value *WriterElementRef::base() const {
  return Parent ? Parent->GetValue() : Base;
}

// Walks the indices as a GEP does. For a pointer to {i32, [4 x float]} and indices 0, 1, 2 it goes
// to the struct, then the array, then float. Null means the path has no static type.
Type *WriterElementRef::ElementTypeAt(Type *T, const WriterOperand *Indices,
                                      unsigned long Count) {
  for (unsigned long I = 0; I < Count && T; ++I) {
    if (auto *PT = dyn_cast<PointerType>(T)) {
      // Only the first index may step through a pointer; a GEP cannot load another pointer on its
      // way.
      T = I == 0 ? PT->getPointerElementType() : nullptr;
      continue;
    }
    if (T->isStructTy()) {
      uint64_t N;
      // Struct fields differ in type, so the field number must be known now. Array and vector
      // elements share one type, which is why index 0 serves for them below.
      T = constantIndex(Indices[I], N)
              ? GetElementPtrInst::getTypeAtIndex(T, N)
              : nullptr;
      continue;
    }
    T = GetElementPtrInst::getTypeAtIndex(T, uint64_t(0));
  }
  return T;
}

Type *WriterElementRef::GetType() const {
  return ElementTypeAt(base()->getType(), Indices.data(), Indices.size());
}

// Valid only when the base is a pointer. The first index steps over whole pointees, and the later
// ones go inside.
WriterRegister WriterElementRef::GetAddress() const {
  Value *B = base();
  Type *I32 = Type::getInt32Ty(B->getContext());
  SmallVector<Value *, 4> Idx;
  for (const WriterOperand &Op : Indices)
    Idx.push_back(Op.GetValue(I32));
  Value *Addr = Owner->GetIRBuilder().CreateInBoundsGEP(
      B->getType()->getScalarType()->getPointerElementType(), B, Idx);
  return WriterRegister(Owner, Signed, Addr);
}

Value *WriterElementRef::GetValue() const {
  Value *B = base();
  IRBuilder<> &IRB = Owner->GetIRBuilder();
  Type *T = B->getType();
  if (T->isPointerTy())
    return IRB.CreateLoad(GetType(), GetAddress().GetValue());
  // A vector lane may be chosen at run time, and only the first index is used.
  if (T->isVectorTy())
    return IRB.CreateExtractElement(
        B, Indices[0].GetValue(Type::getInt32Ty(T->getContext())));
  SmallVector<unsigned, 4> Idx;
  for (const WriterOperand &Op : Indices) {
    uint64_t N;
    // Extractvalue takes its positions as constants, so a run-time index is reported through Fail.
    if (!constantIndex(Op, N)) {
      Owner->Fail("a run-time index into an aggregate");
      return UndefValue::get(T);
    }
    Idx.push_back(unsigned(N));
  }
  return IRB.CreateExtractValue(B, Idx);
}

// A pointer base is written in memory directly. Vectors and aggregates are SSA values, so the
// whole value is read, one element replaced and the result stored to the parent: writing lane 2 of
// a four-lane variable stores all four lanes. Without a parent there is no place to keep that
// result.
void WriterElementRef::Store(const WriterOperand &V) {
  Value *B = base();
  IRBuilder<> &IRB = Owner->GetIRBuilder();
  Type *T = B->getType();
  if (T->isPointerTy()) {
    IRB.CreateStore(V.GetValue(GetType()), GetAddress().GetValue());
    return;
  }
  if (T->isVectorTy()) {
    // The index is materialised like a read's: a run-time index writes
    // its own lane.
    Value *New = IRB.CreateInsertElement(
        B, V.GetValue(GetType()),
        Indices[0].GetValue(Type::getInt32Ty(T->getContext())));
    if (Parent)
      Parent->Store(WriterRegister(Owner, Signed, New));
    return;
  }
  SmallVector<unsigned, 4> Idx;
  for (const WriterOperand &Op : Indices) {
    uint64_t N;
    if (!constantIndex(Op, N)) {
      Owner->Fail("a run-time index into an aggregate");
      return;
    }
    Idx.push_back(unsigned(N));
  }
  // The new aggregate becomes the parent's cached value, so a run of field writes in one block
  // chains insertvalues without reloading.
  Value *New = IRB.CreateInsertValue(B, V.GetValue(GetType()), Idx);
  if (Parent)
    Parent->StoreRaw(
        WriterRegister(Owner, Signed, New).AdaptToType(Parent->GetType())
            .GetValue());
}
