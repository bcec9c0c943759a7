//===- VarnexDebugInfoBuilder.h - Debug entries of one module -------------===//
//
// Built by the generator before the first kernel when debug information is
// asked for: the constructor reads the module's debug metadata into the
// entry tree, binds variables to the LLVM values that hold them, makes one
// kernel entry per kernel and gives every tracked variable the type form its
// LLVM value and address space call for. The generator's operand and number
// maps are held by reference and read later, when kernels are emitted.
//
//===----------------------------------------------------------------------===//

#ifndef VX_DEBUGINFO_VARNEXDEBUGINFOBUILDER_H
#define VX_DEBUGINFO_VARNEXDEBUGINFOBUILDER_H

#include "debuginfo/DebugEntry.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct VarnexKernelRecord;

namespace llvm {
class ComputeInfo;
class DICompileUnit;
class DICompositeType;
class DIDerivedType;
class DIBasicType;
class DIGlobalVariable;
class DILocation;
class DINode;
class DISubprogram;
class DISubrange;
class DISubroutineType;
class DIType;
class DIVariable;
class DbgVariableIntrinsic;
class Function;
class GlobalVariable;
class Instruction;
class MDNode;
class Module;
class Type;
class Value;
class VarnexDebugInfoBuilder;

// One field of a sampler or image state block.
struct DebugStateField {
  const char *Name;
  uint32_t Width;
  uint32_t End; // the bit just above the field
};

class VarnexDebugInfoBuilder {
public:
  // The generator's maps, as it keeps them.
  using OperandMap = DenseMap<const Value *, VarnexOperand *>;
  using NumberMap = DenseMap<const Value *, unsigned>;
  // Local globals kept in shared registers, by local-memory table index.
  using LocalNumberMap = MapVector<const GlobalVariable *, unsigned>;

  VarnexDebugInfoBuilder(Module &M, ComputeInfo &CI, OperandMap &ValueOperands,
                         OperandMap &ImageOperands, OperandMap &SamplerOperands,
                         OperandMap &ConstantPointerOperands,
                         NumberMap &PrivateArrayNumbers,
                         LocalNumberMap &LocalMemoryNumbers,
                         bool OptimisationOff);
  ~VarnexDebugInfoBuilder();
  VarnexDebugInfoBuilder(const VarnexDebugInfoBuilder &) = delete;
  VarnexDebugInfoBuilder &operator=(const VarnexDebugInfoBuilder &) = delete;

  // Records the translated function in its subprogram entry.
  void AttachVarnexFunction(VarnexFunction *VF);
  // The generator deletes a kernel's functions with the kernel: no entry may
  // keep pointing at them.
  void DetachVarnexFunctions();

  // --- Per-kernel emission -------------------------------------------------
  // Converts the entries kernel F needs into records, chains them into the
  // record's debug-information slot and stamps its input instructions.
  void EmitKernel(const Function *F, VarnexKernelRecord *Record);
  void ResolveVariableLocations();
  void DeleteEntry(DebugEntry *E);
  void ConvertKernel(const Function *F);
  void ClearEntryRecords();
  void StampInstructions(VarnexKernelRecord *Record);
  // The records of the entries that have one, by ascending identifier.
  std::vector<_VARNEX_DIE_ *> collectRecords() const;

  // --- Records -------------------------------------------------------------
  void EnsureConverted(DebugEntry *E);
  void ConvertKernelEntry(DebugKernelEntry *K);
  void ConvertSubprogram(DebugSubprogramEntry *S);
  void ConvertVariable(DebugVariableEntry *V);
  void ConvertType(DebugTypeEntry *T);
  _VARNEX_DIE_ *BuildTypeRecord(DebugTypeEntry *T);
  void ConvertBasicType(DebugTypeEntry *T);
  void ConvertDerivedType(DebugDerivedTypeEntry *T);
  void ConvertSubroutineType(DebugSubroutineTypeEntry *T);
  void ConvertSubrange(DebugSubrangeEntry *E);
  void ConvertEnumerator(DebugEnumEntry *E);
  void ConvertArgument(DebugArgumentEntry *E);
  void ConvertNamespace(DebugNamespaceEntry *E);
  void ConvertFile(DebugFileEntry *E);
  void ConvertLexicalBlock(DebugLexicalBlockEntry *E);

  // --- Variable locations and pointer-type copies --------------------------
  void AddVariableLocations(DebugVariableEntry *V);
  void AddLocationAttribute(DebugOperandEntry *A, DebugVariableEntry *V);
  DebugTypeEntry *ResolveVariableType(DebugVariableEntry *V);
  VarnexOperand *FindPointerTargetOperand(const VarnexOperand *O);
  DebugTypeEntry *GetTypeForMemoryNumber(DebugDerivedTypeEntry *S,
                                         uint32_t Number);
  DebugTypeEntry *GetTypeForMemoryNumberIfSet(DebugTypeEntry *T,
                                              uint32_t Number);
  DebugTypeEntry *GetTypeForPointerOperand(DebugDerivedTypeEntry *S,
                                           const VarnexOperand *X);
  DebugTypeEntry *GetSpilledPointerType(DebugDerivedTypeEntry *S);
  bool VariableNeedsSpilling(DebugVariableEntry *V);
  bool AliasNeedsSpilling(DebugOperandEntry *A);

  // --- The factory ---------------------------------------------------------
  DebugEntry *CreateEntry(uint32_t Kind, uint32_t TypeKind = 0);
  template <typename T> T *Create(uint32_t Kind, uint32_t TypeKind = 0) {
    return static_cast<T *>(CreateEntry(Kind, TypeKind));
  }
  DebugEntry *CopyEntry(DebugEntry *E);
  DebugEntry *CopyEntryWithSubranges(DebugEntry *E);
  DebugTypeEntry *CopyTypeEntry(DebugTypeEntry *T);

  // --- Metadata to entries -------------------------------------------------
  DebugEntry *GetScopeEntry(const MDNode *Node);
  DebugVariableEntry *GetVariableEntry(const MDNode *Node);
  DebugVariableEntry *GetGlobalVariableEntry(const DIGlobalVariable *Node);
  DebugSubprogramEntry *GetSubprogramEntry(const DISubprogram *Node);
  DebugEntry *GetNamespaceEntry(const MDNode *Node);
  DebugEntry *GetFileEntry(const MDNode *Node);
  DebugEntry *GetLexicalBlockEntry(const MDNode *Node);
  DebugTypeEntry *GetTypeEntry(const MDNode *Node);

  DebugTypeEntry *GetVoidType();
  DebugTypeEntry *GetIntType();
  DebugTypeEntry *GetUnsignedType();

  // --- Sampler and image state ---------------------------------------------
  DebugTypeEntry *ResolvePseudoType(DebugTypeEntry *T);
  DebugTypeEntry *GetSamplerStateType();
  DebugTypeEntry *GetImageStateType(const std::string &Name);
  DebugDerivedTypeEntry *CreateStateFieldEntry(const char *Name,
                                               uint32_t StateWidth,
                                               uint32_t FieldWidth,
                                               uint32_t FieldEnd);

  // --- Type forms ----------------------------------------------------------
  DebugTypeEntry *RetypeForLLVMType(DebugTypeEntry *T, Type *L);
  DebugTypeEntry *GetMemoryLayoutType(DebugTypeEntry *T);
  DebugTypeEntry *GetPrivatePointee(DebugTypeEntry *B);
  DebugTypeEntry *GetConstantPointee(DebugTypeEntry *B);
  DebugTypeEntry *GetLocalPointee(DebugTypeEntry *B);

  // --- What the emission and the tests read --------------------------------
  const std::vector<DebugEntry *> &getCompileUnits() const {
    return compileUnits;
  }
  const std::vector<DebugKernelEntry *> &getKernels() const { return kernels; }
  // 0 for an entry of another builder.
  uint32_t GetEntryId(const DebugEntry *E) const;
  size_t getEntryCount() const { return entryIds.size(); }
  // The entry made for a metadata node, if any; makes nothing.
  DebugEntry *getEntryForNode(const MDNode *Node) const;
  DebugTypeEntry *getNamedType(const std::string &Key) const;
  const std::map<const DebugEntry *, std::vector<const Value *>> &
  getValuesByVariable() const {
    return valuesByVariable;
  }
  const std::map<const Value *, std::vector<DebugVariableEntry *>> &
  getVariablesByValue() const {
    return variablesByValue;
  }
  const std::map<const DebugEntry *, DebugTypeEntry *> &
  getMemoryLayoutTypes() const {
    return memoryLayoutTypes;
  }
  const std::map<const DebugEntry *, DebugTypeEntry *> &
  getConstantPointees() const {
    return constantPointees;
  }
  const MDNode *getSubprogramOf(const Function *F) const;
  const Function *getKernelBeingConverted() const {
    return kernelBeingConverted;
  }

  OperandMap &valueOperands;
  OperandMap &imageOperands;
  OperandMap &samplerOperands;
  OperandMap &constantPointerOperands;
  NumberMap &privateArrayNumbers;
  LocalNumberMap &localMemoryNumbers;
  const bool optimisationOff;

private:
  using ScopeCopies = std::map<const DebugEntry *, DebugEntry *>;
  using VariableCopies = std::map<std::string, DebugEntry *>;

  bool ProcessModule(Module &M);
  void ProcessCompileUnit(const DICompileUnit *Unit);
  void ProcessGlobalVariable(const DIGlobalVariable *Node);
  // A variable entry with the node's name, line and type.
  DebugVariableEntry *makeVariableEntry(const DIVariable *Node, uint32_t Tag);
  void ProcessSubprogram(const DISubprogram *Node);
  void BuildKernelEntries(Module &M);
  void AddUsedGlobals(DebugKernelEntry *Kernel, const Function *F);
  void linkUnder(DebugEntry *E, DebugEntry *Scope);
  DebugEntry *currentUnit() const {
    return compileUnits.empty() ? nullptr : compileUnits.back();
  }
  void adoptIntoUnit(DebugEntry *E);
  void trackPair(const Value *V, DebugVariableEntry *E, bool RecordValue);

  // Variable tracking.
  void ProcessFunction(Function &F);
  void AddInlinedInstance(const DILocation *At, const MDNode *Scope,
                          DebugSubprogramEntry *P);
  DebugEntry *CloneForInlinedAt(DebugEntry *E, const DILocation *At);
  void ProcessDbgValue(const DbgVariableIntrinsic &Call);
  void ProcessDbgDeclare(const DbgVariableIntrinsic &Call);
  DebugVariableEntry *findTrackedVariable(const DbgVariableIntrinsic &Call);
  void PropagateThroughPhis();
  std::string variableKey(const DebugEntry *Variable) const;

  // Records.
  _VARNEX_DIE_ *newRecord(DebugEntry *E, uint32_t Tag);
  // A per-location copy of pointer type S, linked beside it.
  DebugDerivedTypeEntry *copyPointerType(DebugDerivedTypeEntry *S);
  // The builder's own copy of an operand that must outlive its kernel.
  VarnexOperand *keepOperand(const VarnexOperand *O);

  // Type entries.
  DebugTypeEntry *CreateBasicTypeEntry(const DIBasicType *Node);
  DebugDerivedTypeEntry *CreateDerivedTypeEntry(const DIType *Node);
  DebugTypeEntry *CreateCompositeTypeEntry(const DICompositeType *Node);
  DebugTypeEntry *CreateStructTypeEntry(const DICompositeType *Node);
  DebugTypeEntry *CreateArrayTypeEntry(const DICompositeType *Node);
  DebugTypeEntry *CreateEnumerationTypeEntry(const DICompositeType *Node);
  DebugTypeEntry *CreateSubroutineTypeEntry(const DISubroutineType *Node);
  DebugSubrangeEntry *CreateSubrangeEntry(const DISubrange *Node,
                                          DebugTypeEntry *IndexType);
  DebugTypeEntry *getBuiltinType(const char *Key, const char *Name,
                                 uint32_t Tag, uint32_t Encoding);
  DebugTypeEntry *CreateStateType(const std::string &Name,
                                  ArrayRef<DebugStateField> Fields);

  // Type forms.
  void RetypeVariables();
  DebugTypeEntry *RetypeSequentialType(DebugTypeEntry *S, Type *L);
  DebugTypeEntry *RetypeStructMembers(DebugTypeEntry *S, Type *L);
  void ResolvePointerTargets();
  DebugTypeEntry *CreateMemoryLayoutCopy(DebugTypeEntry *T);
  // A copy linked beside T (unless T is a member) and recorded as T's form.
  DebugTypeEntry *copyForMemoryLayout(DebugTypeEntry *T);
  DebugTypeEntry *GetMemoryLayoutDerived(DebugDerivedTypeEntry *T);
  DebugTypeEntry *GetMemoryLayoutStruct(DebugTypeEntry *T);
  DebugTypeEntry *GetMemoryLayoutArray(DebugDerivedTypeEntry *T);
  DebugTypeEntry *
  copyOfPointee(std::map<const DebugEntry *, DebugTypeEntry *> &Forms,
                DebugTypeEntry *B);

  ComputeInfo *computeInfo;
  std::vector<DebugEntry *> compileUnits;
  std::map<std::string, DebugTypeEntry *> namedTypes;
  // Keyed by the debug type and the LLVM type it was matched with: int and
  // unsigned int values both live in i32.
  std::map<std::pair<const DebugEntry *, Type *>, DebugTypeEntry *>
      typesByLLVMType;
  std::map<const DebugEntry *, DebugTypeEntry *> localPointees;
  std::map<const DebugEntry *, DebugTypeEntry *> privatePointees;
  uint32_t nextId = 1;
  std::map<const MDNode *, DebugEntry *> entriesByNode;
  std::map<const Function *, const MDNode *> subprogramsByFunction;
  std::vector<DebugKernelEntry *> kernels;
  std::map<DebugEntry *, uint32_t> entryIds;
  std::map<const DebugEntry *, std::vector<const Value *>> valuesByVariable;
  std::map<const Value *, std::vector<DebugVariableEntry *>> variablesByValue;
  // The pairs whose value is the variable's address (llvm.dbg.declare): a
  // pointer variable bound by llvm.dbg.value to an alloca is the alloca's
  // address itself, not what it holds.
  std::set<std::pair<const Value *, const DebugEntry *>> declaredPairs;
  std::map<const MDNode *, VariableCopies> inlinedVariables;
  std::map<const MDNode *, ScopeCopies> inlinedScopes;
  std::map<const DebugEntry *, DebugTypeEntry *> memoryLayoutTypes;
  std::map<const DebugEntry *, DebugTypeEntry *> constantPointees;
  // The LLVM global of each global variable node (LLVM 14 keeps the link on
  // the global).
  std::map<const MDNode *, const GlobalVariable *> globalsByNode;
  const Function *kernelBeingConverted = nullptr;
  // Pointer-type copies, per pointer type entry, for the builder's lifetime.
  std::map<const DebugEntry *,
           std::vector<std::pair<uint32_t, DebugDerivedTypeEntry *>>>
      pointerCopiesByNumber;
  std::map<
      const DebugEntry *,
      std::vector<std::pair<const VarnexOperand *, DebugDerivedTypeEntry *>>>
      pointerCopiesByOperand;
  std::map<const DebugEntry *, DebugTypeEntry *> spilledPointerCopies;
  std::deque<VarnexOperand> keptOperands;
  // The entries that name a function of the kernel being generated.
  std::vector<DebugSubprogramEntry *> attachedSubprograms;
};

// The generator's debug-emission hooks, called in this order: once after the
// program-scope globals are laid out, for every function it translates, for
// every finished kernel before the hand-off, with a null record whenever a
// kernel's functions are deleted (they are forgotten), at the end.
VarnexDebugInfoBuilder *CreateDebugInfoBuilder(
    Module &M, ComputeInfo &CI, VarnexDebugInfoBuilder::OperandMap &Values,
    VarnexDebugInfoBuilder::OperandMap &Images,
    VarnexDebugInfoBuilder::OperandMap &Samplers,
    VarnexDebugInfoBuilder::OperandMap &ConstantPointers,
    VarnexDebugInfoBuilder::NumberMap &PrivateArrays,
    VarnexDebugInfoBuilder::LocalNumberMap &LocalMemory, bool OptimisationOff);
void AttachDebugFunction(VarnexDebugInfoBuilder *B, VarnexFunction *VF);
void EmitKernelDebugInfo(VarnexDebugInfoBuilder *B, const Function *F,
                         VarnexKernelRecord *Record);
void DestroyDebugInfoBuilder(VarnexDebugInfoBuilder *B);

// Converts an entry by its kind; parents first.
void ConvertDebugEntry(VarnexDebugInfoBuilder &B, DebugEntry *E);
// Links the records of the builder's entries into Record's chain.
void ChainKernelDebugRecords(VarnexDebugInfoBuilder &B,
                             VarnexKernelRecord *Record);

} // namespace llvm

#endif
