//===- DebugEntry.cpp - Entry texts, tree texts and type helpers ----------===//
//
// Every entry describes itself on one line; the tree text indents each
// child two blanks under its parent. The texts are diagnostics only, so a
// line is cached with the indent it was made for and remade when another
// indent or a new record asks for it.
//
//===----------------------------------------------------------------------===//

#include "debuginfo/DebugEntry.h"

#include "VarnexDebugRecord.h"
#include "debuginfo/VarnexDebugInfoBuilder.h"
#include "generator/VarnexInst.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/Support/Format.h"

using namespace llvm;

namespace {
// Pointers as the diagnostics print them.
struct P {
  const void *Ptr;
};
raw_ostream &operator<<(raw_ostream &OS, P Pointer) {
  // raw_ostream already prints a const void * in its own way, so the wrapper type is what selects
  // this overload and its %p form.
  return OS << format("%p", Pointer.Ptr);
}

const char *const TwoBlanks = "  ";
} // namespace

// Virtual, so the owner can delete any kind of entry through a DebugEntry pointer.
DebugEntry::~DebugEntry() = default;

// Child must be non-null and not yet in a children list. The call neither looks for duplicates nor
// takes Child off an earlier parent's list, so a second adoption would make the tree text print it
// twice.
void DebugEntry::adopt(DebugEntry *Child) {
  children.push_back(Child);
  Child->parent = this;
}

// The prefix of the entry lines. The ids are addresses, so they link entries within one run but
// change between runs. The varnex_die part shows up only once the entry has a record, which is why
// setRecord drops a cached text.
std::string DebugEntry::describeBase() const {
  std::string S;
  raw_string_ostream OS(S);
  OS << "id=" << P{this} << " parent_id=" << P{parent} << " ";
  if (record)
    OS << "varnex_die=" << P{record} << " ";
  return OS.str();
}

std::string DebugEntry::Describe() { return describeBase(); }

std::string DebugCompileUnitEntry::Describe() {
  std::string S = describeBase();
  // The stream appends to S, so the prefix from describeBase stays in front. The other Describe
  // methods build on it in the same way.
  raw_string_ostream OS(S);
  OS << "compile_unit lang=" << language << " prod=" << producer
     << " file=" << file << " dir=" << directory;
  return OS.str();
}

// The type is printed as an address and not expanded, so types that refer to each other cannot
// make this recurse. Aliases are expanded as trees of their own.
std::string DebugVariableEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "variable name=" << name << " dwarf_tag=" << tag << " ";
  if (isExternal)
    OS << "extern ";
  if (isDeclaration)
    OS << "declared ";
  if (type)
    OS << "type_id=" << P{type} << " ";
  OS << "line=" << line << " file= " << file << " dir= " << directory;
  if (!aliases.empty()) {
    // Uses the indent that DescribeEntryTree stores before it calls Describe. With a textIndent of
    // one tab, the aliases heading starts at one tab and each alias at a tab and two blanks.
    OS << "\n" << textIndent << "aliases: ";
    for (DebugOperandEntry *Alias : aliases)
      OS << "\n" << DescribeEntryTree(Alias, textIndent + TwoBlanks);
  }
  return OS.str();
}

// Also the first part of the derived and subroutine texts, so kind=base_type appears on those
// lines too, followed by their own word.
std::string DebugTypeEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "type kind=base_type name=" << name << " dwarf_tag=" << tag
     << " encoding=" << encoding << " size=" << sizeInBits
     << " size_mem=" << sizeInMemory << " size_reg=" << sizeInRegisters
     << " line=" << line << " file=" << file << " dir=" << directory << " ";
  // The whole group hangs on the member offset: an entry with offset 0 prints none of these
  // fields, whatever its bitfield values are.
  if (memberOffset != 0)
    OS << "bitfield_size=" << bitfieldSize
       << " bitfield_offset=" << bitfieldOffset
       << " member_offset=" << memberOffset
       << " member_offset_mem=" << memberOffsetInMemory
       << " member_offset_reg=" << memberOffsetInRegisters << " ";
  if (isForwardDeclaration)
    OS << "dec_forward";
  return OS.str();
}

std::string DebugDerivedTypeEntry::Describe() {
  std::string S = DebugTypeEntry::Describe();
  raw_string_ostream OS(S);
  OS << "derived_type ";
  // Only 0 is left out. An entry that still has the default VX_DEBUG_NO_ADDRESS_SPACE prints
  // address_space = 7.
  if (addressSpace != 0)
    OS << "address_space = " << addressSpace << " ";
  if (baseType)
    OS << "derived_from=" << P{baseType} << " ";
  return OS.str();
}

std::string DebugSubroutineTypeEntry::Describe() {
  std::string S = DebugTypeEntry::Describe();
  raw_string_ostream OS(S);
  OS << "subroutine_ype\t ";
  if (returnType)
    OS << "return_type=" << P{returnType} << " ";
  if (isExplicit)
    OS << "explicit ";
  OS << (isPrototyped ? "prototype " : "definition ");
  return OS.str();
}

std::string DebugSubrangeEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "subrange ";
  if (type)
    OS << "type_id=" << P{type} << " ";
  OS << "l_bound=" << lowerBound << " h_bound=" << upperBound;
  return OS.str();
}

std::string DebugEnumEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "enum_type name=" << name << " value=" << value;
  return OS.str();
}

std::string DebugArgumentEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "argument ";
  if (isSpecified)
    OS << "specified ";
  OS << "type_id=" << P{type} << " dwarf_tag=" << tag;
  return OS.str();
}

std::string DebugSubprogramEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "subprogram ";
  if (declaration)
    OS << "declare_id=" << P{declaration} << " ";
  if (returnType)
    OS << "return_type=" << P{returnType} << " ";
  OS << "name=" << name << " link_name=" << linkageName << " ";
  if (isPrototyped)
    OS << "prototype ";
  if (isDefinition)
    OS << "definition ";
  if (isExternal)
    OS << "not_static ";
  if (isExplicit)
    OS << "explicit ";
  if (isInlined)
    OS << "inlined ";
  if (origin)
    OS << "origin=" << P{origin} << " ";
  OS << "label=" << label << " line=" << line << " file=" << file
     << " dir=" << directory;
  // Instances are listed by address only. An instance points back to its origin, so expanding both
  // sides here would never end.
  if (!inlinedInstances.empty()) {
    OS << " inlined_inst:";
    for (DebugSubprogramEntry *Instance : inlinedInstances)
      OS << " " << P{Instance};
  }
  return OS.str();
}

std::string DebugNamespaceEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "namespace name=" << name << " line=" << line << " file=" << file
     << " dir=" << directory;
  return OS.str();
}

std::string DebugFileEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "file file=" << file << " dir=" << directory;
  return OS.str();
}

std::string DebugLexicalBlockEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "lexical_block file=" << file << " dir=" << directory
     << " line=" << line;
  return OS.str();
}

std::string DebugOperandEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  OS << "vx_operand name=" << name << " offset=" << offset;
  return OS.str();
}

// The subprograms are references and not children of the kernel, so the child walk would miss them
// and they are expanded here. Like the alias list, this needs textIndent to be set before the
// call.
std::string DebugKernelEntry::Describe() {
  std::string S = describeBase();
  raw_string_ostream OS(S);
  std::string Inner = textIndent + TwoBlanks;
  OS << "Kernel\n" << textIndent << "kernel_subprogram:\n";
  if (subprogram)
    OS << DescribeEntryTree(subprogram, Inner);
  OS << "\n" << textIndent << "called_subprograms:";
  for (DebugSubprogramEntry *Called : calledSubprograms)
    OS << "\n" << DescribeEntryTree(Called, Inner);
  return OS.str();
}

namespace {
// Two operands at the same location: the same record, or equal in every
// field that places it (not the value it holds nor its element width).
bool sameLocation(const VarnexOperand *A, const VarnexOperand *B) {
  // Also covers two null operands, so AddAlias keeps at most one alias without an operand.
  if (A == B)
    return true;
  if (!A || !B)
    return false;
  // IndexOperand is compared by address: two separate index operands that name the same register
  // still count as different locations.
  return A->RegisterType == B->RegisterType && A->Format == B->Format &&
         A->ComponentCount == B->ComponentCount && A->Register == B->Register &&
         A->PointerKind == B->PointerKind && A->Swizzle == B->Swizzle &&
         A->Qualifier == B->Qualifier && A->IndexOperand == B->IndexOperand;
}
} // namespace

// A linear search against the aliases kept so far; the first one at a location wins and a later
// one is dropped, even if its name or offset differs.
bool DebugVariableEntry::AddAlias(DebugOperandEntry *Operand) {
  for (DebugOperandEntry *Alias : aliases)
    if (sameLocation(Alias->operand, Operand->operand))
      return false;
  aliases.push_back(Operand);
  return true;
}

// Adding 31 carries any remainder into the next multiple and the mask clears the low five bits: 33
// gives 64, 32 stays 32. Bits must not exceed 0xFFFFFFE0, or the sum no longer fits in 32 bits.
uint32_t RoundBitsTo32(uint32_t Bits) { return (Bits + 31u) & ~31u; }

// Stops at the first type that is not a typedef or qualifier, so const over typedef over int gives
// int, while a pointer to const int comes back unchanged. Null gives null. The baseType chain must
// not loop.
DebugTypeEntry *StripTypeQualifiers(DebugTypeEntry *T) {
  while (DebugDerivedTypeEntry *D = dyn_entry_cast<DebugDerivedTypeEntry>(T)) {
    // A qualifier without a base, as for const void, is returned itself, so a non-null argument
    // never yields null.
    if (!D->baseType)
      break;
    if (D->tag != dwarf::DW_TAG_typedef && D->tag != dwarf::DW_TAG_const_type &&
        D->tag != dwarf::DW_TAG_volatile_type &&
        D->tag != dwarf::DW_TAG_restrict_type)
      break;
    T = D->baseType;
  }
  return T;
}

bool IsOpenCLImageTypeName(const std::string &Name) {
  static const char *const Shapes[] = {
      "opencl_image1d", "opencl_image1d_array", "opencl_image1d_buffer",
      "opencl_image2d", "opencl_image2d_array", "opencl_image3d"};
  static const char *const Endings[] = {"_t", "_ro_t", "_wo_t", "_rw_t"};
  StringRef N = Name;
  for (const char *Shape : Shapes) {
    // Some shapes are prefixes of others, so a failed ending must go on to the next shape. For
    // opencl_image2d_array_ro_t, opencl_image2d leaves _array_ro_t, which matches no ending;
    // opencl_image2d_array then leaves _ro_t, which does.
    if (!N.startswith(Shape))
      continue;
    StringRef Rest = N.drop_front(StringRef(Shape).size());
    for (const char *Ending : Endings)
      if (Rest == Ending)
        return true;
  }
  return false;
}

std::string DescribeEntryTree(DebugEntry *E, const std::string &Indent) {
  // A fresh entry has both strings empty, so the test for an empty text is needed to catch a first
  // request with an empty indent.
  if (E->text.empty() || E->textIndent != Indent) {
    // Must come before Describe, which reads textIndent for the nested lines of variables and
    // kernels.
    E->textIndent = Indent;
    E->text = E->Describe();
  }
  return E->textIndent + E->text + DescribeEntryChildren(E);
}

// Takes its indent from E->textIndent, so E's own line has to be made first. Each child starts
// with a line break, and an entry without children gives an empty string.
std::string DescribeEntryChildren(DebugEntry *E) {
  std::string S;
  std::string Inner = E->textIndent + TwoBlanks;
  for (DebugEntry *Child : E->children)
    S += "\n" + DescribeEntryTree(Child, Inner);
  return S;
}

std::string DescribeDebugRecord(DebugEntry *E) {
  const VARNEX_DIE *R = E->getRecord();
  if (!R)
    return "";
  std::string S;
  raw_string_ostream OS(S);
  OS << "vx_id=" << R->Id << " parent_id=" << R->ParentId
     << " die_tag=" << R->Tag << " ";
  for (const VARNEX_DIE_ATTRIBUTE *A = R->Attributes; A; A = A->Next) {
    OS << "\n" << E->textIndent << TwoBlanks << "attr=" << A->Code << " ";
    // Preset for the kinds that hold a single register block; the register-and-memory kind stores
    // its fields elsewhere and redirects both variables before it falls through to the shared
    // print. Other kinds ignore them.
    const VarnexInputOperand *Register = &A->Value.Location.Register;
    uint32_t Channels = A->Value.Location.ChannelCount;
    switch (A->ValueKind) {
    case VX_DIE_STRING:
      OS << "string=" << (A->Value.String ? A->Value.String : "") << " ";
      break;
    case VX_DIE_NUMBER:
      OS << "number=" << A->Value.Number << " ";
      break;
    case VX_DIE_REFERENCE:
      OS << "die_ref=" << A->Value.Reference << " ";
      break;
    case VX_DIE_REGISTER_AND_MEMORY:
      Register = &A->Value.RegisterAndMemory.Register;
      Channels = A->Value.RegisterAndMemory.ChannelCount;
      LLVM_FALLTHROUGH;
    case VX_DIE_REGISTER:
    case VX_DIE_ADDRESS_REGISTER:
      OS << "reg_info=<type=" << Register->RegisterType
         << " number=" << Register->Register << " channel_count=" << Channels
         << ">";
      break;
    default:
      break;
    }
  }
  return "\n" + E->textIndent + OS.str();
}

// Both lists use one tab as the outer indent, so an entry that sits one level down in a unit tree
// and in a kernel tree can reuse its cached line.
void DumpDebugEntries(VarnexDebugInfoBuilder &Builder, raw_ostream &OS) {
  OS << "\nCOMPILE UNITS:\n";
  for (DebugEntry *Unit : Builder.getCompileUnits())
    OS << "\n" << DescribeEntryTree(Unit, "\t") << "\n";
  OS << "\nKERNELS\n";
  for (DebugEntry *Kernel : Builder.getKernels())
    OS << "\n" << DescribeEntryTree(Kernel, "\t") << "\n";
}
