//===- VarnexDebugInfoBuilder.cpp - Compile units, scopes and kernels -----===//
//
// The metadata walk: compile units with their globals, subprograms and
// listed types, the scopes that variables and subprograms name, and one
// kernel entry per kernel with the subprograms it calls and the globals it
// uses. Every entry is made by the factory here, numbered in creation order
// and owned by the builder.
//
//===----------------------------------------------------------------------===//

#include "debuginfo/VarnexDebugInfoBuilder.h"

#include "ComputeInfo.h"
#include "generator/VarnexInst.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

using namespace llvm;

VarnexDebugInfoBuilder::VarnexDebugInfoBuilder(
    Module &M, ComputeInfo &CI, OperandMap &ValueOperands,
    OperandMap &ImageOperands, OperandMap &SamplerOperands,
    OperandMap &ConstantPointerOperands, NumberMap &PrivateArrayNumbers,
    LocalNumberMap &LocalMemoryNumbers, bool OptimisationOff)
    : valueOperands(ValueOperands), imageOperands(ImageOperands),
      samplerOperands(SamplerOperands),
      constantPointerOperands(ConstantPointerOperands),
      privateArrayNumbers(PrivateArrayNumbers),
      localMemoryNumbers(LocalMemoryNumbers), optimisationOff(OptimisationOff),
      computeInfo(&CI) {
  // Without compile units in the module the builder stays empty. Otherwise the order is fixed:
  // kernel entries look up the subprograms and tracked globals that ProcessModule collects, and
  // variables are retyped last.
  if (!ProcessModule(M))
    return;
  BuildKernelEntries(M);
  RetypeVariables();
}

// entryIds holds every entry made by CreateEntry or CopyEntry, which makes it the list of owned
// objects. The pointers between entries, and those in the other maps, own nothing.
VarnexDebugInfoBuilder::~VarnexDebugInfoBuilder() {
  for (auto &Entry : entryIds)
    delete Entry.first;
}

// --- The factory -----------------------------------------------------------

namespace {
template <typename T> DebugEntry *make() { return new T(); }
// The cast is unchecked: the row chosen by an entry's kind must name its real class.
template <typename T> DebugEntry *copyAs(DebugEntry *E) {
  return new T(*static_cast<T *>(E));
}
using Maker = DebugEntry *(*)();
using Copier = DebugEntry *(*)(DebugEntry *);

// By entry kind; the type classes by type kind below. A null row makes no
// entry, or no copy.
const Maker EntryMakers[] = {
    nullptr,
    make<DebugCompileUnitEntry>,
    make<DebugVariableEntry>,
    nullptr,
    make<DebugSubrangeEntry>,
    make<DebugEnumEntry>,
    make<DebugArgumentEntry>,
    make<DebugSubprogramEntry>,
    make<DebugNamespaceEntry>,
    make<DebugFileEntry>,
    make<DebugLexicalBlockEntry>,
    make<DebugOperandEntry>,
    make<DebugKernelEntry>,
};
// Rows follow the same order as EntryMakers and must stay equal in number, because CopyEntry
// checks its index against KindCount. Only variables, subranges, subprograms and lexical blocks
// can be copied through this table; types use TypeCopiers.
const Copier EntryCopiers[] = {
    nullptr,
    nullptr,
    copyAs<DebugVariableEntry>,
    nullptr,
    copyAs<DebugSubrangeEntry>,
    nullptr,
    nullptr,
    copyAs<DebugSubprogramEntry>,
    nullptr,
    nullptr,
    copyAs<DebugLexicalBlockEntry>,
    nullptr,
    nullptr,
};
// Type kind 0 asks for a basic type too.
const Maker TypeMakers[] = {make<DebugTypeEntry>, make<DebugTypeEntry>,
                            make<DebugDerivedTypeEntry>,
                            make<DebugSubroutineTypeEntry>};
// Shares its bound, TypeKindCount, with TypeMakers. A type of kind 0 can be made but has no
// copier.
const Copier TypeCopiers[] = {nullptr, copyAs<DebugTypeEntry>,
                              copyAs<DebugDerivedTypeEntry>,
                              copyAs<DebugSubroutineTypeEntry>};
const size_t KindCount = sizeof(EntryMakers) / sizeof(EntryMakers[0]);
const size_t TypeKindCount = sizeof(TypeMakers) / sizeof(TypeMakers[0]);
// A new entry kind placed before or after the last one needs its own row, or every later lookup
// would shift or run past the end.
static_assert(KindCount == DEK_Kernel + 1, "one row per entry kind");
} // namespace

// Makes an empty entry of the given kind; TypeKind matters only for DEK_Type. An unknown kind or a
// null row gives null and uses up no id.
DebugEntry *VarnexDebugInfoBuilder::CreateEntry(uint32_t Kind,
                                                uint32_t TypeKind) {
  Maker M = nullptr;
  if (Kind == DEK_Type)
    M = TypeKind < TypeKindCount ? TypeMakers[TypeKind] : nullptr;
  else if (Kind < KindCount)
    M = EntryMakers[Kind];
  if (!M)
    return nullptr;
  // Recording the id also hands ownership to the builder, so an entry created elsewhere with new
  // would be neither numbered nor freed.
  DebugEntry *E = M();
  entryIds[E] = nextId++;
  return E;
}

// The copy is a new entry with its own id, made by the copy constructor of its class. Kinds
// without a copier, such as compile units and namespaces, give null, as does a null E.
DebugEntry *VarnexDebugInfoBuilder::CopyEntry(DebugEntry *E) {
  if (!E || E->kind >= KindCount)
    return nullptr;
  Copier C = EntryCopiers[E->kind];
  if (E->kind == DEK_Type) {
    uint32_t TypeKind = static_cast<DebugTypeEntry *>(E)->typeKind;
    C = TypeKind < TypeKindCount ? TypeCopiers[TypeKind] : nullptr;
  }
  if (!C)
    return nullptr;
  DebugEntry *Copy = C(E);
  entryIds[Copy] = nextId++;
  return Copy;
}

// Copies E and the subranges below it, level by level; children of other kinds are left out.
DebugEntry *VarnexDebugInfoBuilder::CopyEntryWithSubranges(DebugEntry *E) {
  DebugEntry *C = CopyEntry(E);
  if (!C)
    return nullptr;
  for (DebugEntry *Child : E->children)
    if (Child->kind == DEK_Subrange)
      C->adopt(CopyEntryWithSubranges(Child));
  return C;
}

// Copies a type far enough to be changed without touching T. A type of any other kind is returned
// as it is, so the caller may get T itself.
DebugTypeEntry *VarnexDebugInfoBuilder::CopyTypeEntry(DebugTypeEntry *T) {
  if (T->typeKind != DTK_Basic && T->typeKind != DTK_Derived &&
      T->typeKind != DTK_Subroutine)
    return T;
  auto *C = static_cast<DebugTypeEntry *>(CopyEntry(T));
  // The copy is listed beside T, but only where the parent is not a type, so it does not turn up
  // as an extra child of another type.
  if (T->parent && T->parent->kind != DEK_Type)
    T->parent->children.push_back(C);
  for (DebugEntry *Child : T->children) {
    // An array type keeps its dimensions and a type of basic kind keeps its members. Members are
    // copied one level deep, so the types they refer to stay shared.
    if (T->typeKind == DTK_Derived && Child->kind == DEK_Subrange) {
      C->adopt(CopyEntryWithSubranges(Child));
    } else if (T->typeKind == DTK_Basic) {
      auto *Member = dyn_entry_cast<DebugTypeEntry>(Child);
      if (Member && Member->tag == dwarf::DW_TAG_member)
        C->adopt(CopyEntry(Member));
    }
  }
  return C;
}

// --- Lookups ---------------------------------------------------------------

uint32_t VarnexDebugInfoBuilder::GetEntryId(const DebugEntry *E) const {
  // The cast only matches the map's key type; nothing is modified. Null and unknown entries give
  // 0, which variableKey uses for a variable without a parent.
  auto It = entryIds.find(const_cast<DebugEntry *>(E));
  return It == entryIds.end() ? 0 : It->second;
}

// The node is only compared and not dereferenced, so callers can pass the result of a failed
// lookup straight in.
DebugEntry *VarnexDebugInfoBuilder::getEntryForNode(const MDNode *Node) const {
  auto It = entriesByNode.find(Node);
  return It == entriesByNode.end() ? nullptr : It->second;
}

DebugTypeEntry *
VarnexDebugInfoBuilder::getNamedType(const std::string &Key) const {
  auto It = namedTypes.find(Key);
  return It == namedTypes.end() ? nullptr : It->second;
}

const MDNode *VarnexDebugInfoBuilder::getSubprogramOf(const Function *F) const {
  auto It = subprogramsByFunction.find(F);
  return It == subprogramsByFunction.end() ? nullptr : It->second;
}

void VarnexDebugInfoBuilder::adoptIntoUnit(DebugEntry *E) {
  // Without a current unit the entry stays unlinked, though the builder still owns it.
  if (DebugEntry *Unit = currentUnit())
    Unit->adopt(E);
}

void VarnexDebugInfoBuilder::linkUnder(DebugEntry *E, DebugEntry *Scope) {
  if (Scope)
    Scope->adopt(E);
  else
    adoptIntoUnit(E);
}

// Keeps the two directions of the value and variable relation together. RecordValue false leaves
// out the way back from variable to value. Repeated pairs are not filtered.
void VarnexDebugInfoBuilder::trackPair(const Value *V, DebugVariableEntry *E,
                                       bool RecordValue) {
  variablesByValue[V].push_back(E);
  if (RecordValue)
    valuesByVariable[E].push_back(V);
}

// --- The module and its compile units --------------------------------------

bool VarnexDebugInfoBuilder::ProcessModule(Module &M) {
  // A module compiled without debug information lacks this node, and the constructor then stops.
  NamedMDNode *Units = M.getNamedMetadata("llvm.dbg.cu");
  if (!Units)
    return false;

  // Metadata does not lead from a variable to its global, so the reverse map is built before any
  // unit is processed; ProcessGlobalVariable reads it.
  for (GlobalVariable &G : M.globals()) {
    SmallVector<DIGlobalVariableExpression *, 1> Expressions;
    G.getDebugInfo(Expressions);
    for (DIGlobalVariableExpression *GVE : Expressions)
      if (DIGlobalVariable *Var = GVE->getVariable())
        globalsByNode.emplace(Var, &G);
  }
  // A unit lists no subprograms: they are those of its functions.
  std::map<const DICompileUnit *, std::vector<const DISubprogram *>>
      SubprogramsOfUnit;
  // Both maps are filled in one pass: one finds a function's subprogram later, the other groups
  // the subprograms by unit for the loop below.
  for (Function &F : M) {
    DISubprogram *SP = F.getSubprogram();
    if (!SP)
      continue;
    subprogramsByFunction[&F] = SP;
    SubprogramsOfUnit[SP->getUnit()].push_back(SP);
  }

  for (const MDNode *Operand : Units->operands()) {
    auto *Unit = dyn_cast_or_null<DICompileUnit>(Operand);
    if (!Unit)
      continue;
    // This adds the unit to compileUnits, so currentUnit() can be dereferenced in the rest of the
    // loop.
    ProcessCompileUnit(Unit);
    for (const DISubprogram *SP : SubprogramsOfUnit[Unit])
      ProcessSubprogram(SP);
    for (const DICompositeType *Enum : Unit->getEnumTypes())
      if (DebugTypeEntry *T = GetTypeEntry(Enum))
        currentUnit()->adopt(T);
    // The list can also hold nodes that are not types, and those are skipped.
    for (const MDNode *Retained : Unit->getRetainedTypes())
      if (DebugTypeEntry *T = isa_and_nonnull<DIType>(Retained)
                                  ? GetTypeEntry(Retained)
                                  : nullptr)
        currentUnit()->adopt(T);
  }
  // Functions wait until all units are done, because an instruction inlined from another unit can
  // refer to that unit's subprograms and variables.
  for (Function &F : M)
    ProcessFunction(F);
  return true;
}

void VarnexDebugInfoBuilder::ProcessCompileUnit(const DICompileUnit *Node) {
  DebugEntry *E = getEntryForNode(Node);
  if (!E) {
    auto *Unit = Create<DebugCompileUnitEntry>(DEK_CompileUnit);
    Unit->file = Node->getFilename().str();
    Unit->directory = Node->getDirectory().str();
    Unit->producer = Node->getProducer().str();
    Unit->language = Node->getSourceLanguage();
    entriesByNode[Node] = Unit;
    E = Unit;
  }
  // Done before the globals are processed, since they ask currentUnit() for a place to go.
  compileUnits.push_back(E);
  for (const DIGlobalVariableExpression *GVE : Node->getGlobalVariables())
    if (GVE && GVE->getVariable())
      ProcessGlobalVariable(GVE->getVariable());
}

// --- Variables -------------------------------------------------------------

DebugVariableEntry *
VarnexDebugInfoBuilder::makeVariableEntry(const DIVariable *Node,
                                          uint32_t Tag) {
  auto *E = Create<DebugVariableEntry>(DEK_Variable);
  E->name = Node->getName().str();
  E->tag = Tag;
  E->line = Node->getLine();
  // The entry is returned without a parent and unregistered; both callers link it and enter it in
  // entriesByNode.
  E->type = ResolvePseudoType(GetTypeEntry(Node->getType()));
  return E;
}

void VarnexDebugInfoBuilder::ProcessGlobalVariable(
    const DIGlobalVariable *Node) {
  DebugVariableEntry *E = GetGlobalVariableEntry(Node);
  // A global that was optimised away has no match. It still gets an entry, but no value is tracked
  // for it.
  auto It = globalsByNode.find(Node);
  if (It != globalsByNode.end())
    trackPair(It->second, E, /*RecordValue=*/true);
  adoptIntoUnit(E);
}

DebugVariableEntry *
VarnexDebugInfoBuilder::GetGlobalVariableEntry(const DIGlobalVariable *Node) {
  if (!Node)
    return nullptr;
  if (DebugEntry *Known = getEntryForNode(Node))
    return dyn_entry_cast<DebugVariableEntry>(Known);
  // Unlike local variables, a global takes its file from its own node and not from its scope.
  DebugVariableEntry *E = makeVariableEntry(Node, Node->getTag());
  if (const DIFile *File = Node->getFile()) {
    E->file = File->getFilename().str();
    E->directory = File->getDirectory().str();
  }
  E->isExternal = !Node->isLocalToUnit();
  linkUnder(E, GetScopeEntry(Node->getScope()));
  entriesByNode[Node] = E;
  return E;
}

DebugVariableEntry *VarnexDebugInfoBuilder::GetVariableEntry(const MDNode *N) {
  auto *Node = dyn_cast_or_null<DIVariable>(N);
  if (!Node)
    return nullptr;
  if (DebugEntry *Known = getEntryForNode(Node))
    return dyn_entry_cast<DebugVariableEntry>(Known);
  uint32_t Tag = Node->getTag();
  // LLVM 14 tags every local variable DW_TAG_variable.
  if (auto *Local = dyn_cast<DILocalVariable>(Node))
    Tag =
        Local->isParameter() ? VX_DW_TAG_arg_variable : VX_DW_TAG_auto_variable;
  DebugVariableEntry *E = makeVariableEntry(Node, Tag);
  const DIScope *Scope = Node->getScope();
  // File and directory follow the scope. Only when the scope has no entry does the variable go
  // under the unit and take the unit's file.
  if (DebugEntry *ScopeEntry = GetScopeEntry(Scope)) {
    E->file = Scope->getFilename().str();
    if (const DIFile *File = Scope->getFile())
      E->directory = File->getDirectory().str();
    ScopeEntry->adopt(E);
  } else if (auto *Unit =
                 dyn_entry_cast<DebugCompileUnitEntry>(currentUnit())) {
    E->file = Unit->file;
    E->directory = Unit->directory;
    Unit->adopt(E);
  }
  entriesByNode[Node] = E;
  return E;
}

// --- Subprograms -----------------------------------------------------------

void VarnexDebugInfoBuilder::ProcessSubprogram(const DISubprogram *Node) {
  DebugSubprogramEntry *E = GetSubprogramEntry(Node);
  if (!E)
    return;
  // Retained nodes name locals that may no longer have any intrinsic, so a variable removed by
  // optimisation still gets an entry.
  for (const DINode *Retained : Node->getRetainedNodes())
    if (isa_and_nonnull<DILocalVariable>(Retained))
      GetVariableEntry(Retained);
  adoptIntoUnit(E);
}

DebugSubprogramEntry *
VarnexDebugInfoBuilder::GetSubprogramEntry(const DISubprogram *Node) {
  if (!Node)
    return nullptr;
  if (DebugEntry *Known = getEntryForNode(Node))
    return dyn_entry_cast<DebugSubprogramEntry>(Known);
  auto *E = Create<DebugSubprogramEntry>(DEK_Subprogram);
  // Registered before anything else is resolved. The declaration, scope and types below can lead
  // back to this subprogram, as a method's class does, and must then find this entry instead of
  // making a second one.
  entriesByNode[Node] = E;
  if (const DISubprogram *Declaration = Node->getDeclaration())
    E->declaration = GetSubprogramEntry(Declaration);
  linkUnder(E, GetScopeEntry(Node->getScope()));

  StringRef Linkage = Node->getLinkageName();
  // A leading \x01 tells LLVM to emit the name unmangled and is not part of the symbol: "\x01foo"
  // becomes "foo".
  if (Linkage.startswith("\x01"))
    Linkage = Linkage.drop_front();
  E->linkageName = Linkage.str();
  E->name = Node->getName().str();
  E->file = Node->getFilename().str();
  E->directory = Node->getDirectory().str();
  E->line = Node->getLine();
  E->isPrototyped = (Node->getFlags() & DINode::FlagPrototyped) != 0;

  const DISubroutineType *Type = Node->getType();
  // Element 0 is the return type and the parameters follow. For int f(float, char) there are three
  // elements: the first becomes returnType and, in a declaration, elements 1 and 2 become
  // arguments.
  DITypeRefArray Types = Type ? Type->getTypeArray() : DITypeRefArray();
  bool IsSubroutine = Type && Type->getTag() == dwarf::DW_TAG_subroutine_type;
  if (Types && Types.size() >= 1 && IsSubroutine)
    E->returnType = GetTypeEntry(Types[0]);
  else
    E->returnType = Type ? GetTypeEntry(Type) : GetVoidType();

  // A definition gets no argument entries, because its parameters arrive as local variables
  // through GetVariableEntry. A declaration has only its type to describe them.
  if (Node->isDefinition()) {
    E->isDefinition = true;
  } else if (Types && Types.size() >= 2 && IsSubroutine) {
    for (unsigned I = 1, N = Types.size(); I < N; ++I) {
      auto *Argument = Create<DebugArgumentEntry>(DEK_Argument);
      Argument->tag = dwarf::DW_TAG_formal_parameter;
      Argument->type = GetTypeEntry(Types[I]);
      E->adopt(Argument);
    }
  }
  E->isExternal = !Node->isLocalToUnit();
  return E;
}

// --- Scopes ----------------------------------------------------------------

DebugEntry *VarnexDebugInfoBuilder::GetScopeEntry(const MDNode *Node) {
  if (!Node)
    return nullptr;
  if (DebugEntry *Known = getEntryForNode(Node))
    return Known;
  if (isa<DIType>(Node))
    return GetTypeEntry(Node);
  if (isa<DINamespace>(Node))
    return GetNamespaceEntry(Node);
  if (auto *SP = dyn_cast<DISubprogram>(Node))
    return GetSubprogramEntry(SP);
  if (isa<DIFile>(Node))
    return GetFileEntry(Node);
  return GetLexicalBlockEntry(Node);
}

DebugEntry *VarnexDebugInfoBuilder::GetNamespaceEntry(const MDNode *N) {
  auto *Node = dyn_cast_or_null<DINamespace>(N);
  if (!Node)
    return nullptr;
  if (DebugEntry *Known = getEntryForNode(Node))
    return Known;
  auto *E = Create<DebugNamespaceEntry>(DEK_Namespace);
  // Registered before the parent namespace is resolved, so a lookup that comes back to this node
  // ends here.
  entriesByNode[Node] = E;
  E->name =
      Node->getName().empty() ? "(anonymous namespace)" : Node->getName().str();
  // LLVM 14 namespaces carry neither file nor line.
  linkUnder(E, GetScopeEntry(Node->getScope()));
  return E;
}

DebugEntry *VarnexDebugInfoBuilder::GetFileEntry(const MDNode *N) {
  auto *Node = dyn_cast_or_null<DIFile>(N);
  if (!Node)
    return nullptr;
  if (DebugEntry *Known = getEntryForNode(Node))
    return Known;
  auto *E = Create<DebugFileEntry>(DEK_File);
  E->file = Node->getFilename().str();
  E->directory = Node->getDirectory().str();
  entriesByNode[Node] = E;
  // A file has no enclosing scope to hang under, so it goes straight to the unit.
  adoptIntoUnit(E);
  return E;
}

DebugEntry *VarnexDebugInfoBuilder::GetLexicalBlockEntry(const MDNode *N) {
  auto *Node = dyn_cast_or_null<DIScope>(N);
  if (!Node)
    return nullptr;
  if (DebugEntry *Known = getEntryForNode(Node))
    return Known;
  auto *E = Create<DebugLexicalBlockEntry>(DEK_LexicalBlock);
  if (const DIFile *File = Node->getFile()) {
    E->file = File->getFilename().str();
    E->directory = File->getDirectory().str();
  }
  // A DILexicalBlockFile only switches the file and has no line, so the entry's line is left as
  // created.
  if (auto *Block = dyn_cast<DILexicalBlock>(Node))
    E->line = Block->getLine();
  // Registered first: a scope chain that leads back here ends.
  entriesByNode[Node] = E;
  linkUnder(E, GetScopeEntry(Node->getScope()));
  return E;
}

// --- Kernel entries --------------------------------------------------------

void VarnexDebugInfoBuilder::BuildKernelEntries(Module &M) {
  // Makes one entry for each kernel that has a subprogram. It gathers what the kernel reaches: the
  // defined functions called from it that carry debug information, and the globals used by the
  // kernel or by those functions.
  for (Function *Kernel : computeInfo->mKernels) {
    auto *Sub = dyn_entry_cast<DebugSubprogramEntry>(
        getEntryForNode(getSubprogramOf(Kernel)));
    if (!Sub)
      continue;
    auto *K = Create<DebugKernelEntry>(DEK_Kernel);
    K->subprogram = Sub;
    // Only the parent pointer is set. The kernel is not adopted, so it is reached through the
    // kernels list and not as a child of that parent.
    K->parent = Sub->parent;
    AddUsedGlobals(K, Kernel);
    for (Function &F : M) {
      if (F.isDeclaration() || !getSubprogramOf(&F))
        continue;
      if (!computeInfo->IsCalledFromFunction(&F, Kernel))
        continue;
      if (auto *Called = dyn_entry_cast<DebugSubprogramEntry>(
              getEntryForNode(getSubprogramOf(&F))))
        K->calledSubprograms.push_back(Called);
      // A global used only in a helper function belongs to the kernel too, so each called function
      // adds its own.
      AddUsedGlobals(K, &F);
    }
    kernels.push_back(K);
  }
}

void VarnexDebugInfoBuilder::AddUsedGlobals(DebugKernelEntry *Kernel,
                                            const Function *F) {
  // Globals share variablesByValue with all other tracked values, hence the cast. One global can
  // stand for several variables, and all of them are added.
  for (auto &Pair : variablesByValue) {
    auto *G = dyn_cast<GlobalVariable>(Pair.first);
    if (!G || !computeInfo->IsGlobalUsedBy(G, F))
      continue;
    Kernel->globalVariables.insert(Kernel->globalVariables.end(),
                                   Pair.second.begin(), Pair.second.end());
  }
}
