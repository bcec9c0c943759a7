//===- StoreGlobalInfoPass.cpp - Which globals each export uses, and how --===//
//
// The kernel stream tells the driver, for every exported entry point, which
// script globals it reads, writes or only asks the dimensions of, and
// which foreach kernels may run with relaxed precision. A plain function's
// uses are charged to the export that reaches it through first callers.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "ComputeInfo.h"
#include "LogMessage.h"
#include "Utility.h"
#include "analysis/RSMetadata.h"
#include "analysis/RSTypes.h"
#include "platform/kvt/VxIntrinsics.h"
#include "utility/InvalidInput.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <string>

using namespace llvm;

namespace {

// Builds tables with one row per exported function or foreach kernel, each mapping the index of a
// global to an OR of usage bits, and writes them out as named metadata. The tables are sized from
// the export lists before the globals are looked at, since uses whose row lies outside them are
// dropped. ClassifyGlobal starts from the instructions that use a global; the classifiers call
// each other along phis, selects and derived pointers, share one visited set and hand back bits,
// which are merged into the row of the using function. Relaxed-precision flags are worked out
// separately, before the metadata is written.
constexpr uint32_t Read = 1, Write = 2, Constant = 4, Unknown = 0xFFFFFFFFu;

using UsageMap = MapVector<uint32_t, uint32_t>;
using VisitedSet = SmallPtrSet<const Value *, 16>;

class StoreGlobalInfoPass : public ModulePass {
public:
  static char ID;
  StoreGlobalInfoPass() : ModulePass(ID) {}

  StringRef getPassName() const override { return "Store global info pass"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;

private:
  SmallVector<UsageMap, 16> funcUsages;
  SmallVector<UsageMap, 16> foreachUsages;
  SmallVector<uint8_t, 16> foreachRelaxed;
  ComputeInfo *CI = nullptr;
  bool relaxedScript = false;
  Module *Mod = nullptr;

  void ClassifyGlobal(GlobalVariable &G, bool Allocation);
  uint32_t ClassifyAllocationUses(GlobalVariable &G, Value *V,
                                  VisitedSet &Visited);
  uint32_t ClassifyAllocationCall(GlobalVariable &G, CallBase &Call,
                                  VisitedSet &Visited);
  uint32_t ClassifyPointerUses(GlobalVariable &G, Function &F, Value *V,
                               VisitedSet &Visited);
  // A value already seen adds 0, since its bits come from the visit that is done or still under
  // way; that ends the recursion on phi cycles.
  uint32_t ClassifyPointerUsesOnce(GlobalVariable &G, Function &F, Value *V,
                                   VisitedSet &Visited) {
    return Visited.count(V) ? 0 : ClassifyPointerUses(G, F, V, Visited);
  }
  UsageMap *MapFor(Function &F);
  void RecordUsage(uint32_t Index, Function &F, uint32_t Usage);
  bool IsUsageSaturated(uint32_t Index, Function &F);
  void WriteUsageMetadata();
  // Copies the names because a StringRef need not end in a null byte, which %s relies on. Format
  // must hold two %s, first the global and then the function.
  void trace(const char *Format, const GlobalVariable &G, const Function &F) {
    std::string GN = G.getName().str(), FN = F.getName().str();
    LogMessage(VX_LOG_TRACE, Format, GN.c_str(), FN.c_str());
  }
};

char StoreGlobalInfoPass::ID = 0;

unsigned rowCount(const Module &M, StringRef List) {
  const NamedMDNode *N = M.getNamedMetadata(List);
  return N ? N->getNumOperands() : 0;
}

UsageMap *StoreGlobalInfoPass::MapFor(Function &F) {
  bool Foreach = CI->IsForeachable(&F);
  uint32_t Row = GetExportIndex(*Mod, F, Foreach, *CI);
  if (Row == RSNoIndex)
    return nullptr;
  // Foreach is read only after GetExportIndex, which can change it, so that the table chosen fits
  // the row.
  auto &Maps = Foreach ? foreachUsages : funcUsages;
  return Row < Maps.size() ? &Maps[Row] : nullptr;
}

bool StoreGlobalInfoPass::IsUsageSaturated(uint32_t Index, Function &F) {
  UsageMap *Map = MapFor(F);
  // Without a row nothing could be recorded, so the caller is told to spare itself the
  // classification.
  if (!Map)
    return true;
  auto It = Map->find(Index);
  // Both bits must be there: 3 passes, and so does Unknown, which has every bit set, while Read
  // with Constant is 5 and still lacks Write.
  return It != Map->end() && (It->second & (Read | Write)) == (Read | Write);
}

void StoreGlobalInfoPass::RecordUsage(uint32_t Index, Function &F,
                                      uint32_t Usage) {
  // A new entry starts at 0, and even a Usage of 0 creates it, so a pointer that is loaded and
  // then left unused is still listed.
  if (UsageMap *Map = MapFor(F))
    (*Map)[Index] |= Usage;
}

void StoreGlobalInfoPass::ClassifyGlobal(GlobalVariable &G, bool Allocation) {
  uint32_t Index = CI->getArgOrGlobalIndex(nullptr, &G);
  if (Index == RSNoIndex)
    return;
  for (User *U : G.users())
    if (!isa<Instruction>(U)) {
      // Constant expressions are broken up before this pass; one that is
      // left fails every kernel that uses the global.
      for (Function *K : CI->mKernels)
        if (CI->IsGlobalUsedBy(&G, K))
          Utility::MarkInvalidInput(*K,
                                    "Found unexpected global allocation user");
      return;
    }
  for (User *U : G.users()) {
    // The cast cannot fail: the loop above returned if any user was not an instruction.
    auto *I = cast<Instruction>(U);
    Function &F = *I->getFunction();
    if (IsUsageSaturated(Index, F))
      continue;
    VisitedSet Visited;
    // Stays Unknown for whatever is not followed, such as a store to a pointer global or a load of
    // an allocation global.
    uint32_t Usage = Unknown;
    // An allocation global is itself the handle that calls take, so its direct users are
    // classified; a pointer global must be loaded first, and the uses of the loaded pointer count.
    if (Allocation) {
      if (auto *Call = dyn_cast<CallBase>(I))
        Usage = ClassifyAllocationCall(G, *Call, Visited);
      else if (isa<PHINode>(I) || isa<SelectInst>(I))
        Usage = ClassifyAllocationUses(G, I, Visited);
    } else if (isa<LoadInst>(I)) {
      Usage = ClassifyPointerUsesOnce(G, F, I, Visited);
    }
    RecordUsage(Index, F, Usage);
  }
}

uint32_t StoreGlobalInfoPass::ClassifyAllocationUses(GlobalVariable &G,
                                                     Value *V,
                                                     VisitedSet &Visited) {
  // V goes in before its users are followed, so a phi loop comes back with 0. The set also lets
  // the test for rsAllocationCopy recognise a phi or select that carries G.
  if (!Visited.insert(V).second)
    return 0;
  uint32_t Usage = 0;
  for (User *U : V->users()) {
    if (auto *Call = dyn_cast<CallBase>(U))
      Usage |= ClassifyAllocationCall(G, *Call, Visited);
    else if (isa<PHINode>(U) || isa<SelectInst>(U))
      Usage |= ClassifyAllocationUses(G, U, Visited);
    else
      return Unknown;
  }
  return Usage;
}

uint32_t StoreGlobalInfoPass::ClassifyAllocationCall(GlobalVariable &G,
                                                     CallBase &Call,
                                                     VisitedSet &Visited) {
  Function *Callee = Call.getCalledFunction();
  if (!Callee) {
    LogMessage(VX_LOG_ERROR,
               "ScriptInfo: Unable to examine called function, likely "
               "indirect function call, marking unknown.");
    return Unknown;
  }
  Function &F = *Call.getFunction();
  StringRef Name = Utility::DemangleFunctionName(Callee->getName());
  // This call only yields an address; whether the allocation is read or written depends on what is
  // done with the result.
  if (Name == "rsGetElementAt")
    return ClassifyPointerUsesOnce(G, F, &Call, Visited);
  if (Name == "rsSetElementAt") {
    trace("ScriptInfo: Global allocation \"%s\" used in rsSetElementAt in "
          "\"%s\", marking write.",
          G, F);
    return Write;
  }
  if (Name.startswith("rsAllocationGetDim")) {
    trace("ScriptInfo: Global allocation \"%s\" used in rsAllocationGetDim in "
          "\"%s\", marking as constant.",
          G, F);
    return Constant;
  }
  if (Name == "rsSample" || Name.startswith("rsGetElementAtYuv")) {
    trace("ScriptInfo: Global allocation \"%s\" used in (potential) "
          "rsSample/rsGetElementAtYuv in \"%s\", marking read.",
          G, F);
    return Read;
  }
  if (Name.startswith("rsAllocationCopy")) {
    // An operand counts as the global if it is G below its casts, or a phi or select through which
    // G was followed. An index past the last operand answers false, so short calls can be asked
    // too.
    auto IsGlobal = [&](unsigned I) {
      if (I >= Call.arg_size())
        return false;
      Value *A = Call.getArgOperand(I)->stripPointerCasts();
      return A == &G || Visited.count(A);
    };
    if (IsGlobal(0)) {
      trace("ScriptInfo: Global allocation \"%s\" used in rsAllocationCopy as "
            "destination in \"%s\", marking write.",
            G, F);
      return Write;
    }
    if (IsGlobal(4) || IsGlobal(7)) {
      trace("ScriptInfo: Global allocation \"%s\" used in rsAllocationCopy as "
            "source in \"%s\", marking read.",
            G, F);
      return Read;
    }
    return Unknown;
  }
  trace("ScriptInfo: Global allocation \"%s\" used in unknown instruction in "
        "\"%s\", marking unknown usage.",
        G, F);
  return Unknown;
}

uint32_t StoreGlobalInfoPass::ClassifyPointerUses(GlobalVariable &G,
                                                  Function &F, Value *V,
                                                  VisitedSet &Visited) {
  // Inserted before the walk: for p = phi(q, next) with next = p + 1, the way back from next to p
  // adds 0, and a load from p leaves plain Read.
  Visited.insert(V);
  uint32_t Usage = 0;
  for (User *U : V->users()) {
    if (isa<LoadInst>(U)) {
      trace("ScriptInfo: Loaded pointer \"%s\" in \"%s\", marking read.", G, F);
      Usage |= Read;
    } else if (isa<StoreInst>(U)) {
      trace("ScriptInfo: Stored into pointer \"%s\" in \"%s\", marking write.",
            G, F);
      Usage |= Write;
    } else if (isa<AtomicCmpXchgInst>(U) || isa<AtomicRMWInst>(U)) {
      trace("ScriptInfo: Pointer \"%s\" used in atomic operation in \"%s\", "
            "marking read/write.",
            G, F);
      Usage |= Read | Write;
    } else if (isa<GetElementPtrInst>(U) || isa<BitCastInst>(U) ||
               isa<PHINode>(U) || isa<SelectInst>(U)) {
      Usage |= ClassifyPointerUsesOnce(G, F, U, Visited);
    } else if (auto *Call = dyn_cast<CallBase>(U)) {
      Function *Callee = Call->getCalledFunction();
      StringRef Name =
          Callee ? Utility::DemangleFunctionName(Callee->getName()) : "";
      if ((Callee && kvt::getVxIntrinsic(Callee) == kvt::zrc_asynccopy) ||
          Name.startswith("vload")) {
        trace("ScriptInfo: Pointer \"%s\" used in asynccopy/vload in \"%s\", "
              "marking read.",
              G, F);
        Usage |= Read;
      } else if (Name.startswith("vstore")) {
        trace("ScriptInfo: Pointer \"%s\" used in vstore in \"%s\", marking "
              "write.",
              G, F);
        Usage |= Write;
      } else if (Name.startswith("llvm.memcpy")) {
        // Operand 0 of memcpy is the destination and operand 1 the source. V is compared without
        // stripping casts, since a bitcast of it is followed as a value of its own.
        if (Call->getArgOperand(0) == V) {
          trace("ScriptInfo: Pointer \"%s\" used in memcpy as destination in "
                "\"%s\", marking write.",
                G, F);
          Usage |= Write;
        } else if (Call->getArgOperand(1) == V) {
          trace("ScriptInfo: Pointer \"%s\" used in memcpy as source in "
                "\"%s\", marking read.",
                G, F);
          Usage |= Read;
        } else {
          trace("ScriptInfo: Pointer \"%s\" used in unknown memcpy in \"%s\", "
                "marking unknown usage.",
                G, F);
          return Unknown;
        }
      } else {
        trace("ScriptInfo: Pointer \"%s\" used in unknown call inst in "
              "\"%s\", marking unknown usage.",
              G, F);
        return Unknown;
      }
    } else {
      trace("ScriptInfo: Pointer \"%s\" used in unknown inst in \"%s\", "
            "marking unknown usage.",
            G, F);
      // Comparisons, casts to integer and address-space casts also end here. All bits are set, so
      // what was gathered before need not be merged.
      return Unknown;
    }
  }
  return Usage;
}

void StoreGlobalInfoPass::WriteUsageMetadata() {
  LLVMContext &C = Mod->getContext();
  Type *I32 = Type::getInt32Ty(C);
  auto Row = [&](const UsageMap &Map) {
    // An export without uses still gets a node, with one null operand, because the position in the
    // list is what ties a row to its export.
    if (Map.empty())
      return MDNode::get(C, {nullptr});
    SmallVector<Metadata *, 16> Ops;
    // Entries are flat pairs of index and bits: global 0 read and global 2 read and written gives
    // 0, 1, 2, 3; Unknown comes out as i32 -1.
    for (const auto &Entry : Map) {
      Ops.push_back(
          ConstantAsMetadata::get(ConstantInt::get(I32, Entry.first)));
      Ops.push_back(
          ConstantAsMetadata::get(ConstantInt::get(I32, Entry.second)));
    }
    return MDNode::get(C, Ops);
  };
  if (!funcUsages.empty()) {
    NamedMDNode *List =
        Mod->getOrInsertNamedMetadata("#rs_export_func_global_usages");
    for (const UsageMap &Map : funcUsages)
      List->addOperand(Row(Map));
  }
  if (!foreachUsages.empty()) {
    NamedMDNode *Usages =
        Mod->getOrInsertNamedMetadata("#rs_export_foreach_func_global_usages");
    NamedMDNode *Relax =
        Mod->getOrInsertNamedMetadata("#rs_export_foreach_func_relax_status");
    for (size_t I = 0; I < foreachUsages.size(); ++I) {
      Usages->addOperand(Row(foreachUsages[I]));
      Relax->addOperand(
          MDNode::get(C, {ConstantAsMetadata::get(ConstantInt::get(
                             Type::getInt1Ty(C), foreachRelaxed[I] ? 1 : 0))}));
    }
  }
}

bool StoreGlobalInfoPass::runOnModule(Module &M) {
  CI = &getAnalysis<ComputeInfo>();
  Mod = &M;
  // Nothing is recorded or written in this case, not even the relax flags.
  if (CI->mHasRSGlobalRuntimeInfo)
    return false;
  if (const NamedMDNode *Pragmas = M.getNamedMetadata("#pragma"))
    for (const MDNode *P : Pragmas->operands())
      if (P && P->getNumOperands())
        if (auto *S = dyn_cast_or_null<MDString>(P->getOperand(0)))
          relaxedScript |= S->getString() == "rs_fp_relaxed";
  funcUsages.resize(rowCount(M, "#rs_export_func"));
  foreachUsages.resize(rowCount(M, "#rs_export_foreach_name"));
  foreachRelaxed.resize(foreachUsages.size(), 0);

  for (GlobalVariable &G : M.globals()) {
    if (IsRSAllocationPointerType(G.getType()))
      ClassifyGlobal(G, true);
    else if (IsPointerToPointerType(G.getType()))
      ClassifyGlobal(G, false);
  }

  for (Function *K : CI->mForeachKernels) {
    bool Foreach = true;
    uint32_t Row = GetExportIndex(M, *K, Foreach, *CI);
    // Foreach is tested again because GetExportIndex can change it; a row that belongs to the
    // other table must not index foreachRelaxed.
    if (Row == RSNoIndex || !Foreach || Row >= foreachRelaxed.size())
      continue;
    bool Relaxed = relaxedScript;
    if (!Relaxed) {
      Relaxed = true;
      for (Instruction &I : instructions(*K))
        if (Utility::GetPrimitiveType(I.getType())->isFloatingPointTy() &&
            !Utility::GetPrimitiveType(I.getType())->isHalfTy()) {
          Relaxed = false;
          break;
        }
    }
    std::string Name = K->getName().str();
    LogMessage(VX_LOG_TRACE,
               Relaxed ? "Foreachable %s is relaxed."
                       : "Foreachable %s is NOT relaxed.",
               Name.c_str());
    foreachRelaxed[Row] = Relaxed;
  }
  WriteUsageMetadata();
  return true;
}

} // namespace

ModulePass *llvm::createStoreGlobalInfoPass() {
  return new StoreGlobalInfoPass();
}
