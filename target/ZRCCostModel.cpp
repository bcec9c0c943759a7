//===- ZRCCostModel.cpp - The target's cost model -------------------------===//
//
// LLVM's optimisers weigh instructions with this model. It answers every
// question with LLVM's target-independent defaults except the cost of one
// instruction: global and generic loads are dear, private, constant and
// local loads and bit casts are free, and a few GPU intrinsics are free or
// dear. The model sits on the target-independent defaults rather than on
// the basic implementation, which needs a code generator's lowering that
// this target does not have. Switches stay switches: the generator
// translates them, while lookup tables would become global loads.
//
//===----------------------------------------------------------------------===//

#include "ZRCTargetMachine.h"

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/TargetTransformInfoImpl.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace {

enum : unsigned { CostFree = 0, CostBasic = 1, CostExpensive = 4 };

unsigned loadCost(unsigned AddrSpace) {
  switch (AddrSpace) {
  case 0: // private
  case 2: // constant
  case 3: // local
    return CostFree;
  case 1: // global
  case 4: // generic
    return CostExpensive;
  default:
    return CostBasic;
  }
}

unsigned intrinsicCost(kvt::VxIntrinsic V) {
  switch (V) {
  case kvt::zrc_abs:
  case kvt::zrc_ptradd:
  case kvt::zrc_ugetglobalid:
  case kvt::zrc_ugetglobaloffset:
  case kvt::zrc_ugetglobalsize:
  case kvt::zrc_ugetgroupid:
  case kvt::zrc_ugetlocalid:
  case kvt::zrc_ugetlocalsize:
    return CostFree;
  case kvt::zrc_asynccopy:
  case kvt::zrc_burstload:
  case kvt::zrc_burststore:
    return CostExpensive;
  default:
    return CostBasic;
  }
}

class ZRCTTIImpl : public TargetTransformInfoImplCRTPBase<ZRCTTIImpl> {
  using BaseT = TargetTransformInfoImplCRTPBase<ZRCTTIImpl>;

public:
  ZRCTTIImpl(const ZRCTargetMachine &TM, const Function &F)
      : BaseT(F.getParent()->getDataLayout()),
        TargetOpts(&TM.TargetMachine::Options), Options(&TM.getOptions()),
        Fn(&F) {}

  InstructionCost getUserCost(const User *U, ArrayRef<const Value *>,
                              TTI::TargetCostKind) {
    return ZRCUserCost(U);
  }

  bool shouldBuildLookupTables() const { return false; }

private:
  const TargetOptions *TargetOpts;
  const ZRCTargetMachine::ZRCTMOptions *Options;
  const Function *Fn;
};

} // namespace

unsigned llvm::ZRCUserCost(const User *U) {
  if (const auto *LI = dyn_cast<LoadInst>(U))
    return loadCost(LI->getPointerAddressSpace());
  if (const auto *Op = dyn_cast<Operator>(U))
    if (Op->getOpcode() == Instruction::BitCast)
      return CostFree;
  if (const auto *CI = dyn_cast<CallInst>(U)) {
    const Function *Callee = CI->getCalledFunction();
    if (Callee && Callee->getName().size() > 5 &&
        Callee->getName().startswith("llvm."))
      return intrinsicCost(kvt::getVxIntrinsic(Callee));
  }
  return CostBasic;
}

TargetTransformInfo
ZRCTargetMachine::getTargetTransformInfo(const Function &F) {
  return TargetTransformInfo(ZRCTTIImpl(*this, F));
}

TargetIRAnalysis ZRCTargetMachine::getTargetIRAnalysis() {
  return TargetIRAnalysis(
      [this](const Function &F) { return getTargetTransformInfo(F); });
}
