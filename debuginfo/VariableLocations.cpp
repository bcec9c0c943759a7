//===- VariableLocations.cpp - Where a variable lives, per kernel ---------===//
//
// Each operand that holds a variable becomes a location attribute; a pointer
// variable refers to a copy of its pointer type that names the memory it
// points into. The copies outlive the kernel that made them, so they keep
// the builder's own copies of the operands they name: the generator frees a
// kernel's operands with the kernel.
//
//===----------------------------------------------------------------------===//

#include "debuginfo/DebugRecordWriter.h"
#include "debuginfo/VarnexDebugInfoBuilder.h"

#include "ComputeInfo.h"
#include "generator/VarnexInst.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {
// The address space of a pointer-typed value; none for any other value.
Optional<unsigned> addressSpaceOf(const Value *V) {
  if (V)
    if (auto *P = dyn_cast<PointerType>(V->getType()))
      return P->getAddressSpace();
  return None;
}

// The local-memory table index of a local global kept in shared registers;
// 1, local memory itself, for everything else.
unsigned
localMemoryNumber(const VarnexDebugInfoBuilder::LocalNumberMap &Numbers,
                  const Value *P) {
  // A null P and a value that is not a global both take the end() path, so callers need no check.
  // A global mapped to 3 gives 3; an alloca or an unmapped global gives 1.
  auto *G = dyn_cast_or_null<GlobalVariable>(P);
  auto It = G ? Numbers.find(G) : Numbers.end();
  return It != Numbers.end() ? It->second : 1;
}

// Private is address space 0 and local is 3. A true result also proves that AS holds a value,
// which AddLocationAttribute relies on when it reads *AS.
bool isPrivateOrLocal(Optional<unsigned> AS) {
  return AS && (*AS == 0 || *AS == 3);
}

// The fields that place an operand; an index operand by its register.
bool samePlace(const VarnexOperand &A, const VarnexOperand &B) {
  // Once both sides agree on having an index operand, testing A's alone is enough to dereference
  // both.
  if ((A.IndexOperand == nullptr) != (B.IndexOperand == nullptr))
    return false;
  if (A.IndexOperand &&
      (A.IndexOperand->RegisterType != B.IndexOperand->RegisterType ||
       A.IndexOperand->Register != B.IndexOperand->Register))
    return false;
  return A.RegisterType == B.RegisterType && A.Format == B.Format &&
         A.ComponentCount == B.ComponentCount && A.Register == B.Register &&
         A.PointerKind == B.PointerKind && A.Swizzle == B.Swizzle &&
         A.Qualifier == B.Qualifier;
}
} // namespace

// Callers hold on to the returned pointer, and Copy is written again after a second push_back, so
// keptOperands must be a container that leaves existing elements in place as it grows.
VarnexOperand *VarnexDebugInfoBuilder::keepOperand(const VarnexOperand *O) {
  keptOperands.push_back(*O);
  VarnexOperand *Copy = &keptOperands.back();
  // The LLVM value is not the builder's to keep pointing at.
  Copy->Val = nullptr;
  if (O->IndexOperand) {
    keptOperands.push_back(*O->IndexOperand);
    keptOperands.back().Val = nullptr;
    // One level of indexing is kept; a deeper pointer would still lead to an operand that is freed
    // with its kernel.
    keptOperands.back().IndexOperand = nullptr;
    Copy->IndexOperand = &keptOperands.back();
  }
  return Copy;
}

void VarnexDebugInfoBuilder::AddVariableLocations(DebugVariableEntry *V) {
  for (DebugOperandEntry *A : V->aliases)
    AddLocationAttribute(A, V);
}

void VarnexDebugInfoBuilder::AddLocationAttribute(DebugOperandEntry *A,
                                                  DebugVariableEntry *V) {
  VARNEX_DIE *R = V->getRecord();
  const VarnexOperand *O = A->operand;
  if (!R || !O || !V->type)
    return;
  VarnexInputOperand Register = BuildOperandBlock(*O);
  DebugTypeEntry *T = V->type;
  if (T->isDerived())
    T = StripTypeQualifiers(T);
  // A size of 128 gives 4 channels, and anything below 32 gives 0. Qualifiers were stripped first,
  // so a const variable is measured by its underlying type.
  uint32_t Channels = T->sizeInRegisters / 32;
  uint32_t K = O->PointerKind;
  Optional<unsigned> AS = addressSpaceOf(O->Val);
  bool AllocaOrLoad =
      O->Val && (isa<AllocaInst>(O->Val) || isa<LoadInst>(O->Val));
  bool IsPointer = T->tag == dwarf::DW_TAG_pointer_type;

  bool WithMemory = false;
  uint32_t Kind = VX_DIE_REGISTER, Flag = 0;
  // The order of these cases matters. Pointer variables are settled by the first two, so they do
  // not reach the constant-memory lookup even when they point into address space 2. A private or
  // local pointer gets a memory part only when its value is an alloca or a load; other offset
  // pointers stay in a plain register with Flag 1.
  if (IsPointer && K == VPK_Offset && isPrivateOrLocal(AS) && AllocaOrLoad) {
    Kind = VX_DIE_REGISTER_AND_MEMORY;
    WithMemory = true;
  } else if (IsPointer) {
    Flag = K == VPK_Offset ? 1 : 0;
  } else if (K == VPK_Address) {
    Kind = VX_DIE_ADDRESS_REGISTER;
  } else if (K == VPK_Offset && AS && *AS == 2) {
    // A variable in constant memory is located by the operand of its constant pointer, if one is
    // mapped; otherwise its own operand block stays.
    auto It = constantPointerOperands.find(O->Val);
    if (It != constantPointerOperands.end() && It->second)
      Register = BuildOperandBlock(*It->second);
  } else if (K == VPK_Offset && isPrivateOrLocal(AS)) {
    Kind = VX_DIE_REGISTER_AND_MEMORY;
    WithMemory = true;
  }

  if (!WithMemory) {
    AddLocation(R, dwarf::DW_AT_location, Kind, Flag, Register, nullptr,
                Channels);
    return;
  }
  // WithMemory is set only where isPrivateOrLocal(AS) held, so O->Val is not null and AS can be
  // read without another test.
  const Value *P = computeInfo->GetOriginalPointer(O->Val);
  VarnexInputOperand Memory;
  if (*AS == 0) {
    auto It = privateArrayNumbers.find(P);
    // Private memory is a register array. Its number comes from the array map, with the operand's
    // own qualifier as the fallback.
    Memory = BuildMemoryBlock(VRT_RegisterArray, It != privateArrayNumbers.end()
                                                     ? It->second
                                                     : O->Qualifier);
  } else {
    Memory =
        BuildMemoryBlock(VRT_Memory, localMemoryNumber(localMemoryNumbers, P));
  }
  AddLocation(R, dwarf::DW_AT_location, Kind, 0, Register, &Memory, Channels);
}

// Picks the type to emit for V: its own type, or for a pointer a copy that names the memory
// pointed into. Qualifiers are stripped to find the pointer, but T is returned with them intact
// when no special pointer type is chosen.
DebugTypeEntry *
VarnexDebugInfoBuilder::ResolveVariableType(DebugVariableEntry *V) {
  DebugTypeEntry *T = V->type;
  if (!T || !T->isDerived())
    return T;
  auto *S = dyn_entry_cast<DebugDerivedTypeEntry>(StripTypeQualifiers(T));
  if (!S || S->tag != dwarf::DW_TAG_pointer_type)
    return T;
  // Spilling is decided first, because a spilled constant pointer moves to another address space
  // and must not be tied to a constant-memory operand below.
  if (VariableNeedsSpilling(V))
    return GetSpilledPointerType(S);
  if (V->aliases.empty())
    return T;
  if (S->addressSpace == 3) {
    const VarnexOperand *O = V->aliases.front()->operand;
    const Value *P = O ? computeInfo->GetOriginalPointer(O->Val) : nullptr;
    return GetTypeForMemoryNumber(S, localMemoryNumber(localMemoryNumbers, P));
  }
  // For address space 2 the first alias decides, even when X is null. For address space 0 the loop
  // goes on until an alias leads to a numbered private array.
  for (DebugOperandEntry *A : V->aliases) {
    VarnexOperand *X =
        A->operand ? FindPointerTargetOperand(A->operand) : nullptr;
    if (S->addressSpace == 2)
      return GetTypeForPointerOperand(S, X);
    if (S->addressSpace == 0 && X) {
      auto It =
          privateArrayNumbers.find(computeInfo->GetOriginalPointer(X->Val));
      if (It != privateArrayNumbers.end())
        return GetTypeForMemoryNumberIfSet(S, It->second);
    }
  }
  return T;
}

VarnexOperand *
VarnexDebugInfoBuilder::FindPointerTargetOperand(const VarnexOperand *O) {
  if (!O || O->PointerKind != VPK_Offset)
    return nullptr;
  Optional<unsigned> AS = addressSpaceOf(O->Val);
  if (!AS || (*AS != 0 && *AS != 2))
    return nullptr;
  // Both maps are searched by the underlying pointer, so an offset computed from an array finds
  // the array's own operand.
  const Value *P = computeInfo->GetOriginalPointer(O->Val);
  OperandMap &Map = *AS == 2 ? constantPointerOperands : valueOperands;
  auto It = Map.find(P);
  return It == Map.end() ? nullptr : It->second;
}

DebugDerivedTypeEntry *
VarnexDebugInfoBuilder::copyPointerType(DebugDerivedTypeEntry *S) {
  auto *C = static_cast<DebugDerivedTypeEntry *>(CopyEntry(S));
  // The base type is copied as well, so that the new pointer does not share its pointee entry with
  // S.
  if (C->baseType)
    C->baseType = CopyTypeEntry(C->baseType);
  if (C->parent && C->parent->kind != DEK_Type)
    C->parent->children.push_back(C);
  return C;
}

// Keeps one copy for each pair of pointer type and memory number. If two variables of one type
// point into tables 3 and 4, two copies result; a third variable pointing into table 3 gets the
// first copy again.
DebugTypeEntry *
VarnexDebugInfoBuilder::GetTypeForMemoryNumber(DebugDerivedTypeEntry *S,
                                               uint32_t Number) {
  auto &List = pointerCopiesByNumber[S];
  for (auto &Pair : List)
    if (Pair.first == Number)
      return Pair.second;
  DebugDerivedTypeEntry *C = copyPointerType(S);
  C->memoryNumber = Number;
  List.emplace_back(Number, C);
  return C;
}

DebugTypeEntry *
VarnexDebugInfoBuilder::GetTypeForMemoryNumberIfSet(DebugTypeEntry *T,
                                                    uint32_t Number) {
  auto *S = dyn_entry_cast<DebugDerivedTypeEntry>(T);
  // Number 0 means that no memory is named, so the type is returned as it came.
  if (!Number || !S)
    return T;
  return GetTypeForMemoryNumber(S, Number);
}

DebugTypeEntry *
VarnexDebugInfoBuilder::GetTypeForPointerOperand(DebugDerivedTypeEntry *S,
                                                 const VarnexOperand *X) {
  if (!X)
    return S;
  auto &List = pointerCopiesByOperand[S];
  // Operands are compared by their fields and not by address, since another kernel can describe
  // the same place with a different operand object.
  for (auto &Pair : List)
    if (samePlace(*Pair.first, *X))
      return Pair.second;
  VarnexOperand *Kept = keepOperand(X);
  DebugDerivedTypeEntry *C = copyPointerType(S);
  C->locationOperand = Kept;
  List.emplace_back(Kept, C);
  return C;
}

// Gives the address space 1 version of a constant pointer whose target is spilled. If no memory
// layout is known for the pointee, S comes back unchanged and nothing is cached, so a later call
// searches again.
DebugTypeEntry *
VarnexDebugInfoBuilder::GetSpilledPointerType(DebugDerivedTypeEntry *S) {
  auto Found = spilledPointerCopies.find(S);
  if (Found != spilledPointerCopies.end())
    return Found->second;
  if (S->addressSpace != 2)
    return S;
  DebugTypeEntry *Layout = nullptr;
  for (auto &Pair : constantPointees) {
    if (Pair.second != S->baseType)
      continue;
    auto It = memoryLayoutTypes.find(Pair.first);
    if (It != memoryLayoutTypes.end()) {
      Layout = It->second;
      break;
    }
  }
  if (!Layout)
    return S;
  auto *C = static_cast<DebugDerivedTypeEntry *>(CopyEntry(S));
  C->baseType = Layout;
  C->addressSpace = 1;
  if (C->parent)
    C->parent->children.push_back(C);
  spilledPointerCopies[S] = C;
  return C;
}

bool VarnexDebugInfoBuilder::VariableNeedsSpilling(DebugVariableEntry *V) {
  if (!optimisationOff || !kernelBeingConverted)
    return false;
  auto *T = dyn_entry_cast<DebugDerivedTypeEntry>(V->type);
  if (!T || T->tag != dwarf::DW_TAG_pointer_type || T->addressSpace != 2)
    return false;
  // One alias that needs spilling is enough, because the variable has a single type for all its
  // aliases.
  for (DebugOperandEntry *A : V->aliases)
    if (AliasNeedsSpilling(A))
      return true;
  return false;
}

bool VarnexDebugInfoBuilder::AliasNeedsSpilling(DebugOperandEntry *A) {
  const Value *P = A->operand && A->operand->Val
                       ? computeInfo->GetOriginalPointer(A->operand->Val)
                       : nullptr;
  // A pointer whose origin cannot be found is treated as spilled.
  if (!P)
    return true;
  // An alloca here is the stack slot of the pointer variable, not its target. The target is the
  // value stored into the slot, taken from the first such store in the use list. The
  // getPointerOperand test skips stores that write the slot's address elsewhere.
  if (isa<AllocaInst>(P)) {
    const Value *Stored = nullptr;
    for (const User *U : P->users()) {
      auto *St = dyn_cast<StoreInst>(U);
      if (St && St->getPointerOperand() == P) {
        Stored = St->getValueOperand();
        break;
      }
    }
    P = Stored ? computeInfo->GetOriginalPointer(Stored) : nullptr;
    if (!P)
      return true;
  }
  return computeInfo->RangeNeedsSpilling(P);
}
