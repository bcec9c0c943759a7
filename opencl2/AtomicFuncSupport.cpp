//===- AtomicFuncSupport.cpp - C11 atomic built-ins as atomic instructions ===//
//
// The OpenCL 2.0 atomic built-ins (atomic_load, atomic_fetch_add, the
// compare-exchanges, the flags and their _explicit forms) have no bodies:
// each call becomes LLVM's own atomic load, store, atomicrmw or cmpxchg with
// the call's memory order, and its memory scope as "KVT::MemoryScope", which
// the generator reads. Orders and scopes that are not constants are the
// strongest ones (sequentially consistent, device). An order the operation
// cannot take would be invalid IR and is clamped to the nearest it can.
//
//===----------------------------------------------------------------------===//

#include "opencl2/Passes.h"

#include "utility/Lists.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

using namespace llvm;

namespace {

// Finds the declared OpenCL atomic built-ins by their demangled names and puts LLVM atomic
// instructions in front of the direct calls it can convert. The pass gathers the calls of one
// function, gives each to a converter and queues the value that comes back as the call's
// replacement; a null leaves the call as it is. The converter takes the kind of operation from the
// bare name, and the kind decides at which argument positions order and scope are read. The queued
// replacements are carried out together once the whole module has been walked.
class AtomicFuncSupportPass : public ModulePass {
public:
  static char ID;
  AtomicFuncSupportPass() : ModulePass(ID) {}
  StringRef getPassName() const override { return "AtomicFuncSupportPass"; }
  bool runOnModule(Module &M) override;
};

char AtomicFuncSupportPass::ID = 0;

enum class AtomicKind {
  None,
  Init,
  Load,
  Store,
  Exchange,
  Fetch,
  FlagTestAndSet,
  FlagClear,
  CompareExchange
};

// Init, load, store and exchange names have to match in full, while the fetch, flag and
// compare-exchange families match by prefix, which takes in their _explicit, _strong and _weak
// forms. The older atomic_add and atomic_xchg match nothing and give None, so their calls stay.
AtomicKind classify(StringRef Bare) {
  if (Bare == "atomic_init")
    return AtomicKind::Init;
  if (Bare == "atomic_load" || Bare == "atomic_load_explicit")
    return AtomicKind::Load;
  if (Bare == "atomic_store" || Bare == "atomic_store_explicit")
    return AtomicKind::Store;
  if (Bare == "atomic_exchange" || Bare == "atomic_exchange_explicit")
    return AtomicKind::Exchange;
  if (Bare.startswith("atomic_fetch_"))
    return AtomicKind::Fetch;
  if (Bare.startswith("atomic_flag_test_and_set"))
    return AtomicKind::FlagTestAndSet;
  if (Bare.startswith("atomic_flag_clear"))
    return AtomicKind::FlagClear;
  if (Bare.startswith("atomic_compare_exchange_"))
    return AtomicKind::CompareExchange;
  return AtomicKind::None;
}

// Positions of the order and scope arguments; 0 means none (argument 0 is
// always the object).
struct ArgumentPositions {
  unsigned Order, Scope;
};

// The positions follow the _explicit signatures: object, value, order, scope for a store, but
// object, order, scope for a load. In the short forms the same positions lie beyond the argument
// list, and constantArgument then gives null. The failure order of a compare-exchange, argument 4,
// is read by compareExchange itself.
ArgumentPositions positionsOf(AtomicKind K) {
  switch (K) {
  case AtomicKind::Load:
  case AtomicKind::FlagTestAndSet:
  case AtomicKind::FlagClear:
    return {1, 2};
  case AtomicKind::Store:
  case AtomicKind::Exchange:
  case AtomicKind::Fetch:
    return {2, 3};
  case AtomicKind::CompareExchange:
    return {3, 5};
  default:
    return {0, 0};
  }
}

// Null covers three cases that the callers treat alike: the kind has no such argument, the call is
// too short to have it, or its value is known only at run time.
const ConstantInt *constantArgument(const CallInst &CI, unsigned Pos) {
  if (Pos == 0 || Pos >= CI.arg_size())
    return nullptr;
  return dyn_cast<ConstantInt>(CI.getArgOperand(Pos));
}

// Absent and run-time orders are the strongest one.
AtomicOrdering orderingAt(const CallInst &CI, unsigned Pos) {
  const ConstantInt *C = constantArgument(CI, Pos);
  if (!C)
    return AtomicOrdering::SequentiallyConsistent;
  switch (C->getLimitedValue(~0u)) {
  case 0:
    return AtomicOrdering::Monotonic;
  case 1:
    return AtomicOrdering::Acquire;
  case 2:
    return AtomicOrdering::Release;
  case 3:
    return AtomicOrdering::AcquireRelease;
  default:
    return AtomicOrdering::SequentiallyConsistent;
  }
}

// A load cannot release, a store cannot acquire.
AtomicOrdering loadOrdering(AtomicOrdering O) {
  return O == AtomicOrdering::Release || O == AtomicOrdering::AcquireRelease
             ? AtomicOrdering::Acquire
             : O;
}

// Acquire-release keeps the half a store can honour and becomes release; monotonic, release and
// sequentially consistent pass unchanged.
AtomicOrdering storeOrdering(AtomicOrdering O) {
  return O == AtomicOrdering::Acquire || O == AtomicOrdering::AcquireRelease
             ? AtomicOrdering::Release
             : O;
}

// A failed compare-exchange writes nothing, so it cannot release.
AtomicOrdering failureOrdering(AtomicOrdering O) {
  if (O == AtomicOrdering::Release)
    return AtomicOrdering::Monotonic;
  if (O == AtomicOrdering::AcquireRelease)
    return AtomicOrdering::Acquire;
  return O;
}

// Made anew for each call. A null result must come before any instruction has been built, or
// unused instructions would be left in front of a call that stays.
class AtomicCallConverter {
public:
  AtomicCallConverter(CallInst &CI, StringRef Bare)
      : CI(CI), Bare(Bare), Kind(classify(Bare)), B(&CI) {}

  // The value that takes the call's place, or null when the call stays.
  Value *convert();

private:
  CallInst &CI;
  StringRef Bare;
  AtomicKind Kind;
  IRBuilder<> B;

  Value *object() const { return CI.getArgOperand(0); }
  // Relies on argument 0 being a typed pointer, which convert tests before anything asks for the
  // type.
  Type *objectType() const {
    return object()->getType()->getPointerElementType();
  }
  // Align does not accept zero, so an alignment reported as 0 is raised to 1.
  Align objectAlign() const {
    return Align(std::max(1u, Utility::GetAlignmentOfType(objectType())));
  }
  AtomicOrdering ordering() const {
    return orderingAt(CI, positionsOf(Kind).Order);
  }
  unsigned scope() const {
    const ConstantInt *C = constantArgument(CI, positionsOf(Kind).Scope);
    return C ? unsigned(C->getLimitedValue(~0u)) : 2;
  }
  // The atomics built here all use LLVM's System sync scope, so this metadata is what carries a
  // narrower OpenCL scope. The explicit Scope lets compareExchange tag its two instructions alike.
  template <typename InstT> InstT *withScope(InstT *I, unsigned Scope) const {
    LLVMContext &Ctx = I->getContext();
    I->setMetadata("KVT::MemoryScope",
                   MDNode::get(Ctx, ConstantAsMetadata::get(ConstantInt::get(
                                        Type::getInt32Ty(Ctx), Scope))));
    return I;
  }
  template <typename InstT> InstT *withScope(InstT *I) const {
    return withScope(I, scope());
  }

  bool argumentsPresent(unsigned N) const { return CI.arg_size() >= N; }
  // The instruction yields the value held before the operation, which is what the exchange and
  // fetch built-ins return.
  Value *atomicRMW(AtomicRMWInst::BinOp Op, Value *V) {
    return withScope(B.CreateAtomicRMW(Op, object(), V, objectAlign(),
                                       ordering(), SyncScope::System));
  }
  Value *fetch();
  Value *compareExchange();
};

// The unsigned operations of atomic_fetch_min and _max come from the object's
// element code after "_Atomic".
bool isUnsignedAtomic(StringRef Mangled) {
  // The type code follows the qualifier directly: "U7_Atomicjj" leaves "jj", and its j (unsigned
  // int) makes the object unsigned, while "U7_Atomicii" leaves "ii" and is signed. A name without
  // the qualifier counts as signed.
  size_t At = Mangled.find("_Atomic");
  if (At == StringRef::npos)
    return false;
  StringRef Code = Mangled.drop_front(At + strlen("_Atomic"));
  if (Code.empty())
    return false;
  switch (Code[0]) {
  case 'j':
  case 'm':
  case 't':
    return true;
  case 'D':
    return !Code.startswith("Dh");
  default:
    return false;
  }
}

// The sign matters only to min and max: with 32-bit 0xFFFFFFFF and 1, Max keeps 1 but UMax keeps
// 0xFFFFFFFF. Add, sub and the bitwise operations give the same bits either way.
Value *AtomicCallConverter::fetch() {
  StringRef Mangled = CI.getCalledFunction()->getName();
  bool Unsigned = isUnsignedAtomic(Mangled);
  // Xor stands when none of the tests below matches, as for fetch_xor. That name does not contain
  // "fetch_or", so the last test cannot take it for an Or.
  AtomicRMWInst::BinOp Op = AtomicRMWInst::Xor;
  if (Mangled.contains("fetch_add"))
    Op = AtomicRMWInst::Add;
  else if (Mangled.contains("fetch_sub"))
    Op = AtomicRMWInst::Sub;
  else if (Mangled.contains("fetch_min"))
    Op = Unsigned ? AtomicRMWInst::UMin : AtomicRMWInst::Min;
  else if (Mangled.contains("fetch_max"))
    Op = Unsigned ? AtomicRMWInst::UMax : AtomicRMWInst::Max;
  else if (Mangled.contains("fetch_and"))
    Op = AtomicRMWInst::And;
  else if (Mangled.contains("fetch_or"))
    Op = AtomicRMWInst::Or;
  Value *V = CI.getArgOperand(1);
  if (V->getType()->isFloatingPointTy()) {
    // Floats add and subtract; LLVM has no other float read-modify-write.
    if (Op == AtomicRMWInst::Add)
      Op = AtomicRMWInst::FAdd;
    else if (Op == AtomicRMWInst::Sub)
      Op = AtomicRMWInst::FSub;
    else
      return nullptr;
  } else if (!V->getType()->isIntegerTy()) {
    return nullptr;
  }
  return atomicRMW(Op, V);
}

// Loads *expected, tries the exchange and stores the value found back into *expected if the two
// differ. It is the one conversion that changes the control flow, because that store is
// conditional.
Value *AtomicCallConverter::compareExchange() {
  if (!argumentsPresent(3))
    return nullptr;
  bool Weak = Bare.contains("_weak");
  Value *ExpectedPtr = CI.getArgOperand(1);
  Value *Desired = CI.getArgOperand(2);
  Type *T = objectType();
  Type *CmpT = T;
  Value *Object = object();
  // cmpxchg takes integers and pointers only: a float is exchanged, and
  // compared, by its bits.
  if (T->isFloatingPointTy()) {
    // A float becomes i32 here, so +0.0 (0x00000000) and -0.0 (0x80000000) count as different, and
    // a NaN matches a NaN with the same bits.
    CmpT = B.getIntNTy(T->getPrimitiveSizeInBits());
    Object = B.CreatePointerCast(
        Object,
        CmpT->getPointerTo(Object->getType()->getPointerAddressSpace()));
    Desired = B.CreateBitCast(Desired, CmpT);
  } else if (!T->isIntegerTy() && !T->isPointerTy()) {
    // Nothing has been built on this path yet, so the call can stay.
    return nullptr;
  }
  // Read once, so the exchange and the comparison after it work on the same value.
  Value *Expected = B.CreateLoad(T, ExpectedPtr, "atomic_load");
  Value *CmpExpected = Expected;
  if (CmpT != T)
    CmpExpected = B.CreateBitCast(Expected, CmpT, "cmpxchgCMPExp");

  // The success order needs no clamping, since cmpxchg accepts each order orderingAt can give. In
  // the short forms both orders are absent and come out sequentially consistent.
  AtomicOrdering Success = orderingAt(CI, 3);
  AtomicOrdering Failure = failureOrdering(orderingAt(CI, 4));
  unsigned Scope = CI.arg_size() >= 6 ? scope() : 2;
  AtomicCmpXchgInst *CX =
      B.CreateAtomicCmpXchg(Object, CmpExpected, Desired, objectAlign(),
                            Success, Failure, SyncScope::System);
  CX->setWeak(Weak);
  withScope(CX, Scope);
  Value *Old = B.CreateExtractValue(CX, 0, "cmpxchg_oldVal");
  Value *Ok = B.CreateICmpEQ(CmpExpected, Old);
  Value *Differs = B.CreateICmpNE(CmpExpected, Old);
  // The comparison gives an i1, but the replacement needs the call's own type.
  if (Ok->getType() != CI.getType())
    Ok = B.CreateZExtOrTrunc(Ok, CI.getType());

  // The split moves the call and what follows it into a new block, while B still refers to the
  // block in front; B must therefore have built everything by now. The false makes the conditional
  // block run on to the call instead of ending in unreachable.
  Instruction *Then = SplitBlockAndInsertIfThen(Differs, &CI, false);
  IRBuilder<> TB(Then);
  Value *Current = Old;
  if (CmpT != T)
    Current = TB.CreateBitCast(Old, T, "cmpxchgCMPOld");
  // *expected is the caller's own object: the write-back needs no order of
  // its own, and an acquiring store would be invalid.
  StoreInst *WriteBack =
      TB.CreateAlignedStore(Current, ExpectedPtr, objectAlign());
  WriteBack->setAtomic(AtomicOrdering::Monotonic, SyncScope::System);
  withScope(WriteBack, Scope);
  return Ok;
}

// Argument 0 is tested first because object and objectType depend on it. The store cases return
// the store itself: it has no value, but being non-null it tells runOnModule that the call is
// replaced.
Value *AtomicCallConverter::convert() {
  if (CI.arg_size() == 0 || !object()->getType()->isPointerTy())
    return nullptr;
  switch (Kind) {
  case AtomicKind::None:
    return nullptr;
  case AtomicKind::Init:
    if (!argumentsPresent(2))
      return nullptr;
    // Initialisation is not an atomic operation in OpenCL, so this is a plain store with neither
    // order nor scope.
    return B.CreateStore(CI.getArgOperand(1), object());
  case AtomicKind::Load: {
    LoadInst *L = B.CreateAlignedLoad(objectType(), object(), objectAlign(),
                                      "atomic_load");
    L->setAtomic(loadOrdering(ordering()), SyncScope::System);
    return withScope(L);
  }
  case AtomicKind::Store: {
    if (!argumentsPresent(2))
      return nullptr;
    StoreInst *S =
        B.CreateAlignedStore(CI.getArgOperand(1), object(), objectAlign());
    S->setAtomic(storeOrdering(ordering()), SyncScope::System);
    return withScope(S);
  }
  case AtomicKind::Exchange:
    if (!argumentsPresent(2))
      return nullptr;
    return atomicRMW(AtomicRMWInst::Xchg, CI.getArgOperand(1));
  case AtomicKind::Fetch:
    if (!argumentsPresent(2))
      return nullptr;
    return fetch();
  case AtomicKind::FlagTestAndSet: {
    if (!objectType()->isIntegerTy())
      return nullptr;
    // Swapping in 1 sets the flag and fetches its old state in one step: a clear flag gives 0, so
    // the caller sees false, and a second call gives 1.
    Value *Old =
        atomicRMW(AtomicRMWInst::Xchg, ConstantInt::get(objectType(), 1));
    Type *Result = CI.getType()->isIntegerTy() ? CI.getType() : B.getInt1Ty();
    return B.CreateZExtOrTrunc(Old, Result, "flag_bitcast");
  }
  case AtomicKind::FlagClear: {
    if (!objectType()->isIntegerTy())
      return nullptr;
    StoreInst *S = B.CreateAlignedStore(ConstantInt::get(objectType(), 0),
                                        object(), objectAlign());
    S->setAtomic(storeOrdering(ordering()), SyncScope::System);
    return withScope(S);
  }
  case AtomicKind::CompareExchange:
    return compareExchange();
  }
  return nullptr;
}

bool AtomicFuncSupportPass::runOnModule(Module &M) {
  Utility::ReplaceList Replacements;
  // A call of a declaration is never trivially dead.
  Replacements.mDeferredDelete = true;
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    StringRef Bare = Utility::DemangleFunctionName(F.getName());
    if (classify(Bare) == AtomicKind::None)
      continue;
    // Gathered first, so that the use list is not walked while code is being built. The callee
    // test drops calls that merely pass F as an argument.
    SmallVector<CallInst *, 8> Calls;
    for (User *U : F.users())
      if (auto *CI = dyn_cast<CallInst>(U))
        if (CI->getCalledFunction() == &F)
          Calls.push_back(CI);
    // The converter's builder takes the block its call is in at this moment. An earlier
    // compare-exchange may have split that block and moved the call, so converters cannot be made
    // in advance.
    for (CallInst *CI : Calls)
      if (Value *New = AtomicCallConverter(*CI, Bare).convert())
        Replacements.add(CI, New);
  }
  bool Changed = !Replacements.empty();
  Replacements.doIt();
  return Changed;
}

} // namespace

ModulePass *llvm::createAtomicFuncSupportPass() {
  return new AtomicFuncSupportPass();
}
