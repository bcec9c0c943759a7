//===- VarnexGenerator.cpp - The generator pass and its functions ---------===//
//
// The generator is constructed by the pipelines directly; it is not in the
// pass registry. This file holds its life cycle and the creation of the
// VarnexFunctions that every translated LLVM function fills.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "LogMessage.h"
#include "ZRCTargetMachine.h"
#include "analysis/CoefficientUpdate.h"
#include "generator/CallLowering.h"
#include "utility/InvalidInput.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/ErrorHandling.h"

#include <cstdlib>

using namespace llvm;

char VarnexGenerator::ID = 0;

VarnexGenerator::VarnexGenerator(ZRCTargetMachine *TM,
                                 formatted_raw_ostream *Out)
    : ModulePass(ID), mTargetMachine(TM), mOut(Out) {}

VarnexGenerator::~VarnexGenerator() {
  // The analysis may be gone already: release without asking it.
  releaseKernelArguments();
  ReleaseComputeGlobals(mComputeGlobals);
  for (GlobalVariable *G : mScratchGlobals)
    delete G;
  delete mCoeffScratchGlobal;
  destroyDebugInfo();
  ReleaseVarnexFunctions();
  deleteOperands();
}

void VarnexGenerator::getAnalysisUsage(AnalysisUsage &AU) const {
  AU.addRequired<ComputeInfo>();
}

ComputeProgram *VarnexGenerator::getProgram() const {
  return mTargetMachine ? mTargetMachine->getProgram() : nullptr;
}

// The pipeline runs on module after module: nothing keyed by a value of an
// earlier module may survive into the next (a new value at a freed address
// would find it).
void VarnexGenerator::startModule() {
  setModule(nullptr, nullptr);
  cleanUpKernel();
  ResetKernelState(nullptr);
  resetKernelFlags();
  mProgramGlobalOffsets.clear();
  mStringTable.clear();
  mStrings.clear();
  mCurrentKernel = nullptr;
  mCurrentIsEnqueued = false;
}

bool VarnexGenerator::runOnModule(Module &M) {
  startModule();
  setModule(&M, &getAnalysis<ComputeInfo>());
  uint32_t Count = static_cast<uint32_t>(psCI->mKernels.size() +
                                         psCI->mEnqueuedKernels.size());
  ComputeProgram *Program = getProgram();

  if (isRenderScriptModule())
    return runRenderScriptModule(M);
  if (Count == 0)
    return false;
  // A program that an earlier generator filled is left as it is: its
  // records would otherwise be lost.
  if (Program && Program->Kernels)
    return false;
  if (Program) {
    Program->Kernels = static_cast<VarnexKernelRecord *>(
        calloc(Count, sizeof(VarnexKernelRecord)));
    if (!Program->Kernels)
      report_fatal_error("Out of memory!");
  }

  if (psCI->mAPI == ComputeInfo::API_OpenCL ||
      psCI->mAPI == ComputeInfo::API_HSA)
    AllocateProgramGlobals(M);

  createDebugInfo(M);

  GenerateEntryPoints(M, psCI->mEnqueuedKernels);
  GenerateEntryPoints(M, psCI->mKernels);

  mStringTable.clear();
  mStrings.clear();
  if (Program)
    Program->KernelCount = Count;
  destroyDebugInfo();
  return false;
}

const GeneratorHooks *VarnexGenerator::getHooks() const {
  return mTargetMachine ? mTargetMachine->getGeneratorHooks() : nullptr;
}

void VarnexGenerator::createDebugInfo(Module &M) {
  destroyDebugInfo();
  if (!mTargetMachine || !mTargetMachine->getOptions().DebugInformation)
    return;
  const GeneratorHooks *Hooks = getHooks();
  if (!Hooks || !Hooks->CreateDebugInfo) {
    LogMessage(VX_LOG_WARNING,
               "This target builds no debug information; compiling without it");
    return;
  }
  mDebugInfo = Hooks->CreateDebugInfo(
      M, *psCI, mValueOperands, mImageOperands, mSamplerOperands,
      mConstantRanges, mPrivateArrays, mSharedRegisterLocals,
      mTargetMachine->getOptions().DisableOptimisation);
}

void VarnexGenerator::destroyDebugInfo() {
  if (!mDebugInfo)
    return;
  if (const GeneratorHooks *Hooks = getHooks())
    if (Hooks->DestroyDebugInfo)
      Hooks->DestroyDebugInfo(mDebugInfo);
  mDebugInfo = nullptr;
}

void VarnexGenerator::emitKernelDebugInfo(VarnexKernelRecord *R) {
  if (mDebugInfo && getHooks()->EmitKernelDebugInfo)
    getHooks()->EmitKernelDebugInfo(mDebugInfo, mCurrentKernel, R);
}

void VarnexGenerator::releaseKernelArguments() {
  // RenderScript entries hold their one string where OpenCL ones hold
  // their kind, and their role where OpenCL ones hold the type name.
  for (unsigned I = 0; mKernelArguments && I < mKernelArgumentCount; ++I) {
    if (mRSArguments) {
      free(mKernelArguments[I].RSName);
      continue;
    }
    free(mKernelArguments[I].Name);
    free(mKernelArguments[I].TypeName);
  }
  mRSArguments = false;
  free(mKernelArguments);
  mKernelArguments = nullptr;
  mKernelArgumentCount = 0;
}

void VarnexGenerator::resetKernelFlags() {
  mKernelValid = true;
  mUsesAtomics = false;
  mHasSharedRegisterLocals = false;
  mHasDynamicLocalMemory = false;
  mLocalMemorySize = 0;
  mPrivateOffset = 0;
  mKernelSharedSize = 0;
  mDispatchMode = 1;
  for (uint32_t &S : mRequiredWGSize)
    S = 0;
  mBarrierCoefficientTemp = mBarrierCoefficientShared = nullptr;
  mScratchTemps[0] = mScratchTemps[1] = nullptr;
  mGlobalDataBase = mAgentBufferBase = nullptr;
  mKernelArguments = nullptr;
  mKernelArgumentCount = 0;
  for (VarnexOperand *&A : mRSAllocationArrays)
    A = nullptr;
  mRSAllocationCount = 0;
  mRSRandState = nullptr;
}

void VarnexGenerator::cleanUpKernel() {
  // No debug entry may keep naming the functions deleted here.
  emitKernelDebugInfo(nullptr);
  ReleaseVarnexFunctions();
  mReachableFunctions.clear();
  if (!isRenderScriptModule()) {
    mStringTable.clear();
    mStrings.clear();
  }
  mPrivateArrays.clear();
  mSharedRegisterLocals.clear();
  mArgumentOperands.clear();
  mLocalArgumentBases.clear();
  mConstantInitialisers.clear();
  mGlobalRangeOperands.clear();
  mConstantRanges.clear();
  mLocalGlobals.clear();
  releaseKernelArguments();
  for (GlobalVariable *&GV : mScratchGlobals) {
    delete GV;
    GV = nullptr;
  }
  delete mCoeffScratchGlobal;
  mCoeffScratchGlobal = nullptr;
  mCoeffScratchElements = 0;
}

void VarnexGenerator::GenerateEntryPoints(Module &M,
                                          ArrayRef<Function *> Kernels) {
  for (Function *Kernel : Kernels) {
    // A RenderScript compile ends with its first failed kernel.
    if (mRSFailed)
      break;
    ResetKernelState(Kernel);
    mCurrentKernel = Kernel;
    resetKernelFlags();

    // A pass refused the function and left it as it was.
    StringRef Refused = Utility::GetInvalidInputMessage(*Kernel);
    if (!Refused.empty()) {
      InvalidateKernel(Refused.str().c_str());
      cleanUpKernel();
      continue;
    }

    // A call cycle has no stack layout, and the hardware no call stack.
    if (psCI && psCI->HasCallCycle(Kernel)) {
      InvalidateKernel("Function recursion is not allowed in OpenCL");
      cleanUpKernel();
      continue;
    }

    SetUpKernel(*Kernel);
    SetUpPrologue(M);
    SetUpKernelArguments();

    const Function *Task =
        CoefficientUpdate::getCoefficientUpdateTaskFunction(*Kernel);
    for (size_t I = 0; I <= mReachableFunctions.size(); ++I) {
      // The task's records follow the kernel's functions; the functions
      // only the task calls follow them.
      if (I == mReachableFunctions.size()) {
        if (!Task || !mKernelValid)
          break;
        GenerateCoefficientUpdateTask(Task);
        Task = nullptr;
        --I;
        continue;
      }
      const Function *F = mReachableFunctions[I];
      if (F->isDeclaration()) {
        InvalidateKernel("No body to write - probably undefined function on "
                         "input");
        continue;
      }
      Refused = Utility::GetInvalidInputMessage(*F);
      if (!Refused.empty()) {
        InvalidateKernel(Refused.str().c_str());
        continue;
      }
      mCurrentFunction = CreateVarnexFunction(F);
      TranslateFunction(*F);
    }

    if (mKernelValid)
      FinalizeKernel(M);
    cleanUpKernel();
  }
  ResetKernelState(nullptr);
}

void VarnexGenerator::setModule(Module *M, ComputeInfo *Info) {
  mModule = M;
  psCI = Info;
  mKernelNodes.reset();
  mInputsOfCalls.clear();
  mNamedByCalls.clear();
  mCallsIndexed = false;
}

bool VarnexGenerator::isGraphicsModule() const {
  return psCI && psCI->mAPI == ComputeInfo::API_GLSL;
}

bool VarnexGenerator::loadsGraphicsHandle(const Value *V) const {
  const auto *LI = dyn_cast<LoadInst>(V);
  return LI && isGraphicsModule() && LI->getType()->isPointerTy() &&
         LI->getType()->getPointerAddressSpace() != 1;
}

bool VarnexGenerator::isRenderScriptModule() const {
  return psCI && psCI->mAPI == ComputeInfo::API_RenderScript;
}

bool VarnexGenerator::hasPointers32() const {
  return mTargetMachine && mTargetMachine->getOptions().Pointers32;
}

unsigned VarnexGenerator::pointerComponents() const {
  return hasPointers32() ? 1 : 2;
}

VarnexOperand VarnexGenerator::immediateOffset(uint16_t Swizzle) const {
  VarnexOperand Op;
  Op.RegisterType = VRT_Immediate;
  Op.Format = VXFMT_S32;
  Op.ComponentCount = pointerComponents();
  Op.PointerKind = VPK_Offset;
  Op.Swizzle = Swizzle;
  return Op;
}

void VarnexGenerator::ReleaseVarnexFunctions() {
  for (VarnexFunction *F : mVarnexFunctions)
    delete F;
  mVarnexFunctions.clear();
  mCurrentFunction = nullptr;
}

// The output register type of a graphics entry point, by the suffix of its
// return structure's name.
static bool getGraphicsReturnRegisterType(Type *T, uint32_t &RegisterType) {
  auto *ST = dyn_cast<StructType>(T);
  if (!ST || !ST->hasName())
    return false;
  static const struct {
    const char *Suffix;
    uint32_t RegisterType;
  } Outputs[] = {{"_lo", 8}, {"_vo", 18}, {"_po", 6}};
  for (const auto &Row : Outputs) {
    if (ST->getName().endswith(Row.Suffix)) {
      RegisterType = Row.RegisterType;
      return true;
    }
  }
  return false;
}

VarnexFunction *VarnexGenerator::CreateVarnexFunction(const Function *F) {
  for (VarnexFunction *VF : mVarnexFunctions)
    if (const VarnexOperand *Label = VF->getLabelOperand())
      if (Label->Val == F)
        return VF;

  VarnexFunction *VF = new VarnexFunction();
  if (psCI && mCurrentKernel &&
      psCI->getStackSizeRequirements(mCurrentKernel) != 0 &&
      !CoefficientUpdate::isCoefficientUpdateTask(*F))
    VF->StackOperand = NewTempOperand(VXFMT_S32, 1);

  Type *RetTy = F->getReturnType();
  uint32_t RegisterType;
  if (RetTy->isVoidTy()) {
    VF->ReturnOperand = nullptr;
  } else if (F == mCurrentKernel && isGraphicsModule() &&
             !getGraphicsReturnRegisterType(RetTy, RegisterType)) {
    // The outputs of an entry point are named by its return structure.
    InvalidateKernel("The return structure of a graphics entry point names "
                     "no output (_lo, _vo or _po)");
    VF->ReturnOperand = NewTempOperandForType(RetTy, true);
  } else if (F == mCurrentKernel && isGraphicsModule()) {
    VarnexOperand Op;
    Op.RegisterType = RegisterType;
    Op.Format = VXFMT_F32;
    Op.ComponentCount = Utility::GetNumElements(RetTy);
    Op.Swizzle = VX_SWIZZLE_XYZW;
    VF->ReturnOperand = newOwnedOperand(Op);
  } else {
    VF->ReturnOperand = NewTempOperandForType(RetTy, true);
  }

  VarnexOperand *Self = GetValueOperand(F, VXFMT_UNTYPED, SignKeep);
  EmitPlainInst(VF, VXOP_FUNC, Self);
  mVarnexFunctions.push_back(VF);
  if (mDebugInfo && getHooks()->AttachDebugFunction)
    getHooks()->AttachDebugFunction(mDebugInfo, VF);
  return VF;
}

void VarnexGenerator::InvalidateKernel(const char *Message) {
  const char *Text = Message ? Message : "Kernel is being invalidated";
  // A RenderScript kernel's failure fails the compile; the reason is
  // logged once, as the first failure is what the caller needs.
  if (isRenderScriptModule()) {
    if (mKernelValid && !mRSFailed)
      failRenderScript(Text);
    mKernelValid = false;
    return;
  }
  mKernelValid = false;
  // Outside RenderScript the reason would otherwise be lost.
  LogMessage(VX_LOG_ERROR, "%s", Text);
}
