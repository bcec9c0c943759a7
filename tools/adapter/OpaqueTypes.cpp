//===- OpaqueTypes.cpp - Samplers as i32, images and pipes renamed --------===//
//
// clang-14 passes samplers as pointers to %opencl.sampler_t and names image
// and pipe types after their access qualifier (%opencl.image2d_ro_t); the
// library reads samplers as i32 values and one type per image kind, with the
// access qualifier in the kernel metadata only. Types cannot be changed in
// place, so every function, global and instruction whose type mentions one
// of these is remapped; functions and globals whose own type changes are
// recreated and take over the old bodies and names.
//
//===----------------------------------------------------------------------===//

#include "AdapterSteps.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <vector>

using namespace llvm;
using namespace vxadapter;

namespace {

// "opencl.image2d_ro_t.1" -> "opencl.image2d_ro_t".
StringRef withoutUniquingSuffix(StringRef Name) {
  // The tail after the last dot counts as a suffix only when it is all digits.
  // "opencl.image2d_ro_t" has the tail "image2d_ro_t" and comes back whole, as does a name with no
  // dot or with nothing after the dot.
  size_t Dot = Name.rfind('.');
  if (Dot == StringRef::npos || Dot + 1 == Name.size())
    return Name;
  StringRef Tail = Name.substr(Dot + 1);
  if (Tail.find_first_not_of("0123456789") != StringRef::npos)
    return Name;
  return Name.take_front(Dot);
}

// Maps clang's types to the driver's. MapValue and RemapInstruction call it back through remapType
// for the types they meet, and retypeOpaqueValues asks it directly whether a global or function
// must be recreated. An unchanged type comes back as the same pointer, so callers detect a change
// by comparing pointers.
class ClangTypeRemapper : public ValueMapTypeRemapper {
public:
  explicit ClangTypeRemapper(Module &M);

  // Only meaningful before the first remapType call: that call also caches types that map to
  // themselves, after which Cache is no longer empty.
  bool hasWork() const { return !Cache.empty() || !Samplers.empty(); }
  Type *remapType(Type *T) override;
  bool isSamplerPointer(Type *T) const;

private:
  // Rebuilds T from its parts. It descends through remapType, not itself, so that parts are cached
  // and recursive structs end.
  Type *remapUncached(Type *T);

  LLVMContext &Context;
  // Seeded with the renamed opaque structs, then filled with the answer for each type asked about,
  // unchanged ones included.
  DenseMap<Type *, Type *> Cache;
  // Kept apart from Cache because the pointer to such a struct becomes i32; the struct itself has
  // no replacement.
  SmallPtrSet<StructType *, 2> Samplers;
};

ClangTypeRemapper::ClangTypeRemapper(Module &M) : Context(M.getContext()) {
  for (StructType *ST : M.getIdentifiedStructTypes()) {
    if (isClangSamplerType(ST)) {
      Samplers.insert(ST);
      continue;
    }
    if (!ST->isOpaque())
      continue;
    Optional<std::string> Name = driverTypeName(ST->getName());
    if (!Name)
      continue;
    // Several clang types can share one target: "opencl.image2d_ro_t" and "opencl.image2d_wo_t"
    // both lead to "opencl.image2d_t". The first creates it and the next finds it by name. A
    // second create would get a numbered name and so a distinct type.
    StructType *Target = StructType::getTypeByName(Context, *Name);
    if (!Target)
      Target = StructType::create(Context, *Name);
    if (Target != ST)
      Cache[ST] = Target;
  }
}

bool ClangTypeRemapper::isSamplerPointer(Type *T) const {
  auto *PT = dyn_cast<PointerType>(T);
  if (!PT)
    return false;
  auto *ST = dyn_cast<StructType>(PT->getPointerElementType());
  return ST && Samplers.count(ST);
}

Type *ClangTypeRemapper::remapType(Type *T) {
  // The entry is written back by a new lookup below, not through this iterator, because the
  // recursion may grow the map and invalidate it.
  auto It = Cache.find(T);
  if (It != Cache.end())
    return It->second;
  // An identified struct may reach itself through its elements; until its
  // elements are known it stands for itself.
  if (auto *ST = dyn_cast<StructType>(T))
    if (!ST->isLiteral())
      Cache[T] = T;
  Type *R = remapUncached(T);
  Cache[T] = R;
  return R;
}

Type *ClangTypeRemapper::remapUncached(Type *T) {
  // This must come before the general pointer case: there the sampler struct would map to itself
  // and the pointer would stay a pointer. The address space does not matter here.
  if (isSamplerPointer(T))
    return Type::getInt32Ty(Context);
  if (auto *PT = dyn_cast<PointerType>(T)) {
    Type *Elem = PT->getPointerElementType();
    Type *NewElem = remapType(Elem);
    return NewElem == Elem ? T
                           : PointerType::get(NewElem, PT->getAddressSpace());
  }
  if (auto *AT = dyn_cast<ArrayType>(T)) {
    Type *Elem = remapType(AT->getElementType());
    return Elem == AT->getElementType()
               ? T
               : ArrayType::get(Elem, AT->getNumElements());
  }
  if (auto *VT = dyn_cast<VectorType>(T)) {
    Type *Elem = remapType(VT->getElementType());
    return Elem == VT->getElementType()
               ? T
               : VectorType::get(Elem, VT->getElementCount());
  }
  // A changed parameter or result gives a new function type: void (%opencl.image2d_ro_t*,
  // %opencl.sampler_t*) becomes void (%opencl.image2d_t*, i32).
  if (auto *FT = dyn_cast<FunctionType>(T)) {
    bool Changed = false;
    Type *Ret = remapType(FT->getReturnType());
    Changed |= Ret != FT->getReturnType();
    SmallVector<Type *, 8> Params;
    for (Type *P : FT->params()) {
      Params.push_back(remapType(P));
      Changed |= Params.back() != P;
    }
    return Changed ? FunctionType::get(Ret, Params, FT->isVarArg()) : T;
  }
  if (auto *ST = dyn_cast<StructType>(T)) {
    // Opaque structs with a new name are already in Cache, so those that get here, the sampler
    // struct among them, stay as they are.
    if (ST->isOpaque())
      return T;
    bool Changed = false;
    SmallVector<Type *, 8> Elems;
    for (Type *E : ST->elements()) {
      Elems.push_back(remapType(E));
      Changed |= Elems.back() != E;
    }
    if (!Changed)
      return T;
    if (ST->isLiteral())
      return StructType::get(Context, Elems, ST->isPacked());
    // A named struct holding an image or a sampler (a block literal, say)
    // needs a new identity; the new one keeps the name.
    std::string Name = ST->getName().str();
    // The old struct has to give up its name first, or create would add a number to the name of
    // the new one.
    ST->setName(Name + ".clang");
    return StructType::create(Context, Elems, Name, ST->isPacked());
  }
  return T;
}

// Attributes that only a pointer can carry go when a parameter becomes i32;
// attributes that name a type follow the type.
AttributeList adjustAttributes(LLVMContext &C, AttributeList AL,
                               FunctionType *NewTy, ClangTypeRemapper &TM) {
  // These attributes carry a type that has to agree with what the parameter points to, so a
  // remapped pointee needs a remapped attribute.
  static const Attribute::AttrKind TypedKinds[] = {
      Attribute::ByVal,    Attribute::StructRet,    Attribute::ByRef,
      Attribute::InAlloca, Attribute::Preallocated, Attribute::ElementType};
  for (unsigned I = 0, E = NewTy->getNumParams(); I != E; ++I) {
    // Dropping comes before retyping: once a sampler parameter is i32, its pointer-only attributes
    // are gone and the loop below finds no type to follow. An absent attribute yields a null type
    // and is passed over.
    AL = AL.removeParamAttributes(
        C, I, AttributeFuncs::typeIncompatible(NewTy->getParamType(I)));
    for (Attribute::AttrKind Kind : TypedKinds)
      if (Type *Ty = AL.getParamAttr(I, Kind).getValueAsType())
        AL = AL.replaceAttributeTypeAtIndex(C, AttributeList::FirstArgIndex + I,
                                            Kind, TM.remapType(Ty));
  }
  return AL.removeRetAttributes(
      C, AttributeFuncs::typeIncompatible(NewTy->getReturnType()));
}

// After retyping, the initializer function takes an i32 and returns an i32, so each direct call
// can be replaced by its argument. Before retyping, the result is still a pointer and the type
// check leaves the call alone.
void replaceSamplerInitializers(Module &M) {
  Function *Init = M.getFunction("__translate_sampler_initializer");
  if (!Init)
    return;
  // The iterator steps ahead before the body runs, since erasing the call takes it out of this
  // user list.
  for (User *U : make_early_inc_range(Init->users())) {
    auto *Call = dyn_cast<CallInst>(U);
    if (!Call || Call->getCalledFunction() != Init || Call->arg_size() != 1 ||
        Call->getType() != Call->getArgOperand(0)->getType())
      continue;
    Call->replaceAllUsesWith(Call->getArgOperand(0));
    Call->eraseFromParent();
  }
  if (Init->use_empty())
    Init->eraseFromParent();
}

// The declares of sampler variables whose slot is a sampler pointer.
std::vector<DbgDeclareInst *> samplerDeclares(Module &M,
                                              const ClangTypeRemapper &TM) {
  // A sampler slot is recognised by its allocated type, so this has to run before the instructions
  // are remapped; afterwards the slot is an i32 like any other.
  std::vector<DbgDeclareInst *> Declares;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (auto *Declare = dyn_cast<DbgDeclareInst>(&I))
        if (auto *Slot = dyn_cast_or_null<AllocaInst>(Declare->getAddress()))
          if (TM.isSamplerPointer(Slot->getAllocatedType()))
            Declares.push_back(Declare);
  return Declares;
}

// A sampler variable keeps its debug type, a pointer, while its slot now
// holds an i32: promoting the slot would find the value too narrow for the
// variable and bind it to undef. The value stored into a slot written once
// is bound to the variable directly instead.
void bindSamplerVariables(Module &M,
                          const std::vector<DbgDeclareInst *> &Declares) {
  DIBuilder Builder(M, /*AllowUnresolved=*/false);
  for (DbgDeclareInst *Declare : Declares) {
    auto *Slot = dyn_cast_or_null<AllocaInst>(Declare->getAddress());
    if (!Slot)
      continue;
    // Counts the stores that write to the slot, not those that store its address elsewhere. With
    // no store or more than one, no single value stands for the variable and its declare is kept.
    StoreInst *Only = nullptr;
    unsigned Stores = 0;
    for (User *U : Slot->users())
      if (auto *Store = dyn_cast<StoreInst>(U))
        if (Store->getPointerOperand() == Slot && ++Stores == 1)
          Only = Store;
    if (Stores != 1)
      continue;
    // The binding goes right after the store. A store never ends a block, so there is a next
    // instruction to insert before.
    Builder.insertDbgValueIntrinsic(
        Only->getValueOperand(), Declare->getVariable(),
        Declare->getExpression(), Declare->getDebugLoc().get(),
        Only->getNextNode());
    // With the value bound, the declare would describe the same variable a second time.
    Declare->eraseFromParent();
  }
}

} // namespace

Optional<std::string> vxadapter::driverTypeName(StringRef ClangName) {
  StringRef Name = withoutUniquingSuffix(ClangName);
  // consume_back cuts the ending as it tests for it, so at most one is removed.
  // "opencl.image2d_array_wo_t.3" ends up as "opencl.image2d_array_t" and "opencl.pipe_ro_t" as
  // "opencl.pipe_t", while "opencl.event_t" has none of the endings and gives None.
  if (!Name.consume_back("_ro_t") && !Name.consume_back("_wo_t") &&
      !Name.consume_back("_rw_t"))
    return None;
  if (Name.startswith("opencl.image") || Name == "opencl.pipe")
    return (Name + "_t").str();
  return None;
}

bool vxadapter::isClangSamplerType(const StructType *ST) {
  return ST->hasName() && ST->isOpaque() &&
         withoutUniquingSuffix(ST->getName()) == "opencl.sampler_t";
}

// Works in a fixed order: create replacements for globals and functions, map initializers, remap
// instructions in place, then erase the old objects. VM leads from each old global, function and
// argument to its replacement, and the later steps rely on it being filled.
bool vxadapter::retypeOpaqueValues(Module &M) {
  ClangTypeRemapper TM(M);
  if (!TM.hasWork()) {
    replaceSamplerInitializers(M);
    return false;
  }
  LLVMContext &C = M.getContext();
  ValueToValueMapTy VM;
  // Instructions are remapped where they stand, not cloned, so most locals have no entry in VM;
  // the second flag lets those operands stay as they are.
  const RemapFlags Flags = RF_NoModuleLevelChanges | RF_IgnoreMissingLocals;

  std::vector<std::pair<GlobalVariable *, GlobalVariable *>> OldGlobals;
  DenseMap<GlobalVariable *, GlobalVariable *> InitializerSource;
  std::vector<GlobalVariable *> Globals;
  // The list is copied first because the loop below inserts new globals into the one it would be
  // walking.
  for (GlobalVariable &GV : M.globals())
    Globals.push_back(&GV);
  for (GlobalVariable *GV : Globals) {
    Type *NewTy = TM.remapType(GV->getValueType());
    if (NewTy == GV->getValueType())
      continue;
    auto *NG = new GlobalVariable(M, NewTy, GV->isConstant(), GV->getLinkage(),
                                  nullptr, "", GV, GV->getThreadLocalMode(),
                                  GV->getAddressSpace());
    NG->copyAttributesFrom(GV);
    NG->takeName(GV);
    VM[GV] = NG;
    OldGlobals.push_back({GV, NG});
    // The initializer is mapped later, since it may refer to a global or function whose
    // replacement does not exist yet.
    InitializerSource[NG] = GV;
  }

  std::vector<std::pair<Function *, Function *>> OldFunctions;
  std::vector<Function *> Functions;
  for (Function &F : M)
    Functions.push_back(&F);
  for (Function *F : Functions) {
    auto *NewTy = cast<FunctionType>(TM.remapType(F->getFunctionType()));
    if (NewTy == F->getFunctionType())
      continue;
    Function *NF =
        Function::Create(NewTy, F->getLinkage(), F->getAddressSpace(), "");
    M.getFunctionList().insert(std::next(F->getIterator()), NF);
    NF->copyAttributesFrom(F);
    // Has to follow copyAttributesFrom, which also copies the old attribute list, pointer-only
    // attributes included.
    NF->setAttributes(adjustAttributes(C, F->getAttributes(), NewTy, TM));
    NF->takeName(F);
    SmallVector<std::pair<unsigned, MDNode *>, 8> MDs;
    F->getAllMetadata(MDs);
    // The attachments move rather than being copied: a distinct debug subprogram may belong to one
    // function definition only.
    F->clearMetadata();
    for (auto &MD : MDs)
      NF->addMetadata(MD.first, *MD.second);
    // Moves the blocks without copying them, so pointers to their instructions stay valid. Until
    // the instruction loop below runs, the moved body still uses the arguments of F, which VM now
    // leads to those of NF.
    NF->getBasicBlockList().splice(NF->begin(), F->getBasicBlockList());
    for (auto Args : zip(F->args(), NF->args())) {
      std::get<1>(Args).takeName(&std::get<0>(Args));
      VM[&std::get<0>(Args)] = &std::get<1>(Args);
    }
    VM[F] = NF;
    OldFunctions.push_back({F, NF});
  }

  // Collected while the slots still have their sampler type, and used after the remap. The
  // pointers hold because instructions are changed in place.
  std::vector<DbgDeclareInst *> SamplerDeclares = samplerDeclares(M, TM);

  // A null sampler cannot become a null pointer of i32.
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      for (Value *Op : I.operands())
        if (isa<ConstantPointerNull>(Op) && TM.isSamplerPointer(Op->getType()))
          VM[Op] = ConstantInt::get(Type::getInt32Ty(C), 0);

  for (GlobalVariable &GV : M.globals()) {
    if (VM.count(&GV))
      continue; // replaced; erased below
    GlobalVariable *Source = InitializerSource.lookup(&GV);
    if (!Source)
      Source = &GV;
    if (!Source->hasInitializer())
      continue;
    GV.setInitializer(MapValue(Source->getInitializer(), VM, Flags, &TM));
  }

  for (Function &F : M) {
    for (Instruction &I : instructions(F)) {
      auto *CB = dyn_cast<CallBase>(&I);
      // Compared before RemapInstruction, which gives the call its new function type; afterwards
      // the two would be equal and the attributes would be left unadjusted.
      bool CallTypeChanges =
          CB && TM.remapType(CB->getFunctionType()) != CB->getFunctionType();
      RemapInstruction(&I, VM, Flags, &TM);
      if (!CallTypeChanges)
        continue;
      // By now this is the remapped type, the one the attributes have to fit.
      FunctionType *FT = CB->getFunctionType();
      CB->setAttributes(adjustAttributes(C, CB->getAttributes(), FT, TM));
    }
  }

  for (auto &Pair : OldGlobals) {
    GlobalVariable *Old = Pair.first;
    // Constant casts that nothing uses any more still count as uses. Once they are gone, a use
    // that remains gets the new global cast to the old pointer type, so that nothing refers to the
    // erased one.
    Old->removeDeadConstantUsers();
    if (!Old->use_empty())
      Old->replaceAllUsesWith(ConstantExpr::getPointerBitCastOrAddrSpaceCast(
          Pair.second, Old->getType()));
    Old->eraseFromParent();
  }
  for (auto &Pair : OldFunctions) {
    Function *Old = Pair.first;
    // The old function lost its blocks to its replacement, so only references to its address can
    // remain, and they are treated like those of the globals.
    Old->removeDeadConstantUsers();
    if (!Old->use_empty())
      Old->replaceAllUsesWith(ConstantExpr::getPointerBitCastOrAddrSpaceCast(
          Pair.second, Old->getType()));
    Old->eraseFromParent();
  }

  // Both steps need the remapped module: the stored sampler value and the result of the
  // initializer call are i32 only now. A variable bound to such a call follows it to the call's
  // argument when the call is replaced.
  bindSamplerVariables(M, SamplerDeclares);
  replaceSamplerInitializers(M);
  return true;
}
