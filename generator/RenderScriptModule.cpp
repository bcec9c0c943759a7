//===- RenderScriptModule.cpp - The generator's RenderScript half ---------===//
//
// A RenderScript compile writes one kernel stream: its leading sections
// before any kernel, one record per kernel compiled as soon as it is
// finalised, and the script's globals last. The stream is reached only
// through the target's hooks. A failure fails the compile with its reason
// logged; no later kernel is generated and the caller discards the stream.
//
// Script globals are laid out once per module as ComputeGlobal records;
// each kernel then places the globals it uses: an allocation gets the next
// allocation number of the kernel, which indexes the six register arrays
// that the driver fills with the allocations' fields.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "LogMessage.h"
#include "ZRCTargetMachine.h"
#include "analysis/RSMetadata.h"
#include "analysis/RSTypes.h"
#include "generator/CallLowering.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FormattedStream.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace {

// Components of the allocation arrays per allocation: the pointer and the
// strides take two words, the others one.
unsigned allocationFieldWords(unsigned Field) {
  return Field == 0 || Field == 5 ? 2 : 1;
}

uint32_t *slotArray(uint32_t Count) {
  auto *A = static_cast<uint32_t *>(malloc((Count ? Count : 1) * 4));
  if (A)
    for (uint32_t I = 0; I < Count; ++I)
      A[I] = ComputeGlobalNone;
  return A;
}

} // namespace

const RenderScriptHooks *VarnexGenerator::renderScriptHooks() const {
  const GeneratorHooks *Hooks = getHooks();
  return Hooks ? Hooks->RenderScript : nullptr;
}

void VarnexGenerator::failRenderScript(const char *Message) {
  if (Message)
    LogMessage(VX_LOG_ERROR, "%s", Message);
  mRSFailed = true;
  if (mTargetMachine)
    mTargetMachine->setCompileFailed();
}

ComputeGlobal *VarnexGenerator::findComputeGlobal(const GlobalVariable *G) {
  unsigned Index = psCI ? psCI->getArgOrGlobalIndex(nullptr, G) : RSNoIndex;
  auto It = mComputeGlobals.find(Index);
  return It == mComputeGlobals.end() ? nullptr : It->second;
}

bool VarnexGenerator::runRenderScriptModule(Module &M) {
  mRSFailed = false;
  ReleaseComputeGlobals(mComputeGlobals);
  const RenderScriptHooks *RS = renderScriptHooks();
  if (!RS) {
    failRenderScript("The target gives no RenderScript kernel stream");
    return false;
  }
  raw_ostream *OS = mOut;
  uint32_t Count = static_cast<uint32_t>(psCI->mKernels.size() +
                                         psCI->mEnqueuedKernels.size());
  if (!RS->WriteLeadingSections(*this, M, OS, Count)) {
    failRenderScript(nullptr);
    return false;
  }
  AllocateComputeGlobals(M);
  createDebugInfo(M);
  if (!mRSFailed)
    GenerateEntryPoints(M, psCI->mEnqueuedKernels);
  if (!mRSFailed)
    GenerateEntryPoints(M, psCI->mKernels);
  numberFormatStrings(M);
  if (!mRSFailed && !RS->WriteGlobals(*this, OS))
    failRenderScript(nullptr);
  ReleaseComputeGlobals(mComputeGlobals);
  mStringTable.clear();
  mStrings.clear();
  destroyDebugInfo();
  return false;
}

// The driver formats printf and __rsDebug records with the texts of the
// globals that carry their numbers.
void VarnexGenerator::numberFormatStrings(Module &M) {
  for (auto &Entry : mComputeGlobals) {
    ComputeGlobal &C = *Entry.second;
    const GlobalVariable *G = C.Name ? M.getNamedGlobal(C.Name) : nullptr;
    const auto *DS = G && G->hasInitializer()
                         ? dyn_cast<ConstantDataSequential>(G->getInitializer())
                         : nullptr;
    if (!DS || !DS->isString())
      continue;
    StringRef Raw = DS->getRawDataValues();
    auto It = mStringTable.find(Raw.substr(0, Raw.find('\0')).str());
    if (It != mStringTable.end())
      C.StringNumber = It->second;
  }
}

void VarnexGenerator::AllocateComputeGlobals(Module &M) {
  const NamedMDNode *Foreach = M.getNamedMetadata("#rs_export_foreach_name");
  uint32_t Slots = Foreach ? Foreach->getNumOperands() : 0;
  for (GlobalVariable &G : M.globals()) {
    Type *T = G.getValueType();
    if (G.use_empty() && !IsRSAllocationType(T) && !T->isPointerTy())
      continue;
    unsigned AS = psCI->RSDecideAddressSpace(&G);
    if (AS == 3)
      continue;
    if (AS == 2 && G.isConstant() && !G.isDeclaration() &&
        !psCI->RangeNeedsSpilling(&G) && !psCI->isGlobalString(&G))
      continue;
    unsigned Index = psCI->getArgOrGlobalIndex(nullptr, &G);
    if (Index == RSNoIndex)
      continue;

    auto *C = new ComputeGlobal();
    mComputeGlobals[Index] = C;
    C->Name = strdup(G.getName().str().c_str());
    C->Index = Index;
    C->Kind = GetRSTypeKind(T);
    C->ByteSize = Utility::GetByteSizeOfType(T);
    C->ElementSize = Utility::GetTypeSizeIfConsistent(T);
    if (C->ElementSize == 0)
      C->ElementSize = C->ByteSize;
    C->SlotCount = Slots;
    C->FirstRegister = slotArray(Slots);
    C->LastRegister = slotArray(Slots);
    C->AllocationSlot = slotArray(Slots);
    C->NeedsSpilling = psCI->RangeNeedsSpilling(&G);
    if (!C->Name || !C->FirstRegister || !C->LastRegister ||
        !C->AllocationSlot) {
      failRenderScript("Failed to allocate compute global memory.");
      return;
    }
    if (!G.isDeclaration() && !isa<UndefValue>(G.getInitializer())) {
      C->InitialData = static_cast<uint8_t *>(calloc(1, C->ByteSize + 1));
      if (!C->InitialData) {
        failRenderScript("Failed to allocate memory for global.");
        return;
      }
      Utility::TrimmedCopyConstant(G.getInitializer(), C->InitialData);
    }
  }
}

bool VarnexGenerator::SetUpRSModuleGlobal(const GlobalVariable &G) {
  uint32_t Slot = psCI->getEntryPointSlot(mCurrentKernel);
  ComputeGlobal *C = findComputeGlobal(&G);
  bool HasSlot = C && Slot < C->SlotCount;
  if (IsRSAllocationType(G.getValueType())) {
    // Its operand is its number, which indexes the allocation arrays.
    VarnexOperand Op;
    Op.Val = &G;
    Op.RegisterType = VRT_Immediate;
    Op.Format = VXFMT_U32;
    Op.ComponentCount = 1;
    Op.Register = mRSAllocationCount;
    Op.Swizzle = VX_SWIZZLE_XXXX;
    SetValueOperand(&G, newOwnedOperand(Op));
    if (HasSlot)
      C->AllocationSlot[Slot] = mRSAllocationCount;
    ++mRSAllocationCount;
    return true;
  }
  // A script value that stays in registers: the driver fills its range
  // with the value (runtime constants of the stream's register table).
  if (psCI->RSDecideAddressSpace(&G) != 2 || psCI->RangeNeedsSpilling(&G) ||
      (G.isConstant() && G.hasInitializer()))
    return false;
  Type *T = G.getValueType();
  VarnexOperand Address = immediateOffset(VX_SWIZZLE_XYZW);
  Address.Val = &G;
  SetValueOperand(&G, newOwnedOperand(Address));
  AlignRegisterCounter(GRF_ImageState, 4);
  unsigned Components = Utility::GetNumElements(T);
  VarnexOperand *Range = AllocateRegisterOperand(
      GRF_ImageState, Utility::GetZRCFormat(Utility::GetPrimitiveType(T), true),
      Components, &G);
  Range->Qualifier = 2;
  mGlobalRangeOperands.push_back(Range);
  mConstantRanges[&G] = Range;
  if (HasSlot) {
    C->FirstRegister[Slot] = Range->Register;
    C->LastRegister[Slot] = Range->Register + (Components - 1) / 4;
  }
  return true;
}

void VarnexGenerator::makeRSAllocationArrays() {
  if (mRSAllocationCount == 0)
    return;
  for (unsigned F = 0; F < 6; ++F) {
    AlignRegisterCounter(GRF_ImageState, 4);
    VarnexOperand *A =
        AllocateRegisterOperand(GRF_ImageState, VXFMT_S32,
                                allocationFieldWords(F) * mRSAllocationCount);
    A->Qualifier = 2;
    mRSAllocationArrays[F] = A;
    mGlobalRangeOperands.push_back(A);
  }
}

void VarnexGenerator::SetUpRSRand() {
  // The state starts from the work-item's linear id, mixed with the
  // per-launch seed the driver puts in work-group constant 27.
  VarnexFunction *VF = mCurrentFunction;
  VarnexOperand *Gid[3];
  for (unsigned D = 0; D < 3; ++D) {
    Gid[D] = NewTempOperand(VXFMT_U32, 1);
    VarnexOperand *Local = workItemInput(VX_SPECIAL_LOCAL_ID_X, D);
    VarnexOperand *Group = workItemInput(VX_SPECIAL_GROUP_ID_X, D);
    VarnexOperand *S[3] = {workGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D),
                           Group ? Group : GetImmediateOperand(0, VXFMT_U32),
                           Local ? Local : GetImmediateOperand(0, VXFMT_U32)};
    EmitPlainInst(VF, VXOP_MAD, makeArrayRef(S, 3))->Dest = Gid[D];
    VarnexOperand *S2[2] = {Gid[D], workGroupConstant(CL_WGCONST_GOFFSET0, D)};
    EmitPlainInst(VF, VXOP_ADD, S2)->Dest = Gid[D];
  }
  VarnexOperand *Lin = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *S1[3] = {Gid[2], workGroupConstant(CL_WGCONST_GSIZE1), Gid[1]};
  EmitPlainInst(VF, VXOP_MAD, makeArrayRef(S1, 3))->Dest = Lin;
  VarnexOperand *S2[3] = {Lin, workGroupConstant(CL_WGCONST_GSIZE0), Gid[0]};
  EmitPlainInst(VF, VXOP_MAD, makeArrayRef(S2, 3))->Dest = Lin;
  mRSRandState = NewTempOperand(VXFMT_U32, 3);
  VarnexOperand *Seed = workGroupConstant(RSC_SHARED_RAND);
  // Three odd multipliers keep the components apart for every id.
  static const uint32_t Mix[3] = {0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du};
  for (unsigned K = 0; K < 3; ++K) {
    VarnexOperand *S[3] = {Lin, GetImmediateOperand(Mix[K], VXFMT_U32), Seed};
    EmitPlainInst(VF, VXOP_MAD, makeArrayRef(S, 3))->Dest =
        GetComponentOperand(mRSRandState, K);
  }
}

void VarnexGenerator::FinalizeRSKernel(Module &M, VarnexKernelRecord *R) {
  R->RSForEachSignature = GetForEachSignature(*mCurrentKernel);
  uint32_t EntryReturn = 0;
  EmitProgram(&R->InputInstructions, &EntryReturn);
  R->Name = strdup(
      Utility::DemangleFunctionName(mCurrentKernel->getName()).str().c_str());
  if (mKernelArguments) {
    R->Arguments = mKernelArguments;
    R->ArgumentCount = mCurrentKernel->arg_size();
    mKernelArguments = nullptr;
    mKernelArgumentCount = 0;
  }
  R->UsesAtomics = mUsesAtomics;
  FillIndexableArrayTable(*R);
  fillSpecialRegisters(*R);
  R->DispatchMode = mDispatchMode;
  fillLocalMemoryTable(*R);
  FillStaticConstantBuffer(*R);
  FillImageSamplerTables(*R);
  for (unsigned F = 0; F < 6; ++F)
    if (const VarnexOperand *A = mRSAllocationArrays[F])
      R->RSAllocationRanges[F] = {A->Register,
                                  A->Register + (A->ComponentCount + 3) / 4};
  StringRef Name = mCurrentKernel->getName();
  R->RSForEachIndex = GetForEachIndex(M, Name.data(), Name.size());
  R->RSUsesPrintf =
      psCI->FunctionUsesDemangledFunction(*mCurrentKernel, "printf");
  R->RSUsesRsDebug =
      psCI->FunctionUsesDemangledFunction(*mCurrentKernel, "__rsDebug");
}
