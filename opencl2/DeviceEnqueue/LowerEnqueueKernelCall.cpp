//===- LowerEnqueueKernelCall.cpp - enqueue_kernel to launch code ---------===//
//
// An enqueued block becomes a child kernel of its own: its captured values
// and its local-memory parameters are the child's arguments, and the
// block's body is cloned behind a prologue that rebuilds the literal from
// them. Blocks with the same body share one child. The call itself becomes
// the launch code over the device-enqueue runtime; the launch functions
// are shared between calls of one signature.
//
// Events are not built: a call that waits on events or asks for one fails
// its kernel rather than run its child too early or leave the event unset.
//
//===----------------------------------------------------------------------===//

#include "opencl2/DeviceEnqueue/DeviceEnqueue.h"

#include "utility/Calls.h"
#include "utility/InvalidInput.h"
#include "utility/Names.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/FunctionComparator.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

using namespace llvm;
using namespace enqueue;

namespace {

// Fields 0 to 4 of a block literal come before the captured values, so a literal with seven fields
// has two captures.
constexpr unsigned FirstCapture = 5;
// The lowering expects a dispatch number cast to a pointer in this field, not a function's
// address; dispatchID reads the number back.
constexpr unsigned InvokeField = 3;

// The store whose address is a GEP {0, K} of the literal.
StoreInst *FindLiteralFieldStore(AllocaInst *Literal, unsigned K) {
  for (User *U : Literal->users()) {
    auto *GEP = dyn_cast<GetElementPtrInst>(U);
    // The address of a field has three operands: the literal, 0 and the field number. Other uses
    // of the literal are passed over.
    if (!GEP || GEP->getNumOperands() != 3)
      continue;
    auto *Index = dyn_cast<ConstantInt>(GEP->getOperand(2));
    if (!Index || Index->getZExtValue() != K)
      continue;
    for (User *GU : GEP->users())
      if (auto *S = dyn_cast<StoreInst>(GU))
        if (S->getPointerOperand() == GEP)
          return S;
  }
  return nullptr;
}

// The literal the block operand points to, through copies of the pointer in
// memory; null when the chain ends anywhere else.
AllocaInst *findLiteral(Value *Block) {
  // Walks from a load back to the store that filled its address. When the literal's pointer is
  // stored to a variable and loaded again for the call, one step leads to the literal. The step
  // limit ends the walk on a cycle.
  Value *V = Block->stripPointerCasts();
  for (unsigned Steps = 0; Steps != 16 && !isa<AllocaInst>(V); ++Steps) {
    auto *Load = dyn_cast<LoadInst>(V);
    if (!Load)
      return nullptr;
    Value *Address = Load->getPointerOperand();
    StoreInst *Fill = nullptr;
    for (User *U : Address->users())
      if (U != Load) {
        Fill = dyn_cast<StoreInst>(U);
        break;
      }
    if (!Fill || Fill->getPointerOperand() != Address)
      return nullptr;
    V = Fill->getValueOperand()->stripPointerCasts();
  }
  return dyn_cast<AllocaInst>(V);
}

// Looks through casts for the integer behind a dispatch number, such as the 2 in an inttoptr of
// i64 2. A result of 0 means none was found; it cannot be mistaken for a number, because those
// start at 1.
uint64_t dispatchID(Value *V) {
  for (unsigned Steps = 0; Steps != 8; ++Steps) {
    if (auto *CI = dyn_cast<ConstantInt>(V))
      return CI->getZExtValue();
    if (auto *Cast = dyn_cast<CastInst>(V))
      V = Cast->getOperand(0);
    else if (auto *CE = dyn_cast<ConstantExpr>(V))
      V = CE->getOperand(0);
    else
      return 0;
  }
  return 0;
}

// Address space 3 is OpenCL local memory in the SPIR numbering.
bool isLocalPointer(Type *T) {
  return T->isPointerTy() && T->getPointerAddressSpace() == 3;
}

// What one call brings, found before anything is made.
struct EnqueueShape {
  unsigned BlockOperand = 3;
  AllocaInst *Literal = nullptr;
  StructType *LiteralType = nullptr;
  Function *Invoke = nullptr;
  SmallVector<Value *, 8> Captures;
  SmallVector<Value *, 4> Sizes;
  StructType *NDRange = nullptr;
};

std::string describe(CallInst *Call) {
  std::string S = Call->getCalledFunction()->getName().str();
  return "enqueue_kernel call (" + S + ") in " +
         Call->getFunction()->getName().str();
}

// Empty when the call has the shape the lowering reads; otherwise why not.
std::string examine(const EnqueueLowering &S, CallInst *Call,
                    EnqueueShape &Shape) {
  if (Call->arg_size() < 4)
    return "Unsupported " + describe(Call);
  // In the short form operand 3 is the block itself. In the form with events it is the integer
  // count of the wait list, followed by the list and the event pointer, which puts the block at
  // operand 6.
  Shape.BlockOperand = Call->getArgOperand(3)->getType()->isPointerTy() ? 3 : 6;
  if (Shape.BlockOperand == 6) {
    if (Call->arg_size() < 7)
      return "Unsupported " + describe(Call);
    // The event form is accepted when the count is a constant zero and the event pointer a
    // constant null; values known only at run time are refused.
    auto *Count = dyn_cast<ConstantInt>(Call->getArgOperand(3));
    if (!Count || !Count->isZero() ||
        !isa<ConstantPointerNull>(Call->getArgOperand(5)))
      return "Events are not built: the " + describe(Call) +
             " has a wait list or asks for an event";
  }
  auto *NDRangePtr = dyn_cast<PointerType>(Call->getArgOperand(2)->getType());
  Shape.NDRange =
      NDRangePtr ? dyn_cast<StructType>(NDRangePtr->getPointerElementType())
                 : nullptr;
  // Nine fields is the layout that MakeDefaultNDRange fills: eight arrays of three integers and
  // one single integer.
  if (!Shape.NDRange || Shape.NDRange->isOpaque() ||
      Shape.NDRange->getNumElements() != 9)
    return "No ND-range object for " + describe(Call);
  Shape.Literal = findLiteral(Call->getArgOperand(Shape.BlockOperand));
  if (Shape.Literal)
    Shape.LiteralType = dyn_cast<StructType>(Shape.Literal->getAllocatedType());
  if (!Shape.LiteralType || Shape.LiteralType->getNumElements() < FirstCapture)
    return "No block literal found for " + describe(Call);
  StoreInst *InvokeStore = FindLiteralFieldStore(Shape.Literal, InvokeField);
  // Dispatch numbers count from 1, so number 2 selects DispatchIDs[1]. Zero and numbers beyond the
  // table are refused before the table is indexed.
  uint64_t ID = InvokeStore ? dispatchID(InvokeStore->getValueOperand()) : 0;
  if (ID == 0 || ID > S.DispatchIDs.size())
    return "No block function found for " + describe(Call);
  Shape.Invoke = S.DispatchIDs[ID - 1];
  if (Shape.Invoke->isDeclaration() || Shape.Invoke->arg_size() == 0)
    return "No block function found for " + describe(Call);
  for (unsigned K = FirstCapture; K < Shape.LiteralType->getNumElements();
       ++K) {
    StoreInst *Fill = FindLiteralFieldStore(Shape.Literal, K);
    if (!Fill)
      return "Block capture " + std::to_string(K - FirstCapture) +
             " is not filled for " + describe(Call);
    Shape.Captures.push_back(Fill->getValueOperand());
  }
  // Sizes are the operands behind the block in a variadic call: with the block at operand 3 and
  // six operands in total, operands 4 and 5 are sizes.
  if (Call->getCalledFunction()->isVarArg())
    for (unsigned I = Shape.BlockOperand + 1; I < Call->arg_size(); ++I)
      Shape.Sizes.push_back(Call->getArgOperand(I));
  unsigned BlockParams = Shape.Invoke->arg_size() - 1;
  if (BlockParams != Shape.Sizes.size())
    return "Local sizes do not match the block's parameters for " +
           describe(Call);
  for (unsigned I = 1; I < Shape.Invoke->arg_size(); ++I)
    if (!isLocalPointer(Shape.Invoke->getArg(I)->getType()))
      return "A block parameter is not a local pointer for " + describe(Call);
  return "";
}

// The type a block parameter is used as.
Type *usedType(Argument *A) {
  // The first cast found decides. A void pointer that the body casts to an int pointer becomes an
  // int pointer in the child, and specialiseParameters later takes the element size from that
  // type.
  for (User *U : A->users())
    if (auto *Cast = dyn_cast<CastInst>(U))
      return Cast->getType();
  return A->getType();
}

bool sameBody(Function *A, Function *B) {
  GlobalNumberState Numbers;
  return FunctionComparator(A, B, &Numbers).compare() == 0;
}

// The child's parameters are the captures in field order, then one for each block parameter after
// the literal. The launch signature and its operands follow the same order.
Function *makeChildKernel(const EnqueueShape &Shape) {
  Function *F = Shape.Invoke;
  Module &M = *F->getParent();
  LLVMContext &C = M.getContext();
  SmallVector<Type *, 8> Params;
  for (Value *V : Shape.Captures)
    Params.push_back(V->getType());
  for (unsigned I = 1; I < F->arg_size(); ++I)
    Params.push_back(usedType(F->getArg(I)));
  auto *T = FunctionType::get(Type::getVoidTy(C), Params, false);
  Function *W = Function::Create(T, GlobalValue::ExternalLinkage,
                                 "::KVT::EnqueuedKernel", M);
  BasicBlock *Entry = BasicBlock::Create(C, "entry", W);
  IRBuilder<> B(Entry);
  AllocaInst *Context =
      B.CreateAlloca(Shape.LiteralType, nullptr, "CallContext");
  unsigned Captures = Shape.Captures.size();
  for (unsigned I = 0; I != Captures; ++I)
    B.CreateStore(
        W->getArg(I),
        B.CreateInBoundsGEP(Shape.LiteralType, Context,
                            {B.getInt32(0), B.getInt32(I + FirstCapture)}));
  // CloneFunctionInto needs a mapping for each of the block's parameters before it runs. Parameter
  // 0 becomes the rebuilt literal; with two captures, block parameter 1 becomes child argument 2.
  ValueToValueMapTy VMap;
  VMap[F->getArg(0)] = B.CreatePointerCast(Context, F->getArg(0)->getType());
  VMap[F] = W;
  for (unsigned I = 1; I < F->arg_size(); ++I) {
    Argument *Param = W->getArg(Captures + I - 1);
    Value *Mapped = Param;
    if (Param->getType() != F->getArg(I)->getType())
      Mapped = B.CreatePointerCast(Param, F->getArg(I)->getType());
    VMap[F->getArg(I)] = Mapped;
  }
  SmallVector<ReturnInst *, 4> Returns;
  CloneFunctionInto(W, F, VMap, CloneFunctionChangeType::GlobalChanges,
                    Returns);
  // The child is a kernel: none of the block's own attributes or
  // convention apply to its parameters.
  W->setAttributes(AttributeList());
  // Cloning copies the block's attributes and calling convention onto W, so these settings have to
  // come after it.
  W->setCallingConv(CallingConv::C);
  W->setLinkage(GlobalValue::ExternalLinkage);
  W->addFnAttr(Attribute::NoUnwind);
  for (unsigned I = Captures; I < W->arg_size(); ++I)
    W->addParamAttr(I, Attribute::NoAlias);
  // The cloned body keeps an entry block of its own; this branch joins the prologue to it and
  // gives the prologue its terminator.
  B.CreateBr(cast<BasicBlock>(VMap[&F->getEntryBlock()]));
  return W;
}

Function *childKernelFor(EnqueueLowering &S, const EnqueueShape &Shape) {
  Function *F = Shape.Invoke;
  for (auto &Entry : S.Wrappers)
    if (Entry.first == F)
      return Entry.second;
  Function *W = nullptr;
  for (auto &Entry : S.Wrappers)
    if (Entry.first->getFunctionType() == F->getFunctionType() &&
        sameBody(Entry.first, F)) {
      W = Entry.second;
      break;
    }
  if (!W)
    W = makeChildKernel(Shape);
  // F is recorded even when it shares another block's child, so its next lookup matches by
  // pointer. Wrappers can therefore hold the same child more than once, and FinishEnqueuedKernels
  // filters the repeats.
  S.Wrappers.emplace_back(F, W);
  return W;
}

// Gives the ID query for children of W's type, shared by children of the same type. It is made
// outside the module and without a body, because the numbers are not settled until
// FinishEnqueuedKernels inserts and fills it.
Function *kernelIDFunction(EnqueueLowering &S, Function *W) {
  FunctionType *T = W->getFunctionType();
  for (auto &Entry : S.KernelIDs)
    if (Entry.first == T)
      return Entry.second;
  auto *GT = FunctionType::get(Type::getInt32Ty(W->getContext()),
                               {T->getPointerTo()}, false);
  Function *G =
      Function::Create(GT, GlobalValue::ExternalLinkage, "::KVT:GetKernelID");
  G->addFnAttr(Attribute::ReadNone);
  G->addFnAttr(Attribute::NoUnwind);
  S.KernelIDs.emplace_back(T, G);
  return G;
}

Function *launchFunctionFor(EnqueueLowering &S, CallInst *Call,
                            const EnqueueShape &Shape, Function *W) {
  unsigned Sizes = Shape.Sizes.size();
  SmallVector<Type *, 16> Params;
  for (unsigned I = 0; I != 3; ++I)
    Params.push_back(Call->getArgOperand(I)->getType());
  Params.push_back(Type::getInt32Ty(Call->getContext()));
  // The last child slots take the type of the size operands instead of the child's local pointers.
  // With five child arguments and two sizes, slots 3 and 4 take sizes 0 and 1.
  unsigned Children = W->arg_size();
  for (unsigned I = 0; I != Children; ++I)
    Params.push_back(I + Sizes >= Children
                         ? Shape.Sizes[I + Sizes - Children]->getType()
                         : W->getArg(I)->getType());
  auto *T = FunctionType::get(Call->getType(), Params, false);
  // The type alone does not settle a match: an i32 capture and an i32 size look alike in it but
  // are launched differently, so the number of sizes is compared too.
  for (auto &Entry : S.LaunchFunctions)
    if (Entry.first->getFunctionType() == T && Entry.second == Sizes)
      return Entry.first;

  Module &M = *Call->getModule();
  Function *Launch = Function::Create(T, GlobalValue::InternalLinkage,
                                      "::KVT:KernelEnqueue", M);
  Launch->addFnAttr(Attribute::NoUnwind);
  for (Argument &A : Launch->args())
    if (A.getType()->isPointerTy())
      A.addAttr(Attribute::NoCapture);
  // The table has to be filled before a body is written through it. The two control-buffer
  // functions get bodies while still declarations, so later launch functions reuse them.
  S.Runtime.fill(M, Shape.NDRange);
  if (Function *F = S.Runtime[CbufGetBufferSpace]; F->isDeclaration())
    WriteCbufGetBufferSpace(F, S.Runtime);
  if (Function *F = S.Runtime[CbufWriteCtrlStream]; F->isDeclaration())
    WriteCbufWriteCtrlStream(F, S.Runtime);
  WriteKernelEnqueue(Launch, S.Runtime, Launch->arg_size() - Sizes);
  S.LaunchFunctions.emplace_back(Launch, Sizes);
  return Launch;
}

} // namespace

// Returns the launch's result, or null once the calling function has been marked invalid. A
// refused call makes no child and no launch function.
Value *enqueue::LowerEnqueueKernelCall(EnqueueLowering &S, CallInst *Call) {
  EnqueueShape Shape;
  std::string Problem = examine(S, Call, Shape);
  if (!Problem.empty()) {
    Utility::MarkInvalidInputWithCallers(*Call->getFunction(), Problem);
    return nullptr;
  }
  Function *W = childKernelFor(S, Shape);
  Function *Launch = launchFunctionFor(S, Call, Shape, W);

  SmallVector<Value *, 16> Args;
  // The launch body names its queue parameter but does not read it, so null is enough.
  Args.push_back(Constant::getNullValue(Call->getArgOperand(0)->getType()));
  Args.push_back(Call->getArgOperand(1));
  Args.push_back(Call->getArgOperand(2));
  Args.push_back(
      Utility::CreateCall(kernelIDFunction(S, W), {W}, "KernelID", Call));
  // The order has to match the signature built by launchFunctionFor: queue, flags, range, ID,
  // captures, sizes.
  Args.append(Shape.Captures.begin(), Shape.Captures.end());
  Args.append(Shape.Sizes.begin(), Shape.Sizes.end());
  // Operands made for another type than the launch takes (a size in i64
  // for an i32 slot cannot happen: the slot takes the operand's type).
  return WriteEnqueueKernel(Call, Launch, Args);
}

//===----------------------------------------------------------------------===//
// The child-kernel list
//===----------------------------------------------------------------------===//

namespace {

void writeKernelIDBody(Function *G, ArrayRef<Function *> All,
                       ArrayRef<Function *> Mine) {
  LLVMContext &C = G->getContext();
  BasicBlock *Test = BasicBlock::Create(C, "entry", G);
  Argument *Arg = G->getArg(0);
  for (Function *W : Mine) {
    IRBuilder<> B(Test);
    BasicBlock *Found = BasicBlock::Create(C, "", G);
    BasicBlock *Next = BasicBlock::Create(C, "", G);
    B.CreateCondBr(B.CreateICmpEQ(Arg, W), Found, Next);
    // The position is taken in All and not in Mine, which keeps numbers unique across the ID
    // functions: with All holding A, B and C and Mine just C, C gets 2. All grows at its end, so
    // numbers already written stay valid.
    unsigned Index = find(All, W) - All.begin();
    ReturnInst::Create(C, ConstantInt::get(Type::getInt32Ty(C), Index), Found);
    Test = Next;
  }
  new UnreachableInst(C, Test);
}

// Empty is a parameter the child reads but no launch has been looked at for; Unused is one it does
// not read. DontProcess means the launches differ or pass a non-constant, Constant that those seen
// so far agree.
enum class SlotState { Empty, Unused, DontProcess, Constant };

// Builds into W what every launch passes it; the launches then pass
// nothing there (0 for a local size, which the launch still counts).
void specialiseParameters(Function *W, ArrayRef<CallInst *> Launches) {
  const DataLayout &DL = W->getParent()->getDataLayout();
  for (unsigned I = 0; I != W->arg_size(); ++I) {
    Argument *Param = W->getArg(I);
    SlotState State = Param->use_empty() ? SlotState::Unused : SlotState::Empty;
    Constant *Known = nullptr;
    for (CallInst *Launch : Launches) {
      if (State == SlotState::Unused || State == SlotState::DontProcess)
        break;
      auto *Operand = dyn_cast<Constant>(Launch->getArgOperand(I + 4));
      if (!Operand || (Known && Known != Operand)) {
        State = SlotState::DontProcess;
        break;
      }
      Known = Operand;
      State = SlotState::Constant;
    }
    if (State == SlotState::Empty || State == SlotState::DontProcess)
      continue;
    bool Local = isLocalPointer(Param->getType());
    if (State == SlotState::Constant) {
      if (Local) {
        auto *Size = dyn_cast<ConstantInt>(Known);
        if (!Size)
          continue;
        Type *E = Param->getType()->getPointerElementType();
        // For a local parameter the known constant is a size in bytes: 64 bytes of a 4-byte
        // element make an array of 16. That array, in local memory, takes the argument's place in
        // the child.
        uint64_t Bytes = E->isSized() ? DL.getTypeAllocSize(E) : 0;
        uint64_t Count = Bytes ? Size->getZExtValue() / Bytes : 0;
        auto *Array = ArrayType::get(E, Count);
        auto *G = new GlobalVariable(
            *W->getParent(), Array, false, GlobalValue::PrivateLinkage,
            Constant::getNullValue(Array), "::KVT::EnqueueLocalMem", nullptr,
            GlobalValue::NotThreadLocal, 3);
        Param->replaceAllUsesWith(
            ConstantExpr::getBitCast(G, Param->getType()));
      } else {
        Param->replaceAllUsesWith(Known);
      }
    }
    // The operands are blanked and not removed, so the launch's argument numbers still match the
    // child's parameters.
    for (CallInst *Launch : Launches) {
      Type *T = Launch->getArgOperand(I + 4)->getType();
      Launch->setArgOperand(I + 4, Local ? Constant::getNullValue(T)
                                         : UndefValue::get(T));
    }
  }
}

} // namespace

// Has to run after the last call is lowered: it numbers the children still asked for, gives the ID
// functions their bodies and then specialises the children.
void enqueue::FinishEnqueuedKernels(EnqueueLowering &S, Module &M) {
  std::vector<Function *> All;
  for (auto &Entry : S.KernelIDs) {
    Function *G = Entry.second;
    M.getFunctionList().push_back(G);
    std::vector<Function *> Mine;
    for (auto &Wrapper : S.Wrappers) {
      Function *W = Wrapper.second;
      if (W->getFunctionType() != Entry.first || is_contained(Mine, W))
        continue;
      bool Used = any_of(G->users(), [&](User *U) {
        auto *Call = dyn_cast<CallInst>(U);
        return Call && Call->getArgOperand(0) == W;
      });
      if (!Used)
        continue;
      Mine.push_back(W);
      if (!is_contained(All, W))
        All.push_back(W);
    }
    writeKernelIDBody(G, All, Mine);
  }
  if (All.empty())
    return;
  // Kernels are listed in the order of All, so a kernel's place among those added here equals the
  // ID its query returns.
  NamedMDNode *List = M.getOrInsertNamedMetadata("opencl.enqueued_kernels");
  for (Function *W : All) {
    SmallVector<CallInst *, 8> Launches;
    // Launches are reached through the ID query, whose result they take as an operand. The name is
    // matched by prefix, because a further launch function made under the same name gets a suffix.
    for (auto &Entry : S.KernelIDs)
      for (User *U : Entry.second->users()) {
        auto *IDCall = dyn_cast<CallInst>(U);
        if (!IDCall || IDCall->getArgOperand(0) != W)
          continue;
        for (User *IU : IDCall->users())
          if (auto *Launch = dyn_cast<CallInst>(IU))
            if (Function *Callee = Launch->getCalledFunction())
              if (Callee->getName().startswith("::KVT:KernelEnqueue") &&
                  Launch->arg_size() == W->arg_size() + 4)
                Launches.push_back(Launch);
      }
    // The launches have to be gathered first: one left out could pass a different value from the
    // one built into the child.
    specialiseParameters(W, Launches);
    List->addOperand(MDTuple::get(M.getContext(), {ValueAsMetadata::get(W)}));
  }
}
