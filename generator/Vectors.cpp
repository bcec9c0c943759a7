//===- Vectors.cpp - Vector elements and aggregate members ----------------===//
//
// Vectors and aggregates live in consecutive components of one operand, and
// their indices are constants, so every operation here is a copy between
// components whose positions are known at translation time, or no record
// at all when the result can name a component of an existing operand.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

// A lane chosen at run time: a select for each lane on whether the index
// names it, the extracted value starting as lane 0 (any other index is
// poison), the inserted one replacing only the lane named.
void VarnexGenerator::emitVariableLaneAccess(const Instruction &I,
                                             const Value *Vector,
                                             const Value *Index,
                                             const Value *Inserted) {
  auto *VT = cast<FixedVectorType>(Vector->getType());
  unsigned Lanes = VT->getNumElements();
  // W is how many components one lane takes, so lane L begins at component L * W.
  unsigned W = Utility::GetNumElements(VT->getElementType());
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *Src = GetValueOperand(Vector, R->Format);
  // The index takes part through its first component alone, compared with lane numbers in that
  // component's own format.
  VarnexOperand *Idx = component(GetValueOperand(Index), 0);
  VarnexOperand *E = Inserted ? GetValueOperand(Inserted, R->Format) : nullptr;
  VarnexOperand *Named = NewTempOperand(VXFMT_U32, 1);
  if (Inserted)
    copy(R, Src);
  else
    for (unsigned C = 0; C < W; ++C)
      copy(component(R, C), component(Src, C));
  // Extraction starts at lane 1 because R already holds lane 0. With four one-component lanes and
  // index 2, the compares for lanes 1 and 3 leave R as it is and the one for lane 2 replaces it.
  // Insertion tests lane 0 too, since R then starts as the unchanged vector.
  for (unsigned L = Inserted ? 0 : 1; L < Lanes; ++L) {
    emit(VXOP_EQ, {Idx, GetImmediateOperand(L, Idx->Format)}, Named);
    for (unsigned C = 0; C < W; ++C) {
      VarnexOperand *Lane = component(Inserted ? R : Src, L * W + C);
      if (Inserted)
        emit(VXOP_SELECT, {Named, component(E, C), Lane}, Lane);
      else
        emit(VXOP_SELECT, {Named, Lane, component(R, C)}, component(R, C));
    }
  }
}

void VarnexGenerator::TranslateExtractElement(const ExtractElementInst &I) {
  const Value *V = I.getVectorOperand();
  const auto *Index = dyn_cast<ConstantInt>(I.getIndexOperand());
  if (!Index)
    return emitVariableLaneAccess(I, V, I.getIndexOperand(), nullptr);
  unsigned K = static_cast<unsigned>(Index->getZExtValue());
  // The element of a constant vector is itself a constant, so it is fetched directly in R's
  // format. Constant expressions match none of these classes and take the general path below.
  if (const auto *C = dyn_cast<Constant>(V)) {
    if (isa<ConstantDataSequential>(C) || isa<ConstantVector>(C) ||
        isa<ConstantAggregateZero>(C) || isa<UndefValue>(C)) {
      VarnexOperand *R = GetValueOperand(&I);
      copy(R, GetValueOperand(C->getAggregateElement(K), R->Format));
      return;
    }
  }
  unsigned Width = Utility::GetNumElements(I.getType());
  if (Width > 1) {
    VarnexOperand *R = GetValueOperand(&I);
    VarnexOperand *Src = GetValueOperand(V, R->Format);
    for (unsigned J = 0; J < Width; ++J)
      copy(component(R, J), component(Src, K * Width + J));
    return;
  }
  // The result becomes another name for component K of the vector's operand, not a copy, so a
  // later write into that operand would change it. The one-use test in TranslateInsertElement
  // keeps an insert from writing into a vector that an extract also uses.
  SetValueOperand(&I, GetCachedComponentOperand(GetValueOperand(V), K));
}

void VarnexGenerator::TranslateInsertElement(const InsertElementInst &I) {
  const Value *V = I.getOperand(0);
  const auto *Index = dyn_cast<ConstantInt>(I.getOperand(2));
  if (!Index)
    return emitVariableLaneAccess(I, V, I.getOperand(2), I.getOperand(1));
  unsigned K = static_cast<unsigned>(Index->getZExtValue());
  VarnexOperand *R;
  VarnexOperand *Src = GetValueOperand(V);
  // Writing in place is safe only into a temporary that nothing else reads.
  if (V->hasOneUse() && !isa<Constant>(V) && Src->isTemporary() &&
      !Src->IndexOperand && !FindValueOperand(&I)) {
    // In a chain of inserts starting from undef, the first one copies because its vector is a
    // constant, and later ones can reuse that temporary. An insert that already has an operand is
    // filled through it, since other records may refer to it.
    R = SetValueOperand(&I, Src);
  } else {
    R = GetValueOperand(&I);
    copy(R, RetypeOperand(Src, R->Format));
  }
  VarnexOperand *E = GetValueOperand(I.getOperand(1), R->Format);
  // Lane K covers N components from N * K on: a two-component scalar put in lane 1 overwrites
  // components 2 and 3.
  unsigned N = Utility::GetNumElements(I.getOperand(1)->getType());
  for (unsigned J = 0; J < N; ++J)
    copy(component(R, N * K + J), component(E, J));
}

void VarnexGenerator::TranslateShuffleVector(const ShuffleVectorInst &I) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getOperand(0), R->Format);
  VarnexOperand *B = GetValueOperand(I.getOperand(1), R->Format);
  unsigned W = I.getType()->getScalarSizeInBits() == 64 ? 2 : 1;
  auto *AT = cast<FixedVectorType>(I.getOperand(0)->getType());
  unsigned NA = AT->getNumElements() * W;
  VarnexOperand *Zero = GetImmediateOperand(0, R->Format);
  copy(R, Zero);
  ArrayRef<int> Mask = I.getShuffleMask();
  for (unsigned E = 0; E < Mask.size(); ++E)
    for (unsigned J = 0; J < W; ++J) {
      VarnexOperand *Dst = component(R, E * W + J);
      int M = Mask[E];
      // LLVM leaves the lane of a negative mask entry undefined; zero is written so that the
      // result is the same each time.
      if (M < 0) {
        copy(Dst, Zero);
        continue;
      }
      // C counts components across both inputs laid end to end. With two <2 x i64> inputs NA is 4,
      // so mask entry 2 gives C = 4 and 5, which are components 0 and 1 of B. The clamp reads the
      // last component again when an operand has fewer components than its type calls for.
      unsigned C = J + static_cast<unsigned>(M) * W;
      VarnexOperand *Src =
          C < NA ? component(A, std::min(C, A->ComponentCount - 1))
                 : component(B, std::min(C - NA, B->ComponentCount - 1));
      copy(Dst, Src);
    }
}

// Walks the index path down from T, adding the components that lie before the chosen member at
// each level. With one component per 32 bits, the path {2, 1} in {i32, <2 x float>, [3 x i32]}
// gives 1 + 2 for the earlier fields and 1 for the array element, so 4.
unsigned VarnexGenerator::componentOffsetOf(Type *T, ArrayRef<unsigned> Indices,
                                            bool UsePacked) {
  unsigned Offset = 0;
  bool Packed = false;
  for (unsigned Index : Indices) {
    if (auto *ST = dyn_cast<StructType>(T)) {
      // Packed stays set once a packed struct has been met, so whatever is nested inside it is
      // counted as packed too.
      Packed |= UsePacked && ST->isPacked();
      for (unsigned K = 0; K < Index; ++K)
        Offset += Utility::GetNumElements(ST->getElementType(K), Packed);
      T = ST->getElementType(Index);
    } else if (auto *AT = dyn_cast<ArrayType>(T)) {
      Offset += Index * Utility::GetNumElements(AT->getElementType(), Packed);
      T = AT->getElementType();
    } else if (auto *VT = dyn_cast<VectorType>(T)) {
      Offset += Index * Utility::GetNumElements(VT->getElementType(), Packed);
      T = VT->getElementType();
    } else {
      break;
    }
  }
  return Offset;
}

void VarnexGenerator::TranslateExtractValue(const ExtractValueInst &I) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *X = GetValueOperand(I.getAggregateOperand(), R->Format);
  unsigned Offset = componentOffsetOf(I.getAggregateOperand()->getType(),
                                      I.getIndices(), true);
  for (unsigned J = 0; J < R->ComponentCount; ++J)
    copy(component(R, J), component(X, Offset + J));
}

void VarnexGenerator::TranslateInsertValue(const InsertValueInst &I) {
  VarnexOperand *R = GetValueOperand(&I);
  // The whole aggregate goes first, because the inserted member then overwrites its own
  // components; in the other order it would be lost.
  copy(R, GetValueOperand(I.getAggregateOperand(), R->Format));
  unsigned Offset =
      componentOffsetOf(I.getType(), I.getIndices(), isGraphicsModule());
  const Value *E = I.getInsertedValueOperand();
  VarnexOperand *EOp = RetypeOperand(GetValueOperand(E), R->Format);
  unsigned N = Utility::GetNumElements(E->getType(), true);
  for (unsigned J = 0; J < N; ++J)
    copy(component(R, Offset + J), component(EOp, J));
}
