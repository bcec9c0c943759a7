//===- AddressSpaceReplace.cpp - Rebuild a pointer's uses in another space ===//
//
// Passes move pointers between address spaces: a generic pointer known to
// point to global or local memory, a private array promoted to another
// memory, a retyped kernel argument. Each user of the old pointer is rebuilt
// for the new one right before itself, and the users of every rebuilt
// pointer in turn; users that cannot follow (calls of unknown functions,
// returns, stores of the pointer as a value) get the new pointer cast back.
// Old users are only queued for deletion, so walks stay valid, and what is
// left behind always verifies.
//
//===----------------------------------------------------------------------===//

#include "utility/AddressSpaceReplace.h"
#include "utility/Lists.h"
#include "utility/Names.h"

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/IR/ValueHandle.h"

using namespace llvm;

namespace {

class UseTreeRewriter {
public:
  explicit UseTreeRewriter(std::map<PHINode *, PHINode *> &PHIs) : PHIs(PHIs) {}

  // Rebuilds every user of Old for New, recursively.
  void rewriteUsers(Value *Old, Value *New);
  void destroyDeadConstants();
  // The old users that no longer matter once the rebuilt ones are used.
  void queueDeadOldUsers(Utility::DeleteList &Deleted) const;

private:
  void rewriteConstant(ConstantExpr *CE, Value *Old, Value *New);
  void rewriteInstruction(Instruction *I, Value *Old, Value *New);
  void rewritePHI(PHINode *PN, Value *Old, Value *New);
  void rewriteCall(CallBase *CB, Value *Old, Value *New);
  bool rewriteKnownCall(CallBase *CB, Value *Old, Value *New);
  // The old instruction is replaced by the new one: name, metadata, list.
  void replacedBy(Instruction *OldI, Instruction *NewI);
  // V as an operand of type T next to the rebuilt users: the value rebuilt
  // for V when there is one. A cast of an old value whose users were already
  // walked would keep it, and the old value goes with everything using it.
  Value *operandFor(Value *V, Type *T, Instruction *Before) const;

  std::map<PHINode *, PHINode *> &PHIs;
  DenseMap<Value *, Value *> RebuiltFor;
  SmallPtrSet<Instruction *, 16> Listed;
  std::vector<Instruction *> OldUsers; // in rebuild order
  std::vector<WeakVH> OldConstants;
};

// V as a value of type T: itself, a constant cast, or a cast instruction
// before the given one.
Value *castTo(Value *V, Type *T, Instruction *Before) {
  if (V->getType() == T)
    return V;
  if (isa<ConstantPointerNull>(V) && T->isPointerTy())
    return ConstantPointerNull::get(cast<PointerType>(T));
  if (isa<UndefValue>(V))
    return isa<PoisonValue>(V) ? PoisonValue::get(T) : UndefValue::get(T);
  if (auto *C = dyn_cast<Constant>(V))
    return ConstantExpr::getPointerBitCastOrAddrSpaceCast(C, T);
  return CastInst::CreatePointerBitCastOrAddrSpaceCast(V, T, "", Before);
}

// The same pointer type in New's address space.
Type *inAddressSpaceOf(Type *T, Value *New) {
  auto *PT = dyn_cast<PointerType>(T);
  if (!PT)
    return T;
  return PointerType::get(PT->getPointerElementType(),
                          New->getType()->getPointerAddressSpace());
}

bool onlyFeedsPtrAdd(const Instruction *I) {
  if (!I->hasOneUse())
    return false;
  auto *CB = dyn_cast<CallBase>(I->user_back());
  return CB && kvt::getVxIntrinsic(*CB) == kvt::zrc_ptradd;
}

void UseTreeRewriter::replacedBy(Instruction *OldI, Instruction *NewI) {
  if (OldI->hasName() && !NewI->getType()->isVoidTy())
    NewI->takeName(OldI);
  Utility::CopyMetaData(OldI, NewI);
  if (Listed.insert(OldI).second)
    OldUsers.push_back(OldI);
}

Value *UseTreeRewriter::operandFor(Value *V, Type *T,
                                   Instruction *Before) const {
  auto It = RebuiltFor.find(V);
  return castTo(It != RebuiltFor.end() ? It->second : V, T, Before);
}

void UseTreeRewriter::rewriteUsers(Value *Old, Value *New) {
  RebuiltFor[Old] = New;
  // The rebuilt users are users of New, so a snapshot sees each old one once.
  SmallSetVector<User *, 8> Users;
  for (User *U : Old->users())
    if (U != New)
      Users.insert(U);
  for (User *U : Users) {
    if (auto *CE = dyn_cast<ConstantExpr>(U))
      rewriteConstant(CE, Old, New);
    else if (auto *I = dyn_cast<Instruction>(U))
      if (!Listed.count(I))
        rewriteInstruction(I, Old, New);
  }
}

void UseTreeRewriter::rewriteConstant(ConstantExpr *CE, Value *Old,
                                      Value *New) {
  auto *NewC = dyn_cast<Constant>(New);
  if (!NewC)
    return;
  Constant *Rebuilt = nullptr;
  if (auto *GEP = dyn_cast<GEPOperator>(CE)) {
    if (GEP->getPointerOperand() != Old)
      return;
    SmallVector<Constant *, 4> Indices;
    for (Use &Idx : GEP->indices())
      Indices.push_back(cast<Constant>(Idx));
    Rebuilt = ConstantExpr::getGetElementPtr(GEP->getSourceElementType(), NewC,
                                             Indices, GEP->isInBounds());
  } else if (CE->isCast()) {
    Type *T = CE->getType();
    if (T->isPointerTy())
      Rebuilt = ConstantExpr::getPointerBitCastOrAddrSpaceCast(
          NewC, inAddressSpaceOf(T, New));
    else if (T->isIntegerTy())
      Rebuilt = ConstantExpr::getPtrToInt(NewC, T);
  }
  if (!Rebuilt)
    return;
  OldConstants.push_back(CE);
  if (Rebuilt->getType() == CE->getType())
    CE->replaceAllUsesWith(Rebuilt);
  else
    rewriteUsers(CE, Rebuilt);
}

void UseTreeRewriter::rewriteInstruction(Instruction *I, Value *Old,
                                         Value *New) {
  Type *NewTy = New->getType();
  auto Rebuilt = [&](Value *V) { return V == Old ? New : V; };
  switch (I->getOpcode()) {
  case Instruction::GetElementPtr: {
    auto *GEP = cast<GetElementPtrInst>(I);
    if (GEP->getPointerOperand() != Old)
      return;
    SmallVector<Value *, 4> Indices(GEP->idx_begin(), GEP->idx_end());
    auto *NewGEP = GetElementPtrInst::Create(GEP->getSourceElementType(), New,
                                             Indices, "", GEP);
    NewGEP->setIsInBounds(GEP->isInBounds());
    replacedBy(GEP, NewGEP);
    rewriteUsers(GEP, NewGEP);
    return;
  }
  case Instruction::BitCast: {
    if (onlyFeedsPtrAdd(I) || !I->getType()->isPointerTy())
      return;
    auto *NewCast =
        new BitCastInst(New, inAddressSpaceOf(I->getType(), New), "", I);
    replacedBy(I, NewCast);
    if (NewCast->getType() == I->getType())
      I->replaceAllUsesWith(NewCast);
    else
      rewriteUsers(I, NewCast);
    return;
  }
  case Instruction::AddrSpaceCast:
    // Its users want the pointer in the cast's space; the new one is there
    // already or one cast away.
    I->replaceAllUsesWith(castTo(New, I->getType(), I));
    if (Listed.insert(I).second)
      OldUsers.push_back(I);
    return;
  case Instruction::Load: {
    auto *L = cast<LoadInst>(I);
    auto *NewL =
        new LoadInst(L->getType(), New, "", L->isVolatile(), L->getAlign(),
                     L->getOrdering(), L->getSyncScopeID(), L);
    replacedBy(L, NewL);
    L->replaceAllUsesWith(NewL);
    return;
  }
  case Instruction::Store: {
    auto *S = cast<StoreInst>(I);
    Value *Val = S->getValueOperand() == Old ? castTo(New, Old->getType(), S)
                                             : S->getValueOperand();
    auto *NewS =
        new StoreInst(Val, Rebuilt(S->getPointerOperand()), S->isVolatile(),
                      S->getAlign(), S->getOrdering(), S->getSyncScopeID(), S);
    replacedBy(S, NewS);
    return;
  }
  case Instruction::AtomicCmpXchg: {
    auto *X = cast<AtomicCmpXchgInst>(I);
    if (X->getPointerOperand() != Old)
      return;
    auto ValueOf = [&](Value *V) {
      return V == Old ? castTo(New, Old->getType(), X) : V;
    };
    auto *NewX = new AtomicCmpXchgInst(
        New, ValueOf(X->getCompareOperand()), ValueOf(X->getNewValOperand()),
        X->getAlign(), X->getSuccessOrdering(), X->getFailureOrdering(),
        X->getSyncScopeID(), X);
    NewX->setVolatile(X->isVolatile());
    NewX->setWeak(X->isWeak());
    replacedBy(X, NewX);
    X->replaceAllUsesWith(NewX);
    return;
  }
  case Instruction::AtomicRMW: {
    auto *R = cast<AtomicRMWInst>(I);
    if (R->getPointerOperand() != Old)
      return;
    Value *Val = R->getValOperand() == Old ? castTo(New, Old->getType(), R)
                                           : R->getValOperand();
    auto *NewR = new AtomicRMWInst(R->getOperation(), New, Val, R->getAlign(),
                                   R->getOrdering(), R->getSyncScopeID(), R);
    NewR->setVolatile(R->isVolatile());
    replacedBy(R, NewR);
    R->replaceAllUsesWith(NewR);
    return;
  }
  case Instruction::ICmp: {
    auto *C = cast<ICmpInst>(I);
    auto Side = [&](Value *V) {
      return V == Old ? New : operandFor(V, NewTy, C);
    };
    Value *L = Side(C->getOperand(0));
    Value *R = Side(C->getOperand(1));
    auto *NewC = new ICmpInst(C, C->getPredicate(), L, R);
    replacedBy(C, NewC);
    C->replaceAllUsesWith(NewC);
    return;
  }
  case Instruction::PtrToInt: {
    auto *NewP = new PtrToIntInst(New, I->getType(), "", I);
    replacedBy(I, NewP);
    I->replaceAllUsesWith(NewP);
    return;
  }
  case Instruction::Select: {
    auto *S = cast<SelectInst>(I);
    if (S->getCondition() == Old)
      return;
    auto Arm = [&](Value *V) {
      return V == Old ? New : operandFor(V, NewTy, S);
    };
    Value *T = Arm(S->getTrueValue());
    Value *F = Arm(S->getFalseValue());
    auto *NewS = SelectInst::Create(S->getCondition(), T, F, "", S);
    replacedBy(S, NewS);
    rewriteUsers(S, NewS);
    return;
  }
  case Instruction::PHI:
    rewritePHI(cast<PHINode>(I), Old, New);
    return;
  case Instruction::Ret:
    // A function's result type stays; the new pointer goes back to it.
    I->setOperand(0, castTo(New, Old->getType(), I));
    return;
  case Instruction::Call:
  case Instruction::Invoke:
    rewriteCall(cast<CallBase>(I), Old, New);
    return;
  default:
    // Other users keep the old pointer, which stays valid.
    return;
  }
}

void UseTreeRewriter::rewritePHI(PHINode *PN, Value *Old, Value *New) {
  Listed.insert(PN);
  OldUsers.push_back(PN);
  Type *NewTy = New->getType();
  PHINode *NewPN = PHINode::Create(NewTy, PN->getNumIncomingValues(), "", PN);
  NewPN->takeName(PN);
  Utility::CopyMetaData(PN, NewPN);
  // Recorded first, so that a PHI that feeds itself finds its rebuilt self.
  PHIs[PN] = NewPN;
  for (unsigned I = 0, E = PN->getNumIncomingValues(); I != E; ++I) {
    Value *V = PN->getIncomingValue(I);
    BasicBlock *From = PN->getIncomingBlock(I);
    Value *NV;
    if (V == Old) {
      NV = New;
    } else if (auto *VP = dyn_cast<PHINode>(V)) {
      auto It = PHIs.find(VP);
      NV = It != PHIs.end() && It->second->getType() == NewTy
               ? It->second
               : castTo(VP, NewTy, From->getTerminator());
    } else {
      // A value that is itself rebuilt later replaces this cast then.
      NV = operandFor(V, NewTy, From->getTerminator());
    }
    NewPN->addIncoming(NV, From);
  }
  rewriteUsers(PN, NewPN);
}

bool UseTreeRewriter::rewriteKnownCall(CallBase *CB, Value *Old, Value *New) {
  Module &M = *CB->getModule();
  auto Rebuilt = [&](Value *V) { return V == Old ? New : V; };
  auto CallOf = [&](Function *F, ArrayRef<Value *> Args) {
    CallInst *NewCall = CallInst::Create(F, Args, "", CB);
    NewCall->setCallingConv(F->getCallingConv());
    replacedBy(CB, NewCall);
    if (!CB->getType()->isVoidTy())
      CB->replaceAllUsesWith(NewCall);
    return NewCall;
  };

  switch (kvt::getVxIntrinsic(*CB)) {
  case kvt::zrc_asynccopy: {
    if (CB->arg_size() != 3)
      return false;
    Value *Dst = Rebuilt(CB->getArgOperand(0));
    Value *Src = Rebuilt(CB->getArgOperand(1));
    Function *F = kvt::getOrDeclareVxIntrinsic(
        M, kvt::zrc_asynccopy, {Dst->getType(), Src->getType()});
    if (!F || F->getReturnType() != CB->getType())
      return false;
    CallOf(F, {Dst, Src, CB->getArgOperand(2)});
    return true;
  }
  case kvt::zrc_burstload: {
    if (CB->arg_size() != 3 || CB->getArgOperand(0) != Old)
      return false;
    Function *F = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_burstload,
                                               {CB->getType(), New->getType()});
    if (!F || F->getReturnType() != CB->getType())
      return false;
    CallOf(F, {New, CB->getArgOperand(1), CB->getArgOperand(2)});
    return true;
  }
  default:
    break;
  }

  Function *Callee = CB->getCalledFunction();
  StringRef Name = Utility::DemangleFunctionName(Callee->getName());
  if (Name != "printf" && Name != "__rsDebug" && !Name.startswith("vload") &&
      !Name.startswith("vstore"))
    return false;
  SmallVector<Value *, 8> Args;
  for (Value *A : CB->args())
    Args.push_back(Rebuilt(A));
  FunctionType *OldTy = Callee->getFunctionType();
  SmallVector<Type *, 8> Params;
  for (unsigned I = 0, E = OldTy->getNumParams(); I != E && I < Args.size();
       ++I)
    Params.push_back(Args[I]->getType());
  auto *NewTy =
      FunctionType::get(OldTy->getReturnType(), Params, OldTy->isVarArg());
  Function *Target = Callee;
  if (NewTy != OldTy) {
    std::string Mangled = Utility::GetMangledName(Name, NewTy);
    Target = M.getFunction(Mangled);
    if (!Target) {
      Target =
          Function::Create(NewTy, GlobalValue::ExternalLinkage, Mangled, M);
      Target->setAttributes(Callee->getAttributes());
      Target->setCallingConv(Callee->getCallingConv());
    } else if (Target->getFunctionType() != NewTy) {
      return false;
    }
  }
  CallInst *NewCall = CallOf(Target, Args);
  NewCall->setAttributes(CB->getAttributes());
  if (auto *CI = dyn_cast<CallInst>(CB))
    NewCall->setTailCallKind(CI->getTailCallKind());
  return true;
}

void UseTreeRewriter::rewriteCall(CallBase *CB, Value *Old, Value *New) {
  // Calls through pointers are not rewritten.
  if (!CB->getCalledFunction() || CB->getCalledOperand() == Old)
    return;
  if (isa<CallInst>(CB) && rewriteKnownCall(CB, Old, New))
    return;
  // Any other callee takes its parameter types as declared: the new pointer
  // goes back to the old type for it, and the call stays.
  Value *Back = nullptr;
  for (unsigned I = 0, E = CB->arg_size(); I != E; ++I) {
    if (CB->getArgOperand(I) != Old)
      continue;
    if (!Back)
      Back = castTo(New, Old->getType(), CB);
    CB->setArgOperand(I, Back);
  }
}

void UseTreeRewriter::destroyDeadConstants() {
  // Later entries use earlier ones, so they go first.
  for (auto It = OldConstants.rbegin(), E = OldConstants.rend(); It != E; ++It)
    if (auto *CE = dyn_cast_or_null<ConstantExpr>(&**It))
      if (CE->use_empty())
        CE->destroyConstant();
}

void UseTreeRewriter::queueDeadOldUsers(Utility::DeleteList &Deleted) const {
  // An old user can go when all its users can go; PHI cycles among the old
  // users go together.
  SmallPtrSet<Instruction *, 16> Dead(OldUsers.begin(), OldUsers.end());
  std::vector<Instruction *> Work(OldUsers.begin(), OldUsers.end());
  while (!Work.empty()) {
    Instruction *I = Work.back();
    Work.pop_back();
    if (!Dead.count(I))
      continue;
    bool Used = any_of(I->users(), [&](User *U) {
      auto *UI = dyn_cast<Instruction>(U);
      return !UI || !Dead.count(UI);
    });
    if (!Used)
      continue;
    Dead.erase(I);
    for (Value *Op : I->operands())
      if (auto *OI = dyn_cast<Instruction>(Op))
        if (Dead.count(OI))
          Work.push_back(OI);
  }
  for (Instruction *I : OldUsers)
    if (Dead.count(I))
      Deleted.push_back(I);
}

} // namespace

void Utility::AddressSpaceReplace(Value *Old, Value *New, DeleteList *Deleted,
                                  std::map<PHINode *, PHINode *> *PHIMap) {
  std::map<PHINode *, PHINode *> LocalPHIs;
  UseTreeRewriter R(PHIMap ? *PHIMap : LocalPHIs);
  R.rewriteUsers(Old, New);
  R.destroyDeadConstants();
  if (Deleted) {
    R.queueDeadOldUsers(*Deleted);
    return;
  }
  DeleteList Local;
  R.queueDeadOldUsers(Local);
  Local.doIt();
}

void Utility::AddressSpaceReplaceList::doIt() {
  DeleteList Shared;
  for (auto &Pair : *this) {
    Value *Old = Pair.first, *New = Pair.second;
    auto *OldI = dyn_cast<Instruction>(Old);
    auto *NewI = dyn_cast<Instruction>(New);
    if (OldI && NewI)
      CopyMetaData(OldI, NewI);
    AddressSpaceReplace(Old, New, &Shared, nullptr);
    bool Nameable = !isa<Constant>(New) || isa<GlobalValue>(New);
    if (!New->hasName() && Old->hasName() && Nameable)
      New->takeName(Old);
  }
  clear();
  Shared.doIt();
}
