//===- CoercedFunctionRewrite.cpp - One mangled function in real types ----===//
//
// A coerced argument arrives as, say, an i64 standing for a float2 and is
// converted back in the body: through a chain of truncations and bit casts,
// or by storing it into a temporary that is read back in the real type. The
// rewrite finds the value in the real type, makes it the new parameter, and
// rebuilds every call so that each argument arrives in its parameter type.
// A declaration takes the parameter types its mangled name gives.
//
//===----------------------------------------------------------------------===//

#include "passes/CoercedArgumentFixup/CoercedArgumentFixup.h"

#include "analysis/RSTypes.h"

#include "utility/Calls.h"
#include "utility/InvalidInput.h"
#include "utility/Lists.h"
#include "utility/Names.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <algorithm>
#include <utility>

using namespace llvm;
using namespace vxpasses;

namespace {

// --- Parameter types of a mangled name ------------------------------------
//
// The library's Mangler reads signatures in full; until it is available
// here this reads the codes a RenderScript declaration uses: builtin types,
// vectors, pointers (with address space and qualifiers), named structures
// and substitutions. A type it cannot resolve is null.

class SignatureReader {
public:
  SignatureReader(LLVMContext &C, StringRef Codes) : Ctx(C), Rest(Codes) {}

  // False when the codes cannot be read.
  bool read(SmallVectorImpl<Type *> &Params) {
    if (Rest == "v")
      return true;
    while (!Rest.empty()) {
      bool Ok = true;
      Type *T = readType(Ok);
      if (!Ok)
        return false;
      Params.push_back(T);
    }
    return true;
  }

private:
  LLVMContext &Ctx;
  StringRef Rest;
  SmallVector<Type *, 8> Substitutions;

  Type *builtin(char Code) {
    switch (Code) {
    case 'b':
      return Type::getInt1Ty(Ctx);
    case 'c':
    case 'a':
    case 'h':
      return Type::getInt8Ty(Ctx);
    case 's':
    case 't':
      return Type::getInt16Ty(Ctx);
    case 'i':
    case 'j':
      return Type::getInt32Ty(Ctx);
    case 'l':
    case 'm':
    case 'x':
    case 'y':
      return Type::getInt64Ty(Ctx);
    case 'f':
      return Type::getFloatTy(Ctx);
    case 'd':
      return Type::getDoubleTy(Ctx);
    default:
      return nullptr;
    }
  }

  bool readNumber(unsigned &N) { return !Rest.consumeInteger(10, N); }

  Type *substitutable(Type *T) {
    Substitutions.push_back(T);
    return T;
  }

  Type *readType(bool &Ok) {
    if (Rest.empty()) {
      Ok = false;
      return nullptr;
    }
    if (Rest.consume_front("Dh"))
      return Type::getHalfTy(Ctx);
    if (Rest.consume_front("Dv")) {
      unsigned N;
      if (!readNumber(N) || !Rest.consume_front("_")) {
        Ok = false;
        return nullptr;
      }
      Type *Elt = readType(Ok);
      if (!Ok || !Elt || !VectorType::isValidElementType(Elt))
        return substitutable(nullptr);
      return substitutable(FixedVectorType::get(Elt, N));
    }
    if (Rest.consume_front("P")) {
      unsigned AS = 0;
      while (!Rest.empty() && (Rest[0] == 'K' || Rest[0] == 'V' ||
                               Rest[0] == 'r' || Rest.startswith("U3AS"))) {
        if (Rest.consume_front("U3AS")) {
          if (!readNumber(AS)) {
            Ok = false;
            return nullptr;
          }
        } else {
          Rest = Rest.drop_front();
        }
      }
      Type *Pointee = readType(Ok);
      if (!Ok || !Pointee || Pointee->isVoidTy())
        return substitutable(Pointee && Pointee->isVoidTy()
                                 ? Type::getInt8PtrTy(Ctx, AS)
                                 : nullptr);
      return substitutable(PointerType::get(Pointee, AS));
    }
    if (Rest.consume_front("S")) {
      // S_ is the first substitution, S<base 36>_ the one after that number.
      unsigned Index = 0;
      if (!Rest.consume_front("_")) {
        if (Rest.consumeInteger(36, Index) || !Rest.consume_front("_")) {
          Ok = false;
          return nullptr;
        }
        ++Index;
      }
      if (Index >= Substitutions.size()) {
        Ok = false;
        return nullptr;
      }
      return Substitutions[Index];
    }
    if (isDigit(Rest[0])) {
      unsigned Length;
      if (!readNumber(Length) || Length > Rest.size()) {
        Ok = false;
        return nullptr;
      }
      StringRef Name = Rest.take_front(Length);
      Rest = Rest.drop_front(Length);
      Type *T = StructType::getTypeByName(Ctx, ("struct." + Name).str());
      if (!T)
        T = StructType::getTypeByName(Ctx, Name);
      return substitutable(T);
    }
    if (Rest[0] == 'v') {
      Rest = Rest.drop_front();
      return Type::getVoidTy(Ctx);
    }
    if (Type *T = builtin(Rest[0])) {
      Rest = Rest.drop_front();
      return T;
    }
    Ok = false;
    return nullptr;
  }
};

// The one place that reads a declaration's mangled signature. Fills Params
// with the declared types where a code cannot be resolved; false when the
// name gives no usable signature.
bool isRSObjectValueType(const Type *T) {
  return IsRSAllocationType(T) || IsRSSamplerType(T) || IsRSElementType(T) ||
         IsRSScriptType(T);
}

bool demangledParameterTypes(const Function &F,
                             SmallVectorImpl<Type *> &Params) {
  StringRef Codes;
  StringRef Id = Utility::DemangleFunctionName(F.getName(), false, &Codes);
  if (Id == F.getName())
    return false;
  SmallVector<Type *, 8> Read;
  if (!SignatureReader(F.getContext(), Codes).read(Read) ||
      Read.size() != F.arg_size())
    return false;
  // A runtime function's object parameter keeps its ABI form, a pointer on
  // 64-bit targets and [1 x i32] on 32-bit ones: the object lowering
  // recognises the runtime functions by that form.
  for (unsigned K = 0, E = Read.size(); K != E; ++K) {
    Type *Declared = F.getFunctionType()->getParamType(K);
    bool Object = IsRSObjectPointerType(Declared) ||
                  (Read[K] && isRSObjectValueType(Read[K]));
    Params.push_back(Read[K] && !Read[K]->isVoidTy() && !Object ? Read[K]
                                                                : Declared);
  }
  return true;
}

bool isCoercedName(const Argument &A) {
  return A.getName().size() >= 7 && A.getName().endswith(".coerce");
}

// Attributes of a declaration carried over where the parameter type stayed.
void copyAttributes(const Function &F, Function &G) {
  AttributeList Old = F.getAttributes();
  SmallVector<AttributeSet, 8> Params;
  for (unsigned K = 0, E = G.arg_size(); K != E; ++K)
    Params.push_back(K < F.arg_size() &&
                             F.getArg(K)->getType() == G.getArg(K)->getType()
                         ? Old.getParamAttrs(K)
                         : AttributeSet());
  G.setAttributes(AttributeList::get(F.getContext(), Old.getFnAttrs(),
                                     Old.getRetAttrs(), Params));
}

// A temporary of the larger of two types in the entry block, aligned for
// both, for reinterpreting a value of one as the other through memory.
AllocaInst *createUnionBody(CallInst *C, Type *T0, Type *T1) {
  const DataLayout &DL = C->getModule()->getDataLayout();
  Type *Big = DL.getTypeStoreSize(T0) >= DL.getTypeStoreSize(T1) ? T0 : T1;
  Align A = std::max(DL.getABITypeAlign(T0), DL.getABITypeAlign(T1));
  Instruction *At =
      C->getFunction()->getEntryBlock().getFirstNonPHIOrDbgOrLifetime();
  return new AllocaInst(Big, DL.getAllocaAddrSpace(), nullptr, A, "UnionBody",
                        At);
}

Value *convertArgument(Value *V, Type *T1, CallInst *C) {
  Type *T0 = V->getType();
  if (T0 == T1)
    return V;
  if (auto *Cast = dyn_cast<CastInst>(V))
    if (Cast->getOperand(0)->getType() == T1)
      return Cast->getOperand(0);
  if (auto *CE = dyn_cast<ConstantExpr>(V))
    if (CE->getOpcode() == Instruction::BitCast &&
        CE->getOperand(0)->getType() == T1)
      return CE->getOperand(0);
  if (T0->isPointerTy() && T0->getPointerElementType() == T1)
    return new LoadInst(T1, V, "loaded_arg", C);

  const DataLayout &DL = C->getModule()->getDataLayout();
  const uint64_t S0 = DL.getTypeStoreSize(T0), S1 = DL.getTypeStoreSize(T1);
  if (S0 == S1 && CastInst::castIsValid(Instruction::BitCast, V, T1))
    return new BitCastInst(V, T1, "", C);
  // Types of one size that cannot be bit-cast (an aggregate and a scalar)
  // go through memory like types of different sizes.
  AllocaInst *Body = createUnionBody(C, T0, T1);
  const unsigned AS = Body->getType()->getAddressSpace();
  if (S0 >= S1) {
    auto *Ptr = new BitCastInst(Body, PointerType::get(T1, AS), "", C);
    new StoreInst(V, Body, false, Body->getAlign(), C);
    return new LoadInst(T1, Ptr, "UnionLoad", false, Body->getAlign(), C);
  }
  auto *Ptr = new BitCastInst(Body, PointerType::get(T0, AS), "", C);
  new StoreInst(V, Ptr, false, Body->getAlign(), C);
  return new LoadInst(T1, Body, "UnionLoad", false, Body->getAlign(), C);
}

bool isCastOf(const Value *V, const Function &F) {
  if (auto *CE = dyn_cast<ConstantExpr>(V))
    return CE->isCast() && CE->getOperand(0) == &F;
  if (auto *Cast = dyn_cast<CastInst>(V))
    return Cast->getOperand(0) == &F;
  return false;
}

} // namespace

CallInst *vxpasses::RebuildCallForSignature(CallInst *C, Function *G) {
  FunctionType *FTy = G->getFunctionType();
  if (C->arg_size() < FTy->getNumParams())
    return nullptr;
  SmallVector<Value *, 8> Args;
  for (unsigned K = 0, E = FTy->getNumParams(); K != E; ++K)
    Args.push_back(
        convertArgument(C->getArgOperand(K), FTy->getParamType(K), C));
  return Utility::CreateCall(G, Args, "", C);
}

void CoercedArgumentFixup::fail(const std::string &Message) {
  if (mFailure.empty())
    mFailure = Message;
}

Value *CoercedArgumentFixup::FindUncoercedValue(Argument &A) {
  if (A.getNumUses() >= 2)
    return &A;

  // A chain of conversions: truncations, then bit casts or shuffles.
  Value *Found = nullptr;
  for (Value *Cur = &A; !Cur->use_empty();) {
    User *U = Cur->use_begin()->getUser();
    // A truncation that something else also reads would lose that reader.
    if (isa<TruncInst>(U) && U->hasOneUse()) {
      Cur = U;
      continue;
    }
    if (isa<BitCastInst>(U) || isa<ShuffleVectorInst>(U)) {
      Found = U;
      if (U->hasOneUse()) {
        Cur = U;
        continue;
      }
    }
    break;
  }
  if (Found)
    return Found;

  if (!A.hasOneUse())
    return &A;
  auto *Store = dyn_cast<StoreInst>(A.user_back());
  if (!Store || Store->getValueOperand() != &A)
    return &A;
  Value *Ptr = Store->getPointerOperand();

  if (auto *Cast = dyn_cast<BitCastInst>(Ptr)) {
    auto *X = dyn_cast<AllocaInst>(Cast->getOperand(0));
    if (!X)
      return &A;
    auto Known = mAllocaMap.find(X);
    if (Known != mAllocaMap.end())
      return Known->second;
    // The temporary is read back in its own type: a load of it stands for
    // the value until the cloned body takes the new argument in its place.
    auto *Placeholder =
        new LoadInst(X->getAllocatedType(), X, "placeholder", Store);
    mTemporaries->push_back(Placeholder);
    mAllocaMap[X] = Placeholder;
    mRecordedStores.push_back(Store);
    // The alloca's own alignment: the type's size need not be a power of
    // two, nor guaranteed by the alloca.
    new StoreInst(Placeholder, X, Store->isVolatile(), X->getAlign(), Store);
    return Placeholder;
  }

  if (auto *X = dyn_cast<AllocaInst>(Ptr)) {
    auto Known = mAllocaMap.find(X);
    if (Known != mAllocaMap.end())
      return Known->second;
    if (X->getNumUses() != 2)
      return &A;
    for (User *U : X->users())
      if (auto *Cast = dyn_cast<BitCastInst>(U))
        if (Cast->hasOneUse())
          if (auto *L = dyn_cast<LoadInst>(Cast->user_back())) {
            mAllocaMap[X] = L;
            mRecordedStores.push_back(Store);
            return L;
          }
    fail("Unable to find expected sequence");
  }
  return &A;
}

// Rebuilds the calls of F, direct or through casts of F, as calls of G.
// With G == F only the calls through casts need it.
bool CoercedArgumentFixup::rebuildCalls(Function &F, Function &G) {
  SmallVector<CallInst *, 8> Calls;
  SmallVector<Instruction *, 8> CastInsts;
  for (User *U : F.users()) {
    if (auto *C = dyn_cast<CallInst>(U)) {
      if (&G != &F && C->getCalledOperand() == &F)
        Calls.push_back(C);
      continue;
    }
    if (!isCastOf(U, F))
      continue;
    if (auto *I = dyn_cast<Instruction>(U))
      CastInsts.push_back(I);
    for (User *CU : U->users())
      if (auto *C = dyn_cast<CallInst>(CU))
        if (C->getCalledOperand() == U)
          Calls.push_back(C);
  }

  bool AllRebuilt = true;
  for (CallInst *C : reverse(Calls)) {
    const bool ResultFits = C->getType() == G.getReturnType() || C->use_empty();
    CallInst *New = ResultFits ? RebuildCallForSignature(C, &G) : nullptr;
    if (!New) {
      AllRebuilt = false;
      continue;
    }
    if (!C->getType()->isVoidTy() && !New->getType()->isVoidTy()) {
      New->takeName(C);
      C->replaceAllUsesWith(New);
    }
    Utility::RecursivelyDeleteInstructions({C});
  }
  Utility::RecursivelyDeleteInstructions(CastInsts);
  F.removeDeadConstantUsers();
  return AllRebuilt;
}

void CoercedArgumentFixup::RewriteCoercedFunction(Function &F) {
  std::vector<Value *> Temporaries;
  mTemporaries = &Temporaries;
  mFailure.clear();
  auto Finish = [&] {
    Utility::DeleteList Delete;
    Delete.assign(Temporaries.begin(), Temporaries.end());
    Delete.doIt();
    mTemporaries = nullptr;
    mAllocaMap.clear();
    mRecordedStores.clear();
  };

  SmallVector<Type *, 8> Params;
  if (F.isDeclaration()) {
    if (!demangledParameterTypes(F, Params))
      Params.assign(F.getFunctionType()->param_begin(),
                    F.getFunctionType()->param_end());
  } else {
    for (Argument &A : F.args())
      Params.push_back(isCoercedName(A) ? FindUncoercedValue(A)->getType()
                                        : A.getType());
  }
  if (!mFailure.empty()) {
    Finish();
    Utility::MarkInvalidInput(F, mFailure);
    return;
  }

  FunctionType *FTy = FunctionType::get(F.getReturnType(), Params, false);
  if (FTy == F.getFunctionType()) {
    Finish();
    rebuildCalls(F, F);
    return;
  }

  Module &M = *F.getParent();
  Function *G = Function::Create(FTy, GlobalValue::ExternalLinkage, "", &M);
  G->setCallingConv(F.getCallingConv());
  if (F.isDeclaration()) {
    copyAttributes(F, *G);
  } else {
    BasicBlock *Entry = BasicBlock::Create(F.getContext(), "entry", G);
    // Every argument is mapped before cloning: an unmapped one crashes the
    // cloner, and a stand-in argument would hand its attributes to G's
    // first parameter. A coerced one becomes undef; its value in the real
    // type is replaced by the new parameter after the clone.
    ValueToValueMapTy VMap;
    SmallVector<std::pair<Value *, Argument *>, 8> Replacements;
    for (Argument &A : F.args()) {
      Argument *Partner = G->getArg(A.getArgNo());
      if (A.getType() == Partner->getType()) {
        VMap[&A] = Partner;
        continue;
      }
      VMap[&A] = UndefValue::get(A.getType());
      Replacements.emplace_back(FindUncoercedValue(A), Partner);
    }
    // F is not mapped: a call of F in the body passes the old arguments and
    // is rebuilt with the other calls.
    SmallVector<ReturnInst *, 8> Returns;
    CloneFunctionInto(G, &F, VMap, CloneFunctionChangeType::GlobalChanges,
                      Returns);

    Utility::ReplaceList Replace;
    Replace.mDeferredDelete = true;
    for (auto &R : Replacements)
      Replace.add(VMap[R.first], R.second);
    Replace.doIt();
    Utility::DeleteList Stores;
    for (Instruction *S : mRecordedStores)
      if (Value *Copy = VMap.lookup(S))
        Stores.push_back(Copy);
    Stores.doIt();
    BranchInst::Create(cast<BasicBlock>(VMap[&F.getEntryBlock()]), Entry);
  }
  Finish();

  const bool AllRebuilt = rebuildCalls(F, *G);
  G->takeName(&F);
  if (!F.use_empty() || !AllRebuilt) {
    // What is left still refers to the old function, which keeps its body.
    std::string Message = "Unable to rebuild the uses of " +
                          G->getName().str() +
                          " that are not calls of it with enough arguments";
    Utility::MarkInvalidInput(F, Message);
    Utility::MarkInvalidInput(*G, Message);
    return;
  }
  F.eraseFromParent();
}
