//===- RSObjectLoweringPass.cpp - Allocations and samplers as keys --------===//
//
// The GPU has no allocation or sampler objects. Each object global gets a
// small integer key; a copy of an object copies its key; and the runtime
// functions that take an object reach its global through a switch over the
// key. Once the forwarding functions made here are inlined, a call with a
// known key addresses one object global directly.
//
// On a 32-bit target an object reaches a function as [1 x i32], loaded
// through a cast of its global; on a 64-bit one through a pointer to a
// copy made with llvm.memcpy.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "LogMessage.h"
#include "Utility.h"
#include "analysis/RSTypes.h"
#include "platform/kvt/ZrcTriple.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetMachine.h"

#include <string>
#include <utility>

using namespace llvm;

namespace {

// Replaces allocation and sampler globals by integer keys and routes the runtime calls that take
// them back to the globals. The module run numbers the object globals and rewrites their uses to
// key constants, then builds a query function per object kind, a switch from key to global.
// Matching runtime declarations get a body that asks the queries and calls a new declaration
// taking real object pointers. The new functions stay outside the module until the walk that looks
// for runtime declarations is over. The list of entries is shared by the rewriting and the
// queries.
struct RSObjectKeyEntry {
  GlobalVariable *object;
  GlobalVariable *arrayKey;
  GlobalVariable *scalarKey;
  bool isAllocation;
};

// Allocation stands for one object, in the first argument; Sample for two, the allocation first
// and the sampler second.
enum class Runtime { Allocation, Sample, Other };

// Which objects a runtime declaration takes, by its demangled name.
Runtime runtimeKind(StringRef Name) {
  if (Name == "rsGetElementAt" || Name == "rsSetElementAt" ||
      Name == "rsAllocationGetDimX" || Name == "rsAllocationGetDimY" ||
      Name == "rsAllocationGetDimZ")
    return Runtime::Allocation;
  if (Name == "rsSample")
    return Runtime::Sample;
  return Runtime::Other;
}

// Matches by prefix, since the intrinsic's full name also carries its operand types, as in
// "llvm.memcpy.p0i8.p0i8.i64".
bool isMemCopy(const Function *F) {
  StringRef Name = Utility::DemangleFunctionName(F->getName());
  return Name.size() >= 11 && Name.startswith("llvm.memcpy");
}

class RSObjectLoweringPass : public ModulePass {
public:
  static char ID;
  explicit RSObjectLoweringPass(bool Form64) : ModulePass(ID), Form64(Form64) {}
  bool runOnModule(Module &M) override;

private:
  // True when an object arrives as a pointer whose first 32-bit word is the key, false when it
  // arrives as [1 x i32] by value.
  bool Form64;
  // An entry's index is its key. Allocations and samplers share this one numbering.
  SmallVector<RSObjectKeyEntry, 16> Objects;

  Function *CreateGlobalQueryFunction(Module &M, Type *ParamTy,
                                      PointerType *ResultTy, bool Allocation);
  Function *CreateForwardingFunction(Function &F, Function *AllocationQuery,
                                     Function *SamplerQuery);
  void ReplaceKeyCastExpressions(const RSObjectKeyEntry &E);
  void LowerObjectGlobalCopy(const RSObjectKeyEntry &E);
  void LowerParameterCopies(Module &M, PointerType *AllocPtr);
  static void storeWord(IRBuilder<> &B, Value *Word, Value *Dest);
};

char RSObjectLoweringPass::ID = 0;

// Stores a 32-bit word at the start of Dest.
void RSObjectLoweringPass::storeWord(IRBuilder<> &B, Value *Word, Value *Dest) {
  Type *I32Ptr = B.getInt32Ty()->getPointerTo();
  Value *Cast = B.CreatePointerCast(Dest, I32Ptr, "allcoa_bitcast");
  B.CreateAlignedStore(Word, Cast, Align(Utility::GetAlignmentOfType(I32Ptr)));
}

// For the 32-bit form. Walks the constant expressions built on the object and swaps a cast to [1 x
// i32]* for the array key and a cast to i32* for the scalar key, so a load through the cast now
// yields the key. With key 2, loading [1 x i32] through the cast gives [2]. Uses by plain
// instructions are not touched.
void RSObjectLoweringPass::ReplaceKeyCastExpressions(
    const RSObjectKeyEntry &E) {
  Type *I32 = Type::getInt32Ty(E.object->getContext());
  Type *ArrayPtr = ArrayType::get(I32, 1)->getPointerTo();
  SmallVector<ConstantExpr *, 8> Work;
  for (User *U : E.object->users())
    if (auto *CE = dyn_cast<ConstantExpr>(U))
      Work.push_back(CE);
  while (!Work.empty()) {
    ConstantExpr *CE = Work.pop_back_val();
    Type *T = CE->getType();
    if (T == ArrayPtr) {
      CE->replaceAllUsesWith(E.arrayKey);
    } else if (T == I32->getPointerTo()) {
      // The replacement has to have the type of the expression it replaces, which is why each
      // object has two key globals with the same number.
      CE->replaceAllUsesWith(E.scalarKey);
    } else if (T != I32->getPointerTo()->getPointerTo()) {
      // An expression of another type may be a step on the way to one of the key types, so its own
      // constant users are examined too. An i32** is the exception: it is left as it is and not
      // followed.
      for (User *U : CE->users())
        if (auto *Inner = dyn_cast<ConstantExpr>(U))
          Work.push_back(Inner);
    }
  }
}

// For the 64-bit form. Each llvm.memcpy call that uses a bitcast of the object becomes a load of
// the scalar key and a store of it at the start of the destination. The old calls are gathered and
// deleted at the end, because erasing them earlier would change the use lists being walked.
void RSObjectLoweringPass::LowerObjectGlobalCopy(const RSObjectKeyEntry &E) {
  Utility::DeleteList Copies;
  SmallVector<Value *, 8> Casts;
  for (User *U : E.object->users())
    if ((isa<ConstantExpr>(U) &&
         cast<ConstantExpr>(U)->getOpcode() == Instruction::BitCast) ||
        isa<BitCastInst>(U))
      Casts.push_back(U);
  for (Value *Cast : Casts)
    for (User *U : Cast->users()) {
      auto *Call = dyn_cast<CallInst>(U);
      Function *Callee = Call ? Call->getCalledFunction() : nullptr;
      // One call can turn up twice, through two casts or as two uses of the same cast; it must get
      // one store and one deletion.
      if (!Callee || !isMemCopy(Callee) || is_contained(Copies, Call))
        continue;
      const Value *Dest = Utility::GetOriginalPointer(Call->getArgOperand(0));
      if (!Dest)
        continue;
      IRBuilder<> B(Call);
      Value *Key = B.CreateAlignedLoad(
          B.getInt32Ty(), E.scalarKey,
          Align(Utility::GetAlignmentOfType(E.scalarKey->getType())),
          "allocation_key");
      storeWord(B, Key, const_cast<Value *>(Dest));
      Copies.push_back(Call);
    }
  Copies.doIt();
}

// Builds the function that turns a key back into its global. It belongs to no module yet, and the
// caller has to add it. The result is null when the module has no type for this object kind, which
// is tested before ParamTy is used, as that can be null then too.
Function *RSObjectLoweringPass::CreateGlobalQueryFunction(Module &M,
                                                          Type *ParamTy,
                                                          PointerType *ResultTy,
                                                          bool Allocation) {
  if (!ResultTy)
    return nullptr;
  LLVMContext &C = M.getContext();
  Function *Q =
      Function::Create(FunctionType::get(ResultTy, {ParamTy}, false),
                       GlobalValue::PrivateLinkage, "__rsGlobalQueryFn");
  Q->addFnAttr(Attribute::AlwaysInline);
  Argument *Key = Q->getArg(0);
  Key->setName("RSGlobalObjectKey");
  BasicBlock *Entry = BasicBlock::Create(C, "", Q);
  // Reached by a key that has no case. Being unreachable, it lets the optimiser assume that a key
  // always names an object of this kind.
  BasicBlock *Default = BasicBlock::Create(C, "", Q);
  new UnreachableInst(C, Default);
  IRBuilder<> B(Entry);
  Value *KeyValue;
  if (Form64) {
    Value *Cast =
        B.CreatePointerCast(Key, B.getInt32Ty()->getPointerTo(), "key_bitcast");
    // Outside a module there is no data layout to take an alignment from.
    KeyValue = B.CreateAlignedLoad(
        B.getInt32Ty(), Cast,
        Align(Utility::GetAlignmentOfType(B.getInt32Ty())), "key_value");
  } else {
    KeyValue = B.CreateExtractValue(Key, 0);
  }
  // The object count is just a size hint, since the loop below skips the other kind. With
  // allocation 0, sampler 1 and allocation 2, the allocation query has cases 0 and 2 and the
  // sampler query has case 1.
  SwitchInst *Switch = B.CreateSwitch(KeyValue, Default, Objects.size());
  for (const RSObjectKeyEntry &E : Objects) {
    if (E.isAllocation != Allocation)
      continue;
    BasicBlock *Case = BasicBlock::Create(C, E.object->getName(), Q, Default);
    ReturnInst::Create(C, E.object, Case);
    Switch->addCase(cast<ConstantInt>(E.scalarKey->getInitializer()), Case);
  }
  return Q;
}

// Gives the declaration F a body and returns a new declaration T that takes object pointers in
// place of keys. Existing calls to F stay valid and reach T through the queries. AllocQuery must
// not be null; SamplerQuery is null for functions without a sampler. T is returned outside the
// module.
Function *RSObjectLoweringPass::CreateForwardingFunction(
    Function &F, Function *AllocQuery, Function *SamplerQuery) {
  FunctionType *FT = F.getFunctionType();
  SmallVector<Type *, 8> Params(FT->param_begin(), FT->param_end());
  Params[0] = AllocQuery->getReturnType();
  if (SamplerQuery)
    Params[1] = SamplerQuery->getReturnType();
  Function *T = Function::Create(
      FunctionType::get(FT->getReturnType(), Params, FT->isVarArg()),
      F.getLinkage());
  // T becomes the runtime function under the original name and F is left without one, so later
  // name tests have to ask T.
  T->takeName(&F);
  T->copyAttributesFrom(&F);
  // The parameter attributes of the object, passed by value before.
  T->removeParamAttrs(0, AttributeFuncs::typeIncompatible(Params[0]));
  if (SamplerQuery)
    T->removeParamAttrs(1, AttributeFuncs::typeIncompatible(Params[1]));

  IRBuilder<> B(BasicBlock::Create(F.getContext(), "", &F));
  SmallVector<Value *, 8> Args;
  for (Argument &A : F.args())
    Args.push_back(&A);
  // The parameters of F are passed to the queries as they are, so their types must equal the
  // queries' parameter types. The caller has checked this.
  Args[0] = Utility::CreateCall(B, AllocQuery, {F.getArg(0)}, "TheAllocation");
  if (SamplerQuery)
    Args[1] = Utility::CreateCall(B, SamplerQuery, {F.getArg(1)}, "TheSampler");
  CallInst *Forward = Utility::CreateCall(B, T, Args);
  // A void call can be neither named nor returned as a value.
  if (F.getReturnType()->isVoidTy()) {
    B.CreateRetVoid();
  } else {
    Forward->setName("ForwardCall");
    B.CreateRet(Forward);
  }
  // F now has a body that is private to this module. Both changes come after T has taken over the
  // linkage and attributes, so T remains an ordinary declaration and is not marked for inlining.
  F.setLinkage(GlobalValue::InternalLinkage);
  F.addFnAttr(Attribute::AlwaysInline);
  return T;
}

// Handles copies of an allocation that a function received as a parameter: an llvm.memcpy from an
// argument to a stack slot, both of the allocation pointer type, becomes a load and store of the
// 32-bit key. Copies with other ends or types are left alone.
void RSObjectLoweringPass::LowerParameterCopies(Module &M,
                                                PointerType *AllocPtr) {
  Utility::DeleteList Copies;
  for (Function &F : M) {
    if (!F.isDeclaration() || !isMemCopy(&F))
      continue;
    for (User *U : F.users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != &F)
        continue;
      const Value *D = Utility::GetOriginalPointer(Call->getArgOperand(0));
      const Value *S = Utility::GetOriginalPointer(Call->getArgOperand(1));
      if (!D || !S || !isa<AllocaInst>(D) || !isa<Argument>(S) ||
          D->getType() != AllocPtr || S->getType() != AllocPtr)
        continue;
      IRBuilder<> B(Call);
      Type *I32Ptr = B.getInt32Ty()->getPointerTo();
      Value *Source = B.CreatePointerCast(const_cast<Value *>(S), I32Ptr,
                                          "argument_bitcast");
      Value *Word = B.CreateAlignedLoad(
          B.getInt32Ty(), Source, Align(Utility::GetAlignmentOfType(I32Ptr)),
          "argument_value");
      storeWord(B, Word, const_cast<Value *>(D));
      Copies.push_back(Call);
    }
  }
  Copies.doIt();
}

bool RSObjectLoweringPass::runOnModule(Module &M) {
  LLVMContext &C = M.getContext();
  Type *I32 = Type::getInt32Ty(C);
  ArrayType *KeyArray = ArrayType::get(I32, 1);
  PointerType *AllocPtr = FindRSAllocationPointerType(M);
  PointerType *SamplerPtr = FindRSSamplerPointerType(M);

  // Gathered before any key is made, because the loop below adds new globals to the list walked
  // here.
  SmallVector<GlobalVariable *, 16> Globals;
  for (GlobalVariable &G : M.globals())
    if (G.getType() == AllocPtr || G.getType() == SamplerPtr)
      Globals.push_back(&G);
  for (GlobalVariable *G : Globals) {
    unsigned Key = Objects.size();
    std::string Name = G->getName().str();
    // The keys follow their object: object, scalar key, array key.
    auto *ArrayKey = new GlobalVariable(
        KeyArray, /*isConstant=*/true, GlobalValue::PrivateLinkage,
        ConstantArray::get(KeyArray, {ConstantInt::get(I32, Key)}),
        "." + Name + "_KeyA");
    auto *ScalarKey = new GlobalVariable(
        I32, /*isConstant=*/true, GlobalValue::PrivateLinkage,
        ConstantInt::get(I32, Key), "." + Name + "_KeyC");
    // Both insertions go directly behind the object, so the scalar key, inserted second, ends up
    // in front of the array key.
    M.getGlobalList().insertAfter(G->getIterator(), ArrayKey);
    M.getGlobalList().insertAfter(G->getIterator(), ScalarKey);
    Objects.push_back({G, ArrayKey, ScalarKey, G->getType() == AllocPtr});
    if (Form64)
      LowerObjectGlobalCopy(Objects.back());
    else
      ReplaceKeyCastExpressions(Objects.back());
  }
  // Nothing has been created up to this point, so the module is reported as unchanged.
  if (Objects.empty())
    return false;

  Function *AllocQuery = CreateGlobalQueryFunction(
      M, Form64 ? static_cast<Type *>(AllocPtr) : KeyArray, AllocPtr, true);
  Function *SamplerQuery = CreateGlobalQueryFunction(
      M, Form64 ? static_cast<Type *>(SamplerPtr) : KeyArray, SamplerPtr,
      false);

  // Pairs of old and new function. The new ones are not inserted during this walk: they are
  // declarations with the same runtime name, and in the 64-bit form their object parameter has the
  // query's parameter type, so the walk would forward them again.
  SmallVector<std::pair<Function *, Function *>, 16> Forwarded;
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    Runtime Kind = runtimeKind(Utility::DemangleFunctionName(F.getName()));
    if (Kind == Runtime::Other)
      continue;
    bool Ready = Kind == Runtime::Allocation ? AllocQuery != nullptr
                                             : AllocQuery && SamplerQuery;
    // A declaration without a parameter of the object form for each object
    // it takes is skipped like one whose object kind the module lacks.
    unsigned Objects = Kind == Runtime::Sample ? 2 : 1;
    // The order of the tests matters: the queries are dereferenced only once Ready has shown that
    // they exist, and the parameters only once their count is known. Objects is the local count
    // here, not the list of entries.
    Ready = Ready && F.arg_size() >= Objects &&
            F.getArg(0)->getType() == AllocQuery->getArg(0)->getType() &&
            (Objects == 1 ||
             F.getArg(1)->getType() == SamplerQuery->getArg(0)->getType());
    // The declaration and its calls stay as they were, and the pass goes on with the next
    // function.
    if (!Ready) {
      std::string Name = F.hasName() ? F.getName().str() : "<no name>";
      LogMessage(VX_LOG_WARNING, "Unable to lower function \"%s\"",
                 Name.c_str());
      continue;
    }
    Forwarded.emplace_back(&F, CreateForwardingFunction(F, AllocQuery,
                                                        Kind == Runtime::Sample
                                                            ? SamplerQuery
                                                            : nullptr));
  }

  Utility::ReplaceList Replacements;
  Replacements.mDeferredDelete = true; // calls are never trivially dead
  for (auto &P : Forwarded) {
    Function *F = P.first, *T = P.second;
    M.getFunctionList().insertAfter(F->getIterator(), T);
    // Looks for calls whose object was loaded from memory that traces back to an argument of the
    // calling function. Such a call can hand that argument straight to T and needs no lookup by
    // key.
    for (User *U : F->users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != F || Call->arg_size() == 0)
        continue;
      auto *Load = dyn_cast<LoadInst>(Call->getArgOperand(0));
      const Value *Base =
          Load ? Utility::GetOriginalPointer(Load->getPointerOperand())
               : nullptr;
      if (!Base || !isa<Argument>(Base))
        continue;
      // Only where the types are already T's: anything else keeps the
      // forwarding call, which reads the key.
      FunctionType *TT = T->getFunctionType();
      // The name is read from T because F lost its own when T was made.
      bool Sample = runtimeKind(Utility::DemangleFunctionName(T->getName())) ==
                    Runtime::Sample;
      // The second argument of a sample call is passed on unchanged, so it must already be a
      // sampler pointer of T's type.
      if (Base->getType() != TT->getParamType(0) ||
          (Sample && Call->getArgOperand(1)->getType() != TT->getParamType(1)))
        continue;
      SmallVector<Value *, 8> Args(Call->args());
      Args[0] = const_cast<Value *>(Base);
      CallInst *New = Utility::CreateCall(T, Args, "", Call);
      New->setDebugLoc(Call->getDebugLoc());
      Replacements.add(Call, New);
    }
  }
  Replacements.doIt();

  // The forwarding bodies already call these functions, so they have to join the module before the
  // pass ends. Both ask for the same name, and the module makes the second one unique.
  if (AllocQuery)
    M.getFunctionList().push_back(AllocQuery);
  if (SamplerQuery)
    M.getFunctionList().push_back(SamplerQuery);
  if (Form64 && AllocPtr)
    LowerParameterCopies(M, AllocPtr);
  return true;
}

} // namespace

// Without a target machine the 64-bit form is chosen, and the null test keeps the triple from
// being read.
ModulePass *llvm::createRSObjectLoweringPass(const TargetMachine *TM) {
  return new RSObjectLoweringPass(!TM ||
                                  kvt::isZrc64Triple(TM->getTargetTriple()));
}

ModulePass *llvm::createRSObjectLoweringPass(bool Form64) {
  return new RSObjectLoweringPass(Form64);
}
