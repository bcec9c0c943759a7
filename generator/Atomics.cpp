//===- Atomics.cpp - Atomic read-modify-write and compare-exchange --------===//
//
// Local and global memory have their own atomic opcodes. Local atomics in a
// work-group that may span more than one slot of 32 instances are bracketed
// by a mutex. Every atomic record carries its memory order and scope.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;

// Compare-exchange has two orderings and only the one for success is encoded. Non-atomic and
// unordered accesses, like instructions of other kinds, get the code 5.
uint32_t VarnexGenerator::GetMemoryOrderCode(const Instruction &I) {
  AtomicOrdering O = AtomicOrdering::NotAtomic;
  if (const auto *L = dyn_cast<LoadInst>(&I))
    O = L->getOrdering();
  else if (const auto *S = dyn_cast<StoreInst>(&I))
    O = S->getOrdering();
  else if (const auto *R = dyn_cast<AtomicRMWInst>(&I))
    O = R->getOrdering();
  else if (const auto *C = dyn_cast<AtomicCmpXchgInst>(&I))
    O = C->getSuccessOrdering();
  switch (O) {
  case AtomicOrdering::Monotonic:
    return 0;
  case AtomicOrdering::Acquire:
    return 1;
  case AtomicOrdering::Release:
    return 2;
  case AtomicOrdering::AcquireRelease:
    return 3;
  case AtomicOrdering::SequentiallyConsistent:
    return 4;
  default:
    return 5;
  }
}

// The scope is the first operand of the instruction's KVT::MemoryScope metadata. If the metadata
// is absent or empty, or does not hold an integer constant, the scope is 2.
uint32_t VarnexGenerator::GetMemoryScope(const Instruction &I) {
  if (!I.hasMetadata())
    return 2;
  if (const MDNode *N = I.getMetadata("KVT::MemoryScope"))
    if (N->getNumOperands())
      if (auto *C = mdconst::dyn_extract<ConstantInt>(N->getOperand(0)))
        return static_cast<uint32_t>(
            C->getValue().getLoBits(64).getZExtValue());
  return 2;
}

bool VarnexGenerator::localAtomicsNeedBracket() const {
  // Widening the first factor keeps the whole product in 64 bits. A group of 8x4x1 fits in 32
  // instances and needs no mutex, while 8x8x1 does. A product of 0 says nothing about the real
  // size, so it is treated as too large.
  uint64_t Size =
      uint64_t(mRequiredWGSize[0]) * mRequiredWGSize[1] * mRequiredWGSize[2];
  return Size == 0 || Size > 32;
}

// A graphics module's atomics are local but on its buffer variables
// (address spaces 11 and 12) and through a global-memory pointer (a
// buffer's address that a uniform holds).
bool VarnexGenerator::atomicIsLocal(unsigned AS,
                                    const VarnexOperand *PP) const {
  // Outside graphics modules the address space alone decides. In a graphics module local is the
  // default, and a uniform-held buffer is recognised by the register type of the pointer's
  // operand, so PP has to be available before this is asked.
  if (!isGraphicsModule())
    return AS == 3;
  return AS != 1 && PP->RegisterType != VRT_Uniform12 && AS != 11;
}

// Lock and release must enclose the atomic record on the same path. The callers evaluate their
// condition once and use it for both ends, so one cannot be emitted without the other.
void VarnexGenerator::emitLocalBracket(bool Open) {
  emit(Open ? VXOP_MUTEX_LOCK : VXOP_MUTEX_RELEASE,
       {imm(VX_LOCK_LOCAL_ATOMICS)});
}

namespace {
// The shapes one read-modify-write operation can take, so that the address decides only which
// column is used.
struct RMWForm {
  VarnexOpcode Local, LocalNoResult, Global;
  // The plain operation a private object takes: nothing else sees it.
  VarnexOpcode Private;
  // Signed and unsigned maximum share their opcodes, as do the two minimums; this flag, turned
  // into the operand format, is what tells them apart.
  bool Signed;
};

// The record opcodes of each operation: local with a result, local without
// one, global, private; and whether its operands are signed.
const struct RMWRow {
  // Where both local columns hold the same opcode, the operation has no separate form for an
  // unused result, and its record then still gets a destination.
  AtomicRMWInst::BinOp Op;
  RMWForm Form;
} RMWTable[] = {
    {AtomicRMWInst::Xchg,
     {VXOP_LATOMIC_XCHG, VXOP_LATOMIC_XCHG, VXOP_ATOMIC_XCHG, VXOP_MOV, true}},
    {AtomicRMWInst::Add,
     {VXOP_LATOMIC_ADD, VXOP_LATOMIC_ADD, VXOP_ATOMIC_ADD, VXOP_ADD, true}},
    {AtomicRMWInst::Sub,
     {VXOP_LATOMIC_SUB, VXOP_LATOMIC_SUB, VXOP_ATOMIC_SUB, VXOP_SUB, true}},
    {AtomicRMWInst::And,
     {VXOP_LATOMIC_AND, VXOP_LATOMIC_AND_NORET, VXOP_ATOMIC_AND, VXOP_AND,
      true}},
    {AtomicRMWInst::Or,
     {VXOP_LATOMIC_OR, VXOP_LATOMIC_OR_NORET, VXOP_ATOMIC_OR, VXOP_OR, true}},
    {AtomicRMWInst::Xor,
     {VXOP_LATOMIC_XOR, VXOP_LATOMIC_XOR_NORET, VXOP_ATOMIC_XOR, VXOP_XOR,
      true}},
    {AtomicRMWInst::Max,
     {VXOP_LATOMIC_MAX, VXOP_LATOMIC_MAX, VXOP_ATOMIC_MAX, VXOP_MAX, true}},
    {AtomicRMWInst::Min,
     {VXOP_LATOMIC_MIN, VXOP_LATOMIC_MIN, VXOP_ATOMIC_MIN, VXOP_MIN, true}},
    {AtomicRMWInst::UMax,
     {VXOP_LATOMIC_MAX, VXOP_LATOMIC_MAX, VXOP_ATOMIC_MAX, VXOP_MAX, false}},
    {AtomicRMWInst::UMin,
     {VXOP_LATOMIC_MIN, VXOP_LATOMIC_MIN, VXOP_ATOMIC_MIN, VXOP_MIN, false}},
};

// F is left unset when the operation has no row, so callers must check the result before using it.
// Nand and the floating-point operations end that way and invalidate the kernel.
bool getRMWForm(AtomicRMWInst::BinOp Op, RMWForm &F) {
  for (const RMWRow &Row : RMWTable)
    if (Row.Op == Op) {
      F = Row.Form;
      return true;
    }
  return false;
}

bool isBitwise(AtomicRMWInst::BinOp Op) {
  return Op == AtomicRMWInst::And || Op == AtomicRMWInst::Or ||
         Op == AtomicRMWInst::Xor;
}
} // namespace

// The atomic forms take one 32-bit word.
bool VarnexGenerator::refusesWideAtomic(const Type *T) {
  // Pointers have a primitive size of 0 in LLVM and are let through by name, whatever their width.
  // On a true result the kernel has already been invalidated and the caller has only to return.
  if (T->isPointerTy() || T->getPrimitiveSizeInBits() <= 32)
    return false;
  InvalidateKernel("64-bit atomics are not supported");
  return true;
}

// Through a generic pointer the tag picks the local, private or global
// form, as loads and stores do; false when the pointer is not generic.
bool VarnexGenerator::emitGenericAtomic(
    const Value *P, VarnexOperand *PP, agVX_REGFORMAT Format,
    function_ref<void(VarnexOperand *)> Global,
    function_ref<void(VarnexOperand *)> Local,
    function_ref<void(VarnexOperand *)> Private) {
  // Returning false emits nothing and leaves the choice of form to the caller; after true, the
  // caller must not add a form of its own.
  if (isGraphicsModule() || PP->PointerKind != VPK_Generic)
    return false;
  unsigned Possible = possibleSpaces(P);
  VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
  // Computed ahead of the switch so that the local and private arms can share it. The global arm
  // uses the pointer operand itself.
  emit(VXOP_MUL, {component(PP, 0), component(PP, 1)}, T);
  // The set of possible spaces is handed over with the pointer. Tag 1 means global and tag 3
  // local; whatever else arrives is handled as private.
  emitGenericSwitch(PP, Possible, [&](VarnexOperand *, unsigned Tag) {
    if (Tag == 1)
      Global(PP);
    else if (Tag == 3)
      Local(GetMemoryOperand(T, 0, Format, 0));
    else
      Private(GetPrivateMemoryOperand(T, Format, 0));
  });
  return true;
}

// A private object on chip (a generic pointer's cast to a private one, or a
// private pointer passed to a function) takes the plain form.
bool VarnexGenerator::isOnChipPrivate(unsigned AS,
                                      const VarnexOperand *PP) const {
  // Graphics modules are excluded because atomicIsLocal puts address space 0 among the local ones
  // there, unless a uniform holds the pointer.
  return AS == 0 && !isGraphicsModule() && PP->PointerKind == VPK_Offset;
}

void VarnexGenerator::TranslateAtomicRMW(const AtomicRMWInst &I) {
  RMWForm Form;
  if (!getRMWForm(I.getOperation(), Form)) {
    std::string Message =
        std::string("Atomic operation not translated: ") +
        AtomicRMWInst::getOperationName(I.getOperation()).str();
    InvalidateKernel(Message.c_str());
    return;
  }
  if (refusesWideAtomic(I.getValOperand()->getType()))
    return;
  const Value *P = I.getPointerOperand();
  unsigned AS = P->getType()->getPointerAddressSpace();
  bool Graphics = isGraphicsModule();
  VarnexOperand *PP = GetValueOperand(P);
  bool Local = atomicIsLocal(AS, PP);
  bool Signed = Form.Signed;
  // A 32-bit add gives the same bits for signed and unsigned operands, so this changes the operand
  // format and not the sum.
  if (Graphics && !Local && I.getOperation() == AtomicRMWInst::Add)
    Signed = false;
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  VarnexOperand *V = GetValueOperand(I.getValOperand(), VXFMT_UNTYPED, Sign);
  uint32_t Order = GetMemoryOrderCode(I), Scope = GetMemoryScope(I);
  bool Used = !I.use_empty();

  auto EmitLocal = [&](VarnexOperand *Address) {
    // A bitwise operation whose result is used goes without the mutex even in a large group. The
    // same operation without a used result, and all the others in the table, take it.
    bool Bracket =
        localAtomicsNeedBracket() && !(isBitwise(I.getOperation()) && Used);
    if (Bracket)
      emitLocalBracket(true);
    VarnexOperand *Sources[2] = {Address, V};
    VarnexInst *Rec = EmitTypedInst(
        mCurrentFunction, Used ? Form.Local : Form.LocalNoResult,
        makeArrayRef(Sources, 2), VarnexTypedFields::selectors(Order, Scope));
    // The bitwise opcodes for an unused result write nothing and must be left without a
    // destination. The remaining operations have one opcode for both cases, so R is attached even
    // when nobody reads it.
    if (Used || !isBitwise(I.getOperation()))
      Rec->Dest = R;
    if (Bracket)
      emitLocalBracket(false);
  };
  auto EmitGlobal = [&](VarnexOperand *Pointer) {
    setUsesAtomics();
    // The record has a fixed place for the high address word, so a one-word address must supply a
    // zero there to keep the low word and the value in position.
    bool Two = hasTwoWordAddress(P, false);
    VarnexOperand *Sources[3] = {highWordOrZero(Pointer, Two),
                                 component(Pointer, 0), V};
    EmitTypedInst(mCurrentFunction, Form.Global, makeArrayRef(Sources, 3),
                  VarnexTypedFields::selectors(Order, Scope))
        ->Dest = R;
  };

  auto EmitPrivate = [&](VarnexOperand *Mem) {
    // The instruction's result is the value before the update, so it is saved before Mem is
    // overwritten. With 5 in memory and an add of 3, Mem becomes 8 and R becomes 5.
    VarnexOperand *Old = NewTempOperand(R->Format, 1);
    copy(Old, Mem);
    // An exchange ignores the old value, and a move takes a single source, so it cannot share the
    // two-source form below.
    if (Form.Private == VXOP_MOV)
      copy(Mem, V);
    else
      emit(Form.Private, {Old, V}, Mem);
    copy(R, Old);
  };
  // Tested first because a generic pointer may need several forms chosen at run time, whereas each
  // later test settles on one.
  if (emitGenericAtomic(P, PP, R->Format, EmitGlobal, EmitLocal, EmitPrivate))
    return;
  if (isOnChipPrivate(AS, PP)) {
    EmitPrivate(GetPrivateMemoryOperand(PP, R->Format, 0));
    return;
  }

  if (Local) {
    VarnexOperand *Address = PP;
    // Outside graphics modules the pointer is turned into a memory operand. In a graphics module
    // an offset pointer into a register array becomes an element of that array, and any other
    // pointer is used directly.
    if (!Graphics)
      Address = GetMemoryOperand(PP, 0, R->Format, 0);
    else if (PP->PointerKind == VPK_Offset)
      if (VarnexOperand *Array = getRegisterArrayFor(P))
        Address = GetArrayElementOperand(Array, PP, 0, R->Format, 0);
    EmitLocal(Address);
    return;
  }

  // Here the pointer operand goes into the record whole and is not split into address words as
  // EmitGlobal does.
  if (Graphics && PP->RegisterType == VRT_Uniform12) {
    VarnexOperand *Temp = NewTempOperand(PP->Format, PP->ComponentCount);
    emit(Form.Global, {PP, Temp, V}, R);
    return;
  }
  EmitGlobal(PP);
}

void VarnexGenerator::TranslateCmpXchg(const AtomicCmpXchgInst &I) {
  if (refusesWideAtomic(I.getCompareOperand()->getType()))
    return;
  const Value *P = I.getPointerOperand();
  unsigned AS = P->getType()->getPointerAddressSpace();
  bool Graphics = isGraphicsModule();
  VarnexOperand *PP = GetValueOperand(P);
  bool Local = atomicIsLocal(AS, PP);

  // The result is a pair: component 0 receives the old value and component 1, if present, the
  // success flag.
  VarnexOperand *Whole = GetValueOperand(&I, VXFMT_UNTYPED, SignSigned);
  VarnexOperand *C = GetValueOperand(I.getCompareOperand());
  // The new value takes the format of the expected one, as does R below, so that comparing,
  // selecting and storing all work on the same kind of operand.
  VarnexOperand *N = GetValueOperand(I.getNewValOperand(), C->Format);
  VarnexOperand *R = RetypeOperand(component(Whole, 0), C->Format);

  auto EmitLocal = [&](VarnexOperand *Address) {
    bool Bracket = localAtomicsNeedBracket();
    if (Bracket)
      emitLocalBracket(true);
    emit(VXOP_LATOMIC_CMPXCHG, {Address, C, N}, R);
    if (Bracket)
      emitLocalBracket(false);
  };
  auto EmitGlobal = [&](VarnexOperand *Pointer) {
    setUsesAtomics();
    bool Two = hasTwoWordAddress(P, false);
    VarnexOperand *Sources[4] = {highWordOrZero(Pointer, Two),
                                 component(Pointer, 0), C, N};
    EmitTypedInst(
        mCurrentFunction, VXOP_ATOMIC_CMPXCHG, makeArrayRef(Sources, 4),
        VarnexTypedFields::selectors(GetMemoryOrderCode(I), GetMemoryScope(I)))
        ->Dest = R;
  };

  // Mem is written back in either case, with its own old value if the comparison fails. With 5 in
  // memory and a new value of 9, expecting 5 stores 9, while expecting 4 stores 5 again; R is 5
  // both times.
  auto EmitPrivate = [&](VarnexOperand *Mem) {
    VarnexOperand *Same = NewTempOperand(C->Format, 1);
    copy(R, Mem);
    emit(VXOP_EQ, {R, C}, Same);
    // Same is read as the condition and then overwritten with the value to store.
    emit(VXOP_SELECT, {Same, N, R}, Same);
    copy(Mem, Same);
  };
  if (emitGenericAtomic(P, PP, C->Format, EmitGlobal, EmitLocal, EmitPrivate)) {
    // Each arm of the tag's switch wrote its own form.
  } else if (isOnChipPrivate(AS, PP)) {
    EmitPrivate(GetPrivateMemoryOperand(PP, C->Format, 0));
  } else if (Local) {
    EmitLocal(Graphics ? PP : GetMemoryOperand(PP, 0, C->Format, 0));
  } else if (Graphics && PP->RegisterType == VRT_Uniform12) {
    VarnexOperand *Temp = NewTempOperand(PP->Format, PP->ComponentCount);
    emit(VXOP_ATOMIC_CMPXCHG, {PP, Temp, C, N}, R);
  } else {
    EmitGlobal(PP);
  }

  // The success flag: the old value equals the expected one.
  if (Whole->ComponentCount >= 2) {
    VarnexOperand *Flag = RetypeOperand(component(Whole, 1), C->Format);
    emit(VXOP_EQ, {R, C}, Flag);
    emit(VXOP_SELECT, {Flag, imm(1), imm(0)}, Flag);
  }
}
