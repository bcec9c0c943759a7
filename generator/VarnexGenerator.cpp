//===- VarnexGenerator.cpp - The generator pass and its functions ---------===//
//
// The generator is constructed by the pipelines directly; it is not in the
// pass registry. This file holds its life cycle and the creation of the
// VarnexFunctions that every translated LLVM function fills.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "LogMessage.h"
#include "ZRCTargetMachine.h"
#include "opencl2/CoefficientUpdate.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/ErrorHandling.h"

using namespace llvm;

char VarnexGenerator::ID = 0;

VarnexGenerator::VarnexGenerator(ZRCTargetMachine *TM,
                                 formatted_raw_ostream *Out)
    : ModulePass(ID), mTargetMachine(TM), mOut(Out) {
  mOwnedOperands.reserve(50);
}

VarnexGenerator::~VarnexGenerator() {
  ReleaseVarnexFunctions();
  deleteOperands();
}

void VarnexGenerator::getAnalysisUsage(AnalysisUsage &AU) const {
  AU.addRequired<ComputeInfo>();
}

bool VarnexGenerator::runOnModule(Module &M) {
  setModule(&M, &getAnalysis<ComputeInfo>());
  return false;
}

void VarnexGenerator::setModule(Module *M, ComputeInfo *Info) {
  mModule = M;
  psCI = Info;
}

bool VarnexGenerator::isGraphicsModule() const {
  return psCI && psCI->mAPI == ComputeInfo::API_GLSL;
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
             getGraphicsReturnRegisterType(RetTy, RegisterType)) {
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
  AddVarnexInst(VF, VXOP_FUNCTION, &Self, 1);
  mVarnexFunctions.push_back(VF);
  return VF;
}

void VarnexGenerator::InvalidateKernel(const char *Message) {
  mKernelValid = false;
  if (isRenderScriptModule())
    report_fatal_error(Message ? Message : "Kernel is being invalidated");
  // Outside RenderScript the reason would otherwise be lost.
  LogMessage(VX_LOG_ERROR, "%s",
             Message ? Message : "Kernel is being invalidated");
}
