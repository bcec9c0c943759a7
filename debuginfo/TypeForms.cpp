//===- TypeForms.cpp - Variable types matched with their LLVM values ------===//
//
// The debugger reads a variable where the GPU keeps it. Only the LLVM type
// knows a pointer's address space, and data behind a global pointer is laid
// out as in memory rather than packed in registers. So every tracked
// variable's type is matched with the LLVM type of the value holding it,
// and every pointer then gets the form of its target that suits its address
// space: the memory layout for global memory, a copy of its own for private,
// constant and local memory.
//
//===----------------------------------------------------------------------===//

#include "debuginfo/VarnexDebugInfoBuilder.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

#include <set>

using namespace llvm;

namespace {
// Compared in ResolvePointerTargets with the numbers read from LLVM pointer types, so they have to
// match the address spaces used in the module. Pointers into other spaces keep their target
// unchanged.
enum : uint32_t {
  AS_Private = 0,
  AS_Global = 1,
  AS_Constant = 2,
  AS_Local = 3,
};

DebugTypeEntry *layoutOf(DebugTypeEntry *T) {
  return T && T->isDerived() ? StripTypeQualifiers(T) : T;
}

// Null for a type that is not derived, which is what ends the walk down the base types in
// RetypeForLLVMType.
DebugTypeEntry *baseOf(DebugTypeEntry *T) {
  auto *D = dyn_entry_cast<DebugDerivedTypeEntry>(T);
  return D ? D->baseType : nullptr;
}

bool isMember(DebugEntry *E) {
  auto *T = dyn_entry_cast<DebugTypeEntry>(E);
  return T && T->tag == dwarf::DW_TAG_member;
}

bool parentIsType(const DebugEntry *E) {
  return E->parent && E->parent->kind == DEK_Type;
}

// The state types stand for registers, not for what the LLVM value holds.
bool isStateType(DebugTypeEntry *S) {
  if (S->name == "opencl_sampler_t" || IsOpenCLImageTypeName(S->name))
    return true;
  DebugTypeEntry *B = baseOf(S);
  return S->tag == dwarf::DW_TAG_pointer_type && B &&
         (B->name == "opencl_sampler_t" || IsOpenCLImageTypeName(B->name));
}
} // namespace

// Works in two passes. The first matches each variable's type with its LLVM type and collects the
// results in typesByLLVMType; the second gives the pointers among them the right target. The
// targets wait until last because that map must be complete by then.
void VarnexDebugInfoBuilder::RetypeVariables() {
  for (auto &Pair : variablesByValue) {
    const Value *V = Pair.first;
    for (DebugVariableEntry *E : Pair.second) {
      Type *L = V->getType();
      // In a declared pair the value is the address of the variable, so the type to match is the
      // one stored there. In other pairs the value is the variable's content and its own type is
      // used.
      if (declaredPairs.count({V, E})) {
        if (auto *Alloca = dyn_cast<AllocaInst>(V))
          L = Alloca->getAllocatedType();
        else if (L->isPointerTy())
          L = L->getPointerElementType();
      }
      if (E->type)
        E->type = RetypeForLLVMType(E->type, L);
    }
  }
  ResolvePointerTargets();
}

// Returns T itself when nothing can be matched. Otherwise the result is based on S, so typedef and
// qualifier layers are gone from it. Results are kept per pair of stripped type and LLVM type, and
// a typedef and its target therefore share one.
DebugTypeEntry *VarnexDebugInfoBuilder::RetypeForLLVMType(DebugTypeEntry *T,
                                                          Type *L) {
  if (!T || !L)
    return T;
  DebugTypeEntry *S = layoutOf(T);
  DebugTypeEntry *I = S;
  // Goes down to the innermost base. A type that ends in void, such as a void pointer, has no
  // layout to match and stays as it is.
  while (DebugTypeEntry *B = baseOf(I))
    I = B;
  if (I->tag == dwarf::DW_TAG_unspecified_type || isStateType(S))
    return T;
  // The variable is no pointer but its value is: the value holds the address, so one pointer level
  // is removed. A struct held through a pointer is matched with the struct type itself.
  if (L->isPointerTy() && S->tag != dwarf::DW_TAG_pointer_type)
    L = L->getPointerElementType();

  auto Key = std::make_pair(static_cast<const DebugEntry *>(S), L);
  auto Known = typesByLLVMType.find(Key);
  if (Known != typesByLLVMType.end())
    // None while the pair is being matched: a type that holds itself.
    return Known->second ? Known->second : T;
  // Marks the pair as in progress. For a list node with a next pointer, matching the struct
  // reaches the pointer and then the same struct again; the null found there returns the type
  // unchanged and ends the recursion.
  typesByLLVMType[Key] = nullptr;
  DebugTypeEntry *R = S;
  // LLVM has no union type, so the struct that stands for a union cannot be paired with its
  // members by position. The union keeps its type.
  if (L->isStructTy() && S->tag != dwarf::DW_TAG_union_type)
    R = RetypeStructMembers(S, L);
  else if (L->isArrayTy() || L->isVectorTy() || L->isPointerTy())
    R = RetypeSequentialType(S, L);
  typesByLLVMType[Key] = R;
  return R;
}

DebugTypeEntry *VarnexDebugInfoBuilder::RetypeSequentialType(DebugTypeEntry *S,
                                                             Type *L) {
  auto *D = dyn_entry_cast<DebugDerivedTypeEntry>(S);
  if (!D || !D->baseType)
    return S;
  Type *Element;
  uint32_t A = VX_DEBUG_NO_ADDRESS_SPACE;
  if (L->isPointerTy()) {
    Element = L->getPointerElementType();
    A = L->getPointerAddressSpace();
  } else if (L->isArrayTy()) {
    Element = L->getArrayElementType();
  } else {
    Element = cast<VectorType>(L)->getElementType();
  }
  DebugTypeEntry *N = RetypeForLLVMType(D->baseType, Element);
  // An array or vector whose element did not change needs no copy. A pointer goes on, because its
  // copy has to record the address space.
  if (A == VX_DEBUG_NO_ADDRESS_SPACE && N == D->baseType)
    return S;
  // The original may be shared by variables in different address spaces. With a copy for each LLVM
  // type, one int pointer type can serve as a global pointer in one place and a private one in
  // another.
  auto *C = static_cast<DebugDerivedTypeEntry *>(CopyEntry(D));
  C->baseType = N;
  C->addressSpace = A;
  if (D->parent)
    D->parent->children.push_back(C);
  // The array bounds are copied as well, so that the new array does not share them with the
  // original.
  for (DebugEntry *Child : D->children)
    if (Child->kind == DEK_Subrange)
      C->adopt(CopyEntryWithSubranges(Child));
  return C;
}

// Changes the members in place and returns the same struct, so the new member types are seen by
// everything that uses this struct entry.
DebugTypeEntry *VarnexDebugInfoBuilder::RetypeStructMembers(DebugTypeEntry *S,
                                                            Type *L) {
  auto *Struct = cast<StructType>(L);
  unsigned K = 0;
  for (DebugEntry *Child : S->children) {
    if (!isMember(Child))
      continue;
    // Bit fields and padding break the pairing by position: stop at the end
    // of the shorter list.
    if (K == Struct->getNumElements())
      break;
    auto *M = dyn_entry_cast<DebugDerivedTypeEntry>(Child);
    Type *Element = Struct->getElementType(K++);
    if (M && M->baseType)
      M->baseType = RetypeForLLVMType(M->baseType, Element);
  }
  return S;
}

void VarnexDebugInfoBuilder::ResolvePointerTargets() {
  // A pointer that is the result of several pairs is resolved once. A second pass would take its
  // new target for an original and derive another form from that.
  std::set<DebugEntry *> Visited;
  for (auto &Pair : typesByLLVMType) {
    auto *P = dyn_entry_cast<DebugDerivedTypeEntry>(Pair.second);
    if (!P || P->tag != dwarf::DW_TAG_pointer_type || !P->baseType ||
        !Visited.insert(P).second)
      continue;
    switch (P->addressSpace) {
    case AS_Private:
      P->baseType = GetPrivatePointee(P->baseType);
      break;
    case AS_Global:
      P->baseType = GetMemoryLayoutType(P->baseType);
      break;
    case AS_Constant:
      P->baseType = GetConstantPointee(P->baseType);
      break;
    case AS_Local:
      P->baseType = GetLocalPointee(P->baseType);
      break;
    default:
      break;
    }
  }
}

// The first request for a target stores its copy in Forms and later ones return the same entry.
// Since each address space passes its own map, the copies for private, local and constant memory
// stay apart.
DebugTypeEntry *VarnexDebugInfoBuilder::copyOfPointee(
    std::map<const DebugEntry *, DebugTypeEntry *> &Forms, DebugTypeEntry *B) {
  DebugTypeEntry *&Form = Forms[B];
  if (!Form)
    Form = CopyTypeEntry(B);
  return Form;
}

DebugTypeEntry *VarnexDebugInfoBuilder::GetPrivatePointee(DebugTypeEntry *B) {
  return copyOfPointee(privatePointees, B);
}

DebugTypeEntry *VarnexDebugInfoBuilder::GetLocalPointee(DebugTypeEntry *B) {
  return copyOfPointee(localPointees, B);
}

DebugTypeEntry *VarnexDebugInfoBuilder::GetConstantPointee(DebugTypeEntry *B) {
  auto Known = constantPointees.find(B);
  if (Known != constantPointees.end())
    return Known->second;
  // Spilled constant pointers look the memory layout up later.
  GetMemoryLayoutType(B);
  return copyOfPointee(constantPointees, B);
}

// Returns T itself when its memory layout needs no other entry, so callers compare the result with
// T to see whether anything changed. Only types that did change are remembered.
DebugTypeEntry *VarnexDebugInfoBuilder::GetMemoryLayoutType(DebugTypeEntry *T) {
  if (!T)
    return T;
  auto Known = memoryLayoutTypes.find(T);
  if (Known != memoryLayoutTypes.end())
    return Known->second;
  DebugTypeEntry *R;
  switch (T->tag) {
  case dwarf::DW_TAG_array_type:
    R = T->isDerived()
            ? GetMemoryLayoutArray(static_cast<DebugDerivedTypeEntry *>(T))
            : T;
    break;
  case dwarf::DW_TAG_enumeration_type:
    // An 8-bit enumeration has sizeInBits rounded up to 32 for registers; its copy gets 8. From 32
    // bits in memory upwards the original is kept.
    R = T->sizeInMemory >= 32 ? T : CreateMemoryLayoutCopy(T);
    break;
  case dwarf::DW_TAG_pointer_type:
    // A pointer is the same in both layouts, and its target is chosen by its own address space.
    // Not following it also keeps self-referencing structs from recursing without end.
    R = T;
    break;
  case dwarf::DW_TAG_structure_type:
  case dwarf::DW_TAG_union_type:
    R = GetMemoryLayoutStruct(T);
    break;
  default:
    R = T->isDerived()
            ? GetMemoryLayoutDerived(static_cast<DebugDerivedTypeEntry *>(T))
            : T;
    break;
  }
  if (R != T)
    memoryLayoutTypes[T] = R;
  return R;
}

DebugTypeEntry *VarnexDebugInfoBuilder::copyForMemoryLayout(DebugTypeEntry *T) {
  auto *C = static_cast<DebugTypeEntry *>(CopyEntry(T));
  // A type nested in another type is not added to its parent's children: GetMemoryLayoutStruct may
  // be looping over that very list when it gets here.
  if (T->parent && !parentIsType(T))
    T->parent->children.push_back(C);
  // Registered before the caller fills the copy in, so a lookup of T in the meantime finds it.
  memoryLayoutTypes[T] = C;
  return C;
}

DebugTypeEntry *
VarnexDebugInfoBuilder::CreateMemoryLayoutCopy(DebugTypeEntry *T) {
  DebugTypeEntry *C = copyForMemoryLayout(T);
  C->sizeInBits = T->sizeInMemory;
  return C;
}

DebugTypeEntry *
VarnexDebugInfoBuilder::GetMemoryLayoutDerived(DebugDerivedTypeEntry *T) {
  DebugTypeEntry *N = GetMemoryLayoutType(T->baseType);
  // A typedef or qualifier is copied only if the type beneath it changed.
  if (N == T->baseType)
    return T;
  auto *C = static_cast<DebugDerivedTypeEntry *>(copyForMemoryLayout(T));
  C->baseType = N;
  return C;
}

// First decides whether a copy is needed, then builds it. A struct of two ints is returned as it
// is. One of two chars has register offsets 0 and 32 in 64 bits, and its copy gets offsets 0 and 8
// in 16 bits.
DebugTypeEntry *
VarnexDebugInfoBuilder::GetMemoryLayoutStruct(DebugTypeEntry *T) {
  bool NeedsCopy = false;
  for (DebugEntry *Child : T->children) {
    if (!isMember(Child))
      continue;
    DebugTypeEntry *B = baseOf(static_cast<DebugTypeEntry *>(Child));
    if (!B)
      continue;
    DebugTypeEntry *N = GetMemoryLayoutType(B);
    DebugTypeEntry *Layout = layoutOf(N);
    // Either the member's type has a separate memory form, or it is narrower than its registers: a
    // char has 8 bits against 32. One such member is enough.
    if (N != B || Layout->sizeInBits < Layout->sizeInRegisters) {
      NeedsCopy = true;
      break;
    }
  }
  if (!NeedsCopy)
    return T;

  DebugTypeEntry *C = CreateMemoryLayoutCopy(T);
  for (DebugEntry *Child : T->children) {
    if (!isMember(Child))
      continue;
    auto *M = static_cast<DebugTypeEntry *>(Child);
    DebugTypeEntry *&Form = memoryLayoutTypes[M];
    if (!Form) {
      auto *Copy = static_cast<DebugTypeEntry *>(CopyEntry(M));
      Form = Copy;
      // The copy takes the declared offset and size, which CreateStructTypeEntry kept beside the
      // register ones.
      Copy->memberOffset = M->memberOffsetInMemory;
      Copy->sizeInBits = M->sizeInMemory;
      if (auto *D = dyn_entry_cast<DebugDerivedTypeEntry>(Copy))
        D->baseType = GetMemoryLayoutType(D->baseType);
    }
    C->adopt(Form);
  }
  return C;
}

DebugTypeEntry *
VarnexDebugInfoBuilder::GetMemoryLayoutArray(DebugDerivedTypeEntry *T) {
  DebugTypeEntry *N = GetMemoryLayoutType(T->baseType);
  if (!N)
    return T;
  DebugTypeEntry *Layout = layoutOf(N);
  // The element has the same form in both layouts and fills its registers, so the array does too.
  // An int array is returned here, while a char[4] goes on.
  if (N == layoutOf(T->baseType) &&
      Layout->sizeInBits >= Layout->sizeInRegisters)
    return T;
  auto *C = static_cast<DebugDerivedTypeEntry *>(CopyEntry(T));
  // For char[4] this is 4 * 8 = 32 bits, where the register form has 4 * 32 = 128.
  C->sizeInBits = T->sizeInMemory;
  C->baseType = N;
  for (DebugEntry *Child : T->children)
    if (Child->kind == DEK_Subrange)
      C->adopt(CopyEntryWithSubranges(Child));
  if (T->parent)
    T->parent->children.push_back(C);
  memoryLayoutTypes[T] = C;
  return C;
}
