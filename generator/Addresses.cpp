//===- Addresses.cpp - Address arithmetic ---------------------------------===//
//
// Memory addresses count bytes and have one or two words; offsets into
// on-chip storage count components (outside private memory, steps of the
// pointee's vector width). Each GEP index becomes one add or multiply-add.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

VarnexInst *VarnexGenerator::EmitPointerAdd(VarnexOperand *Address,
                                            VarnexOperand *Offset,
                                            VarnexOperand *Scale) {
  bool Unit = !Scale || (Scale->isImmediate() && Scale->Register == 1);
  bool Two =
      Address->ComponentCount >= 2 && hasTwoWordAddress(Address->Val, false);
  if (!Two) {
    if (Unit)
      return emit(VXOP_ADD, {component(Address, 0), Offset});
    return emit(VXOP_MAD, {Offset, Scale, component(Address, 0)});
  }
  if (Unit)
    return emit(VXOP_ADD_ADDR,
                {component(Address, 0), component(Address, 1), Offset});
  return emit(VXOP_MAD_ADDR,
              {Offset, Scale, component(Address, 0), component(Address, 1)});
}

// Byte offset of field K: the fields before it laid out at their own
// alignments.
static unsigned fieldByteOffset(StructType *ST, unsigned K) {
  unsigned Offset = 0;
  for (unsigned F = 0; F <= K; ++F) {
    Type *T = ST->getElementType(F);
    unsigned Align = std::max(1u, Utility::GetAlignmentOfType(T));
    Offset = (Offset + Align - 1) / Align * Align;
    if (F < K)
      Offset += Utility::GetByteSizeOfType(T);
  }
  return Offset;
}

// Components before field K: the fields before it, one component a lane.
static unsigned fieldComponents(StructType *ST, unsigned K) {
  unsigned Comps = 0;
  for (unsigned F = 0; F < K; ++F)
    Comps += Utility::GetNumElements(ST->getElementType(F), ST->isPacked());
  return Comps;
}

// The type an index into a value of type T steps over.
static Type *indexedType(Type *T) {
  return T->isPointerTy()  ? T->getPointerElementType()
         : T->isArrayTy()  ? T->getArrayElementType()
         : T->isVectorTy() ? cast<VectorType>(T)->getElementType()
                           : T;
}

static unsigned vectorWidth(Type *T) {
  T = Utility::GetArrayElementType(T);
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return VT->getNumElements() == 3 ? 4 : VT->getNumElements();
  return 1;
}

static unsigned stepWidth(Type *T) {
  T = Utility::GetArrayElementType(T);
  unsigned W = vectorWidth(T);
  return T->getScalarSizeInBits() == 64 ? 2 * W : W;
}

void VarnexGenerator::TranslateGetElementPtr(const GetElementPtrInst &I) {
  const Value *Base = I.getPointerOperand();
  bool Graphics = isGraphicsModule();
  if (Graphics && psCI && (psCI->isSampler(&I) || psCI->isImage(&I)))
    return;
  VarnexOperand *BP = GetValueOperand(Base);
  if (I.hasAllZeroIndices() && BP->PointerKind != VPK_Offset) {
    SetValueOperand(&I, BP);
    return;
  }
  // A generic pointer into local or private storage names the component
  // low word x high word; its byte arithmetic holds only for global memory.
  bool OnChipGeneric =
      BP->PointerKind == VPK_Generic &&
      (possibleSpaces(Base) &
       (ComputeInfo::PossibleAS::Local | ComputeInfo::PossibleAS::Private));
  VarnexOperand *R = GetValueOperand(&I);
  bool Offset = R->PointerKind == VPK_Offset;
  unsigned BaseAS = Base->getType()->getPointerAddressSpace();
  VarnexOperand *Start = BP;
  Type *ResultElt = I.getType()->getPointerElementType();

  if (!Graphics && BaseAS != 0 && Offset) {
    unsigned WB = stepWidth(Base->getType()->getPointerElementType());
    unsigned WR = stepWidth(ResultElt);
    unsigned LB = WB <= 1 ? 0 : Log2_32_Ceil(WB);
    unsigned LR = WR <= 1 ? 0 : Log2_32_Ceil(WR);
    if (LR != LB) {
      emitOffsetShift(R, BP, int(LB) - int(LR), mayBeOnChipNull(Base));
      Start = R;
    }
  }

  Type *Cur = Base->getType();
  for (auto It = I.idx_begin(), End = I.idx_end(); It != End; ++It) {
    const Value *Idx = indexValue(It->get());

    Type *Next;
    VarnexInst *Rec;
    if (auto *ST = dyn_cast<StructType>(Cur)) {
      unsigned K =
          static_cast<unsigned>(cast<ConstantInt>(Idx)->getZExtValue());
      Next = ST->getElementType(K);
      if (Offset) {
        Rec = emit(VXOP_ADD, {component(Start, 0),
                              imm(fieldComponents(ST, K), VXFMT_S32)});
      } else {
        Rec = EmitPointerAdd(Start, imm(fieldByteOffset(ST, K), VXFMT_S32));
      }
    } else {
      Next = indexedType(Cur);
      unsigned Scale;
      if (Offset) {
        unsigned N = Utility::GetNumElements(Next, Graphics);
        unsigned U = 1;
        if (!Graphics && BaseAS != 0 && !Next->isStructTy())
          U = stepWidth(ResultElt);
        Scale = N / std::max(U, 1u);
      } else {
        Scale = Utility::GetByteSizeOfType(Next);
      }
      if (const auto *CI = dyn_cast<ConstantInt>(Idx)) {
        // A constant step is one add of its offset, and none for zero.
        int64_t Step = CI->getSExtValue() * int64_t(Scale);
        if (Step == 0) {
          Cur = Next;
          continue;
        }
        VarnexOperand *Imm = imm(static_cast<uint32_t>(Step), VXFMT_S32);
        Rec = Offset ? emit(VXOP_ADD, {component(Start, 0), Imm})
                     : EmitPointerAdd(Start, Imm);
      } else {
        VarnexOperand *Index = component(GetValueOperand(Idx, VXFMT_S32), 0);
        Rec = Offset ? emit(VXOP_MAD,
                            {imm(Scale, VXFMT_S32), Index, component(Start, 0)})
                     : EmitPointerAdd(Start, Index, imm(Scale, VXFMT_S32));
      }
    }
    SetVarnexInstDest(*this, Rec, R);
    if (!Offset && Rec->Opcode != VXOP_ADD_ADDR &&
        Rec->Opcode != VXOP_MAD_ADDR && R->ComponentCount >= 2 &&
        Start->ComponentCount >= 2 && Start != R) {
      // A one-word add keeps the high word of its base.
      copy(component(R, 1), component(Start, 1));
    }
    Start = R;
    Cur = Next;
  }
  if (Start == BP)
    copy(R, BP);
  if (OnChipGeneric && R->ComponentCount >= 3)
    emitOnChipGenericStep(I, BP, R);
  if (BP->PointerKind == VPK_Generic && R->ComponentCount >= 3)
    copy(component(R, 2), component(BP, 2));
}

// A 32-bit index extended to 64 bits is used as it is; narrower ones are
// held extended by their sign and need the extension.
const Value *VarnexGenerator::indexValue(const Value *Idx) {
  if (const auto *X = dyn_cast<CastInst>(Idx))
    if ((isa<ZExtInst>(X) || isa<SExtInst>(X)) &&
        X->getSrcTy()->isIntegerTy(32))
      return X->getOperand(0);
  return Idx;
}

// On-chip, a generic pointer names component low x high: the step is
// counted in components, the result names its component with high word 1,
// and the tag chooses between that and the byte address computed for global
// memory.
void VarnexGenerator::emitOnChipGenericStep(const GetElementPtrInst &I,
                                            VarnexOperand *BP,
                                            VarnexOperand *R) {
  VarnexOperand *C = NewTempOperand(VXFMT_U32, 1);
  emit(VXOP_MUL, {component(BP, 0), component(BP, 1)}, C);
  Type *Cur = I.getPointerOperand()->getType();
  for (auto It = I.idx_begin(), End = I.idx_end(); It != End; ++It) {
    const Value *Idx = indexValue(It->get());
    if (auto *ST = dyn_cast<StructType>(Cur)) {
      unsigned K =
          static_cast<unsigned>(cast<ConstantInt>(Idx)->getZExtValue());
      if (unsigned Comps = fieldComponents(ST, K))
        emit(VXOP_ADD, {C, imm(Comps)}, C);
      Cur = ST->getElementType(K);
      continue;
    }
    Type *Next = indexedType(Cur);
    unsigned N = Utility::GetNumElements(Next);
    if (const auto *CI = dyn_cast<ConstantInt>(Idx)) {
      if (int64_t Step = CI->getSExtValue() * int64_t(N))
        emit(VXOP_ADD, {C, imm(static_cast<uint32_t>(Step), VXFMT_S32)}, C);
    } else {
      emit(
          VXOP_MAD,
          {imm(N, VXFMT_S32), component(GetValueOperand(Idx, VXFMT_S32), 0), C},
          C);
    }
    Cur = Next;
  }
  VarnexOperand *Global = NewTempOperand(VXFMT_U32, 1);
  emit(VXOP_EQ, {component(BP, 2), imm(1)}, Global);
  emit(VXOP_SELECT, {Global, component(R, 0), C}, component(R, 0));
  emit(VXOP_SELECT, {Global, component(R, 1), imm(1)}, component(R, 1));
}
