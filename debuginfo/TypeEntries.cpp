//===- TypeEntries.cpp - Type entries from debug metadata -----------------===//
//
// Every type a variable, member or subprogram names becomes one entry with
// two layouts: the declared one in memory, and the one in registers, where
// each scalar takes whole 32-bit registers and struct members are laid out
// again one after the other. Arrays of several dimensions become chains of
// one-dimensional arrays.
//
//===----------------------------------------------------------------------===//

#include "debuginfo/VarnexDebugInfoBuilder.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"

#include <algorithm>

using namespace llvm;

namespace {
uint32_t low32(uint64_t V) { return static_cast<uint32_t>(V); }

bool isForwardDeclared(const DIType *Node) {
  return (Node->getFlags() & DINode::FlagFwdDecl) != 0;
}

// Null for other node classes as well as for a missing base; GetTypeEntry turns both into the void
// type.
const DIType *baseTypeOf(const DIType *Node) {
  if (auto *D = dyn_cast<DIDerivedType>(Node))
    return D->getBaseType();
  if (auto *C = dyn_cast<DICompositeType>(Node))
    return C->getBaseType();
  return nullptr;
}

// The element whose layout a member or array element takes.
DebugTypeEntry *layoutOf(DebugTypeEntry *T) {
  return T && T->isDerived() ? StripTypeQualifiers(T) : T;
}

// A non-negative constant, or none: clang-14 writes -1 for a flexible array
// member, and counts and bounds need not be constants.
Optional<uint64_t> constantOf(DISubrange::BoundType Bound) {
  auto *C = Bound.dyn_cast<ConstantInt *>();
  if (!C || C->isNegative())
    return None;
  return C->getZExtValue();
}
} // namespace

// Creates the entry on the first request and finds it again in namedTypes by Key. Key and Name are
// separate because the void type is looked up as "void" but carries an empty name. Each of these
// types is given 32 bits in both layouts.
DebugTypeEntry *VarnexDebugInfoBuilder::getBuiltinType(const char *Key,
                                                       const char *Name,
                                                       uint32_t Tag,
                                                       uint32_t Encoding) {
  if (DebugTypeEntry *Known = getNamedType(Key))
    return Known;
  auto *T = Create<DebugTypeEntry>(DEK_Type, DTK_Basic);
  T->name = Name;
  T->tag = Tag;
  T->encoding = Encoding;
  T->sizeInBits = T->declaredSize = T->sizeInMemory = T->sizeInRegisters = 32;
  adoptIntoUnit(T);
  namedTypes[Key] = T;
  return T;
}

DebugTypeEntry *VarnexDebugInfoBuilder::GetVoidType() {
  return getBuiltinType("void", "", dwarf::DW_TAG_unspecified_type, 0);
}

DebugTypeEntry *VarnexDebugInfoBuilder::GetIntType() {
  return getBuiltinType("int", "int", dwarf::DW_TAG_base_type,
                        dwarf::DW_ATE_signed);
}

DebugTypeEntry *VarnexDebugInfoBuilder::GetUnsignedType() {
  return getBuiltinType("unsigned", "unsigned int", dwarf::DW_TAG_base_type,
                        dwarf::DW_ATE_unsigned);
}

// Finds or creates the entry of a type node. Null stands for void, as in the metadata of a void
// pointer or return type. The result is null when the node is not a type, so callers have to allow
// for that.
DebugTypeEntry *VarnexDebugInfoBuilder::GetTypeEntry(const MDNode *N) {
  if (!N)
    return GetVoidType();
  // Looking up first gives all users of a node one shared entry, and it also ends recursion
  // through a struct that is still being built.
  if (DebugEntry *Known = getEntryForNode(N))
    return dyn_entry_cast<DebugTypeEntry>(Known);
  auto *Node = dyn_cast<DIType>(N);
  if (!Node)
    return nullptr;
  DebugTypeEntry *T;
  if (auto *Basic = dyn_cast<DIBasicType>(Node)) {
    T = CreateBasicTypeEntry(Basic);
  } else if (auto *Composite = dyn_cast<DICompositeType>(Node)) {
    T = CreateCompositeTypeEntry(Composite);
  } else if (auto *Subroutine = dyn_cast<DISubroutineType>(Node)) {
    T = CreateSubroutineTypeEntry(Subroutine);
  } else if (isa<DIDerivedType>(Node)) {
    T = CreateDerivedTypeEntry(Node);
  } else {
    // A type class of another language (a string type): named, no layout.
    T = Create<DebugTypeEntry>(DEK_Type, DTK_Basic);
    T->name = Node->getName().str();
    T->tag = Node->getTag();
    entriesByNode[Node] = T;
  }
  auto *Scope = dyn_cast_or_null<DIScope>(Node->getScope());
  // Done after creation, when the node is already in entriesByNode, so a scope that leads back to
  // this type finds the entry instead of building another.
  linkUnder(T, GetScopeEntry(Scope));
  return T;
}

DebugTypeEntry *
VarnexDebugInfoBuilder::CreateBasicTypeEntry(const DIBasicType *Node) {
  auto *T = Create<DebugTypeEntry>(DEK_Type, DTK_Basic);
  uint32_t Size = low32(Node->getSizeInBits());
  T->name = Node->getName().str();
  T->tag = Node->getTag();
  T->encoding = Node->getEncoding();
  T->sizeInBits = T->declaredSize = T->sizeInMemory = Size;
  // A 16-bit short keeps 16 bits in memory but takes a whole 32-bit register.
  T->sizeInRegisters = RoundBitsTo32(Size);
  T->memberOffset = T->memberOffsetInMemory = T->memberOffsetInRegisters =
      low32(Node->getOffsetInBits());
  // A half also reports 32 bits in sizeInBits, where a short of the same width keeps 16. Its
  // sizeInMemory stays 16.
  if (Size < 32 && T->encoding == dwarf::DW_ATE_float)
    T->sizeInBits = RoundBitsTo32(Size);
  entriesByNode[Node] = T;
  return T;
}

namespace {
// Splits one declared size into the two layouts: 8 bits become 32 in sizeInBits and
// sizeInRegisters, and stay 8 in declaredSize and sizeInMemory.
void setDerivedLayout(DebugTypeEntry *T, const DIType *Node) {
  uint32_t Size = low32(Node->getSizeInBits());
  T->sizeInBits = T->sizeInRegisters = RoundBitsTo32(Size);
  T->declaredSize = T->sizeInMemory = Size;
  T->memberOffset = T->memberOffsetInMemory = T->memberOffsetInRegisters =
      low32(Node->getOffsetInBits());
}
} // namespace

// Takes any DIType because arrays and enumerations are also built on this entry: both need a base
// type, the element or the underlying integer.
DebugDerivedTypeEntry *
VarnexDebugInfoBuilder::CreateDerivedTypeEntry(const DIType *Node) {
  auto *T = Create<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  T->name = Node->getName().str();
  T->tag = Node->getTag();
  setDerivedLayout(T, Node);
  // The base is built before this node is registered. A cycle through pointers still ends, because
  // a struct registers itself before it visits its members.
  T->baseType = GetTypeEntry(baseTypeOf(Node));
  if (!isForwardDeclared(Node)) {
    T->line = Node->getLine();
    T->file = Node->getFilename().str();
    T->directory = Node->getDirectory().str();
  }
  entriesByNode[Node] = T;
  return T;
}

DebugTypeEntry *
VarnexDebugInfoBuilder::CreateCompositeTypeEntry(const DICompositeType *Node) {
  DebugTypeEntry *T;
  switch (Node->getTag()) {
  case dwarf::DW_TAG_array_type:
    T = CreateArrayTypeEntry(Node);
    break;
  case dwarf::DW_TAG_class_type:
  case dwarf::DW_TAG_structure_type:
  case dwarf::DW_TAG_union_type:
    T = CreateStructTypeEntry(Node);
    break;
  case dwarf::DW_TAG_enumeration_type:
    T = CreateEnumerationTypeEntry(Node);
    break;
  default:
    // Its own entry: the name and file below must not land in the void type
    // every null type shares.
    T = Create<DebugTypeEntry>(DEK_Type, DTK_Basic);
    T->tag = Node->getTag();
    entriesByNode[Node] = T;
    break;
  }
  // Common to all the cases above. A forward declaration gets only its name and the flag, with no
  // source position.
  T->name = Node->getName().str();
  if (isForwardDeclared(Node)) {
    T->isForwardDeclaration = true;
  } else {
    T->line = Node->getLine();
    if (const DIFile *File = Node->getFile()) {
      T->file = File->getFilename().str();
      T->directory = File->getDirectory().str();
    }
  }
  return T;
}

// Memory sizes and offsets come from the metadata, while the register layout is computed by
// walking the members. For a char, a short and an int the memory offsets are 0, 16 and 32 in 64
// bits; the register offsets are 0, 32 and 64 in 96 bits.
DebugTypeEntry *
VarnexDebugInfoBuilder::CreateStructTypeEntry(const DICompositeType *Node) {
  if (DebugEntry *Known = getEntryForNode(Node))
    return dyn_entry_cast<DebugTypeEntry>(Known);
  auto *T = Create<DebugTypeEntry>(DEK_Type, DTK_Basic);
  T->name = Node->getName().str();
  T->tag = Node->getTag();
  T->declaredSize = T->sizeInMemory = low32(Node->getSizeInBits());
  T->memberOffset = T->memberOffsetInMemory = T->memberOffsetInRegisters =
      low32(Node->getOffsetInBits());
  // Registered before the members: a member pointing back here ends.
  entriesByNode[Node] = T;
  if (!isForwardDeclared(Node)) {
    T->line = Node->getLine();
    T->file = Node->getFilename().str();
    T->directory = Node->getDirectory().str();
  }

  const bool IsUnion = Node->getTag() == dwarf::DW_TAG_union_type;
  // Running register size: the next free offset in a struct or class, the widest member so far in
  // a union. A union of a char and a long ends at 64.
  uint32_t R = 0;
  for (const DINode *Element : Node->getElements()) {
    if (!Element)
      continue;
    // Member functions get an entry but take no room in the layout.
    if (auto *SP = dyn_cast<DISubprogram>(Element)) {
      GetSubprogramEntry(SP);
    } else if (isa<DIVariable>(Element)) {
      // A variable listed among the elements is only declared here and takes no space in the
      // object, so R does not move.
      if (DebugVariableEntry *V = GetVariableEntry(Element)) {
        V->isExternal = true;
        V->isDeclaration = true;
      }
    } else if (isa<DIDerivedType>(Element)) {
      DebugTypeEntry *M = GetTypeEntry(Element);
      auto *Member = dyn_entry_cast<DebugDerivedTypeEntry>(M);
      DebugTypeEntry *B = Member ? layoutOf(Member->baseType) : nullptr;
      // Without a base there is no size to add, and the next member takes the same offset.
      if (!B)
        continue;
      if (!IsUnion) {
        // memberOffsetInMemory keeps the declared offset; GetMemoryLayoutStruct relies on it later
        // to lay the member out as in memory.
        M->memberOffset = M->memberOffsetInRegisters = R;
        R += B->sizeInRegisters;
      } else {
        R = std::max(R, B->sizeInRegisters);
      }
      M->sizeInBits = M->sizeInRegisters = B->sizeInRegisters;
    }
  }
  // Known only after the last member. A member that points back to this struct has needed the
  // entry but not its size.
  T->sizeInBits = T->sizeInRegisters = R;
  linkUnder(T, GetScopeEntry(dyn_cast_or_null<DIScope>(Node->getScope())));
  return T;
}

// The first dimension stays on the node's own entry and each further one gets a copy below it. For
// char a[2][3] the outer array has count 2 and its base is an inner array of count 3 whose base is
// char.
DebugTypeEntry *
VarnexDebugInfoBuilder::CreateArrayTypeEntry(const DICompositeType *Node) {
  DebugDerivedTypeEntry *A0 = CreateDerivedTypeEntry(Node);
  std::vector<const DISubrange *> Subranges;
  for (const DINode *Element : Node->getElements())
    if (auto *Subrange = dyn_cast_or_null<DISubrange>(Element))
      Subranges.push_back(Subrange);

  std::vector<DebugDerivedTypeEntry *> Chain = {A0};
  DebugDerivedTypeEntry *A = A0;
  for (size_t I = 0; I < Subranges.size(); ++I) {
    A->adopt(CreateSubrangeEntry(Subranges[I], GetIntType()));
    if (I + 1 == Subranges.size())
      break;
    // The copy is taken while A still has the element type as its base, so the new innermost array
    // inherits it. Only then is A pointed at the copy.
    auto *C = static_cast<DebugDerivedTypeEntry *>(CopyEntry(A));
    A->baseType = C;
    adoptIntoUnit(C);
    A = C;
    Chain.push_back(C);
  }

  const uint32_t Align = Node->getAlignInBits();
  // Innermost first, since each size is a multiple of the one below. For char a[2][3] the inner
  // array has 3 * 32 = 96 bits in registers and 3 * 8 = 24 in memory, the outer one 192 and 48.
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
    DebugDerivedTypeEntry *X = *It;
    uint32_t Count = 0;
    for (DebugEntry *Child : X->children)
      if (auto *S = dyn_entry_cast<DebugSubrangeEntry>(Child)) {
        // Unsigned arithmetic undoes the wrap made for an empty range: an upper bound of
        // 0xFFFFFFFF plus 1 minus 0 gives 0.
        Count = S->upperBound + 1 - S->lowerBound;
        break;
      }
    DebugTypeEntry *E = layoutOf(X->baseType);
    if (!E)
      continue;
    // The node's alignment is a lower limit for each size, so an array without elements is as
    // large as its alignment, or 0 if none is stated.
    X->sizeInBits = X->sizeInRegisters =
        std::max(Count * E->sizeInRegisters, Align);
    X->declaredSize = std::max(Count * E->sizeInBits, Align);
    X->sizeInMemory = std::max(Count * E->sizeInMemory, Align);
  }
  return A0;
}

DebugSubrangeEntry *
VarnexDebugInfoBuilder::CreateSubrangeEntry(const DISubrange *Node,
                                            DebugTypeEntry *IndexType) {
  auto *S = Create<DebugSubrangeEntry>(DEK_Subrange);
  S->type = IndexType;
  // A lower bound that is missing or not a usable constant counts as 0.
  uint64_t Lower = constantOf(Node->getLowerBound()).getValueOr(0);
  // An array of unknown length holds no element.
  uint64_t Count = 0;
  if (auto *C = Node->getCount().dyn_cast<ConstantInt *>())
    if (!C->isNegative())
      Count = C->getZExtValue();
  S->lowerBound = low32(Lower);
  // The upper bound is inclusive: lower 0 and count 4 give 3. A count of 0 wraps to 0xFFFFFFFF,
  // which the size computation in CreateArrayTypeEntry turns back into 0.
  S->upperBound = low32(Lower + Count - 1);
  return S;
}

DebugTypeEntry *VarnexDebugInfoBuilder::CreateEnumerationTypeEntry(
    const DICompositeType *Node) {
  DebugDerivedTypeEntry *E = CreateDerivedTypeEntry(Node);
  for (const DINode *Element : Node->getElements()) {
    auto *Enumerator = dyn_cast_or_null<DIEnumerator>(Element);
    if (!Enumerator)
      continue;
    auto *V = Create<DebugEnumEntry>(DEK_Enumerator);
    V->name = Enumerator->getName().str();
    const APInt &Value = Enumerator->getValue();
    // Extended according to the enumerator's sign before the cut to 32 bits: an 8-bit 255 stays
    // 255 if unsigned, while an 8-bit -1 becomes 0xFFFFFFFF. Going through 64 bits first also
    // keeps getZExtValue within its limit for wider values.
    V->value = low32((Enumerator->isUnsigned() ? Value.zextOrTrunc(64)
                                               : Value.sextOrTrunc(64))
                         .getZExtValue());
    E->adopt(V);
    entriesByNode[Enumerator] = V;
  }
  setDerivedLayout(E, Node);
  entriesByNode[Node] = E;
  return E;
}

DebugTypeEntry *VarnexDebugInfoBuilder::CreateSubroutineTypeEntry(
    const DISubroutineType *Node) {
  auto *T = Create<DebugSubroutineTypeEntry>(DEK_Type, DTK_Subroutine);
  DITypeRefArray Types = Node->getTypeArray();
  // Slot 0 of the type array is the return type and the parameters start at 1. With an empty or
  // missing array the return type is void and the loop below does not run.
  const bool HasTypes = Types && Types.size() > 0;
  T->returnType = GetTypeEntry(HasTypes ? Types[0] : nullptr);
  T->name = Node->getName().str();
  T->tag = Node->getTag();
  setDerivedLayout(T, Node);
  if (!isForwardDeclared(Node)) {
    T->line = Node->getLine();
    T->file = Node->getFilename().str();
    T->directory = Node->getDirectory().str();
  }
  bool Unspecified = false;
  for (unsigned I = 1, N = HasTypes ? Types.size() : 0; I < N; ++I) {
    auto *A = Create<DebugArgumentEntry>(DEK_Argument);
    T->adopt(A);
    // LLVM marks a variable argument list with a null element.
    if (const DIType *Parameter = Types[I]) {
      A->tag = dwarf::DW_TAG_formal_parameter;
      A->isSpecified = true;
      A->type = GetTypeEntry(Parameter);
    } else {
      A->tag = dwarf::DW_TAG_unspecified_parameters;
      Unspecified = true;
    }
  }
  // For void f(int, ...) the array is null, int, null: a void return, one typed parameter and one
  // unspecified, so the type is not marked as prototyped.
  T->isPrototyped = !Unspecified;
  entriesByNode[Node] = T;
  return T;
}
