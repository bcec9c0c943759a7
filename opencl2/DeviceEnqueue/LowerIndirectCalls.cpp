//===- LowerIndirectCalls.cpp - Function pointers to dispatch IDs ---------===//
//
// The GPU cannot call through a pointer. Every function whose address is
// taken gets a small integer (its 1-based position in the order the
// addresses are met) in place of the address; calls through a pointer go to
// the statically known target where a load of a constant table or of a
// stack slot shows it, otherwise through a dispatcher that switches on the
// ID. The ND-range object gets its concrete layout and the ndrange_ND
// built-ins become stack objects filled in place. enqueue_kernel calls
// become launch code of child kernels (LowerEnqueueKernelCall.cpp), listed
// in "opencl.enqueued_kernels" in the order they were made.
//
//===----------------------------------------------------------------------===//

#include "opencl2/DeviceEnqueue/DeviceEnqueue.h"
#include "opencl2/Passes.h"
#include "passes/Passes.h"

#include "utility/InvalidInput.h"
#include "utility/Lists.h"
#include "utility/Names.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/Local.h"

#include <vector>

using namespace llvm;

namespace {

// The module's own ND-range type. A context that outlived an earlier
// module keeps that module's type under the plain name, and this one's
// takes a numbered name.
StructType *findNDRangeType(Module &M) {
  for (StructType *ST : M.getIdentifiedStructTypes()) {
    StringRef Name = ST->getName();
    if (Name == "opencl.ndrange_t")
      return ST;
    uint64_t Number;
    if (Name.consume_front("opencl.ndrange_t.") &&
        !Name.getAsInteger(10, Number))
      return ST;
  }
  return nullptr;
}

class LowerIndirectCalls : public ModulePass {
public:
  static char ID;
  LowerIndirectCalls() : ModulePass(ID) {}
  StringRef getPassName() const override {
    return "Lower indirect function calls";
  }
  bool runOnModule(Module &M) override;

private:
  SmallVector<Function *, 16> DispatchIDs;
  SmallVector<Function *, 4> Dispatchers;
  IntegerType *IDType = nullptr;
  enqueue::EnqueueLowering Enqueue;

  void assignKernelID(Value *AddressUse, Function *F);
  void lowerNDRangeCalls(Module &M, StructType *NDRange);
  void rewriteCalls(Function &F, Utility::ReplaceList &Replace);
  bool resolveStatically(CallInst *Call);
  Function *dispatcherFor(FunctionType *T);
  void refuseRecursion();
};

char LowerIndirectCalls::ID = 0;

constexpr unsigned NDRangeArrays = 8;

// The dispatch ID a constant holds, directly or under an inttoptr; 0 when it
// holds none.
uint64_t constantID(Value *V) {
  if (auto *CE = dyn_cast<ConstantExpr>(V))
    V = CE->getOperand(0);
  auto *CI = dyn_cast<ConstantInt>(V);
  return CI ? CI->getZExtValue() : 0;
}

// A cast whose only users call through it: a direct call of a function of
// another type, which keeps its target rather than going through an ID that
// no dispatcher of that type could match.
bool onlyCalledThrough(Value *Cast) {
  if (Cast->use_empty())
    return false;
  for (const Use &U : Cast->uses()) {
    auto *Call = dyn_cast<CallBase>(U.getUser());
    if (!Call || !Call->isCallee(&U))
      return false;
  }
  return true;
}

void LowerIndirectCalls::assignKernelID(Value *AddressUse, Function *F) {
  auto It = find(DispatchIDs, F);
  uint64_t Index = It - DispatchIDs.begin() + 1;
  if (It == DispatchIDs.end())
    DispatchIDs.push_back(F);
  Constant *ID = ConstantInt::get(IDType, Index);
  if (AddressUse->getType()->isPointerTy())
    ID = ConstantExpr::getIntToPtr(ID, AddressUse->getType());
  AddressUse->replaceAllUsesWith(ID);
  if (auto *I = dyn_cast<Instruction>(AddressUse))
    I->eraseFromParent();
  else if (auto *CE = dyn_cast<ConstantExpr>(AddressUse))
    CE->destroyConstant();
}

// Element I of the ND-range field, for dimension Element.
Value *fieldElement(IRBuilder<> &B, StructType *NDRange, Value *Obj,
                    unsigned Field, unsigned Element) {
  return B.CreateInBoundsGEP(
      NDRange, Obj, {B.getInt32(0), B.getInt32(Field), B.getInt32(Element)});
}

void storeNDRangeField(IRBuilder<> &B, StructType *NDRange, Value *Obj,
                       Value *Source, unsigned Dimensions, unsigned Field) {
  if (Dimensions == 1) {
    Value *V = B.CreateZExtOrTrunc(Source, B.getInt32Ty());
    B.CreateStore(V, fieldElement(B, NDRange, Obj, Field, 0));
    return;
  }
  Type *Element = Source->getType()->getPointerElementType();
  for (unsigned I = Dimensions; I-- > 0;) {
    Value *V = B.CreateLoad(
        Element, B.CreateInBoundsGEP(Element, Source, B.getInt32(I)));
    V = B.CreateZExtOrTrunc(V, B.getInt32Ty());
    B.CreateStore(V, fieldElement(B, NDRange, Obj, Field, I));
  }
}

void LowerIndirectCalls::lowerNDRangeCalls(Module &M, StructType *NDRange) {
  PointerType *ObjPtr = NDRange->getPointerTo();
  Constant *Default = enqueue::MakeDefaultNDRange(NDRange);
  std::vector<Function *> Builtins;
  for (Function &F : M)
    if (F.isDeclaration() && F.getReturnType() == ObjPtr &&
        Utility::DemangleFunctionName(F.getName()).size() == 10 &&
        F.arg_size() >= 1 && F.arg_size() <= 3)
      Builtins.push_back(&F);
  for (Function *F : Builtins) {
    StringRef Name = Utility::DemangleFunctionName(F->getName());
    unsigned N = 1;
    if (F->getFunctionType()->getParamType(0)->isPointerTy())
      N = Name[8] == '2' ? 2 : Name[8] == '3' ? 3 : 1;
    for (User *U : make_early_inc_range(F->users())) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != F)
        continue;
      Function *Caller = Call->getFunction();
      IRBuilder<> Entry(&*Caller->getEntryBlock().getFirstInsertionPt());
      AllocaInst *Obj = Entry.CreateAlloca(NDRange, nullptr, "ndrange_obj");
      IRBuilder<> B(Call);
      B.CreateStore(Default, Obj);
      auto Store = [&](unsigned Arg, unsigned Field) {
        storeNDRangeField(B, NDRange, Obj, Call->getArgOperand(Arg), N, Field);
      };
      switch (Call->arg_size()) {
      case 1:
        Store(0, 0);
        break;
      case 2:
        Store(1, 1);
        Store(1, 3);
        Store(0, 0);
        break;
      default:
        Store(0, 2);
        Store(2, 1);
        Store(2, 3);
        Store(1, 0);
        break;
      }
      Call->replaceAllUsesWith(Obj);
      Call->eraseFromParent();
    }
  }
}

bool LowerIndirectCalls::resolveStatically(CallInst *Call) {
  auto *Load =
      dyn_cast<LoadInst>(Call->getCalledOperand()->stripPointerCasts());
  auto *GEP = Load ? dyn_cast<GEPOperator>(Load->getPointerOperand()) : nullptr;
  auto *Last =
      GEP ? dyn_cast<ConstantInt>(GEP->getOperand(GEP->getNumOperands() - 1))
          : nullptr;
  if (!Last)
    return false;
  uint64_t K = Last->getZExtValue();
  Value *Base = GEP->getPointerOperand()->stripPointerCasts();
  Constant *Candidate = nullptr;
  if (auto *G = dyn_cast<GlobalVariable>(Base)) {
    if (G->hasInitializer() && K < G->getInitializer()->getNumOperands())
      Candidate = G->getInitializer()->getAggregateElement(K);
  } else if (auto *A = dyn_cast<AllocaInst>(Base)) {
    for (User *U : A->users()) {
      auto *Other = dyn_cast<GEPOperator>(U);
      auto *OtherLast = Other ? dyn_cast<ConstantInt>(Other->getOperand(
                                    Other->getNumOperands() - 1))
                              : nullptr;
      if (!OtherLast || OtherLast->getZExtValue() != K)
        continue;
      for (User *GU : Other->users())
        if (auto *S = dyn_cast<StoreInst>(GU))
          if (S->getPointerOperand() == Other)
            if (auto *CE = dyn_cast<ConstantExpr>(S->getValueOperand()))
              Candidate = CE;
      if (Candidate)
        break;
    }
  }
  uint64_t V = Candidate ? constantID(Candidate) : 0;
  if (V == 0 || V > DispatchIDs.size())
    return false;
  Function *Target = DispatchIDs[V - 1];
  // A target of another type would make the call invalid: the dispatcher
  // handles it instead.
  if (Target->getFunctionType() != Call->getFunctionType())
    return false;
  Value *Old = Call->getCalledOperand();
  Call->setCalledFunction(Target);
  Call->setCallingConv(Target->getCallingConv());
  if (auto *I = dyn_cast<Instruction>(Old))
    RecursivelyDeleteTriviallyDeadInstructions(I);
  return true;
}

Function *LowerIndirectCalls::dispatcherFor(FunctionType *T) {
  SmallVector<Type *, 8> Params{IDType};
  Params.append(T->param_begin(), T->param_end());
  auto *DT = FunctionType::get(T->getReturnType(), Params, false);
  for (Function *D : Dispatchers)
    if (D->getFunctionType() == DT)
      return D;
  LLVMContext &C = T->getContext();
  Function *D = Function::Create(DT, GlobalValue::PrivateLinkage,
                                 "KVT::IndirectCallDispatch");
  D->addFnAttr(Attribute::AlwaysInline);
  BasicBlock *Entry = BasicBlock::Create(C, "", D);
  BasicBlock *Default = BasicBlock::Create(C, "", D);
  new UnreachableInst(C, Default);
  SwitchInst *Switch = SwitchInst::Create(D->getArg(0), Default, 0, Entry);
  SmallVector<Value *, 8> Args;
  for (unsigned I = 1; I < D->arg_size(); ++I)
    Args.push_back(D->getArg(I));
  for (unsigned I = 0; I != DispatchIDs.size(); ++I) {
    Function *F = DispatchIDs[I];
    if (F->getFunctionType() != T)
      continue;
    BasicBlock *Case = BasicBlock::Create(C, F->getName(), D, Default);
    CallInst *Call = CallInst::Create(F, Args, "", Case);
    Call->setCallingConv(F->getCallingConv());
    ReturnInst::Create(C, T->getReturnType()->isVoidTy() ? nullptr : Call,
                       Case);
    Switch->addCase(ConstantInt::get(IDType, I + 1), Case);
  }
  Dispatchers.push_back(D);
  return D;
}

void LowerIndirectCalls::rewriteCalls(Function &F,
                                      Utility::ReplaceList &Replace) {
  SmallVector<CallInst *, 8> Indirect;
  SmallVector<CallInst *, 4> Enqueues;
  Constant *Size = nullptr;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      auto *Call = dyn_cast<CallInst>(&I);
      if (!Call || isa<InlineAsm>(Call->getCalledOperand()))
        continue;
      Function *Callee = Call->getCalledFunction();
      if (!Callee) {
        Indirect.push_back(Call);
        continue;
      }
      StringRef Name = Utility::DemangleFunctionName(Callee->getName());
      if (Name == "enqueue_kernel")
        Enqueues.push_back(Call);
      if (Name == "get_kernel_work_group_size" ||
          Name == "get_kernel_preferred_work_group_size_multiple") {
        if (!Size)
          Size = ConstantInt::get(Type::getInt32Ty(F.getContext()), 32);
        // Replaced and deleted: left in place, the call would reach the
        // generator, which has nothing to lower it to.
        if (Call->getType() == Size->getType())
          Replace.add(Call, Size);
      }
    }
  for (CallInst *Call : Indirect) {
    if (resolveStatically(Call))
      continue;
    Function *D = dispatcherFor(Call->getFunctionType());
    IRBuilder<> B(Call);
    Value *Selector =
        B.CreatePtrToInt(Call->getCalledOperand(), IDType, "indirect_selector");
    SmallVector<Value *, 8> Args{Selector};
    Args.append(Call->arg_begin(), Call->arg_end());
    CallInst *New = B.CreateCall(D, Args);
    New->setCallingConv(D->getCallingConv());
    Replace.add(Call, New);
  }
  for (CallInst *Call : Enqueues)
    if (Value *Result = enqueue::LowerEnqueueKernelCall(Enqueue, Call))
      Replace.add(Call, Result);
}

// A function that a dispatcher calls and that calls the dispatcher may call
// itself through the pointer. Nothing can tell whether it will, and
// breaking the cycle would make a reachable path unreachable, so the
// function and its callers are refused as direct recursion is.
void LowerIndirectCalls::refuseRecursion() {
  for (Function *D : Dispatchers) {
    SmallPtrSet<Function *, 8> Callees;
    for (BasicBlock &BB : *D)
      for (Instruction &I : BB)
        if (auto *Call = dyn_cast<CallInst>(&I))
          if (Function *Callee = Call->getCalledFunction())
            Callees.insert(Callee);
    for (User *U : D->users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Call->getCalledFunction() == D &&
            Callees.count(Call->getFunction()))
          Utility::MarkInvalidInputWithCallers(
              *Call->getFunction(), "Function recursion is not allowed in "
                                    "OpenCL");
  }
}

// Events are not built: a marker would report success without waiting for
// its list or writing its event.
bool refuseMarkers(Module &M) {
  bool Changed = false;
  for (Function &F : M) {
    if (!F.isDeclaration() ||
        Utility::DemangleFunctionName(F.getName()) != "enqueue_marker")
      continue;
    for (User *U : F.users())
      if (auto *Call = dyn_cast<CallInst>(U)) {
        Utility::MarkInvalidInputWithCallers(
            *Call->getFunction(), "Events are not built: the enqueue_marker "
                                  "call in " +
                                      Call->getFunction()->getName().str() +
                                      " would neither wait nor set its event");
        Changed = true;
      }
  }
  return Changed;
}

bool LowerIndirectCalls::runOnModule(Module &M) {
  // The pass object may serve several modules.
  DispatchIDs.clear();
  Dispatchers.clear();
  Enqueue.clear();
  IDType = IntegerType::get(M.getContext(),
                            M.getDataLayout().getPointerSizeInBits(0));

  bool Changed = refuseMarkers(M);
  for (Function &F : M) {
    SmallVector<User *, 8> Casts;
    for (User *U : F.users())
      if (isa<BitCastInst>(U) ||
          (isa<ConstantExpr>(U) &&
           cast<ConstantExpr>(U)->getOpcode() == Instruction::BitCast))
        Casts.push_back(U);
    for (User *Cast : Casts)
      if (!onlyCalledThrough(Cast))
        assignKernelID(Cast, &F);
  }
  if (DispatchIDs.empty())
    return Changed;

  if (StructType *NDRange = findNDRangeType(M)) {
    auto *Array = ArrayType::get(Type::getInt32Ty(M.getContext()), 3);
    SmallVector<Type *, 9> Body(NDRangeArrays, Array);
    Body.push_back(Type::getInt32Ty(M.getContext()));
    if (NDRange->isOpaque())
      NDRange->setBody(Body, /*isPacked=*/false);
    // A body of another layout came from elsewhere: leave its calls alone.
    if (NDRange->elements() == makeArrayRef(Body) && !NDRange->isPacked())
      lowerNDRangeCalls(M, NDRange);
  }

  Enqueue.DispatchIDs = DispatchIDs;
  Utility::ReplaceList Replace;
  Replace.mDeferredDelete = true;
  for (auto It = M.begin(); It != M.end(); ++It)
    rewriteCalls(*It, Replace);
  Replace.doIt();

  for (Function *D : Dispatchers)
    M.getFunctionList().push_back(D);
  refuseRecursion();
  enqueue::FinishEnqueuedKernels(Enqueue, M);
  return true;
}

} // namespace

ModulePass *llvm::createLowerIndirectCallsPass() {
  return new LowerIndirectCalls();
}
