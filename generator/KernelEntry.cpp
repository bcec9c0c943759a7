//===- KernelEntry.cpp - Kernel set-up, prologue and arguments ------------===//
//
// Everything done for a kernel before and while its body is translated: the
// local globals and scratch it needs, its dispatch mode, the work-item input
// registers and work-group constants of the prologue, the globals it uses,
// its argument entries and the decode of the local ids.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"
#include "generator/CallLowering.h"
#include "generator/WorkGroupTaskFit.h"
#include "platform/kvt/VxIntrinsics.h"
#include "utility/ByValueArguments.h"
#include "utility/KernelList.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MathExtras.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace {

// Bits of the work-item input mask, one per input slot.
enum : uint32_t {
  // The slot number is the shift count, so the bit tested in allocateWorkItemInputs and the index
  // into mWorkItemInputs come from the same constant and cannot drift apart.
  LocalX = 1u << VX_SPECIAL_LOCAL_ID_X,
  LocalY = 1u << VX_SPECIAL_LOCAL_ID_Y,
  LocalZ = 1u << VX_SPECIAL_LOCAL_ID_Z,
  GroupX = 1u << VX_SPECIAL_GROUP_ID_X,
  GroupY = 1u << VX_SPECIAL_GROUP_ID_Y,
  GroupZ = 1u << VX_SPECIAL_GROUP_ID_Z,
  AllLocal = LocalX | LocalY | LocalZ,
  AllGroup = GroupX | GroupY | GroupZ,
  LocalXY = LocalX | LocalY,
  AllInputs = AllLocal | AllGroup,
  // Not inputs: the global ids formed from them.
  GlobalX = 1u << VX_SPECIAL_GLOBAL_ID_X,
  // The Y and Z bits are reached by shifting the X bit, so the three global id slots must stay
  // consecutive. SetUpPrologue and inputsOfIdQuery shift in the same way.
  AllGlobal = GlobalX | GlobalX << 1 | GlobalX << 2,
};

// Swizzle .xyyy of buffer-address registers.
const uint16_t SwizzleXYYY = 0 | (1 << 3) | (1 << 6) | (1 << 9);

// SetUpKernel sorts by this test: globals with scalar elements go before those with vector
// elements.
bool hasVectorElement(const GlobalVariable *G) {
  return Utility::GetArrayElementType(G->getValueType())->isVectorTy();
}

// A null list, an index past the end, a null operand and an operand that is not a string all give
// an empty string, so callers can compare the result without testing for absence first.
StringRef mdStringAt(const MDNode *List, unsigned I) {
  if (!List || I >= List->getNumOperands())
    return StringRef();
  if (auto *S = dyn_cast_or_null<MDString>(List->getOperand(I).get()))
    return S->getString();
  return StringRef();
}

// Value is written only on success. SetUpKernelArguments and ReadRequiredGlobalSizes depend on the
// result to tell a missing entry from a zero one. The integer is zero-extended, so an i32 of -1
// reads as 4294967295.
bool mdIntAt(const MDNode *List, unsigned I, uint64_t &Value) {
  if (!List || I >= List->getNumOperands())
    return false;
  auto *C = mdconst::dyn_extract_or_null<ConstantInt>(List->getOperand(I));
  if (!C)
    return false;
  Value = C->getZExtValue();
  return true;
}

// Returns a calloc'd string that the holder must release with free. Empty text gives an allocated
// "", not null, so a null name in a kernel argument entry means that no metadata was read for it.
char *copyText(StringRef Text) {
  // The one extra zeroed byte is the terminator, since a StringRef need not end in one.
  char *Copy = static_cast<char *>(calloc(Text.size() + 1, 1));
  if (!Copy)
    report_fatal_error("Out of memory!");
  // An empty StringRef may hold a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!Text.empty())
    memcpy(Copy, Text.data(), Text.size());
  return Copy;
}

} // namespace

// Settles what depends on the whole kernel: its local globals, its shared size and its dispatch
// mode. computeInputMask, SetUpPrologue and SetUpKernelArguments read mDispatchMode and the
// required size, so those must be set here before they run.
void VarnexGenerator::SetUpKernel(const Function &Kernel) {
  const Module &M = *Kernel.getParent();
  mCurrentIsEnqueued = psCI->isEnqueued(&Kernel);
  psCI->GetRequiredWGSize(&Kernel, mRequiredWGSize[0], mRequiredWGSize[1],
                          mRequiredWGSize[2]);

  uint32_t Need = 0;
  mLocalGlobals.clear();
  for (const GlobalVariable &G : M.globals()) {
    if (G.getAddressSpace() != 3 || !psCI->IsGlobalUsedBy(&G, &Kernel))
      continue;
    mLocalGlobals.push_back(&G);
    // Each global is rounded up to four on its own before it is added, so sizes of 3 and 5 need 4
    // + 8 = 12, not 8.
    Need += alignTo(Utility::GetNumElements(G.getValueType()), 4);
  }
  if (!mLocalGlobals.empty()) {
    mHasSharedRegisterLocals = true;
    // Globals of vector elements keep their order after all others.
    std::stable_sort(mLocalGlobals.begin(), mLocalGlobals.end(),
                     [](const GlobalVariable *A, const GlobalVariable *B) {
                       bool VA = hasVectorElement(A), VB = hasVectorElement(B);
                       // Two vector globals compare as equal here, and the stable sort then leaves
                       // them in module order. The others go by ascending element count: sizes 8,
                       // vector, 2 become 2, 8, vector.
                       if (VA || VB)
                         return !VA && VB;
                       return Utility::GetNumElements(A->getValueType()) <
                              Utility::GetNumElements(B->getValueType());
                     });
  }

  mCurrentFunction = CreateVarnexFunction(&Kernel);

  uint32_t Extra = 0;
  if (psCI->FunctionRequiresBarrierCoefficients(Kernel)) {
    mBarrierCoefficientTemp = NewTempOperand(VXFMT_S32, 1);
    VarnexOperand Op;
    Op.RegisterType = VRT_Memory;
    Op.Format = VXFMT_S32;
    Op.ComponentCount = 2;
    // The pair starts at the current counter, so the register is read before the counter is raised
    // below. A counter of 6 gives register 6 and leaves 8 for the next user.
    Op.Register = mRegisterCounters[GRF_Shared];
    Op.Swizzle = VX_SWIZZLE_XXXX;
    Op.Qualifier = static_cast<uint8_t>(mInputLayout.size());
    mBarrierCoefficientShared = newOwnedOperand(Op);
    mRegisterCounters[GRF_Shared] += 2;
  }
  if (isGraphicsModule())
    Extra += SetUpGraphicsLayout(Kernel);
  if (psCI->mAPI == ComputeInfo::API_OpenCL)
    Extra += CreateWorkGroupFunctionScratch(Kernel);

  // The alignment comes first so that the total counts from a whole group of four. With the
  // counter at 8, Need at 12 and no Extra, the size is 8 + 4 + 12 = 24.
  AlignRegisterCounter(GRF_Shared, 4);
  mKernelSharedSize = mRegisterCounters[GRF_Shared] + 4 + Need + Extra;

  const auto &Options = mTargetMachine->getOptions();
  // This is the default for a kernel without a required size. Mode 2 hands the kernel one flat
  // local index that DecodeLocalIds splits; mode 1 delivers the ids themselves, with Z packed into
  // the Y register.
  mDispatchMode = Options.WorkGroupsSpanTasks ? 2 : 1;
  // A graphics entry's dispatch is the driver's: no fit test.
  if (hasRequiredWGSize() && !isGraphicsModule()) {
    WorkGroupDescriptor D;
    // Widening the first factor makes the whole product 64-bit. A size of 65536 x 65536 x 1 would
    // come out as 0 in 32-bit arithmetic and seem to fit.
    D.SizeX =
        uint64_t(mRequiredWGSize[0]) * mRequiredWGSize[1] * mRequiredWGSize[2];
    D.RequiredX = mRequiredWGSize[0];
    D.RequiredY = mRequiredWGSize[1];
    D.RequiredZ = mRequiredWGSize[2];
    D.SharedSize = mKernelSharedSize;
    // The size of a local buffer argument is known only when the host sets it, so one that the
    // kernel uses replaces the computed size with a fixed 4096. An unused one changes nothing.
    for (const Argument &A : Kernel.args())
      if (auto *PT = dyn_cast<PointerType>(A.getType()))
        if (PT->getAddressSpace() == 3 && !A.use_empty())
          D.SharedSize = 4096;
    D.BarrierCoefficients =
        psCI->FunctionRequiresBarrierCoefficients(Kernel) ? 0 : 0xFFFFFFFFu;
    // With a required size the fit test decides alone and overrides the default from
    // WorkGroupsSpanTasks. An enqueued kernel gets mode 2 without being tested.
    mDispatchMode = mCurrentIsEnqueued || WorkGroupExceedsTask(D) ? 2 : 1;
  } else if (mCurrentIsEnqueued) {
    // Enqueued kernels need mode 2 here as well, because SetUpKernelArguments applies
    // OffsetChildGroupIds in that mode alone.
    mDispatchMode = 2;
  }
}

namespace {
// Matches by the prefix of the demangled name. The barrier shares that prefix but is left out, so
// a call to it does not by itself ask for the local ids.
bool isWorkGroupCollective(const Function &F) {
  StringRef Name = Utility::DemangleFunctionName(F.getName(), false, nullptr);
  return Name.startswith("work_group_") && Name != "work_group_barrier";
}
} // namespace

// The table is built from mModule on the first call and kept, so later kernels of the same
// generator reuse it and mModule must be set before the first call.
const Utility::KernelNodes &VarnexGenerator::kernelNodes() {
  if (!mKernelNodes)
    mKernelNodes = std::make_unique<Utility::KernelNodes>(*mModule);
  return *mKernelNodes;
}

namespace {
// What calls of a function need of the work-item inputs.
enum class InputReader { None, Collective, AsyncCopy, Id };

// Id is written only for llvm. functions and has a meaning for the caller only when the result is
// InputReader::Id. A function with a body is not a collective whatever its name, since
// computeInputMask walks into that body and finds the calls made there.
InputReader inputReader(const Function &F, kvt::VxIntrinsic &Id) {
  if (!F.getName().startswith("llvm."))
    return F.isDeclaration() && isWorkGroupCollective(F)
               ? InputReader::Collective
               : InputReader::None;
  Id = kvt::getVxIntrinsic(&F);
  if (Id == kvt::zrc_asynccopy)
    return InputReader::AsyncCopy;
  if (Id == kvt::zrc_ugetglobalid || Id == kvt::zrc_ugetgroupid ||
      Id == kvt::zrc_ugetlocalid)
    return InputReader::Id;
  return InputReader::None;
}

// The inputs one call of an id query Id needs.
uint32_t inputsOfIdQuery(kvt::VxIntrinsic Id, const CallInst &Call) {
  // Dim stays null both for a call without arguments and for one whose dimension is not a
  // constant; the two cases share the answer Any.
  const auto *Dim =
      Call.arg_size() ? dyn_cast<ConstantInt>(Call.getArgOperand(0)) : nullptr;
  static const uint32_t Global[3] = {LocalX | GroupX, LocalY | GroupY,
                                     LocalZ | GroupZ};
  static const uint32_t Group[3] = {GroupX, GroupY, GroupZ};
  static const uint32_t Local[3] = {LocalX, LocalY, LocalZ};
  const uint32_t *Row = Id == kvt::zrc_ugetglobalid  ? Global
                        : Id == kvt::zrc_ugetgroupid ? Group
                                                     : Local;
  uint32_t Any = Id == kvt::zrc_ugetglobalid  ? uint32_t(LocalXY | AllGroup)
                 : Id == kvt::zrc_ugetgroupid ? uint32_t(AllGroup)
                                              : uint32_t(AllLocal);
  bool IsGlobal = Id == kvt::zrc_ugetglobalid;
  if (!Dim)
    return Any | (IsGlobal ? uint32_t(AllGlobal) : 0u);
  if (Dim->getZExtValue() < 3) {
    // A global id query also sets the bit of its own result. Dimension 1 gives LocalY | GroupY |
    // GlobalX << 1, so SetUpPrologue allocates both inputs and makes a temporary for the sum.
    unsigned D = Dim->getZExtValue();
    return Row[D] | (IsGlobal ? GlobalX << D : 0);
  }
  // A constant dimension of 3 or more names no work-item register, so it asks for none.
  return 0;
}
} // namespace

// One walk over the module fills two maps keyed by the calling function: mNamedByCalls holds the
// functions its calls name, and mInputsOfCalls the inputs its own direct calls need. It runs once
// per generator, so calls added to the module afterwards are not seen.
void VarnexGenerator::indexCalls() {
  if (mCallsIndexed)
    return;
  mCallsIndexed = true;
  for (const Function &F : *mModule) {
    kvt::VxIntrinsic Id = kvt::not_intrinsic;
    InputReader Reader = InputReader::None;
    bool Classified = false;
    for (const User *U : F.users()) {
      const auto *Call = dyn_cast<CallBase>(U);
      if (!Call)
        continue;
      // The holder is recorded before the test for a direct call. A function that is merely passed
      // as an argument therefore joins the list too, and computeInputMask follows it as though it
      // were called.
      const Function *Holder = Call->getFunction();
      auto &Named = mNamedByCalls[Holder];
      // F's calls are all met in this walk: one entry per holder is enough.
      if (Named.empty() || Named.back() != &F)
        Named.push_back(&F);
      const auto *Direct = dyn_cast<CallInst>(Call);
      if (!Direct || Direct->getCalledFunction() != &F)
        continue;
      // Classifying waits for the first direct call and is then reused, so a function's name is
      // demangled at most once however many calls it has.
      if (!Classified) {
        Reader = inputReader(F, Id);
        Classified = true;
      }
      if (Reader == InputReader::Collective || Reader == InputReader::AsyncCopy)
        mInputsOfCalls[Holder] |= AllLocal;
      else if (Reader == InputReader::Id)
        mInputsOfCalls[Holder] |= inputsOfIdQuery(Id, *Direct);
    }
  }
}

// Gathers the inputs for mCurrentKernel by following the index of calls from it. The result may
// hold Global bits, which SetUpPrologue turns into temporaries instead of input registers.
uint32_t VarnexGenerator::computeInputMask() {
  const auto &Options = mTargetMachine->getOptions();
  bool Mode2 = mDispatchMode == 2;
  // With preset constants the mask is fixed and the calls are not examined. Mode 1 leaves out
  // LocalZ because SetUpPrologue then makes Z a temporary that is unpacked from Y.
  if (Options.PresetWorkGroupConstants)
    return Mode2 ? uint32_t(AllInputs) : uint32_t(LocalXY | AllGroup);

  // Mode 2 takes all three local registers even if one is read: DecodeLocalIds does nothing when
  // any of them is missing, and X would then still hold the flat index.
  uint32_t Mask = Mode2 ? uint32_t(AllLocal) : 0;
  // The linear id of rsRand's state and of printf and __rsDebug records.
  if (isRenderScriptModule())
    for (const char *Name : {"rsRand", "printf", "__rsDebug"})
      if (psCI->FunctionUsesDemangledFunction(*mCurrentKernel, Name))
        Mask |= LocalXY | AllGroup;
  // GetGroupEdgeOperand compares the group id of a dimension with the last group, so the group ids
  // are needed even if the kernel does not query them.
  if (Options.EnableCoefficientUpdate)
    Mask |= AllGroup;
  // The calls made in the kernel and every function it reaches. The
  // collectives index the shared area by the flat local id, so they need
  // every local id even where the kernel reads none itself.
  indexCalls();
  // Seen admits each function once, which ends the walk on recursive calls and keeps shared
  // helpers from being visited again. If the kernel calls a helper that asks for local id 2, the
  // helper's entry adds LocalZ to the kernel's mask.
  SmallPtrSet<const Function *, 8> Seen;
  SmallVector<const Function *, 8> Work{mCurrentKernel};
  Seen.insert(mCurrentKernel);
  while (!Work.empty()) {
    const Function *F = Work.pop_back_val();
    // lookup gives 0 for a function without an entry and does not insert one.
    Mask |= mInputsOfCalls.lookup(F);
    auto It = mNamedByCalls.find(F);
    if (It != mNamedByCalls.end())
      for (const Function *Callee : It->second)
        if (Seen.insert(Callee).second)
          Work.push_back(Callee);
  }
  return Mask;
}

// The order of the table is the order of allocation: local ids come from the GRF_Input13 file and
// group ids from GRF_Shared, each X before Y before Z. The slot of an input whose bit is clear is
// left alone, and later code tests slots for null.
void VarnexGenerator::allocateWorkItemInputs(uint32_t Mask) {
  static const struct {
    uint32_t Bit;
    VarnexSpecialRegister Slot;
    unsigned File;
  } Order[] = {{LocalX, VX_SPECIAL_LOCAL_ID_X, GRF_Input13},
               {GroupX, VX_SPECIAL_GROUP_ID_X, GRF_Shared},
               {LocalY, VX_SPECIAL_LOCAL_ID_Y, GRF_Input13},
               {GroupY, VX_SPECIAL_GROUP_ID_Y, GRF_Shared},
               {LocalZ, VX_SPECIAL_LOCAL_ID_Z, GRF_Input13},
               {GroupZ, VX_SPECIAL_GROUP_ID_Z, GRF_Shared}};
  for (const auto &Row : Order)
    if (Mask & Row.Bit)
      mWorkItemInputs[Row.Slot] =
          AllocateRegisterOperand(Row.File, VXFMT_U32, 1);
}

// Binds the kernel's inputs to registers, then replaces those work-group constants whose values
// are known with immediates, and last places the globals. It emits no decode of the ids;
// SetUpKernelArguments does that from the operands made here.
void VarnexGenerator::SetUpPrologue(Module &M) {
  mCurrentFunction = CreateVarnexFunction(mCurrentKernel);
  const auto &Options = mTargetMachine->getOptions();
  // Other graphics stages have no work-items to decode.
  if (isGraphicsModule() &&
      psCI->mExecutionModel != ComputeInfo::EM_GLCompute) {
    SetUpGraphicsEntry();
    SetUpModuleGlobals();
    return;
  }

  uint32_t Mask = computeInputMask();
  bool ZFromY = false;
  // In mode 1 the Y register carries Z in its upper half. A request for Z is therefore changed
  // into one for Y plus a temporary, which SetUpKernelArguments fills. A mask of LocalZ alone ends
  // up as LocalY with ZFromY set.
  if (mDispatchMode == 1) {
    if (Options.PresetWorkGroupConstants) {
      ZFromY = true;
    } else if (Mask & (LocalY | LocalZ)) {
      Mask |= LocalY;
      if (Mask & LocalZ) {
        Mask &= ~LocalZ;
        ZFromY = true;
      }
    }
  }
  // The Global bits are masked off because global ids are computed, not delivered: they get the
  // temporaries made below.
  allocateWorkItemInputs(Mask & AllInputs);
  if (ZFromY)
    mWorkItemInputs[VX_SPECIAL_LOCAL_ID_Z] = NewTempOperand(VXFMT_U32, 1);
  for (unsigned D = 0; D < 3; ++D)
    if (Mask & (GlobalX << D))
      workItemInput(VX_SPECIAL_GLOBAL_ID_X, D) = NewTempOperand(VXFMT_U32, 1);

  // Every constant is given a register in id order before any is replaced below, so folding one
  // into an immediate does not renumber the others.
  for (unsigned Id = 0; Id < NumWorkGroupConstants; ++Id)
    mWorkGroupConstants[Id] =
        AllocateRegisterOperand(GRF_WorkGroupConstant, VXFMT_U32, 1);
  if (hasRequiredWGSize())
    for (unsigned D = 0; D < 3; ++D)
      workGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D) =
          GetImmediateOperand(mRequiredWGSize[D], VXFMT_U32);
  if (psCI->mAPI == ComputeInfo::API_OpenCL) {
    // A child's pieces carry their group offsets.
    if (!Options.EnableCoefficientUpdate && !mCurrentIsEnqueued)
      for (unsigned D = 0; D < 3; ++D)
        workGroupConstant(CL_WGCONST_GROUP_ID_OFFSET0, D) =
            GetImmediateOperand(0, VXFMT_U32);
    if (hasRequiredWGSize())
      ReadRequiredGlobalSizes();
  }
  if (isGraphicsModule()) {
    SetUpGraphicsEntry();
    // Slots per work-group; without a required size the driver's constant
    // says it.
    if (hasRequiredWGSize()) {
      // Rounded up, so a partly filled slot counts: a required size of 10 x 10 x 1 gives 100
      // work-items and 4 slots.
      uint32_t Slots = divideCeil(getFlatRequiredSize(), 32);
      workGroupConstant(CL_WGCONST_ENQUEUED_SLOTS_PER_WG) =
          GetImmediateOperand(Slots, VXFMT_U32);
    }
  }

  SetUpModuleGlobals();
  LayOutLocalGlobals();
  (void)M;
}

// Replaces global size, group count and global offset with immediates where the kernel's metadata
// states them. An entry counts only if it has exactly four operands, a known key and three
// integers; others are passed over.
void VarnexGenerator::ReadRequiredGlobalSizes() {
  const MDNode *Node = kernelNodes().node(mCurrentKernel);
  if (!Node)
    return;
  static const struct {
    const char *Key;
    CL_WGCONST FirstId;
  } Rows[] = {{"reqd_global_work_group_size", CL_WGCONST_GSIZE0},
              {"reqd_global_num_groups", CL_WGCONST_NUM_GROUPS0},
              {"reqd_global_work_group_offset", CL_WGCONST_GOFFSET0}};
  for (unsigned I = 1, E = Node->getNumOperands(); I < E; ++I) {
    auto *Entry = dyn_cast_or_null<MDNode>(Node->getOperand(I).get());
    if (!Entry || Entry->getNumOperands() != 4)
      continue;
    StringRef Key = mdStringAt(Entry, 0);
    for (const auto &Row : Rows) {
      if (Key != Row.Key)
        continue;
      uint64_t V[3];
      // All three values are read before any constant is replaced, so an entry with a bad operand
      // leaves its constants in their registers instead of folding some of them.
      if (!mdIntAt(Entry, 1, V[0]) || !mdIntAt(Entry, 2, V[1]) ||
          !mdIntAt(Entry, 3, V[2]))
        continue;
      for (unsigned D = 0; D < 3; ++D)
        workGroupConstant(Row.FirstId, D) =
            GetImmediateOperand(static_cast<uint32_t>(V[D]), VXFMT_U32);
    }
  }
}

// Gives each module global the current kernel uses an operand according to its address space.
// Globals the kernel does not use are skipped, so they take no registers or private memory here.
void VarnexGenerator::SetUpModuleGlobals() {
  bool RS = isRenderScriptModule();
  for (const GlobalVariable &G : mModule->globals()) {
    if (!psCI->IsGlobalUsedBy(&G, mCurrentKernel))
      continue;
    if (RS && SetUpRSModuleGlobal(G))
      continue;
    // Samplers and images of a graphics entry are its image/sampler pairs
    // in whichever space the front end declared them.
    if (isGraphicsModule() && isSamplerOrImageVariable(&G)) {
      SetUpGraphicsSampler(&G);
      continue;
    }
    switch (RS ? psCI->RSDecideAddressSpace(&G) : G.getAddressSpace()) {
    case 3:
      break; // placed with the local globals
    case 1:
      SetUpProgramGlobalOperand(&G);
      break;
    case 0: {
      VarnexOperand Op = immediateOffset(VX_SWIZZLE_XXXX);
      Op.Val = &G;
      if (psCI->IsAllocaRestrict(&G)) {
        // Numbers start at 1, so the first such array gets 1 and the second 2. Each has its own
        // index space beginning at 0 and does not advance mPrivateOffset.
        unsigned Number = 1 + mPrivateArrays.size();
        Op.Qualifier = static_cast<uint8_t>(Number);
        Op.Register = 0;
        mPrivateArrays[&G] = Number;
      } else {
        // Other private globals are stacked in one common area. With the offset at 0, a global of
        // 10 elements takes 0 to 9 and the next starts at 10. SetUpKernelArguments later starts
        // the stack after the last of them.
        Op.Register = mPrivateOffset;
        mPrivateOffset += Utility::GetNumElements(G.getValueType());
      }
      VarnexOperand *Address = SetValueOperand(&G, newOwnedOperand(Op));
      // The initial value is stored by emitted code, and Src is formed first because the
      // destination takes its format and component count. Without an initializer, or with an undef
      // one, nothing is stored.
      if (G.hasInitializer() && !isa<UndefValue>(G.getInitializer())) {
        const Constant *Init = G.getInitializer();
        VarnexOperand *Src = GetValueOperand(Init, VXFMT_UNTYPED, SignKeep);
        VarnexOperand *Dest = GetPrivateMemoryOperand(Address, Src->Format, 0);
        Dest->ComponentCount = Src->ComponentCount;
        copyFirstComponent(Dest, Src);
      }
      break;
    }
    case 2:
      SetUpConstantGlobal(&G);
      break;
    default:
      GetMappedGlobalOperand(&G);
      break;
    }
  }
  if (RS)
    makeRSAllocationArrays();
}

// Forms the address of a program-scope global as a shared base plus the global's offset. A second
// request for the same global returns the operand made by the first, so the addition is emitted
// once.
VarnexOperand *
VarnexGenerator::SetUpProgramGlobalOperand(const GlobalVariable *G) {
  if (VarnexOperand *Existing = FindValueOperand(G))
    return Existing;
  bool Agent = psCI->mAPI == ComputeInfo::API_HSA && IsAgentAllocatedGlobal(*G);
  // Base is a reference to the member, so the register allocated on first use below is kept and
  // serves every later global of the same kind. Agent globals under HSA have a base of their own.
  VarnexOperand *&Base = Agent ? mAgentBufferBase : mGlobalDataBase;
  unsigned Components = pointerComponents();
  if (!Base) {
    AlignRegisterCounter(GRF_ImageState, 4);
    Base = AllocateRegisterOperand(GRF_ImageState, VXFMT_S32, Components);
    Base->Swizzle = SwizzleXYYY;
    Base->Qualifier = 2;
    Base->PointerKind = VPK_Address;
  }
  VarnexOperand *Temp = NewTempOperand(VXFMT_S32, Components, G);
  Temp->PointerKind = VPK_Address;
  VarnexOperand *Address = SetValueOperand(G, Temp);
  auto It = mProgramGlobalOffsets.find(G);
  uint32_t Offset =
      It == mProgramGlobalOffsets.end() ? 0 : static_cast<uint32_t>(It->second);
  VarnexInst *I = EmitPointerAdd(Base, GetImmediateOperand(Offset, VXFMT_S32));
  SetVarnexInstDest(*this, I, Address);
  return Address;
}

// Local buffer arguments are placed after the mLocalMemorySize already taken. The value goes into
// a temporary, not an immediate operand, because emitLocalArgumentBase advances it in place for
// each argument.
VarnexOperand *VarnexGenerator::startLocalBase() {
  VarnexOperand *Base = NewTempOperand(VXFMT_U32, 1);
  copyFirstComponent(Base, GetImmediateOperand(mLocalMemorySize, VXFMT_U32));
  return Base;
}

// Sets one local pointer argument to the running base and then moves the base past its buffer.
// LocalBase counts components while the pointer counts elements of W components, and W must be a
// power of two for the mask and shift below. Arguments must come in the same order each time for
// the addresses to agree.
void VarnexGenerator::emitLocalArgumentBase(VarnexFunction *VF,
                                            const LocalArgumentBase &B,
                                            VarnexOperand *&LocalBase,
                                            bool FirstLocal) {
  if (!LocalBase)
    LocalBase = startLocalBase();
  VarnexOperand *Op = B.Pointer;
  // The pointer counts elements of W components: its base starts at a
  // whole element.
  uint32_t W = GetMemoryElementWidth(
      cast<PointerType>(B.Arg->getType())->getPointerElementType());
  // For the first argument the base is still the constant mLocalMemorySize, so an already aligned
  // start can be divided now: 16 with W of 4 gives 4, without the add, mask and shift.
  if (W > 1 && FirstLocal && mLocalMemorySize % W == 0) {
    copyFirstComponent(Op,
                       GetImmediateOperand(mLocalMemorySize / W, VXFMT_U32));
  } else if (W > 1) {
    // Rounds the base up to a multiple of W, then scales it. With W of 4 and a base of 10: 10 + 3
    // = 13, masked to 12, shifted to element 3. The rounded 12 stays in LocalBase, so the buffer's
    // size is added to its true start.
    VarnexOperand *Up[2] = {LocalBase, GetImmediateOperand(W - 1, VXFMT_U32)};
    EmitPlainInst(VF, VXOP_ADD, Up)->Dest = LocalBase;
    VarnexOperand *Align[2] = {LocalBase,
                               GetImmediateOperand(~(W - 1), VXFMT_U32)};
    EmitPlainInst(VF, VXOP_AND, Align)->Dest = LocalBase;
    VarnexOperand *Scale[2] = {LocalBase,
                               GetImmediateOperand(Log2_32(W), VXFMT_U32)};
    EmitPlainInst(VF, VXOP_LSHR, Scale)->Dest = GetComponentOperand(Op, 0);
  } else {
    copyFirstComponent(Op, LocalBase);
  }
  // The base moves only after the pointer has been taken. From 12, a buffer of 20 puts the next
  // argument at 32, before any rounding of its own.
  VarnexOperand *Sources[2] = {LocalBase, B.Size};
  EmitPlainInst(VF, VXOP_ADD, Sources)->Dest = LocalBase;
}

// Depends on the operands and on mLocalArgumentBases that SetUpKernelArguments records, so it must
// be called after that method even though its code executes earlier.
void VarnexGenerator::GenerateCoefficientUpdateTask(const Function *Task) {
  mCurrentFunction = CreateVarnexFunction(Task);
  VarnexFunction *VF = mCurrentFunction;
  // The task runs before the kernel's own prologue: it forms the local
  // bases again in the same registers.
  VarnexOperand *LocalBase = nullptr;
  // !LocalBase is evaluated before the callee fills LocalBase through the reference, so it is true
  // for the first argument alone.
  for (const LocalArgumentBase &B : mLocalArgumentBases)
    emitLocalArgumentBase(VF, B, LocalBase, !LocalBase);
  // Task arguments are matched to the kernel's by position and share their operands. Unused ones,
  // and those beyond the kernel's own count, get no operand here.
  for (const Argument &A : Task->args()) {
    if (A.use_empty() || A.getArgNo() >= mCurrentKernel->arg_size())
      continue;
    SetValueOperand(&A, GetValueOperand(mCurrentKernel->getArg(A.getArgNo()),
                                        VXFMT_UNTYPED, SignKeep));
  }
  TranslateFunction(*Task);
}

// Emits the code that must run ahead of the body and fills one host-visible entry per argument.
// Ids are decoded before the global ids are summed from them, and the body is translated last,
// when every operand it can ask for has its value.
void VarnexGenerator::SetUpKernelArguments() {
  VarnexFunction *VF = mCurrentFunction;
  const Function &Kernel = *mCurrentKernel;

  // The stack begins above the private globals, so SetUpModuleGlobals must have raised
  // mPrivateOffset before this.
  if (VF->StackOperand)
    copyFirstComponent(
        VF->StackOperand,
        GetImmediateOperand(mPrivateOffset, VF->StackOperand->Format));
  for (VarnexOperand *T :
       {mScratchTemps[0], mScratchTemps[1], mBarrierCoefficientTemp})
    if (T)
      copyFirstComponent(T, GetImmediateOperand(0, VXFMT_S32));

  const MDNode *Node = kernelNodes().node(&Kernel);
  const MDNode *AddrSpaces = nullptr, *Access = nullptr, *Types = nullptr,
               *TypeQuals = nullptr, *Names = nullptr;
  if (Node && Node->getNumOperands() > 4) {
    AddrSpaces =
        Utility::GetMetadataFromKernelNode(Node, "kernel_arg_addr_space");
    Access = Utility::GetMetadataFromKernelNode(Node, "kernel_arg_access_qual");
    Types = Utility::GetMetadataFromKernelNode(Node, "kernel_arg_type");
    TypeQuals =
        Utility::GetMetadataFromKernelNode(Node, "kernel_arg_type_qual");
    Names = Utility::GetMetadataFromKernelNode(Node, "kernel_arg_name");
  }
  // The five lists are used together or not at all. If one is missing, the entries keep what
  // ClassifyKernelArg found and their names stay null.
  bool HaveMetadata = AddrSpaces && Access && Types && TypeQuals && Names;

  unsigned Count = Kernel.arg_size();
  if (Count) {
    // The memory is zeroed, so Used, TypeQualifiers and the two strings read as 0 or null for an
    // argument that leaves the loop early.
    mKernelArguments = static_cast<VarnexKernelArgument *>(
        calloc(Count, sizeof(VarnexKernelArgument)));
    if (!mKernelArguments)
      report_fatal_error("Out of memory!");
    mKernelArgumentCount = Count;
    mRSArguments = isRenderScriptModule();
  }
  // Each list names itself first, then one entry per argument.
  for (const MDNode *List : {AddrSpaces, Access, Types, TypeQuals, Names})
    if (HaveMetadata && List->getNumOperands() < Count + 1) {
      // Clearing the flag limits this to one report and keeps the argument loop from reading the
      // short lists. Three arguments need at least four operands.
      InvalidateKernel("Kernel argument metadata has fewer entries than the "
                       "kernel has arguments");
      HaveMetadata = false;
    }

  VarnexOperand *LocalBase = nullptr;
  for (const Argument &A : Kernel.args()) {
    VarnexKernelArgument &E = mKernelArguments[A.getArgNo()];
    if (isRenderScriptModule()) {
      const RenderScriptHooks *RS = renderScriptHooks();
      if (!RS || !RS->ClassifyKernelArg(*this, A, E)) {
        InvalidateKernel("Unexpected argument found");
        break;
      }
    } else {
      ClassifyKernelArg(A, E);
    }
    // Skips the operand that holds the list's own name: argument 0 is at index 1.
    unsigned MD = A.getArgNo() + 1;
    auto *PT = dyn_cast<PointerType>(A.getType());
    if (HaveMetadata) {
      uint64_t AS = 0;
      // On failure the entry keeps the address space that classification took from the pointer
      // type.
      if (mdIntAt(AddrSpaces, MD, AS))
        E.AddressSpace = static_cast<uint32_t>(AS);
      StringRef Qual = mdStringAt(Access, MD);
      // Anything but the three known words gives 3, including an empty string from a missing
      // entry.
      E.AccessQualifier = Qual == "read_only"    ? 0
                          : Qual == "write_only" ? 1
                          : Qual == "read_write" ? 2
                                                 : 3;
      StringRef TypeQual = mdStringAt(TypeQuals, MD);
      StringRef TypeName = mdStringAt(Types, MD);
      // A by-value argument is a pointer only in the IR, so the pointer qualifiers are not
      // recorded for it.
      if (PT && !A.hasByValAttr()) {
        if (TypeQual.contains("const"))
          E.TypeQualifiers |= VX_ARG_TYPE_CONST;
        if (TypeQual.contains("restrict"))
          E.TypeQualifiers |= VX_ARG_TYPE_RESTRICT;
        if (TypeQual.contains("volatile"))
          E.TypeQualifiers |= VX_ARG_TYPE_VOLATILE;
      }
      if (TypeName.contains("pipe("))
        E.TypeQualifiers |= VX_ARG_TYPE_PIPE;
      E.Name = copyText(mdStringAt(Names, MD));
      E.TypeName = copyText(TypeName);
    }

    // The entry is already described for the host, but Used stays 0 and no operand is requested.
    if (A.use_empty())
      continue;
    // The pipeline gives a by-value argument that is not only read a copy
    // of the work-item's own; the one it reads in place is shared.
    if (A.hasByValAttr())
      if (const char *Failure = Utility::ByValueInPlaceFailure(A, psCI))
        InvalidateKernel(Failure);
    VarnexOperand *Op = GetValueOperand(&A, VXFMT_UNTYPED, SignKeep);
    E.FirstRegister = Op->Register;
    E.Components = Op->ComponentCount;
    E.Used = 1;
    if (!PT || PT->getAddressSpace() != 3) {
      mArgumentOperands.push_back(Op);
      continue;
    }
    // The host passes a local buffer's size in the argument register; the
    // kernel sees the running local base instead.
    VarnexOperand *FirstBase = LocalBase ? nullptr : startLocalBase();
    // Size must be copied before *Op is overwritten, since it is then the one operand left that
    // names the register filled by the host. Op itself is changed in place so that whoever already
    // holds the argument's operand sees the new pointer.
    VarnexOperand *Size = copyOperand(Op);
    VarnexOperand *Pointer = NewTempOperand(Op->Format, Op->ComponentCount);
    uint32_t Kind = Op->PointerKind;
    *Op = *Pointer; // the argument's value operand becomes the temporary
    // The assignment above also replaced Val and PointerKind with those of the bare temporary, so
    // both are put back.
    Op->Val = &A;
    Op->PointerKind = Kind;
    mArgumentOperands.push_back(Size);
    mLocalArgumentBases.push_back({&A, Op, Size});
    bool FirstLocal = FirstBase != nullptr;
    if (FirstLocal)
      LocalBase = FirstBase;
    emitLocalArgumentBase(VF, mLocalArgumentBases.back(), LocalBase,
                          FirstLocal);
    mHasSharedRegisterLocals = true;
  }

  if (mDispatchMode == 1) {
    VarnexOperand *Y = mWorkItemInputs[VX_SPECIAL_LOCAL_ID_Y];
    VarnexOperand *Z = mWorkItemInputs[VX_SPECIAL_LOCAL_ID_Z];
    // A temporary Z shows that SetUpPrologue chose to unpack it from Y. The shift must come before
    // the mask, which clears Z's bits in Y: 0x00020005 gives Z = 2, then Y = 5.
    if (Y && Z && Z->isTemporary()) {
      VarnexOperand *S1[2] = {Y, GetImmediateOperand(16, VXFMT_U32)};
      EmitPlainInst(VF, VXOP_LSHR, S1)->Dest = Z;
      VarnexOperand *S2[2] = {Y, GetImmediateOperand(0xFFFF, VXFMT_U32)};
      EmitPlainInst(VF, VXOP_AND, S2)->Dest = Y;
    }
  } else {
    // Both steps precede the global id sums below, which read the decoded local ids and, for an
    // enqueued kernel, the group ids already moved by their offset.
    DecodeLocalIds();
    if (mCurrentIsEnqueued)
      OffsetChildGroupIds();
  }
  // Global id = local size x group id + local id + global offset.
  for (unsigned D = 0; D < 3; ++D) {
    VarnexOperand *Global = workItemInput(VX_SPECIAL_GLOBAL_ID_X, D);
    if (!Global || !workItemInput(VX_SPECIAL_GROUP_ID_X, D) ||
        !workItemInput(VX_SPECIAL_LOCAL_ID_X, D))
      continue;
    // The multiplier is the full enqueued size even in a smaller last group, because the groups
    // before it were full. With size 8, group 3, local id 5 and offset 100 the result is 24 + 5 +
    // 100 = 129.
    VarnexOperand *S[3] = {workGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D),
                           workItemInput(VX_SPECIAL_GROUP_ID_X, D),
                           workItemInput(VX_SPECIAL_LOCAL_ID_X, D)};
    EmitPlainInst(VF, VXOP_MAD, makeArrayRef(S, 3))->Dest = Global;
    VarnexOperand *S2[2] = {Global, workGroupConstant(CL_WGCONST_GOFFSET0, D)};
    EmitPlainInst(VF, VXOP_ADD, S2)->Dest = Global;
  }
  if (isRenderScriptModule() &&
      psCI->FunctionUsesDemangledFunction(Kernel, "rsRand"))
    SetUpRSRand();

  TranslateFunction(Kernel);
}

// The flat local index is split with integer division and remainder, which
// is exact for every work-group shape; a float reciprocal is not once the
// divisor reaches 1024.
void VarnexGenerator::DecodeLocalIds() {
  VarnexFunction *VF = mCurrentFunction;
  VarnexOperand *X = mWorkItemInputs[VX_SPECIAL_LOCAL_ID_X],
                *Y = mWorkItemInputs[VX_SPECIAL_LOCAL_ID_Y],
                *Z = mWorkItemInputs[VX_SPECIAL_LOCAL_ID_Z];
  if (!X || !Y || !Z)
    return;
  VarnexOperand *Zero = GetImmediateOperand(0, VXFMT_U32);
  VarnexOperand *Flat = NewTempOperand(VXFMT_U32, 1);
  // X arrives holding the flat index, so it is saved before being cleared. The zeros matter: a
  // dimension of required size 1 is not written again below and keeps its 0.
  copyFirstComponent(Flat, X);
  copyFirstComponent(X, Zero);
  copyFirstComponent(Y, Zero);
  copyFirstComponent(Z, Zero);

  // A child launched as one piece of a range split at its ragged edge runs
  // groups of the piece's own local size, padded to whole slots.
  CL_WGCONST Sizes =
      mCurrentIsEnqueued ? CL_WGCONST_LAST_LSIZE0 : CL_WGCONST_ENQUEUED_LSIZE0;
  VarnexOperand *SX = workGroupConstant(Sizes, 0),
                *SY = workGroupConstant(Sizes, 1),
                *SZ = workGroupConstant(Sizes, 2);
  VarnexOperand *SXY = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *SXYZ = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *M1[2] = {SX, SY};
  EmitPlainInst(VF, VXOP_MUL, M1)->Dest = SXY;
  VarnexOperand *M2[2] = {SXY, SZ};
  EmitPlainInst(VF, VXOP_MUL, M2)->Dest = SXYZ;
  // Items past the end of the group leave here, before their index is split. A group of 3 x 5 x 2
  // has 30 items, so in 32 lanes the indices 30 and 31 return. SXYZ is reused for the result since
  // the product is not needed again.
  VarnexOperand *C[2] = {Flat, SXYZ};
  EmitPlainInst(VF, VXOP_GE, C)->Dest = SXYZ;
  EmitPlainInst(VF, VXOP_RETNZ, SXYZ);

  auto DivRem = [&](VarnexOperand *N, VarnexOperand *D, VarnexOperand *Q,
                    VarnexOperand *R) {
    VarnexOperand *S[2] = {N, D};
    VarnexInst *I = EmitPlainInst(VF, VXOP_DIVREM, makeArrayRef(S, 2));
    I->Dest = Q;
    I->Dest2 = R;
  };

  VarnexOperand *Rem = NewTempOperand(VXFMT_U32, 1);
  if (!hasRequiredWGSize()) {
    // For a 4 x 3 x 2 group and index 17: 17 / 12 gives Z = 1 with 5 left, and 5 / 4 gives Y = 1
    // and X = 1.
    DivRem(Flat, SXY, Z, Rem);
    DivRem(Rem, SX, Y, X);
    return;
  }
  // With a Z size of 1 the index is already below SXY after the check above, so the division is
  // skipped and the whole index is the remainder.
  if (mRequiredWGSize[2] != 1)
    DivRem(Flat, SXY, Z, Rem);
  else
    copyFirstComponent(Rem, Flat);
  // A size of 1 in Y or X makes the remainder the id of the other dimension. In a 1 x 6 x 1 group,
  // index 4 gives Y = 4 and X stays 0.
  if (mRequiredWGSize[1] == 1)
    copyFirstComponent(X, Rem);
  else if (mRequiredWGSize[0] == 1)
    copyFirstComponent(Y, Rem);
  else
    DivRem(Rem, SX, Y, X);
}

// The groups of a piece are numbered from 0; the piece's work-group offset
// makes them the groups of the whole range.
void VarnexGenerator::OffsetChildGroupIds() {
  for (unsigned D = 0; D < 3; ++D) {
    VarnexOperand *&Group = workItemInput(VX_SPECIAL_GROUP_ID_X, D);
    if (!Group)
      continue;
    // The input register is remembered before the slot is redirected. Group is a reference into
    // the inputs, so assigning T below makes later readers see the sum: group 2 with offset 5
    // reads as 7.
    mChildGroupInputs[D] = Group;
    VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
    VarnexOperand *S[2] = {Group,
                           workGroupConstant(CL_WGCONST_GROUP_ID_OFFSET0, D)};
    EmitPlainInst(mCurrentFunction, VXOP_ADD, S)->Dest = T;
    Group = T;
  }
}

// Yields 1 when the work-item's group is the last one in dimension D and 0 otherwise. Of 4 groups,
// group 3 gives 1. Without coefficient updates it is an immediate 0 and no code is emitted.
VarnexOperand *VarnexGenerator::GetGroupEdgeOperand(unsigned D) {
  if (!mTargetMachine->getOptions().EnableCoefficientUpdate)
    return GetImmediateOperand(0, VXFMT_U32);
  VarnexFunction *VF = mCurrentFunction;
  VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *One = GetImmediateOperand(1, VXFMT_U32);
  VarnexOperand *S1[2] = {workGroupConstant(CL_WGCONST_NUM_GROUPS0, D), One};
  EmitPlainInst(VF, VXOP_SUB, S1)->Dest = T;
  VarnexOperand *S2[2] = {T, workItemInput(VX_SPECIAL_GROUP_ID_X, D)};
  EmitPlainInst(VF, VXOP_EQ, S2)->Dest = T;
  // The select turns the comparison's result into exactly 1 or 0, so callers can use it as a
  // number.
  VarnexOperand *S3[3] = {T, One, GetImmediateOperand(0, VXFMT_U32)};
  EmitPlainInst(VF, VXOP_SELECT, S3)->Dest = T;
  return T;
}

// Gives the size of the work-item's own group, which differs in the last group of a range that
// does not divide evenly: 20 items in groups of 8 make sizes 8, 8 and 4. Each call emits its code
// anew when coefficient updates are enabled.
VarnexOperand *VarnexGenerator::GetLocalSizeOperand(unsigned D) {
  if (!mTargetMachine->getOptions().EnableCoefficientUpdate)
    return workGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D);
  VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *S[3] = {GetGroupEdgeOperand(D),
                         workGroupConstant(CL_WGCONST_LAST_LSIZE0, D),
                         workGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D)};
  emit(VXOP_SELECT, makeArrayRef(S, 3))->Dest = T;
  return T;
}

// Describes an argument from its IR type alone; SetUpKernelArguments then adds what the metadata
// says. Images, samplers and events are recognised first because they may be pointers in the IR
// and must not be reported as buffers.
void VarnexGenerator::ClassifyKernelArg(const Argument &A,
                                        VarnexKernelArgument &E) {
  E.Kind = VX_ARG_OTHER;
  if (psCI->isImage(&A)) {
    // An image's register is recorded here even if the kernel does not use the argument, a case in
    // which the caller sets no FirstRegister.
    E.FirstRegister = GetImageOperand(&A)->Register;
    unsigned Dim = psCI->getImageDimension(&A);
    bool Array = psCI->isImageArray(&A);
    if (Dim == 3)
      E.Kind = VX_ARG_IMAGE3D;
    else if (Dim == 2)
      E.Kind = Array ? VX_ARG_IMAGE2D_ARRAY : VX_ARG_IMAGE2D;
    else if (psCI->isImageBuffer(&A))
      E.Kind = VX_ARG_IMAGE1D_BUFFER;
    else
      E.Kind = Array ? VX_ARG_IMAGE1D_ARRAY : VX_ARG_IMAGE1D;
  } else if (psCI->isSampler(&A)) {
    E.Kind = VX_ARG_SAMPLER;
  } else if (psCI->isEventTy(A.getType())) {
    E.Kind = VX_ARG_EVENT;
  }
  Type *T = A.getType();
  if (E.Kind == VX_ARG_OTHER && T->isPointerTy()) {
    auto *PT = cast<PointerType>(T);
    Type *Pointee = PT->getPointerElementType();
    E.IsPointer = 1;
    E.ElementSize = Utility::GetByteSizeOfType(Pointee);
    E.IsByVal = A.hasByValAttr();
    E.AddressSpace = PT->getAddressSpace();
    E.ElementCount = 1;
    if (PT->getAddressSpace() == 3) {
      // A local buffer reports the full element count of its pointee, where other pointers report
      // 1. Only one that is used marks the kernel as having local memory sized at launch.
      E.ElementCount = Utility::GetNumElements(Pointee);
      if (!A.use_empty())
        mHasDynamicLocalMemory = true;
    }
    return;
  }
  E.IsPointer = 0;
  E.IsByVal = 0;
  // This is the size of the whole value; for vectors it is divided by the lanes below. A float4
  // gives 16 bytes, then 4 per element. Types without a primitive size, such as pointers to
  // images, give 0.
  E.ElementSize = T->getPrimitiveSizeInBits() / 8;
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    unsigned Lanes = VT->getNumElements();
    E.ElementCount = Utility::GetNumElements(T);
    // The count is halved for 64-bit elements so that it stands for whole elements, matching an
    // ElementSize of 8.
    if (VT->getElementType()->getPrimitiveSizeInBits() == 64)
      E.ElementCount /= 2;
    E.ElementSize /= Lanes;
  } else {
    // Relies on the order of the kind values: those up to VX_ARG_IMAGE3D count as 8, later ones
    // such as samplers and plain scalars as 1. A new kind must be placed with this test in mind.
    E.ElementCount = E.Kind <= VX_ARG_IMAGE3D ? 8 : 1;
  }
}
