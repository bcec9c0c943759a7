//===- KernelEmission.cpp - One kernel's debug records --------------------===//
//
// For every finished kernel: the variables' locations are rebuilt from the
// generator's current operands, the kernel's entries become records, the
// records are chained by identifier into the kernel record and each input
// instruction is stamped with the entry of its scope.
//
//===----------------------------------------------------------------------===//

#include "debuginfo/DebugRecordWriter.h"
#include "debuginfo/VarnexDebugInfoBuilder.h"

#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "generator/VarnexInst.h"

#include "llvm/IR/Value.h"

using namespace llvm;

namespace {
// Closes a function's code; stamping does not back-fill across it.
enum : uint32_t { VX_INPUT_FUNCTION_END = 124 };
} // namespace

// Chaining gathers the records that conversion has just set on the entries, so it must follow
// ConvertKernel. A function without a subprogram returns early and leaves the kernel record
// untouched.
void VarnexDebugInfoBuilder::EmitKernel(const Function *F,
                                        VarnexKernelRecord *Record) {
  if (!F || !Record || !subprogramsByFunction.count(F))
    return;
  ResolveVariableLocations();
  ConvertKernel(F);
  ChainKernelDebugRecords(*this, Record);
  StampInstructions(Record);
}

void VarnexDebugInfoBuilder::ResolveVariableLocations() {
  for (auto &Pair : valuesByVariable) {
    auto *V =
        static_cast<DebugVariableEntry *>(const_cast<DebugEntry *>(Pair.first));
    // Whatever an earlier kernel left on the variable is dropped first, so a value that has no
    // operand now cannot keep its old location.
    V->setRecord(nullptr);
    V->aliases.clear();
    for (const Value *X : Pair.second) {
      OperandMap &Map = computeInfo->isImage(X)     ? imageOperands
                        : computeInfo->isSampler(X) ? samplerOperands
                                                    : valueOperands;
      auto It = Map.find(X);
      // A value the generator holds no operand for adds nothing. If that is true of each of its
      // values, the variable ends up with no alias at all.
      if (It == Map.end() || !It->second)
        continue;
      auto *A = Create<DebugOperandEntry>(DEK_Operand);
      A->operand = It->second;
      A->name = X->hasName() ? X->getName().str() : std::string();
      // A refused alias is not held by the variable, so it is deleted here along with its id.
      if (!V->AddAlias(A))
        DeleteEntry(A);
    }
  }
}

// The id goes first: ClearEntryRecords and collectRecords walk entryIds and dereference its keys,
// so a deleted entry must not stay there. Other maps are not touched, so the caller must not pass
// an entry they still refer to.
void VarnexDebugInfoBuilder::DeleteEntry(DebugEntry *E) {
  entryIds.erase(E);
  delete E;
}

void VarnexDebugInfoBuilder::ConvertKernel(const Function *F) {
  auto Sub = subprogramsByFunction.find(F);
  if (Sub == subprogramsByFunction.end())
    return;
  // Set only while the entry is converted, and reset to null before returning.
  kernelBeingConverted = F;
  DebugEntry *S = getEntryForNode(Sub->second);
  DebugKernelEntry *K = nullptr;
  for (DebugKernelEntry *Candidate : kernels)
    if (Candidate->subprogram == S) {
      K = Candidate;
      break;
    }
  // Without a kernel entry the records of the previous kernel must not
  // become this kernel's chain: it gets an empty one.
  ClearEntryRecords();
  if (K)
    ConvertKernelEntry(K);
  kernelBeingConverted = nullptr;
}

// Resets the pointers only; the records themselves are not freed here.
void VarnexDebugInfoBuilder::ClearEntryRecords() {
  for (auto &Pair : entryIds)
    Pair.first->setRecord(nullptr);
}

std::vector<VARNEX_DIE *> VarnexDebugInfoBuilder::collectRecords() const {
  // Sorting by id fixes the order of the chain: entries with ids 7, 3 and 9 come out as 3, 7, 9.
  // Entries without a record are left out.
  std::map<uint32_t, VARNEX_DIE *> ById;
  for (auto &Pair : entryIds)
    if (VARNEX_DIE *R = Pair.first->getRecord())
      ById[Pair.second] = R;
  std::vector<VARNEX_DIE *> Records;
  Records.reserve(ById.size());
  for (auto &Pair : ById)
    Records.push_back(Pair.second);
  return Records;
}

void llvm::ChainKernelDebugRecords(VarnexDebugInfoBuilder &B,
                                   VarnexKernelRecord *Record) {
  std::vector<VARNEX_DIE *> Records = B.collectRecords();
  // Written as I + 1 < size so that an empty list does not wrap around, as size() - 1 would.
  for (size_t I = 0; I + 1 < Records.size(); ++I)
    Records[I]->Next = Records[I + 1];
  // The kernel record points to a cell that in turn points to the first record. The cell is
  // allocated even for an empty chain and then holds null.
  auto **Holder =
      static_cast<VARNEX_DIE **>(AllocateDebugRecord(sizeof(VARNEX_DIE *)));
  *Holder = Records.empty() ? nullptr : Records.front();
  Record->DebugInfo = Holder;
}

void VarnexDebugInfoBuilder::StampInstructions(VarnexKernelRecord *Record) {
  // Instructions whose own ids are 0, 0, 5, 0, 7 end up stamped 5, 5, 5, 7, 7: each id also fills
  // the unstamped run before it. Zeros after the last id stay zero.
  for (VarnexInputInst *I = Record->InputInstructions; I; I = I->Next) {
    uint32_t Id = 0;
    auto Scope = entriesByNode.find(static_cast<const MDNode *>(I->Scope));
    if (Scope != entriesByNode.end()) {
      Id = GetEntryId(Scope->second);
      auto Copies =
          inlinedScopes.find(static_cast<const MDNode *>(I->InlinedAt));
      // For inlined code the scope's copy at that call site is preferred. If there is no copy, or
      // the copy has no id, the id of the scope itself stands.
      if (I->InlinedAt && Copies != inlinedScopes.end()) {
        auto Copy = Copies->second.find(Scope->second);
        if (Copy != Copies->second.end() && GetEntryId(Copy->second))
          Id = GetEntryId(Copy->second);
      }
    }
    I->DebugInfoId = Id;
    if (!Id)
      continue;
    // Stopping at the first stamped instruction keeps earlier scopes intact and means no
    // instruction is filled twice.
    for (VarnexInputInst *P = I->Prev;
         P && P->Opcode != VX_INPUT_FUNCTION_END && P->DebugInfoId == 0;
         P = P->Prev)
      P->DebugInfoId = Id;
  }
}

void VarnexDebugInfoBuilder::DetachVarnexFunctions() {
  for (DebugSubprogramEntry *S : attachedSubprograms)
    S->varnexFunction = nullptr;
  attachedSubprograms.clear();
}

// The builder is allocated with new and belongs to the caller, who releases it through
// DestroyDebugInfoBuilder.
VarnexDebugInfoBuilder *llvm::CreateDebugInfoBuilder(
    Module &M, ComputeInfo &CI, VarnexDebugInfoBuilder::OperandMap &Values,
    VarnexDebugInfoBuilder::OperandMap &Images,
    VarnexDebugInfoBuilder::OperandMap &Samplers,
    VarnexDebugInfoBuilder::OperandMap &ConstantPointers,
    VarnexDebugInfoBuilder::NumberMap &PrivateArrays,
    VarnexDebugInfoBuilder::LocalNumberMap &LocalMemory, bool OptimisationOff) {
  return new VarnexDebugInfoBuilder(M, CI, Values, Images, Samplers,
                                    ConstantPointers, PrivateArrays,
                                    LocalMemory, OptimisationOff);
}

// A null builder makes this call do nothing, as it does for the other two entry points below, so
// callers need no check of their own.
void llvm::AttachDebugFunction(VarnexDebugInfoBuilder *B, VarnexFunction *VF) {
  if (B)
    B->AttachVarnexFunction(VF);
}

void llvm::EmitKernelDebugInfo(VarnexDebugInfoBuilder *B, const Function *F,
                               VarnexKernelRecord *Record) {
  if (!B)
    return;
  if (Record)
    B->EmitKernel(F, Record);
  // Runs even without a kernel record, so functions attached for this kernel do not stay linked
  // when the next one begins.
  B->DetachVarnexFunctions();
}

void llvm::DestroyDebugInfoBuilder(VarnexDebugInfoBuilder *B) { delete B; }
