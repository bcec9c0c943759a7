//===- DebugRecords.cpp - Entries to the shader compiler library's records ===//
//
// Each entry a kernel needs becomes one calloc'd record with its DWARF tag
// and its attributes in a fixed order per kind. Records are zeroed so that
// the bytes no field names reach the library as 0 and chains compare byte
// for byte.
//
//===----------------------------------------------------------------------===//

#include "debuginfo/DebugRecordWriter.h"
#include "debuginfo/VarnexDebugInfoBuilder.h"

#include "generator/VarnexInst.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/Support/ErrorHandling.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;

// report_fatal_error does not return, so callers use the pointer unchecked. The zeroing also
// supplies the null Next that ends each attribute list.
void *AllocateDebugRecord(size_t Size) {
  void *P = std::calloc(1, Size);
  if (!P)
    report_fatal_error("Out of memory!");
  return P;
}

// Only the code and kind are filled in; the caller must store the value that fits Kind. Attributes
// keep the order of the calls, so moving a call in a conversion changes the record's layout.
VARNEX_DIE_ATTRIBUTE *AppendDebugAttribute(VARNEX_DIE *R, uint32_t Code,
                                           uint32_t Kind) {
  auto *A = static_cast<VARNEX_DIE_ATTRIBUTE *>(
      AllocateDebugRecord(sizeof(VARNEX_DIE_ATTRIBUTE)));
  A->Code = Code;
  A->ValueKind = Kind;
  // Tail points at the link to fill and not at a node, so an empty list needs no case of its own:
  // the loop ends at once and R->Attributes receives A.
  VARNEX_DIE_ATTRIBUTE **Tail = &R->Attributes;
  while (*Tail)
    Tail = &(*Tail)->Next;
  *Tail = A;
  return A;
}

void AddStringAttribute(VARNEX_DIE *R, uint32_t Code, const std::string &S) {
  VARNEX_DIE_ATTRIBUTE *A = AppendDebugAttribute(R, Code, VX_DIE_STRING);
  // The record gets its own heap copy, so it does not depend on the entry's string staying alive
  // or unchanged. The copy ends at the first NUL; an empty S still gives a non-null string.
  A->Value.String = strndup(S.c_str(), S.size());
  if (!A->Value.String)
    report_fatal_error("Out of memory!");
}

void AddNumberAttribute(VARNEX_DIE *R, uint32_t Code, uint32_t N) {
  AppendDebugAttribute(R, Code, VX_DIE_NUMBER)->Value.Number = N;
}

VarnexInputOperand BuildOperandBlock(const VarnexOperand &O) {
  VarnexInputOperand B;
  // memset also clears padding, which member initializers may leave unset.
  std::memset(&B, 0, sizeof(B));
  B.Register = O.Register;
  B.RegisterType = O.RegisterType;
  // Keeps the high byte of the swizzle and replaces the low byte with the mask. If swizzleToMask
  // returned 0x0F for 0x12E4, the field would become 0x120F.
  B.Swizzle = static_cast<uint16_t>((O.Swizzle & 0xFF00u) |
                                    (swizzleToMask(O.Swizzle) & 0xFFu));
  // Without an index operand both index fields stay 0.
  if (O.IndexOperand) {
    B.IndexRegisterType = VX_INPUT_INDEX_REGISTER_TYPE;
    B.IndexRegister = O.IndexOperand->Register;
  }
  B.Qualifier = O.Qualifier;
  B.ElementWidth = O.ElementWidth;
  return B;
}

// The memory's number travels in the Qualifier field; Register stays 0.
VarnexInputOperand BuildMemoryBlock(uint32_t RegisterType, uint32_t Number) {
  VarnexInputOperand B;
  std::memset(&B, 0, sizeof(B));
  B.RegisterType = RegisterType;
  B.Qualifier = Number;
  B.WriteMask = 15;
  return B;
}

// Memory alone selects the layout and Kind is not checked against it. Callers must pass
// VX_DIE_REGISTER_AND_MEMORY exactly when they pass Memory, because DescribeDebugRecord picks the
// layout to read by kind.
void AddLocation(VARNEX_DIE *R, uint32_t Code, uint32_t Kind, uint32_t Flag,
                 const VarnexInputOperand &Register,
                 const VarnexInputOperand *Memory, uint32_t Channels) {
  VARNEX_DIE_ATTRIBUTE *A = AppendDebugAttribute(R, Code, Kind);
  A->LocationFlag = Flag;
  if (Memory) {
    A->Value.RegisterAndMemory.Register = Register;
    A->Value.RegisterAndMemory.Memory = *Memory;
    A->Value.RegisterAndMemory.ChannelCount = Channels;
    return;
  }
  A->Value.Location.Register = Register;
  // Cleared after the copy, which would otherwise bring in the caller's value. The two-block form
  // above keeps Register as given.
  A->Value.Location.Register.ExtraFlag = 0;
  A->Value.Location.ChannelCount = Channels;
}

namespace {
// Needed wherever the tag comes from an entry: 0x100 and 0x101 are replaced, and any other tag
// passes through.
uint32_t recordTag(uint32_t Tag) {
  if (Tag == VX_DW_TAG_auto_variable)
    return dwarf::DW_TAG_variable;
  if (Tag == VX_DW_TAG_arg_variable)
    return dwarf::DW_TAG_formal_parameter;
  return Tag;
}

void addIfSet(VARNEX_DIE *R, uint32_t Code, const std::string &S) {
  if (!S.empty())
    AddStringAttribute(R, Code, S);
}

// Leaves out zero. Where a 0 has to be written, as for the declaration line, the conversions call
// AddNumberAttribute directly.
void addIfSet(VARNEX_DIE *R, uint32_t Code, uint32_t N) {
  if (N)
    AddNumberAttribute(R, Code, N);
}
} // namespace

// Does not attach the record to E. Each conversion calls setRecord itself, and those that can be
// reached again through their own references do so before following them.
VARNEX_DIE *VarnexDebugInfoBuilder::newRecord(DebugEntry *E, uint32_t Tag) {
  auto *R = static_cast<VARNEX_DIE *>(AllocateDebugRecord(sizeof(VARNEX_DIE)));
  R->Id = GetEntryId(E);
  R->ParentId = GetEntryId(E->parent);
  R->Tag = Tag;
  return R;
}

namespace {
// Stores only the target's id, so the target needs no record yet and callers can convert it
// afterwards.
VARNEX_DIE_ATTRIBUTE *addReference(VarnexDebugInfoBuilder &B, VARNEX_DIE *R,
                                   uint32_t Code, DebugEntry *Target) {
  VARNEX_DIE_ATTRIBUTE *A = AppendDebugAttribute(R, Code, VX_DIE_REFERENCE);
  A->Value.Reference = B.GetEntryId(Target);
  return A;
}
} // namespace

// Converts the parent, then E, then its children. It does not test whether E already has a record;
// callers check that first or go through EnsureConverted.
void llvm::ConvertDebugEntry(VarnexDebugInfoBuilder &B, DebugEntry *E) {
  if (!E)
    return;
  if (E->parent && !E->parent->getRecord())
    ConvertDebugEntry(B, E->parent);
  switch (E->kind) {
  case DEK_Variable:
    B.ConvertVariable(static_cast<DebugVariableEntry *>(E));
    break;
  case DEK_Type:
    B.ConvertType(static_cast<DebugTypeEntry *>(E));
    break;
  case DEK_Subrange:
    B.ConvertSubrange(static_cast<DebugSubrangeEntry *>(E));
    break;
  case DEK_Enumerator:
    B.ConvertEnumerator(static_cast<DebugEnumEntry *>(E));
    break;
  case DEK_Argument:
    B.ConvertArgument(static_cast<DebugArgumentEntry *>(E));
    break;
  case DEK_Namespace:
    B.ConvertNamespace(static_cast<DebugNamespaceEntry *>(E));
    // Returns before the child walk: a namespace or file converted as somebody's parent must not
    // pull in everything declared inside it. Its other members are converted only when something
    // needs them.
    return;
  case DEK_File:
    B.ConvertFile(static_cast<DebugFileEntry *>(E));
    return;
  case DEK_LexicalBlock:
    B.ConvertLexicalBlock(static_cast<DebugLexicalBlockEntry *>(E));
    break;
  default:
    // Compile units and subprograms get their records from ConvertKernelEntry and
    // ConvertSubprogram, so reaching one here as a parent leaves it as it is.
    return;
  }
  // Copied: converting a child may append to the list (pointer copies).
  std::vector<DebugEntry *> Children = E->children;
  // Tested for each child in turn, since converting an earlier sibling can already have converted
  // this one through a type reference.
  for (DebugEntry *Child : Children)
    if (!Child->getRecord())
      ConvertDebugEntry(B, Child);
}

void VarnexDebugInfoBuilder::EnsureConverted(DebugEntry *E) {
  if (E && !E->getRecord())
    ConvertDebugEntry(*this, E);
}

void VarnexDebugInfoBuilder::ConvertVariable(DebugVariableEntry *V) {
  VARNEX_DIE *R = newRecord(V, recordTag(V->tag));
  // Attached before the rest is built: AddVariableLocations is handed V and not R, and a reference
  // that leads back to V then finds it converted.
  V->setRecord(R);
  addIfSet(R, dwarf::DW_AT_name, V->name);
  addIfSet(R, dwarf::DW_AT_comp_dir, V->directory);
  addIfSet(R, dwarf::DW_AT_decl_file, V->file);
  AddNumberAttribute(R, dwarf::DW_AT_decl_line, V->line);
  if (V->isDeclaration)
    AddNumberAttribute(R, dwarf::DW_AT_declaration, 1);
  // A variable without a type gets neither a location nor a type reference.
  if (!V->type)
    return;
  AddVariableLocations(V);
  // The resolved type can differ from V->type, so the reference and the conversion must both use
  // T.
  DebugTypeEntry *T = ResolveVariableType(V);
  addReference(*this, R, dwarf::DW_AT_type, T);
  EnsureConverted(T);
}

// Builds the attributes that all type kinds share and leaves setRecord to the caller, which may
// still append its own. Forward declarations carry no directory, file or line.
VARNEX_DIE *VarnexDebugInfoBuilder::BuildTypeRecord(DebugTypeEntry *T) {
  VARNEX_DIE *R = newRecord(T, recordTag(T->tag));
  addIfSet(R, dwarf::DW_AT_name, T->name);
  if (!T->isForwardDeclaration) {
    addIfSet(R, dwarf::DW_AT_comp_dir, T->directory);
    addIfSet(R, dwarf::DW_AT_decl_file, T->file);
    AddNumberAttribute(R, dwarf::DW_AT_decl_line, T->line);
  }
  // Whole bytes only: 32 bits give 4, while a size below 8 bits gives 0 and so no attribute.
  addIfSet(R, dwarf::DW_AT_byte_size, T->sizeInBits / 8);
  addIfSet(R, dwarf::DW_AT_bit_size, T->bitfieldSize);
  addIfSet(R, dwarf::DW_AT_bit_offset, T->bitfieldOffset);
  addIfSet(R, dwarf::DW_AT_encoding, T->encoding);
  // The test is on bits and the value is in bytes: an offset of 64 writes 8, an offset of 4 writes
  // 0, and an offset of 0 writes nothing.
  if (T->memberOffset)
    AddNumberAttribute(R, dwarf::DW_AT_data_member_location,
                       T->memberOffset / 8);
  return R;
}

void VarnexDebugInfoBuilder::ConvertType(DebugTypeEntry *T) {
  switch (T->typeKind) {
  case DTK_Basic:
    // Set before ConvertDebugEntry walks the children, so a member that refers back to this type
    // finds the record and the recursion ends.
    T->setRecord(BuildTypeRecord(T));
    return;
  case DTK_Derived:
    ConvertDerivedType(static_cast<DebugDerivedTypeEntry *>(T));
    return;
  case DTK_Subroutine:
    ConvertSubroutineType(static_cast<DebugSubroutineTypeEntry *>(T));
    return;
  }
}

void VarnexDebugInfoBuilder::ConvertBasicType(DebugTypeEntry *T) {
  T->setRecord(BuildTypeRecord(T));
}

namespace {
// Adds the stride of array A when it is not its element's own size.
void addArrayStride(VARNEX_DIE *R, DebugTypeEntry *A, DebugTypeEntry *Element) {
  // Sizes are taken from the type beneath any typedefs and qualifiers.
  if (DebugDerivedTypeEntry *D = dyn_entry_cast<DebugDerivedTypeEntry>(Element))
    Element = StripTypeQualifiers(D);
  // Each of these sizes is a divisor or makes the stride meaningless when it is 0.
  if (!A->sizeInBits || !Element->sizeInBits || !A->declaredSize ||
      !Element->declaredSize)
    return;
  // The declared sizes give the element count, and the laid-out sizes give the room per element.
  // With declared sizes 32 and 8, N is 4; with 256 and 32 bits laid out, 8 / 4 = 2 element sizes
  // each, so the stride is 64 and is written. At 128 bits it would be 32, the element's own size,
  // and nothing is added.
  uint32_t N = A->declaredSize / Element->declaredSize;
  uint32_t PerElement = N ? (A->sizeInBits / Element->sizeInBits) / N : 0;
  uint32_t Stride = PerElement * Element->sizeInBits;
  if (Stride != Element->sizeInBits)
    AddNumberAttribute(R, dwarf::DW_AT_bit_stride, Stride);
}
} // namespace

void VarnexDebugInfoBuilder::ConvertDerivedType(DebugDerivedTypeEntry *T) {
  VARNEX_DIE *R = BuildTypeRecord(T);
  // No base, as for a pointer to void, means no type attribute.
  if (T->baseType) {
    addReference(*this, R, dwarf::DW_AT_type, T->baseType);
    EnsureConverted(T->baseType);
    if (T->tag == dwarf::DW_TAG_array_type)
      addArrayStride(R, T, T->baseType);
  }
  if (T->tag == dwarf::DW_TAG_pointer_type) {
    // A known operand takes precedence over the address space. Without one, only spaces 0 and 3
    // get a memory block, as a register array and as memory; other spaces get no location.
    if (T->locationOperand) {
      AddLocation(R, VX_DW_AT_memory_location, VX_DIE_REGISTER, 0,
                  BuildOperandBlock(*T->locationOperand), nullptr, 1);
    } else if (T->addressSpace == 0 || T->addressSpace == 3) {
      AddLocation(R, VX_DW_AT_memory_location, VX_DIE_REGISTER, 0,
                  BuildMemoryBlock(T->addressSpace == 0 ? VRT_RegisterArray
                                                        : VRT_Memory,
                                   T->memoryNumber),
                  nullptr, 1);
    }
    // Space 0 and the unset marker write no class. Space 1 without an operand therefore gets a
    // class but no location, and space 3 gets both.
    if (T->addressSpace != 0 && T->addressSpace != VX_DEBUG_NO_ADDRESS_SPACE)
      AddNumberAttribute(R, dwarf::DW_AT_address_class, T->addressSpace);
  }
  T->setRecord(R);
}

// Parameters are not written here; they are child entries, which ConvertDebugEntry converts once
// this record is set.
void VarnexDebugInfoBuilder::ConvertSubroutineType(
    DebugSubroutineTypeEntry *T) {
  VARNEX_DIE *R = BuildTypeRecord(T);
  if (T->returnType) {
    addReference(*this, R, dwarf::DW_AT_type, T->returnType);
    EnsureConverted(T->returnType);
  }
  if (T->isExplicit)
    AddNumberAttribute(R, dwarf::DW_AT_explicit, 1);
  if (T->isPrototyped)
    AddNumberAttribute(R, dwarf::DW_AT_prototyped, 1);
  T->setRecord(R);
}

void VarnexDebugInfoBuilder::ConvertSubrange(DebugSubrangeEntry *E) {
  VARNEX_DIE *R = newRecord(E, dwarf::DW_TAG_subrange_type);
  // Both bounds are written even when 0, so a range of one element still shows 0 and 0.
  AddNumberAttribute(R, dwarf::DW_AT_lower_bound, E->lowerBound);
  AddNumberAttribute(R, dwarf::DW_AT_upper_bound, E->upperBound);
  E->setRecord(R);
}

void VarnexDebugInfoBuilder::ConvertEnumerator(DebugEnumEntry *E) {
  VARNEX_DIE *R = newRecord(E, dwarf::DW_TAG_enumerator);
  // Written even when the name is empty, unlike the names that go through addIfSet.
  AddStringAttribute(R, dwarf::DW_AT_name, E->name);
  AddNumberAttribute(R, dwarf::DW_AT_const_value, E->value);
  E->setRecord(R);
}

void VarnexDebugInfoBuilder::ConvertArgument(DebugArgumentEntry *E) {
  VARNEX_DIE *R = newRecord(E, recordTag(E->tag));
  if (E->type) {
    addReference(*this, R, dwarf::DW_AT_type, E->type);
    EnsureConverted(E->type);
  }
  E->setRecord(R);
}

void VarnexDebugInfoBuilder::ConvertNamespace(DebugNamespaceEntry *E) {
  VARNEX_DIE *R = newRecord(E, dwarf::DW_TAG_namespace);
  addIfSet(R, dwarf::DW_AT_name, E->name);
  addIfSet(R, dwarf::DW_AT_comp_dir, E->directory);
  addIfSet(R, dwarf::DW_AT_decl_file, E->file);
  AddNumberAttribute(R, dwarf::DW_AT_decl_line, E->line);
  E->setRecord(R);
}

void VarnexDebugInfoBuilder::ConvertFile(DebugFileEntry *E) {
  VARNEX_DIE *R = newRecord(E, dwarf::DW_TAG_file_type);
  addIfSet(R, dwarf::DW_AT_name, E->file);
  addIfSet(R, dwarf::DW_AT_comp_dir, E->directory);
  E->setRecord(R);
}

void VarnexDebugInfoBuilder::ConvertLexicalBlock(DebugLexicalBlockEntry *E) {
  VARNEX_DIE *R = newRecord(E, dwarf::DW_TAG_lexical_block);
  addIfSet(R, dwarf::DW_AT_comp_dir, E->directory);
  addIfSet(R, dwarf::DW_AT_decl_file, E->file);
  AddNumberAttribute(R, dwarf::DW_AT_decl_line, E->line);
  E->setRecord(R);
}

// Order matters for the ids and records that later steps refer to: the unit first, then globals,
// called subprograms and finally the kernel's own subprogram. A kernel whose parent is not a
// compile unit skips the unit record.
void VarnexDebugInfoBuilder::ConvertKernelEntry(DebugKernelEntry *K) {
  auto *U = dyn_entry_cast<DebugCompileUnitEntry>(K->parent);
  if (U) {
    VARNEX_DIE *R = newRecord(U, dwarf::DW_TAG_compile_unit);
    // The unit is the root of the kernel's records, whatever parent newRecord found.
    R->ParentId = 0;
    AddStringAttribute(R, dwarf::DW_AT_name, U->file);
    addIfSet(R, dwarf::DW_AT_comp_dir, U->directory);
    // The unit's producer only decides whether the attribute appears; the value is the name of the
    // kernel's subprogram, or empty without one.
    if (!U->producer.empty())
      AddStringAttribute(R, dwarf::DW_AT_producer,
                         K->subprogram ? K->subprogram->name : std::string());
    AddNumberAttribute(R, dwarf::DW_AT_language, U->language);
    U->setRecord(R);
  }
  for (DebugVariableEntry *G : K->globalVariables)
    if (!G->getRecord())
      ConvertDebugEntry(*this, G);
  for (DebugSubprogramEntry *S : K->calledSubprograms)
    ConvertSubprogram(S);
  if (K->subprogram)
    ConvertSubprogram(K->subprogram);
}

// Each subprogram gets one record per kernel: the records were cleared
// before the kernel, so one that has a record was converted already. This
// ends cycles of inlined origins and keeps nested inlining linear.
void VarnexDebugInfoBuilder::ConvertSubprogram(DebugSubprogramEntry *S) {
  if (!S || S->getRecord())
    return;
  VARNEX_DIE *R;
  // An origin marks an inlined instance, which refers to the origin for its name and linkage name
  // instead of repeating them.
  if (S->origin) {
    R = newRecord(S, dwarf::DW_TAG_inlined_subroutine);
    // Must precede the visit to the origin, whose inlinedInstances can lead straight back to S.
    S->setRecord(R);
    addReference(*this, R, dwarf::DW_AT_abstract_origin, S->origin);
    if (auto *Origin = dyn_entry_cast<DebugSubprogramEntry>(S->origin))
      ConvertSubprogram(Origin);
    // For an inlined instance, file and line are written as the place of the call, not of the
    // declaration.
    addIfSet(R, dwarf::DW_AT_call_file, S->file);
    AddNumberAttribute(R, dwarf::DW_AT_call_line, S->line);
  } else {
    R = newRecord(S, dwarf::DW_TAG_subprogram);
    S->setRecord(R);
    addIfSet(R, dwarf::DW_AT_name, S->name);
    addIfSet(R, dwarf::DW_AT_linkage_name, S->linkageName);
    addIfSet(R, dwarf::DW_AT_comp_dir, S->directory);
    addIfSet(R, dwarf::DW_AT_decl_file, S->file);
    AddNumberAttribute(R, dwarf::DW_AT_decl_line, S->line);
    if (S->isExplicit)
      AddNumberAttribute(R, dwarf::DW_AT_explicit, 1);
    if (S->isPrototyped)
      AddNumberAttribute(R, dwarf::DW_AT_prototyped, 1);
    if (!S->isDefinition)
      AddNumberAttribute(R, dwarf::DW_AT_declaration, 1);
    if (S->isExternal)
      AddNumberAttribute(R, dwarf::DW_AT_external, 1);
    if (S->isInlined)
      AddNumberAttribute(R, dwarf::DW_AT_inline, 1);
  }
  if (S->returnType) {
    addReference(*this, R, dwarf::DW_AT_type, S->returnType);
    EnsureConverted(S->returnType);
  }
  // Only a subprogram that is neither marked inlined nor an instance gets an entry point. A label
  // of 0 counts as none and is written as 0xFFFFFFFF.
  if (!S->isInlined && !S->origin)
    AddNumberAttribute(R, dwarf::DW_AT_entry_pc,
                       S->label ? S->label : 0xFFFFFFFFu);
  for (DebugSubprogramEntry *I : S->inlinedInstances)
    ConvertSubprogram(I);
  std::vector<DebugEntry *> Children = S->children;
  // S already has its record, so ConvertDebugEntry does not go back up for a child whose parent is
  // S. Child subprograms are left alone by it and need a call to ConvertSubprogram from elsewhere.
  for (DebugEntry *Child : Children)
    if (!Child->getRecord())
      ConvertDebugEntry(*this, Child);
}
