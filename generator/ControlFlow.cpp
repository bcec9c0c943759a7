//===- ControlFlow.cpp - Returns, branches and switches -------------------===//
//
// Varnex control flow is structured: a conditional branch becomes a
// conditional block whose two arms branch to the successors, a switch a
// switch block whose cases branch to their targets. The PHI copies of an
// edge sit in its arm or case, just before its branch record.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "utility/TypeLayout.h"

#include "ComputeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {} // namespace

void VarnexGenerator::TranslateRet(const ReturnInst &I) {
  VarnexFunction *VF = mCurrentFunction;
  const Value *V = I.getReturnValue();
  const Function *F = I.getFunction();
  if (V && !V->getType()->isVoidTy() && !F->getReturnType()->isVoidTy() &&
      VF->ReturnOperand) {
    VarnexOperand *Src = RetypeOperand(
        GetValueOperand(V, VXFMT_UNTYPED, SignKeep), VF->ReturnOperand->Format);
    (EmitPlainInst(VF, VXOP_MOV, Src))->Dest = VF->ReturnOperand;
  }
  // A fragment entry that blends keeps its outputs in reserved
  // temporaries until it returns.
  if (isGraphicsModule() && psCI->IsKernelFunc(F) &&
      psCI->mExecutionModel == ComputeInfo::EM_Fragment &&
      F->getParent()->getNamedMetadata("blend.reserve_temp"))
    EmitFragmentOutputCopy();
  EmitPlainInst(VF, VXOP_RET, {});
}

void VarnexGenerator::TranslateBr(const BranchInst &I) {
  VarnexFunction *VF = mCurrentFunction;
  const BasicBlock *P = I.getParent();
  auto Branch = [&](const BasicBlock *Target, bool Typed) {
    EmitPhiMoves(Target, P);
    VarnexOperand *Label = GetValueOperand(Target, VXFMT_UNTYPED, SignKeep);
    if (Typed)
      EmitPlainInst(VF, VXOP_BR, Label);
    else
      EmitPlainInst(VF, VXOP_BR, Label);
  };
  if (I.isUnconditional()) {
    Branch(I.getSuccessor(0), true);
    return;
  }

  const Value *C = I.getCondition();
  const BasicBlock *T = I.getSuccessor(0), *F = I.getSuccessor(1);
  VarnexOperand *Cond;
  const auto *Cmp = dyn_cast<CmpInst>(C);
  if (!Cmp) {
    Cond = GetValueOperand(C, VXFMT_UNTYPED, SignKeep);
  } else {
    const Value *A = Cmp->getOperand(0);
    VarnexOperand *AOp = GetValueOperand(A, VXFMT_UNTYPED, SignKeep);
    VarnexOperand *BOp =
        GetValueOperand(Cmp->getOperand(1), VXFMT_UNTYPED, SignKeep);
    Type *AT = A->getType();
    bool Narrow = !AT->isPointerTy() && AT->getScalarSizeInBits() <= 32;
    bool AgainstZero = BOp->isImmediate() && BOp->Register == 0 && Narrow;
    CmpInst::Predicate Pred = Cmp->getPredicate();
    if (AgainstZero && Pred == CmpInst::ICMP_NE) {
      Cond = AOp;
    } else if (AgainstZero && Pred == CmpInst::ICMP_EQ) {
      Cond = AOp;
      std::swap(T, F);
    } else {
      Cond = RetypeOperand(GetValueOperand(Cmp, VXFMT_UNTYPED, SignKeep),
                           AOp->Format);
      Type *Scalar = AT->getScalarType();
      if (Scalar->isIntegerTy() && Scalar->getIntegerBitWidth() < 32) {
        VarnexOperand *Wide = NewTempOperand(VXFMT_U32, Cond->ComponentCount);
        (EmitPlainInst(VF, VXOP_MOV, SetOperandSignedness(Cond, false)))->Dest =
            Wide;
        Cond = Wide;
      }
    }
  }
  EmitPlainInst(VF, VXOP_IF, Cond);
  Branch(T, false);
  EmitPlainInst(VF, VXOP_ELSE, {});
  Branch(F, false);
  EmitPlainInst(VF, VXOP_ENDIF, {});
}

void VarnexGenerator::TranslateSwitch(const SwitchInst &I) {
  VarnexFunction *VF = mCurrentFunction;
  const BasicBlock *P = I.getParent();
  VarnexOperand *V = GetValueOperand(I.getCondition(), VXFMT_UNTYPED, SignKeep);
  // The switch record compares one word. A 64-bit value is switched on the
  // number, from 1, of the case whose two words both match; 0 is the default.
  unsigned Bits = I.getCondition()->getType()->getIntegerBitWidth();
  bool Wide = Bits > 32;
  if (Bits < 32) {
    // The record compares all 32 bits, while a narrow value's bits above its
    // width follow whatever computed it (a true i1 may be a mask): the value
    // and the cases are both taken zero-extended.
    VarnexOperand *Extended = NewTempOperand(VXFMT_U32, 1);
    if (Bits == 1)
      emit(VXOP_SELECT, {V, imm(1), imm(0)}, Extended);
    else
      copy(Extended, RetypeOperand(V, Utility::GetZRCFormat(
                                          I.getCondition()->getType(), false)));
    V = Extended;
  }
  if (Wide) {
    VarnexOperand *Number = NewTempOperand(VXFMT_U32, 1);
    VarnexOperand *Low = NewTempOperand(VXFMT_U32, 1);
    VarnexOperand *High = NewTempOperand(VXFMT_U32, 1);
    copy(Number, imm(0));
    uint32_t K = 0;
    for (const auto &Case : I.cases()) {
      uint64_t C = Case.getCaseValue()->getZExtValue();
      // Words compare in the value's own format: a signed word against an
      // unsigned immediate would differ at the top bit.
      emit(VXOP_EQ,
           {component(V, 0), GetImmediateOperand(uint32_t(C), V->Format)}, Low);
      emit(VXOP_EQ,
           {component(V, 1), GetImmediateOperand(uint32_t(C >> 32), V->Format)},
           High);
      emit(VXOP_AND, {Low, High}, Low);
      emit(VXOP_SELECT, {Low, imm(++K), Number}, Number);
    }
    V = Number;
  }
  EmitPlainInst(VF, VXOP_SWITCH, V);
  uint32_t K = 0;
  for (const auto &Case : I.cases()) {
    uint32_t Value =
        Wide ? ++K : static_cast<uint32_t>(Case.getCaseValue()->getZExtValue());
    EmitPlainInst(VF, VXOP_CASE, GetImmediateOperand(Value, VXFMT_U32));
    const BasicBlock *Target = Case.getCaseSuccessor();
    EmitPhiMoves(Target, P);
    VarnexOperand *Label = GetValueOperand(Target, VXFMT_UNTYPED, SignKeep);
    EmitPlainInst(VF, VXOP_BR, Label);
    EmitPlainInst(VF, VXOP_BREAK, {});
  }
  if (const BasicBlock *Default = I.getDefaultDest()) {
    EmitNoOperandInst(VF, VXOP_DEFAULT);
    EmitPhiMoves(Default, P);
    VarnexOperand *Label = GetValueOperand(Default, VXFMT_UNTYPED, SignKeep);
    EmitPlainInst(VF, VXOP_BR, Label);
    EmitNoOperandInst(VF, VXOP_BREAK);
  }
  EmitNoOperandInst(VF, VXOP_ENDSWITCH);
}
