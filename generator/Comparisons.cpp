//===- Comparisons.cpp - Compares and select ------------------------------===//
//
// The target compares with equal, not equal, greater-or-equal and less-than
// only; the other predicates swap the operands or combine results. A
// compare leaves a mask; it becomes 0 or 1 only when some use needs a
// number rather than a condition.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {
// Lowers LLVM compares and selects to target records. TranslateCompare maps the predicate to an
// opcode, operand order and signedness, then emits one record, one per 64-bit element, or a short
// combination for generic pointers and NaN-aware float predicates. These paths build a mask in the
// result operand and call emitNormaliseBoolean last, because the OR, AND and NOT steps work on
// masks. TranslateSelect reads its condition operand and picks whole values, or word pairs for
// 64-bit types.
struct PredicateForm {
  // Opcode64 takes four operands, both words of the first value and then both of the second, and
  // fills one result component.
  VarnexOpcode Opcode32, Opcode64;
  bool Swap;
  bool Signed;
};

// The single-record form of a predicate; false for those built otherwise.
bool getPredicateForm(CmpInst::Predicate P, PredicateForm &F) {
  switch (P) {
  case CmpInst::ICMP_EQ:
  case CmpInst::FCMP_OEQ:
    F = {VXOP_EQ, VXOP_EQ64, false, true};
    return true;
  case CmpInst::ICMP_NE:
  case CmpInst::FCMP_UNE:
    F = {VXOP_NE, VXOP_NE64, false, true};
    return true;
  case CmpInst::ICMP_SLT:
    F = {VXOP_LT, VXOP_LT64, false, true};
    return true;
  case CmpInst::ICMP_ULT:
  case CmpInst::FCMP_OLT:
  case CmpInst::FCMP_ULT:
    // OLT and ULT share this form; for ULT, TranslateCompare ORs in the NaN tests.
    F = {VXOP_LT, VXOP_LT64, false, false};
    return true;
  case CmpInst::ICMP_SGT:
    F = {VXOP_LT, VXOP_LT64, true, true};
    return true;
  case CmpInst::ICMP_UGT:
  case CmpInst::FCMP_OGT:
  case CmpInst::FCMP_UGT:
    F = {VXOP_LT, VXOP_LT64, true, false};
    return true;
  case CmpInst::ICMP_SGE:
    F = {VXOP_GE, VXOP_GE64, false, true};
    return true;
  case CmpInst::ICMP_UGE:
  case CmpInst::FCMP_OGE:
  case CmpInst::FCMP_UGE:
    F = {VXOP_GE, VXOP_GE64, false, false};
    return true;
  case CmpInst::ICMP_SLE:
    F = {VXOP_GE, VXOP_GE64, true, true};
    return true;
  case CmpInst::ICMP_ULE:
  case CmpInst::FCMP_OLE:
  case CmpInst::FCMP_ULE:
    // Swapping turns 3 <= 5 into 5 >= 3. Negating a > b instead would make an ordered float
    // compare true for NaN.
    F = {VXOP_GE, VXOP_GE64, true, false};
    return true;
  default:
    // F is left untouched here, so the caller's initial values stay in force.
    return false;
  }
}

// These predicates have a form but must also hold when either side is NaN. UEQ and UNO have none,
// and TranslateCompare tests for them by name.
bool isUnorderedWithForm(CmpInst::Predicate P) {
  switch (P) {
  case CmpInst::FCMP_UGT:
  case CmpInst::FCMP_UGE:
  case CmpInst::FCMP_ULT:
  case CmpInst::FCMP_ULE:
  case CmpInst::FCMP_UNE:
    return true;
  default:
    return false;
  }
}
} // namespace

// Stops at the first use that needs a number and rewrites Result in place, so every use then reads
// 1 or 0. With no such use nothing is emitted and the mask stays.
void VarnexGenerator::emitNormaliseBoolean(const CmpInst &I,
                                           VarnexOperand *Result) {
  bool Graphics = isGraphicsModule();
  for (const Use &U : I.uses()) {
    const User *Usr = U.getUser();
    // Only the condition use is skipped: a select may also pick the compare as one of its values.
    if (const auto *Sel = dyn_cast<SelectInst>(Usr))
      if (Sel->getCondition() == &I)
        continue;
    if (const auto *Br = dyn_cast<BranchInst>(Usr))
      if (Br->isConditional() && Br->getCondition() == &I)
        continue;
    if (isa<SExtInst>(Usr))
      continue;
    // Outside graphics modules a user with a vector result keeps the mask, unless its elements are
    // 64 bits wide.
    if (!Graphics)
      if (auto *VT = dyn_cast<VectorType>(Usr->getType()))
        if (VT->getElementType()->getScalarSizeInBits() != 64)
          continue;
    emit(VXOP_SELECT, {Result, imm(1), imm(0)}, Result);
    return;
  }
}

void VarnexGenerator::TranslateCompare(const CmpInst &I) {
  CmpInst::Predicate P = I.getPredicate();
  const Value *LA = I.getOperand(0), *LB = I.getOperand(1);

  // The constant is already 0 or 1, so this path needs neither the operands nor normalising.
  if (P == CmpInst::FCMP_FALSE || P == CmpInst::FCMP_TRUE) {
    VarnexOperand *R = RetypeOperand(GetValueOperand(&I), VXFMT_U32);
    copy(R, imm(P == CmpInst::FCMP_TRUE ? 1 : 0));
    return;
  }

  // The opcodes are placeholders: each predicate without a form is handled before Form.Opcode32 or
  // Opcode64 would be emitted. Signed still applies to reading A.
  PredicateForm Form = {VXOP_ADD, VXOP_ADD, false, true};
  bool Single = getPredicateForm(P, Form);
  uint32_t Sign = Form.Signed ? SignSigned : SignUnsigned;
  VarnexOperand *A = GetValueOperand(LA, VXFMT_UNTYPED, Sign);
  // B takes A's format so that both sides are compared alike.
  VarnexOperand *B = GetValueOperand(LB, A->Format, SignKeep);
  VarnexOperand *R = RetypeOperand(GetValueOperand(&I), A->Format);
  VarnexOperand *First = Form.Swap ? B : A;
  VarnexOperand *Second = Form.Swap ? A : B;

  if (A->PointerKind == VPK_Generic || B->PointerKind == VPK_Generic) {
    if (P == CmpInst::ICMP_EQ || P == CmpInst::ICMP_NE) {
      emitGenericEquality(I, A, B, R);
      emitNormaliseBoolean(I, R);
      return;
    }
  }

  if (LA->getType()->getScalarSizeInBits() == 64) {
    if (!Single || LA->getType()->isFPOrFPVectorTy()) {
      InvalidateKernel("Double-precision compares are not supported");
      return;
    }
    // Element K occupies words 2K and 2K+1 but one result component: for two i64 elements, K = 1
    // compares words 2 and 3 into component 1.
    for (unsigned K = 0; K < R->ComponentCount; ++K)
      emit(Form.Opcode64,
           {component(First, 2 * K), component(First, 2 * K + 1),
            component(Second, 2 * K), component(Second, 2 * K + 1)},
           component(R, K));
    emitNormaliseBoolean(I, R);
    return;
  }

  unsigned N = A->ComponentCount;
  // Less-than in either direction means ordered and different. With NaN both tests fail, so ONE is
  // false and its inverse, UEQ, is true.
  if (P == CmpInst::FCMP_ONE || P == CmpInst::FCMP_UEQ) {
    VarnexOperand *T1 = NewTempOperand(A->Format, N);
    VarnexOperand *T2 = NewTempOperand(A->Format, N);
    emit(VXOP_LT, {A, B}, T1);
    emit(VXOP_LT, {B, A}, T2);
    emit(VXOP_OR, {T1, T2}, R);
    if (P == CmpInst::FCMP_UEQ)
      emit(VXOP_NOT, {R}, R);
  } else if (P == CmpInst::FCMP_ORD) {
    VarnexOperand *T1 = NewTempOperand(A->Format, N);
    VarnexOperand *T2 = NewTempOperand(A->Format, N);
    // A value equals itself unless it is NaN, so the AND holds only when neither side is NaN.
    emit(VXOP_EQ, {A, A}, T1);
    emit(VXOP_EQ, {B, B}, T2);
    emit(VXOP_AND, {T1, T2}, R);
  } else if (P == CmpInst::FCMP_UNO || isUnorderedWithForm(P)) {
    VarnexOperand *T1 = NewTempOperand(A->Format, N);
    VarnexOperand *T2 = NewTempOperand(A->Format, N);
    emit(VXOP_NE, {A, A}, T1);
    emit(VXOP_NE, {B, B}, T2);
    emit(VXOP_OR, {T1, T2}, R);
    if (P != CmpInst::FCMP_UNO) {
      // R already holds the NaN test, so the compare needs its own temporary. A and B are read
      // again after R is written, so R must not overlap them.
      VarnexOperand *T3 = NewTempOperand(R->Format, R->ComponentCount);
      emit(Form.Opcode32, {First, Second}, T3);
      emit(VXOP_OR, {R, T3}, R);
    }
  } else {
    emit(Form.Opcode32, {First, Second}, R);
  }
  emitNormaliseBoolean(I, R);
}

// Generic pointers are equal when their address words are, and their tags
// too unless both are NULL: a NULL's address words are 0, whatever its tag,
// and those of a pointer into memory never are.
void VarnexGenerator::emitGenericEquality(const CmpInst &I, VarnexOperand *A,
                                          VarnexOperand *B, VarnexOperand *R) {
  bool Equal = I.getPredicate() == CmpInst::ICMP_EQ;
  VarnexOperand *Null = isa<ConstantPointerNull>(I.getOperand(1))   ? B
                        : isa<ConstantPointerNull>(I.getOperand(0)) ? A
                                                                    : nullptr;
  if (Null) {
    VarnexOperand *P = Null == B ? A : B;
    VarnexOperand *Words = NewTempOperand(VXFMT_U32, 1);
    // The OR is 0 only when both words are, so one compare settles it: words 16 and 0 give 16, not
    // NULL.
    emit(VXOP_OR, {component(P, 0), component(P, 1)}, Words);
    emit(Equal ? VXOP_EQ : VXOP_NE, {Words, imm(0)}, R);
    return;
  }
  VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
  VarnexOperand *U = NewTempOperand(VXFMT_U32, 1);
  emit(VXOP_EQ, {component(A, 2), component(B, 2)}, T);
  emit(VXOP_EQ, {component(A, 1), imm(0)}, U);
  emit(VXOP_OR, {T, U}, T);
  emit(VXOP_EQ, {component(A, 1), component(B, 1)}, U);
  emit(VXOP_AND, {T, U}, T);
  emit(VXOP_EQ, {component(A, 0), component(B, 0)}, U);
  emit(VXOP_AND, {T, U}, R);
  // Inverts the mask, so it must precede the caller's normalising; the inverse of the number 1
  // would still be nonzero.
  if (!Equal)
    emit(VXOP_NOT, {R}, R);
}

void VarnexGenerator::TranslateSelect(const SelectInst &I) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *C = GetValueOperand(I.getCondition());
  VarnexOperand *T = GetValueOperand(I.getTrueValue(), R->Format);
  VarnexOperand *F = GetValueOperand(I.getFalseValue(), R->Format);
  if (I.getType()->getScalarSizeInBits() == 64) {
    // R counts words, two per element: with four words, K = 1 fills components 2 and 3. Both words
    // must follow the same condition or the value would be torn.
    for (unsigned K = 0; 2 * K < R->ComponentCount; ++K) {
      // A scalar condition decides for all elements, a vector one element by element.
      VarnexOperand *CK =
          C->ComponentCount == 1 ? component(C, 0) : component(C, K);
      for (unsigned W = 0; W < 2; ++W)
        emit(VXOP_SELECT,
             {CK, component(T, 2 * K + W), component(F, 2 * K + W)},
             component(R, 2 * K + W));
    }
    return;
  }
  emit(VXOP_SELECT, {C, T, F}, R);
}
