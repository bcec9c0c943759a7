//===- DebugEntry.h - The entries of the debug-information tree -----------===//
//
// The builder turns a module's debug metadata into a tree of entries, one per
// compile unit, variable, type, subrange, enumerator, argument, subprogram,
// namespace, file, lexical block, Varnex operand and kernel. Each finished
// kernel later converts the entries it needs into the shader compiler
// library's debug records. Entries reference each other freely; the builder
// that made them owns them all.
//
//===----------------------------------------------------------------------===//

#ifndef VX_DEBUGINFO_DEBUGENTRY_H
#define VX_DEBUGINFO_DEBUGENTRY_H

#include "llvm/Support/raw_ostream.h"

#include <cstdint>
#include <string>
#include <vector>

struct _VARNEX_DIE_;
struct VarnexOperand;
struct VarnexFunction;

namespace llvm {
class VarnexDebugInfoBuilder;
} // namespace llvm

enum DebugEntryKind : uint32_t {
  DEK_CompileUnit = 1,
  DEK_Variable = 2,
  DEK_Type = 3,
  DEK_Subrange = 4,
  DEK_Enumerator = 5,
  DEK_Argument = 6,
  DEK_Subprogram = 7,
  DEK_Namespace = 8,
  DEK_File = 9,
  DEK_LexicalBlock = 10,
  DEK_Operand = 11,
  DEK_Kernel = 12,
};

enum DebugTypeKind : uint32_t {
  DTK_Basic = 1,
  DTK_Derived = 2,
  DTK_Subroutine = 3,
};

// Tags that LLVM gives automatic variables and arguments; the records write
// them as DW_TAG_variable and DW_TAG_formal_parameter.
enum : uint32_t {
  VX_DW_TAG_auto_variable = 0x100,
  VX_DW_TAG_arg_variable = 0x101,
};

// The address space of a derived type that no LLVM type has given one.
enum : uint32_t { VX_DEBUG_NO_ADDRESS_SPACE = 7 };

class DebugEntry {
public:
  explicit DebugEntry(DebugEntryKind Kind) : kind(Kind) {}
  virtual ~DebugEntry();
  virtual std::string Describe();

  std::vector<DebugEntry *> children;
  DebugEntry *parent = nullptr;
  const DebugEntryKind kind;
  std::string text;
  std::string textIndent;

  _VARNEX_DIE_ *getRecord() const { return record; }
  // A cached text made before the conversion would hide the record, so a new
  // record drops it.
  void setRecord(_VARNEX_DIE_ *R) {
    record = R;
    text.clear();
  }

  // Appends Child and makes this entry its parent.
  void adopt(DebugEntry *Child);

protected:
  // Copies kind and parent only.
  DebugEntry(const DebugEntry &Other)
      : parent(Other.parent), kind(Other.kind) {}
  std::string describeBase() const;

private:
  _VARNEX_DIE_ *record = nullptr;
};

class DebugCompileUnitEntry : public DebugEntry {
public:
  DebugCompileUnitEntry() : DebugEntry(DEK_CompileUnit) {}
  std::string Describe() override;

  std::string file;
  std::string directory;
  std::string producer;
  uint32_t language = 0;
};

class DebugOperandEntry;
class DebugTypeEntry;

class DebugVariableEntry : public DebugEntry {
public:
  DebugVariableEntry() : DebugEntry(DEK_Variable) {}
  DebugVariableEntry(const DebugVariableEntry &O)
      : DebugEntry(O), name(O.name), file(O.file), directory(O.directory),
        isExternal(O.isExternal), isDeclaration(O.isDeclaration), line(O.line),
        tag(O.tag), type(O.type) {}
  std::string Describe() override;
  // False when an alias at the same location is already there.
  bool AddAlias(DebugOperandEntry *Operand);

  std::string name;
  std::string file;
  std::string directory;
  bool isExternal = false;
  bool isDeclaration = false;
  uint32_t line = 0;
  uint32_t tag = 0;
  DebugTypeEntry *type = nullptr;
  std::vector<DebugOperandEntry *> aliases;
};

class DebugTypeEntry : public DebugEntry {
public:
  explicit DebugTypeEntry(DebugTypeKind TypeKind = DTK_Basic)
      : DebugEntry(DEK_Type), typeKind(TypeKind) {}
  DebugTypeEntry(const DebugTypeEntry &O) = default;
  std::string Describe() override;

  bool isDerived() const { return typeKind == DTK_Derived; }

  DebugTypeKind typeKind;
  std::string name;
  uint32_t tag = 0;
  uint32_t encoding = 0;
  uint32_t sizeInBits = 0;
  uint32_t declaredSize = 0;
  uint32_t sizeInMemory = 0;
  uint32_t sizeInRegisters = 0;
  uint32_t bitfieldSize = 0;
  uint32_t bitfieldOffset = 0;
  uint32_t memberOffset = 0;
  uint32_t memberOffsetInMemory = 0;
  uint32_t memberOffsetInRegisters = 0;
  bool isForwardDeclaration = false;
  std::string file;
  std::string directory;
  uint32_t line = 0;
};

class DebugDerivedTypeEntry : public DebugTypeEntry {
public:
  DebugDerivedTypeEntry() : DebugTypeEntry(DTK_Derived) {}
  DebugDerivedTypeEntry(const DebugDerivedTypeEntry &O) = default;
  std::string Describe() override;

  DebugTypeEntry *baseType = nullptr;
  uint32_t addressSpace = VX_DEBUG_NO_ADDRESS_SPACE;
  VarnexOperand *locationOperand = nullptr;
  uint32_t memoryNumber = 0;
};

class DebugSubroutineTypeEntry : public DebugTypeEntry {
public:
  DebugSubroutineTypeEntry() : DebugTypeEntry(DTK_Subroutine) {}
  DebugSubroutineTypeEntry(const DebugSubroutineTypeEntry &O) = default;
  std::string Describe() override;

  DebugTypeEntry *returnType = nullptr;
  bool isExplicit = false;
  bool isPrototyped = false;
};

class DebugSubrangeEntry : public DebugEntry {
public:
  DebugSubrangeEntry() : DebugEntry(DEK_Subrange) {}
  DebugSubrangeEntry(const DebugSubrangeEntry &O)
      : DebugEntry(O), type(O.type), lowerBound(O.lowerBound),
        upperBound(O.upperBound) {}
  std::string Describe() override;

  DebugTypeEntry *type = nullptr;
  uint32_t lowerBound = 0;
  uint32_t upperBound = 0;
};

class DebugEnumEntry : public DebugEntry {
public:
  DebugEnumEntry() : DebugEntry(DEK_Enumerator) {}
  std::string Describe() override;

  std::string name;
  uint32_t value = 0;
};

class DebugArgumentEntry : public DebugEntry {
public:
  DebugArgumentEntry() : DebugEntry(DEK_Argument) {}
  std::string Describe() override;

  bool isSpecified = false;
  DebugTypeEntry *type = nullptr;
  uint32_t tag = 0;
};

class DebugSubprogramEntry : public DebugEntry {
public:
  DebugSubprogramEntry() : DebugEntry(DEK_Subprogram) {}
  DebugSubprogramEntry(const DebugSubprogramEntry &O)
      : DebugEntry(O), varnexFunction(O.varnexFunction),
        declaration(O.declaration), origin(O.origin), returnType(O.returnType),
        linkageName(O.linkageName), name(O.name), file(O.file),
        directory(O.directory), label(O.label), line(O.line),
        isPrototyped(O.isPrototyped), isDefinition(O.isDefinition),
        isExternal(O.isExternal), isExplicit(O.isExplicit),
        isInlined(O.isInlined) {}
  std::string Describe() override;

  std::vector<DebugSubprogramEntry *> inlinedInstances;
  VarnexFunction *varnexFunction = nullptr;
  DebugEntry *declaration = nullptr;
  DebugEntry *origin = nullptr;
  DebugTypeEntry *returnType = nullptr;
  std::string linkageName;
  std::string name;
  std::string file;
  std::string directory;
  uint32_t label = 0;
  uint32_t line = 0;
  bool isPrototyped = false;
  bool isDefinition = false;
  bool isExternal = false;
  bool isExplicit = false;
  bool isInlined = false;
};

class DebugNamespaceEntry : public DebugEntry {
public:
  DebugNamespaceEntry() : DebugEntry(DEK_Namespace) {}
  std::string Describe() override;

  std::string name;
  std::string file;
  std::string directory;
  uint32_t line = 0;
};

class DebugFileEntry : public DebugEntry {
public:
  DebugFileEntry() : DebugEntry(DEK_File) {}
  std::string Describe() override;

  std::string file;
  std::string directory;
};

class DebugLexicalBlockEntry : public DebugEntry {
public:
  DebugLexicalBlockEntry() : DebugEntry(DEK_LexicalBlock) {}
  DebugLexicalBlockEntry(const DebugLexicalBlockEntry &O)
      : DebugEntry(O), file(O.file), directory(O.directory), line(O.line) {}
  std::string Describe() override;

  std::string file;
  std::string directory;
  uint32_t line = 0;
};

class DebugOperandEntry : public DebugEntry {
public:
  DebugOperandEntry() : DebugEntry(DEK_Operand) {}
  std::string Describe() override;

  VarnexOperand *operand = nullptr;
  uint32_t offset = 0;
  std::string name;
};

class DebugKernelEntry : public DebugEntry {
public:
  DebugKernelEntry() : DebugEntry(DEK_Kernel) {}
  std::string Describe() override;

  DebugSubprogramEntry *subprogram = nullptr;
  std::vector<DebugSubprogramEntry *> calledSubprograms;
  std::vector<DebugVariableEntry *> globalVariables;
};

// The class of an entry, by its kind (and type kind); null when it is not
// one (or E is null). No RTTI: the kinds decide.
template <typename T> struct DebugEntryClass;
#define VX_DEBUG_ENTRY_CLASS(Class, Test)                                      \
  template <> struct DebugEntryClass<Class> {                                  \
    static bool is(const DebugEntry *E) { return Test; }                       \
  };
VX_DEBUG_ENTRY_CLASS(DebugCompileUnitEntry, E->kind == DEK_CompileUnit)
VX_DEBUG_ENTRY_CLASS(DebugVariableEntry, E->kind == DEK_Variable)
VX_DEBUG_ENTRY_CLASS(DebugTypeEntry, E->kind == DEK_Type)
VX_DEBUG_ENTRY_CLASS(DebugDerivedTypeEntry,
                     E->kind == DEK_Type &&
                         static_cast<const DebugTypeEntry *>(E)->typeKind ==
                             DTK_Derived)
VX_DEBUG_ENTRY_CLASS(DebugSubroutineTypeEntry,
                     E->kind == DEK_Type &&
                         static_cast<const DebugTypeEntry *>(E)->typeKind ==
                             DTK_Subroutine)
VX_DEBUG_ENTRY_CLASS(DebugSubrangeEntry, E->kind == DEK_Subrange)
VX_DEBUG_ENTRY_CLASS(DebugEnumEntry, E->kind == DEK_Enumerator)
VX_DEBUG_ENTRY_CLASS(DebugArgumentEntry, E->kind == DEK_Argument)
VX_DEBUG_ENTRY_CLASS(DebugSubprogramEntry, E->kind == DEK_Subprogram)
VX_DEBUG_ENTRY_CLASS(DebugNamespaceEntry, E->kind == DEK_Namespace)
VX_DEBUG_ENTRY_CLASS(DebugFileEntry, E->kind == DEK_File)
VX_DEBUG_ENTRY_CLASS(DebugLexicalBlockEntry, E->kind == DEK_LexicalBlock)
VX_DEBUG_ENTRY_CLASS(DebugOperandEntry, E->kind == DEK_Operand)
VX_DEBUG_ENTRY_CLASS(DebugKernelEntry, E->kind == DEK_Kernel)
#undef VX_DEBUG_ENTRY_CLASS

template <typename T> T *dyn_entry_cast(DebugEntry *E) {
  return E && DebugEntryClass<T>::is(E) ? static_cast<T *>(E) : nullptr;
}

// Bits rounded up to a multiple of 32 (0 stays 0).
uint32_t RoundBitsTo32(uint32_t Bits);
// Follows baseType through typedefs and qualifiers.
DebugTypeEntry *StripTypeQualifiers(DebugTypeEntry *T);
// The image types of OpenCL C by their debug names, with or without the
// access qualifier that clang-14 writes before "_t".
bool IsOpenCLImageTypeName(const std::string &Name);

// The entry's indented line followed by its subtree; the line is remade only
// when the indent differs from the one it was made with.
std::string DescribeEntryTree(DebugEntry *E, const std::string &Indent);
std::string DescribeEntryChildren(DebugEntry *E);
// The text of the entry's debug record and its attributes; empty before the
// entry is converted.
std::string DescribeDebugRecord(DebugEntry *E);
// The builder's compile-unit trees and kernel trees.
void DumpDebugEntries(llvm::VarnexDebugInfoBuilder &Builder,
                      llvm::raw_ostream &OS);

#endif
