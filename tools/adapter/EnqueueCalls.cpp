//===- EnqueueCalls.cpp - clang's device-side enqueue to the library's ----===//
//
// clang-14 fills a %struct.ndrange_t through an sret call of ndrange_1D and
// kin, passes it to "__enqueue_kernel_basic" (and the _events / _varargs
// forms) together with a block literal { size, align, invoke, captures... }.
// The library reads the older form: ndrange_ND returning a pointer to the
// opaque "opencl.ndrange_t", a mangled enqueue_kernel whose block operand
// points to a literal { isa, flags, reserved, invoke, descriptor,
// captures... } and whose invoke takes that literal first.
//
// The ndrange object's address travels in the first bytes of clang's struct,
// so copies of the struct between the ndrange_ call and the enqueue carry it
// along. Each enqueued invoke gets a thunk of the library's shape that
// rebuilds clang's literal and calls the original invoke. A call whose shape
// is not recognised is left alone, so the library refuses it by name.
//
//===----------------------------------------------------------------------===//

#include "AdapterSteps.h"

#include "utility/InvalidInput.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <cstring>
#include <map>
#include <vector>

using namespace llvm;
using namespace vxadapter;

namespace {

// The prefix test also accepts the suffixed names LLVM gives a second struct of the same name in
// one context, such as "struct.ndrange_t.1".
bool isClangNDRange(Type *T) {
  auto *ST = dyn_cast<StructType>(T);
  return ST && ST->hasName() && ST->getName().startswith("struct.ndrange_t");
}

// Looks the type up before creating it: creating a struct under a taken name yields a new,
// suffixed type, and pointers to it would not match those made earlier.
StructType *driverNDRangeType(LLVMContext &C) {
  if (StructType *ST = StructType::getTypeByName(C, "opencl.ndrange_t"))
    return ST;
  return StructType::create(C, "opencl.ndrange_t");
}

// clang's ndrange_ND(sret %r, args...) becomes %o = ndrange_ND(args...),
// with %o stored at the start of %r.
bool rewriteNDRangeBuiltins(Module &M) {
  // Gathered first, because the rewrite below adds functions to the module and erases others,
  // which must not happen while its function list is being walked.
  std::vector<Function *> Builtins;
  for (Function &F : M)
    if (F.isDeclaration() && F.arg_size() >= 2 &&
        F.hasParamAttribute(0, Attribute::StructRet) &&
        plainName(F.getName()).size() == 10 &&
        plainName(F.getName()).startswith("ndrange_") &&
        isClangNDRange(F.getParamStructRetType(0)))
      Builtins.push_back(&F);
  LLVMContext &C = M.getContext();
  PointerType *ObjPtr = driverNDRangeType(C)->getPointerTo();
  bool Changed = false;
  for (Function *F : Builtins) {
    FunctionType *FT = F->getFunctionType();
    auto *NewTy = FunctionType::get(ObjPtr, FT->params().drop_front(), false);
    std::string Name = F->getName().str();
    // Frees the mangled name for the new declaration. With both functions in the module under one
    // name, LLVM would suffix the second and the library would not find it.
    F->setName(Name + ".clang");
    Function *NF = Function::Create(NewTy, F->getLinkage(),
                                    F->getAddressSpace(), Name, &M);
    NF->setCallingConv(F->getCallingConv());
    // Only the function attributes carry over. The parameter attributes belong to the old
    // positions, where index 0 was the sret pointer that the new signature lacks.
    NF->setAttributes(AttributeList::get(C, F->getAttributes().getFnAttrs(),
                                         AttributeSet(), {}));
    for (User *U : make_early_inc_range(F->users())) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != F)
        continue;
      // Drops operand 0, the sret pointer; the rest keep their order, so (r, global, local) is
      // called as (global, local).
      SmallVector<Value *, 3> Args(Call->arg_begin() + 1, Call->arg_end());
      IRBuilder<> B(Call);
      CallInst *New = B.CreateCall(NF, Args);
      New->setCallingConv(NF->getCallingConv());
      // The cast keeps the address space of the result pointer, since a bitcast cannot change it.
      // EnqueueRewriter::rewrite reads the object pointer back through the same kind of cast.
      Value *Slot = B.CreateBitCast(
          Call->getArgOperand(0),
          ObjPtr->getPointerTo(
              Call->getArgOperand(0)->getType()->getPointerAddressSpace()));
      B.CreateStore(New, Slot);
      Call->eraseFromParent();
      Changed = true;
    }
    // A use that is not a direct call keeps the old declaration alive under its ".clang" name.
    if (F->use_empty())
      F->eraseFromParent();
  }
  return Changed;
}

// The form fixes the operand positions. Events insert three operands after the ndrange (count,
// wait list, returned event), and Varargs append two after the literal (number of sizes, array of
// sizes).
enum class EnqueueForm { Basic, BasicEvents, Varargs, EventsVarargs };

// Matches the whole, unmangled name. Form is written only when the result is true, so callers must
// not read it after false.
bool enqueueForm(StringRef Name, EnqueueForm &Form) {
  if (Name == "__enqueue_kernel_basic")
    Form = EnqueueForm::Basic;
  else if (Name == "__enqueue_kernel_basic_events")
    Form = EnqueueForm::BasicEvents;
  else if (Name == "__enqueue_kernel_varargs")
    Form = EnqueueForm::Varargs;
  else if (Name == "__enqueue_kernel_events_varargs")
    Form = EnqueueForm::EventsVarargs;
  else
    return false;
  return true;
}

bool hasEvents(EnqueueForm Form) {
  return Form == EnqueueForm::BasicEvents || Form == EnqueueForm::EventsVarargs;
}

bool hasSizes(EnqueueForm Form) {
  return Form == EnqueueForm::Varargs || Form == EnqueueForm::EventsVarargs;
}

// The single store into field K of a literal alloca, or null.
StoreInst *fieldStore(AllocaInst *Literal, unsigned K) {
  // Looks at direct two-index GEPs of the alloca with constant indices 0 and K. A store through a
  // cast or a variable index is not seen and gives null like a missing one.
  StoreInst *Found = nullptr;
  for (User *U : Literal->users()) {
    auto *GEP = dyn_cast<GetElementPtrInst>(U);
    if (!GEP || GEP->getNumIndices() != 2)
      continue;
    auto *First = dyn_cast<ConstantInt>(GEP->getOperand(1));
    auto *Field = dyn_cast<ConstantInt>(GEP->getOperand(2));
    if (!First || !First->isZero() || !Field || Field->getZExtValue() != K)
      continue;
    for (User *GU : GEP->users())
      if (auto *S = dyn_cast<StoreInst>(GU))
        if (S->getPointerOperand() == GEP) {
          // With two stores the value at the enqueue depends on control flow, so neither is
          // picked.
          if (Found)
            return nullptr;
          Found = S;
        }
  }
  return Found;
}

// Replaces one enqueue call at a time. rewrite checks the operands and finds the invoke,
// enqueueDeclaration supplies the callee, and thunkFor the function that the new literal points
// to. One object serves the whole module so that thunks are shared between calls.
class EnqueueRewriter {
public:
  explicit EnqueueRewriter(Module &M) : M(M), C(M.getContext()) {}
  bool rewrite(CallInst *Call, EnqueueForm Form);

private:
  Function *thunkFor(Function *Invoke, StructType *ClangLiteral);
  StructType *libraryLiteral(StructType *ClangLiteral);
  Function *enqueueDeclaration(CallInst *Call, EnqueueForm Form);

  Module &M;
  LLVMContext &C;
  // Keyed by the literal's type as well as the invoke, because the thunk's parameter and its
  // copies depend on both. A block enqueued twice with one literal type gets one thunk.
  std::map<std::pair<Function *, StructType *>, Function *> Thunks;
};

StructType *EnqueueRewriter::libraryLiteral(StructType *ClangLiteral) {
  Type *I8Ptr = Type::getInt8PtrTy(C);
  Type *I32 = Type::getInt32Ty(C);
  SmallVector<Type *, 8> Fields{I8Ptr, I32, I32, I8Ptr, I8Ptr};
  for (unsigned I = 3, E = ClangLiteral->getNumElements(); I < E; ++I)
    Fields.push_back(ClangLiteral->getElementType(I));
  return StructType::get(C, Fields);
}

// void (library literal*, block parameters...) that copies the captures back
// into a literal of clang's layout and calls clang's invoke with it.
Function *EnqueueRewriter::thunkFor(Function *Invoke,
                                    StructType *ClangLiteral) {
  auto Key = std::make_pair(Invoke, ClangLiteral);
  auto It = Thunks.find(Key);
  if (It != Thunks.end())
    return It->second;
  StructType *Lit = libraryLiteral(ClangLiteral);
  FunctionType *IT = Invoke->getFunctionType();
  // Only the first parameter changes type; the block's local pointers keep theirs and their order.
  SmallVector<Type *, 4> Params{Lit->getPointerTo()};
  for (Type *T : IT->params().drop_front())
    Params.push_back(T);
  auto *Thunk = Function::Create(
      FunctionType::get(IT->getReturnType(), Params, false),
      GlobalValue::InternalLinkage, Invoke->getName() + ".literal", &M);
  Thunk->setCallingConv(Invoke->getCallingConv());
  IRBuilder<> B(BasicBlock::Create(C, "entry", Thunk));
  Value *Clang = B.CreateAlloca(ClangLiteral, nullptr, "block");
  // Copies the captures alone. Fields 0 to 2 of the rebuilt literal (size, align, invoke) are
  // never written, so an invoke may depend only on its captures.
  for (unsigned I = 3, E = ClangLiteral->getNumElements(); I < E; ++I) {
    Value *From = B.CreateStructGEP(Lit, Thunk->getArg(0), I + 2);
    Value *V = B.CreateLoad(ClangLiteral->getElementType(I), From);
    B.CreateStore(V, B.CreateStructGEP(ClangLiteral, Clang, I));
  }
  Type *First = IT->getParamType(0);
  // The alloca may lie in another address space than the invoke's parameter expects. This makes an
  // address space cast then, and a plain bitcast when the spaces agree.
  Value *Generic = B.CreatePointerBitCastOrAddrSpaceCast(Clang, First);
  SmallVector<Value *, 4> Args{Generic};
  // Starts at 1: argument 0 is the library's literal, and the rebuilt one has taken its place.
  for (unsigned I = 1; I < Thunk->arg_size(); ++I)
    Args.push_back(Thunk->getArg(I));
  CallInst *Inner = B.CreateCall(Invoke, Args);
  // A call whose convention differs from its callee's is undefined behaviour in LLVM IR, and a new
  // call starts with the default one.
  Inner->setCallingConv(Invoke->getCallingConv());
  if (IT->getReturnType()->isVoidTy())
    B.CreateRetVoid();
  else
    B.CreateRet(Inner);
  Thunks[Key] = Thunk;
  return Thunk;
}

// Builds signature and mangled name together, so both must follow the same operand order. The
// basic form is "_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE"; events add their
// part before the block, and sizes change the block's part and make the function variadic.
Function *EnqueueRewriter::enqueueDeclaration(CallInst *Call,
                                              EnqueueForm Form) {
  Type *I32 = Type::getInt32Ty(C);
  // The queue and event types are taken from the call itself, so its operands can be passed on
  // without casts.
  SmallVector<Type *, 7> Params{Call->getArgOperand(0)->getType(), I32,
                                driverNDRangeType(C)->getPointerTo()};
  std::string Name = "_Z14enqueue_kernel9ocl_queuei9ndrange_t";
  if (hasEvents(Form)) {
    Params.push_back(I32);
    Params.push_back(Call->getArgOperand(4)->getType());
    Params.push_back(Call->getArgOperand(5)->getType());
    Name += "jPU3AS4K12ocl_clkeventPU3AS412ocl_clkevent";
  }
  Params.push_back(Type::getInt8PtrTy(C));
  Name +=
      hasSizes(Form) ? "U13block_pointerFvPU3AS3vzEjz" : "U13block_pointerFvvE";
  auto *FT = FunctionType::get(I32, Params, hasSizes(Form));
  FunctionCallee F = M.getOrInsertFunction(Name, FT);
  auto *Fn = dyn_cast<Function>(F.getCallee());
  // If the name already exists with another type, getOrInsertFunction returns a cast of it or a
  // function of that type. Null then, and the call stays as it was.
  if (!Fn || Fn->getFunctionType() != FT)
    return nullptr;
  Fn->setCallingConv(Call->getCallingConv());
  return Fn;
}

bool EnqueueRewriter::rewrite(CallInst *Call, EnqueueForm Form) {
  // The literal follows the kernel operand. Basic has queue, flags, ndrange, kernel and literal,
  // so the literal is operand 4 of 5. With events it is operand 7 of 8, and the Varargs forms have
  // two more operands, 7 or 10 in all.
  unsigned NDRange = 2, Literal = hasEvents(Form) ? 7 : 4;
  unsigned Expected = Literal + 1 + (hasSizes(Form) ? 2 : 0);
  if (Call->arg_size() != Expected)
    return false;
  // A literal on the stack, or clang's constant literal of a block that
  // captures nothing.
  Value *LitSource = Call->getArgOperand(Literal)->stripPointerCasts();
  auto *ClangLit = dyn_cast<AllocaInst>(LitSource);
  auto *GlobalLit = dyn_cast<GlobalVariable>(LitSource);
  StructType *LitTy = nullptr;
  Value *InvokeValue = nullptr;
  if (ClangLit) {
    LitTy = dyn_cast<StructType>(ClangLit->getAllocatedType());
    // Field 2 is clang's invoke pointer. It has to be known at compile time, because the thunk
    // calls the function directly.
    if (StoreInst *InvokeStore = fieldStore(ClangLit, 2))
      InvokeValue = InvokeStore->getValueOperand();
  } else if (GlobalLit && GlobalLit->hasDefinitiveInitializer()) {
    // A definitive initializer cannot be replaced at link time, so the invoke read from it is the
    // one that will run.
    LitTy = dyn_cast<StructType>(GlobalLit->getValueType());
    if (LitTy && LitTy->getNumElements() >= 3)
      InvokeValue = GlobalLit->getInitializer()->getAggregateElement(2u);
  }
  auto *Invoke = InvokeValue
                     ? dyn_cast<Function>(InvokeValue->stripPointerCasts())
                     : nullptr;
  // Left as it is, the call would fail later as an unknown built-in.
  if (!LitTy || LitTy->getNumElements() < 3 || !Invoke ||
      Invoke->arg_size() == 0) {
    Utility::MarkInvalidInputWithCallers(
        *Call->getFunction(), "enqueue_kernel needs a block literal");
    return false;
  }
  SmallVector<Value *, 4> Sizes;
  IRBuilder<> B(Call);
  if (hasSizes(Form)) {
    // The count must be a constant equal to the invoke's parameters beyond its literal: an invoke
    // of three parameters needs exactly two sizes.
    auto *Count = dyn_cast<ConstantInt>(Call->getArgOperand(Literal + 1));
    Value *Array = Call->getArgOperand(Literal + 2);
    auto *ArrayTy = dyn_cast<PointerType>(Array->getType());
    if (!Count || !ArrayTy || Count->getZExtValue() != Invoke->arg_size() - 1)
      return false;
    // The element type of clang's array decides the width of the sizes, so they are passed on as
    // wide as clang stored them.
    Type *SizeTy = ArrayTy->getPointerElementType();
    // Unpacks the array in front of the call: each size becomes a variadic operand of its own
    // instead of one pointer to them all.
    for (unsigned I = 0, E = Count->getZExtValue(); I != E; ++I)
      Sizes.push_back(
          B.CreateLoad(SizeTy, B.CreateConstInBoundsGEP1_32(SizeTy, Array, I)));
  }
  // Comes before the thunk is made, so a call refused here leaves no unused thunk in the module.
  Function *Enqueue = enqueueDeclaration(Call, Form);
  if (!Enqueue)
    return false;

  Value *Clang = Call->getArgOperand(NDRange);
  PointerType *ObjPtr = driverNDRangeType(C)->getPointerTo();
  // Takes the object pointer from the start of the ndrange struct, where rewriteNDRangeBuiltins
  // stored it. That rewrite must therefore have run before this one.
  Value *Obj = B.CreateLoad(
      ObjPtr,
      B.CreateBitCast(Clang, ObjPtr->getPointerTo(
                                 Clang->getType()->getPointerAddressSpace())));

  Function *Thunk = thunkFor(Invoke, LitTy);
  StructType *Lit = libraryLiteral(LitTy);
  // The new literal goes into the entry block, where an alloca is allocated once per function
  // call. Beside an enqueue inside a loop it would take more stack on each iteration.
  IRBuilder<> Entry(
      &*Call->getFunction()->getEntryBlock().getFirstInsertionPt());
  AllocaInst *NewLit = Entry.CreateAlloca(Lit, nullptr, "block.literal");
  // The invoke field gets the thunk and not clang's invoke, which expects the other layout. The
  // remaining header fields (0 to 2 and 4) are not written.
  B.CreateStore(ConstantExpr::getBitCast(Thunk, Type::getInt8PtrTy(C)),
                B.CreateStructGEP(Lit, NewLit, 3));
  for (unsigned I = 3, E = LitTy->getNumElements(); I < E; ++I) {
    Value *V = ClangLit ? static_cast<Value *>(B.CreateLoad(
                              LitTy->getElementType(I),
                              B.CreateStructGEP(LitTy, ClangLit, I)))
                        : GlobalLit->getInitializer()->getAggregateElement(I);
    B.CreateStore(V, B.CreateStructGEP(Lit, NewLit, I + 2));
  }

  // Clang's kernel operand, 3 or 6, is left out since the thunk takes over its role; the three
  // event operands keep their order.
  SmallVector<Value *, 8> Args{Call->getArgOperand(0), Call->getArgOperand(1),
                               Obj};
  if (hasEvents(Form))
    for (unsigned I = 3; I < 6; ++I)
      Args.push_back(Call->getArgOperand(I));
  Args.push_back(B.CreateBitCast(NewLit, Type::getInt8PtrTy(C)));
  Args.append(Sizes.begin(), Sizes.end());
  CallInst *New = B.CreateCall(Enqueue, Args);
  New->setCallingConv(Enqueue->getCallingConv());
  New->takeName(Call);
  Call->replaceAllUsesWith(New);
  Call->eraseFromParent();
  return true;
}

// clang's __get_kernel_work_group_size_impl(invoke, literal) and
// __get_kernel_preferred_work_group_size_multiple_impl become the mangled
// built-ins of the block, which the library answers whatever the block is.
// The per-block kernels clang made for them go with the enqueued ones.
const struct {
  const char *Clang, *Library;
} KernelQueries[] = {
    {"__get_kernel_work_group_size_impl", "get_kernel_work_group_size"},
    {"__get_kernel_preferred_work_group_size_multiple_impl",
     "get_kernel_preferred_work_group_size_multiple"}};

// The new call takes just the literal. The kernel operand is used to choose the mangled name and
// is then recorded for erasure, which waits until the enqueue calls that may also name it are
// rewritten.
bool rewriteKernelQueries(Module &M, SetVector<Function *> &ClangKernels) {
  bool Changed = false;
  for (const auto &Q : KernelQueries) {
    Function *F = M.getFunction(Q.Clang);
    if (!F || !F->isDeclaration() || F->arg_size() != 2)
      continue;
    for (User *U : make_early_inc_range(F->users())) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != F)
        continue;
      auto *Kernel =
          dyn_cast<Function>(Call->getArgOperand(0)->stripPointerCasts());
      Value *Literal = Call->getArgOperand(1);
      // The block's own parameters beyond its literal are local pointers.
      bool LocalArgs = Kernel && Kernel->arg_size() > 1;
      // The prefix is the length of the identifier: 26 for get_kernel_work_group_size, giving
      // "_Z26get_kernel_work_group_sizeU13block_pointerFvvE" for a block without local arguments.
      std::string Name =
          "_Z" + std::to_string(strlen(Q.Library)) + Q.Library +
          (LocalArgs ? "U13block_pointerFvPU3AS3vzE" : "U13block_pointerFvvE");
      auto *FT =
          FunctionType::get(Call->getType(), {Literal->getType()}, false);
      FunctionCallee Query = M.getOrInsertFunction(Name, FT);
      auto *QF = dyn_cast<Function>(Query.getCallee());
      // The name may already be declared with another literal type; the call then keeps clang's
      // form.
      if (!QF || QF->getFunctionType() != FT)
        continue;
      QF->setCallingConv(Call->getCallingConv());
      IRBuilder<> B(Call);
      CallInst *New = B.CreateCall(Query, {Literal});
      New->setCallingConv(QF->getCallingConv());
      New->takeName(Call);
      Call->replaceAllUsesWith(New);
      Call->eraseFromParent();
      if (Kernel)
        ClangKernels.insert(Kernel);
      Changed = true;
    }
    if (F->use_empty())
      F->eraseFromParent();
  }
  return Changed;
}

} // namespace

// Goes by name alone and does not look at the signature. The enqueue and query names are compared
// whole, while the ndrange ones are mangled and need plainName first; ten characters are
// "ndrange_" plus two, as in "1D".
bool vxadapter::isClangEnqueueBuiltin(StringRef Name) {
  EnqueueForm Form;
  if (enqueueForm(Name, Form))
    return true;
  for (const auto &Q : KernelQueries)
    if (Name == Q.Clang)
      return true;
  StringRef Plain = plainName(Name);
  return Plain.size() == 10 && Plain.startswith("ndrange_");
}

// The ndrange calls go first, since the enqueue rewrite loads what they store. Enqueue calls are
// collected before any is rewritten, because rewriting erases calls and adds declarations and
// thunks to the module being walked.
bool vxadapter::rewriteEnqueueCalls(Module &M) {
  bool Changed = rewriteNDRangeBuiltins(M);
  EnqueueRewriter Rewriter(M);
  std::vector<std::pair<CallInst *, EnqueueForm>> Calls;
  std::vector<Function *> Declarations;
  for (Function &F : M) {
    EnqueueForm Form;
    if (!F.isDeclaration() || !enqueueForm(F.getName(), Form))
      continue;
    Declarations.push_back(&F);
    for (User *U : F.users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Call->getCalledFunction() == &F)
          Calls.push_back({Call, Form});
  }
  // A block enqueued or queried twice names its kernel twice: each is
  // erased once.
  SetVector<Function *> ClangKernels;
  Changed |= rewriteKernelQueries(M, ClangKernels);
  for (auto &Entry : Calls) {
    // Read before the rewrite, which erases the call. The kernel sits just before the literal, so
    // it is operand 6 with events and 3 without.
    Value *Kernel = Entry.first->getArgOperand(hasEvents(Entry.second) ? 6 : 3);
    // A refused call still names its kernel, so the kernel is not offered for erasure here.
    if (!Rewriter.rewrite(Entry.first, Entry.second))
      continue;
    Changed = true;
    if (auto *K = dyn_cast<Function>(Kernel->stripPointerCasts()))
      ClangKernels.insert(K);
  }
  // clang's per-block kernels and the replaced declarations, once unused.
  for (Function *F : Declarations)
    if (F->use_empty())
      F->eraseFromParent();
  // Erased calls can leave constant casts of the kernel behind, which still count as uses. Dead
  // casts of casts are removed first, then those of the kernel itself; a kernel with a use left
  // after that stays.
  for (Function *K : ClangKernels) {
    for (User *U : make_early_inc_range(K->users()))
      if (auto *CE = dyn_cast<Constant>(U))
        CE->removeDeadConstantUsers();
    K->removeDeadConstantUsers();
    if (K->use_empty() && !K->isDeclaration())
      K->eraseFromParent();
  }
  return Changed;
}
