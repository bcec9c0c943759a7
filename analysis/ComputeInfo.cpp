//===- ComputeInfo.cpp - Source API, entry points and module scan ---------===//
//
// The module scan of ComputeInfo: which API the module comes from (decided
// from its named metadata alone), its entry points per API, their required
// work-group sizes, the numbering of globals that kernel records refer to,
// and for graphics modules the interface-block groups and execution model.
// The queries live in KernelQueries.cpp, OpaqueQueries.cpp and
// PointerQueries.cpp.
//
//===----------------------------------------------------------------------===//

#include "ComputeInfo.h"
#include "ComputeInfoHelpers.h"
#include "Utility.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"

#include <algorithm>

using namespace llvm;

// Drops what an earlier module left behind, picks the source API from the first known metadata
// key, and runs the one scan written for that API. The scans fill the same kernel list, size map
// and global numbers, and rely on small metadata readers that turn missing or malformed operands
// into null, zero or empty text. Kernel slots are derived last, so a scan may still reorder its
// list. The RenderScript scan is the one that also adds to the module's metadata.
char ComputeInfo::ID = 0;

// The last two arguments state that the pass looks at more than the CFG and that it is an
// analysis.
INITIALIZE_PASS(ComputeInfo, "ComputeInfo", "Compute Info Pass", false, true)

namespace {
// The analysis is found by name from the moment the library is loaded.
struct RegisterComputeInfo {
  RegisterComputeInfo() {
    initializeComputeInfoPass(*PassRegistry::getPassRegistry());
  }
} TheComputeInfoRegistration;
} // namespace

ComputeInfo::ComputeInfo() : ModulePass(ID) {
  // Repeats the static registration without effect, since the generated initializer runs its body
  // once per process.
  initializeComputeInfoPass(*PassRegistry::getPassRegistry());
}

ComputeInfo::~ComputeInfo() = default;

//===----------------------------------------------------------------------===//
// Shared readers
//===----------------------------------------------------------------------===//

unsigned computeinfo::parseDecimal(const Metadata *MD) {
  uint64_t N = 0;
  // getAsInteger returns true on failure, so missing, non-numeric and negative text all give 0, as
  // does a value past 32 bits such as "4294967296". Callers can't tell these from a real "0".
  if (getString(MD).getAsInteger(10, N) || N > 0xFFFFFFFFu)
    return 0;
  return static_cast<unsigned>(N);
}

StringRef computeinfo::getString(const Metadata *MD) {
  if (const auto *S = dyn_cast_or_null<MDString>(MD))
    return S->getString();
  return StringRef();
}

Function *computeinfo::getWrappedFunction(const Metadata *MD) {
  // Stripping casts finds a function that the metadata refers to through a bitcast to another
  // pointer type.
  if (const auto *VM = dyn_cast_or_null<ValueAsMetadata>(MD))
    return dyn_cast<Function>(VM->getValue()->stripPointerCasts());
  return nullptr;
}

const MDNode *computeinfo::getModuleVariableTuple(const GlobalVariable *G) {
  // The tuple is found by name: the global's demangled name is also the name of a metadata node,
  // whose first operand is returned.
  if (!G || !G->getName().startswith("_I"))
    return nullptr;
  const NamedMDNode *N = G->getParent()->getNamedMetadata(
      Utility::DemangleValueName(G->getName()));
  if (!N || N->getNumOperands() == 0)
    return nullptr;
  return N->getOperand(0);
}

StringRef computeinfo::getDemangledCallee(const CallBase *CB) {
  if (!CB)
    return StringRef();
  const Function *Callee = CB->getCalledFunction();
  if (!Callee)
    return StringRef();
  return Utility::DemangleFunctionName(Callee->getName(), false, nullptr);
}

bool computeinfo::callsDeclaredWithPrefix(const CallBase *CB,
                                          StringRef Prefix) {
  // A function with a body in this module doesn't count, even if its demangled name has the
  // prefix.
  if (!CB || !CB->getCalledFunction() ||
      !CB->getCalledFunction()->isDeclaration())
    return false;
  return getDemangledCallee(CB).startswith(Prefix);
}

//===----------------------------------------------------------------------===//
// API and execution model
//===----------------------------------------------------------------------===//

namespace {
struct APIKey {
  const char *Name;
  ComputeInfo::API Api;
};

// Tested in this order; the first key present decides, so a module with both
// graphics and OpenCL keys is a graphics module.
const APIKey APIKeys[] = {
    {"glsl.shader_type", ComputeInfo::API_GLSL},
    {"SPV.EntryPoints", ComputeInfo::API_GLSL},
    {"opencl.kernels", ComputeInfo::API_OpenCL},
    {"opencl.ocl.version", ComputeInfo::API_OpenCL},
    {"hsa.kernels", ComputeInfo::API_HSA},
    {"#hsa_agent_allocated_vars", ComputeInfo::API_HSA},
    {"#rs_export_func", ComputeInfo::API_RenderScript},
    {"#rs_export_foreach_name", ComputeInfo::API_RenderScript},
    {"#rs_export_reduce", ComputeInfo::API_RenderScript},
};

struct ExecutionModelName {
  const char *Name;
  unsigned Model;
};

const ExecutionModelName ExecutionModels[] = {
    {"Vertex", ComputeInfo::EM_Vertex},
    {"Fragment", ComputeInfo::EM_Fragment},
    {"GLCompute", ComputeInfo::EM_GLCompute},
    {"Geometry", ComputeInfo::EM_Geometry},
    {"TessellationControl", ComputeInfo::EM_TessellationControl},
    {"TessellationEvaluation", ComputeInfo::EM_TessellationEvaluation},
    {"Frame", ComputeInfo::EM_Frame},
    {"Ray", ComputeInfo::EM_Ray},
};

unsigned namedOperandCount(const Module &M, StringRef Name) {
  const NamedMDNode *N = M.getNamedMetadata(Name);
  return N ? N->getNumOperands() : 0;
}
} // namespace

ComputeInfo::API ComputeInfo::GetModuleAPI(const Module &M) {
  // A key counts by being present, even with no operands. For example, a module with "hsa.kernels"
  // and "#rs_export_func" is HSA, because that key is tested first.
  for (const APIKey &Key : APIKeys)
    if (M.getNamedMetadata(Key.Name))
      return Key.Api;
  return API_None;
}

unsigned ComputeInfo::GetExecutionModelByName(StringRef Name) {
  // The whole name must match, including case: "vertex" gives EM_None.
  for (const ExecutionModelName &E : ExecutionModels)
    if (Name == E.Name)
      return E.Model;
  return EM_None;
}

//===----------------------------------------------------------------------===//
// The scan
//===----------------------------------------------------------------------===//

void ComputeInfo::clearState() {
  // The kernel lists and global numbers hold pointers into the module scanned last. Kept for the
  // next one, they could dangle or match an unrelated object at a reused address, so a new member
  // of this kind has to be cleared here too.
  mPossibleASCache.clear();
  mKernels.clear();
  mKernelSlots.clear();
  mKernelSlotsFor = 0;
  mEnqueuedKernels.clear();
  mForeachKernels.clear();
  mInvokableFunctions.clear();
  mGlobalUseCache.clear();
  mCallReachCache.clear();
  mSpillCache.clear();
  mImageIntCoordsCache.clear();
  mSamplerIntCoordsCache.clear();
  mOriginalPointerCache.clear();
  mBufferSpillCache.clear();
  mDynamicUseCache.clear();
  mStackSizeCache.clear();
  mRequiredWGSizes.clear();
  mAlignmentCache.clear();
  mGlobalIndices.clear();
  mRSAddressSpaceCache.clear();
  mUnresolvedExportCount = 0;
  mAPI = API_None;
  mExecutionModel = EM_None;
  mAllocaRestrictCache.clear();
  mHasRSGlobalRuntimeInfo = false;
  mBuiltinVariableCache.clear();
  mInterfaceBlocks11.clear();
  mInterfaceBlocks12.clear();
  mDemangledNames.clear();
  mDemangledModule = nullptr;
  mDemangledNamedValues = 0;
  mModule = nullptr;
  mStackInProgress.clear();
  mAlignmentTentative.clear();
  mPossibleASTentative.clear();
}

bool ComputeInfo::runOnModule(Module &M) {
  clearState();
  mModule = &M;
  mAPI = GetModuleAPI(M);
  switch (mAPI) {
  case API_OpenCL:
    scanOpenCL(M);
    break;
  case API_HSA:
    scanHSA(M);
    break;
  case API_RenderScript:
    scanRenderScript(M);
    break;
  case API_GLSL:
    scanGraphics(M);
    break;
  case API_None:
    // Nothing to compile: no entry points, and every query answers no.
    break;
  }
  // Slots count from 1, and a kernel listed twice keeps its first: for the list a, b, a the slots
  // are a = 1 and b = 2. This has to follow the scan, because the OpenCL scan sorts the list.
  for (unsigned I = 0, E = mKernels.size(); I != E; ++I)
    mKernelSlots.try_emplace(mKernels[I], I + 1);
  mKernelSlotsFor = mKernels.size();
  return false;
}

void ComputeInfo::numberAddressSpace1Globals(Module &M) {
  unsigned Next = 0;
  // Numbers follow module order and unused globals leave no gap: with a used, b unused and c used,
  // a gets 0 and c gets 1. Adding, removing or reordering globals therefore shifts the numbers.
  for (GlobalVariable &G : M.globals())
    if (!G.use_empty() && G.getType()->getAddressSpace() == 1)
      mGlobalIndices[&G] = Next++;
}

void ComputeInfo::readKernelList(Module &M, StringRef ListName,
                                 bool ValueNamedKeys) {
  const NamedMDNode *List = M.getNamedMetadata(ListName);
  if (!List)
    return;
  // Each node holds the kernel first and its properties after it. A node without a function is
  // skipped whole, while a malformed property costs only itself.
  for (const MDNode *Node : List->operands()) {
    if (!Node || Node->getNumOperands() == 0)
      continue;
    Function *F = computeinfo::getWrappedFunction(Node->getOperand(0));
    if (!F)
      continue;
    mKernels.push_back(F);
    for (unsigned I = 1, E = Node->getNumOperands(); I != E; ++I) {
      const auto *Prop = dyn_cast_or_null<MDNode>(Node->getOperand(I).get());
      // A work-group size property is a key followed by three sizes, so other lengths can't be
      // one.
      if (!Prop || Prop->getNumOperands() != 4)
        continue;
      StringRef Key;
      if (ValueNamedKeys) {
        // Here the key is the name of a value, not a string. An operand that isn't a value leaves
        // Key empty, and the comparison below rejects it.
        if (const auto *VM =
                dyn_cast_or_null<ValueAsMetadata>(Prop->getOperand(0).get()))
          Key = VM->getValue()->getName();
      } else {
        Key = computeinfo::getString(Prop->getOperand(0));
      }
      // A size hint is only a hint: the host may launch any other size, so
      // it never makes a size required.
      if (Key != "reqd_work_group_size")
        continue;
      auto *X = mdconst::dyn_extract_or_null<ConstantInt>(Prop->getOperand(1));
      auto *Y = mdconst::dyn_extract_or_null<ConstantInt>(Prop->getOperand(2));
      auto *Z = mdconst::dyn_extract_or_null<ConstantInt>(Prop->getOperand(3));
      // Tested before the map is touched, since operator[] below would create an entry for a
      // kernel with an incomplete size.
      if (!X || !Y || !Z)
        continue;
      // If a kernel has several such properties, the last complete one wins.
      ReqWGSize &Size = mRequiredWGSizes[F];
      Size.x = static_cast<unsigned>(X->getZExtValue());
      Size.y = static_cast<unsigned>(Y->getZExtValue());
      Size.z = static_cast<unsigned>(Z->getZExtValue());
    }
  }
}

void ComputeInfo::scanOpenCL(Module &M) {
  numberAddressSpace1Globals(M);
  if (const NamedMDNode *Enqueued =
          M.getNamedMetadata("opencl.enqueued_kernels")) {
    for (const MDNode *Node : Enqueued->operands())
      if (Node && Node->getNumOperands() != 0)
        if (Function *F = computeinfo::getWrappedFunction(Node->getOperand(0)))
          mEnqueuedKernels.push_back(F);
  }
  readKernelList(M, "opencl.kernels", /*ValueNamedKeys=*/false);
  // Makes the kernel order independent of the metadata order. The enqueued list is not sorted and
  // keeps the order of its nodes.
  std::stable_sort(mKernels.begin(), mKernels.end(),
                   [](const Function *A, const Function *B) {
                     return A->getName() < B->getName();
                   });
}

void ComputeInfo::scanHSA(Module &M) {
  // Unlike the OpenCL scan, this keeps the kernels in metadata order.
  readKernelList(M, "hsa.kernels", /*ValueNamedKeys=*/true);
  numberAddressSpace1Globals(M);
}

void ComputeInfo::scanRenderScript(Module &M) {
  unsigned Names = 0;
  auto Collect = [&](StringRef ListName, std::vector<Function *> &Into) {
    const NamedMDNode *List = M.getNamedMetadata(ListName);
    if (!List)
      return;
    for (const MDNode *Node : List->operands()) {
      // Counted before the checks, so a malformed node also ends up as unresolved.
      ++Names;
      if (!Node || Node->getNumOperands() == 0)
        continue;
      if (Function *F =
              M.getFunction(computeinfo::getString(Node->getOperand(0)))) {
        // A function named in both lists enters mKernels twice, which keeps the subtraction below
        // right; its slot comes from the first entry.
        mKernels.push_back(F);
        Into.push_back(F);
      }
    }
  };
  Collect("#rs_export_func", mInvokableFunctions);
  Collect("#rs_export_foreach_name", mForeachKernels);
  // Both lists together: five nodes of which three name a function in the module leave 2. It
  // relies on mKernels having been empty before the first Collect.
  mUnresolvedExportCount = Names - static_cast<unsigned>(mKernels.size());

  // A listed name names the global that has it: global names are unique, so
  // the first entry of that text is the global's position.
  auto FirstPositions = [&](StringRef ListName) {
    StringMap<unsigned> Positions;
    if (const NamedMDNode *List = M.getNamedMetadata(ListName)) {
      for (unsigned I = 0, E = List->getNumOperands(); I != E; ++I) {
        const MDNode *Node = List->getOperand(I);
        if (Node && Node->getNumOperands() != 0)
          Positions.try_emplace(computeinfo::getString(Node->getOperand(0)), I);
      }
    }
    return Positions;
  };
  StringMap<unsigned> Exported = FirstPositions("#rs_export_var");
  StringMap<unsigned> Extra = FirstPositions("#rs_extra_export_var");
  // Extra globals are numbered after all exported nodes, including duplicates and names no global
  // has. With 4 exported nodes, extra position 2 becomes number 6.
  unsigned ExportCount = namedOperandCount(M, "#rs_export_var");

  for (GlobalVariable &G : M.globals()) {
    StringRef Name = G.getName();
    // These globals get neither a number nor a list entry.
    if (Name.startswith(".") &&
        (Name.endswith("_KeyA") || Name.endswith("_KeyC")))
      continue;
    auto It = Exported.find(Name);
    // The exported list is asked first, so a name in both lists keeps its exported number.
    if (It != Exported.end()) {
      mGlobalIndices[&G] = It->second;
      continue;
    }
    It = Extra.find(Name);
    if (It != Extra.end()) {
      mGlobalIndices[&G] = ExportCount + It->second;
      continue;
    }
    // Every global the kernel stream describes needs a number; an unlisted
    // one is listed now, so the stream and the numbers agree.
    NamedMDNode *ExtraList = M.getOrInsertNamedMetadata("#rs_extra_export_var");
    // Read before the node is added, so it equals the index that node will have. With 4 exported
    // and 2 extra nodes, this global gets 6 and the next unlisted one 7.
    unsigned Position = ExtraList->getNumOperands();
    mGlobalIndices[&G] = ExportCount + Position;
    ExtraList->addOperand(
        MDNode::get(M.getContext(), MDString::get(M.getContext(), Name)));
    Extra.try_emplace(Name, Position);
  }

  const NamedMDNode *RuntimeInfo =
      M.getNamedMetadata("#rs_global_runtime_info");
  mHasRSGlobalRuntimeInfo = RuntimeInfo && RuntimeInfo->getNumOperands() != 0;
}

void ComputeInfo::buildInterfaceBlocks(Module &M, unsigned AddrSpace,
                                       InterfaceBlockMap &Groups) {
  // Keyed by identity, as the groups are; the walk order does not matter
  // because every member of a key lands in the same group.
  std::map<const GlobalVariable *, unsigned> Keys;
  for (const GlobalVariable &G : M.globals()) {
    if (G.getType()->getAddressSpace() != AddrSpace)
      continue;
    // Zero means no group. It stays for a global without a tuple, with a tuple of one operand, or
    // with a key that doesn't parse.
    unsigned Key = 0;
    if (const MDNode *Tuple = computeinfo::getModuleVariableTuple(&G))
      if (Tuple->getNumOperands() > 1)
        Key = computeinfo::parseDecimal(Tuple->getOperand(1));
    if (Key != 0)
      Keys[&G] = Key;
  }
  for (const auto &Entry : Keys)
    Groups[Entry.second].push_back(Entry.first);
  for (auto &Group : Groups) {
    auto &Members = Group.second;
    bool AnyUsed =
        std::any_of(Members.begin(), Members.end(),
                    [](const GlobalVariable *G) { return !G->use_empty(); });
    // One used member keeps the whole group, unused members included. A group without any keeps
    // its key but has an empty list, so readers must allow for that.
    if (!AnyUsed) {
      Members.clear();
      continue;
    }
    // Keys is walked in address order, which can change from run to run; sorting by name makes the
    // member order repeatable.
    std::stable_sort(Members.begin(), Members.end(),
                     [](const GlobalVariable *A, const GlobalVariable *B) {
                       return A->getName() < B->getName();
                     });
  }
}

void ComputeInfo::scanGraphics(Module &M) {
  mKernels.clear();
  const NamedMDNode *EntryPoints = M.getNamedMetadata("SPV.EntryPoints");
  if (EntryPoints)
    for (const MDNode *Node : EntryPoints->operands())
      if (Node && Node->getNumOperands() != 0)
        if (Function *F = computeinfo::getWrappedFunction(Node->getOperand(0)))
          mKernels.push_back(F);
  // Added after the listed entry points, so it is the front kernel only when none of them
  // resolved. If it is listed as well, it appears twice.
  if (Function *Main = M.getFunction("glsl_main"))
    mKernels.push_back(Main);

  if (const NamedMDNode *WGSize =
          M.getNamedMetadata("GLSL.API.work_group_size")) {
    // The size goes to the first kernel alone, so the list must be filled before this point.
    if (WGSize->getNumOperands() != 0 && !mKernels.empty()) {
      const MDNode *Tuple = WGSize->getOperand(0);
      ReqWGSize Size;
      unsigned *Dims[] = {&Size.x, &Size.y, &Size.z};
      // A tuple with fewer than three operands leaves the remaining dimensions as ReqWGSize
      // initializes them; text that isn't a number gives 0.
      for (unsigned I = 0; I != 3 && I < Tuple->getNumOperands(); ++I)
        *Dims[I] = computeinfo::parseDecimal(Tuple->getOperand(I));
      mRequiredWGSizes[mKernels.front()] = Size;
    }
  }

  // The two address spaces are grouped apart, so the same key in both makes two separate groups.
  buildInterfaceBlocks(M, 11, mInterfaceBlocks11);
  buildInterfaceBlocks(M, 12, mInterfaceBlocks12);

  mExecutionModel = EM_None;
  // An "SPV.EntryPoints" node, even an empty one, rules out the shader type below, so the model
  // then stays EM_None.
  if (EntryPoints) {
    if (EntryPoints->getNumOperands() != 0) {
      const MDNode *First = EntryPoints->getOperand(0);
      // Operand 0 is the function, so properties start at 1. Only the first entry point is
      // consulted, and its first "ExeModel" decides, even if the name is unknown and gives
      // EM_None.
      for (unsigned I = 1, E = First->getNumOperands(); I < E; ++I) {
        const auto *Prop = dyn_cast_or_null<MDNode>(First->getOperand(I).get());
        if (!Prop || Prop->getNumOperands() < 2 ||
            computeinfo::getString(Prop->getOperand(0)) != "ExeModel")
          continue;
        mExecutionModel = GetExecutionModelByName(
            computeinfo::getString(Prop->getOperand(1)));
        break;
      }
    }
  } else if (const NamedMDNode *Shader =
                 M.getNamedMetadata("glsl.shader_type")) {
    if (Shader->getNumOperands() != 0 &&
        Shader->getOperand(0)->getNumOperands() != 0)
      mExecutionModel = GetExecutionModelByName(
          computeinfo::getString(Shader->getOperand(0)->getOperand(0)));
  }
}
