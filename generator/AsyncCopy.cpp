//===- AsyncCopy.cpp - The asynchronous work-group copy -------------------===//
//
// The copy is done at once by one work-item of the group (local ids x and y
// both 0; every work-item of a coefficient-update task, which runs one
// instance per group), in bursts of at most 1024 words where the layout
// allows, else word by word or element by element. The event is always 0:
// nothing is left to wait for.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "analysis/CoefficientUpdate.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <algorithm>

using namespace llvm;

namespace {

// Longer copies are split, so 2500 words go as 1024, 1024 and 452.
const uint32_t MaxBurstWords = 1024;

// Swizzles that start at channels x, y, z and w.
const uint16_t RotatedSwizzles[4] = {0x688, 0x0D1, 0x21A, 0x443};
} // namespace

VarnexOperand *VarnexGenerator::copyHighWord(VarnexOperand *Address) {
  // With 32-bit pointers there is no second address component to read, so zero takes its place in
  // the burst records.
  return hasPointers32() ? imm(0) : component(Address, 1);
}

// The counter is tested before the body, so a count of zero copies nothing. The jump out sits in
// the else arm: a nonzero counter falls through into the body that the caller emits next. Since
// only zero ends the loop, the body must bring the counter down to exactly zero.
void VarnexGenerator::emitCopyLoopHead(VarnexOperand *L1, VarnexOperand *L2,
                                       VarnexOperand *Counter) {
  VarnexFunction *VF = mCurrentFunction;
  EmitPlainInst(VF, VXOP_LABEL, L1);
  EmitPlainInst(VF, VXOP_IF, Counter);
  EmitNoOperandInst(VF, VXOP_ELSE);
  EmitPlainInst(VF, VXOP_BR, L2);
  EmitNoOperandInst(VF, VXOP_ENDIF);
}

// Closes the loop opened by emitCopyLoopHead and must get the same two labels, since the head has
// already emitted a branch to L2.
void VarnexGenerator::emitCopyLoopTail(VarnexOperand *L1, VarnexOperand *L2) {
  emit(VXOP_BR, L1);
  emit(VXOP_LABEL, L2);
}

void VarnexGenerator::TranslateCopyIntrinsic(const CallInst &I) {
  bool Task = CoefficientUpdate::isCoefficientUpdateTask(*I.getFunction());
  // The event is written ahead of the work-item test below, so that each work-item has a value for
  // it and not only the one that copies.
  if (!Task)
    copy(GetValueOperand(&I), imm(0));

  const Value *DstV = I.getArgOperand(0), *SrcV = I.getArgOperand(1),
              *CntV = I.getArgOperand(2);
  VarnexOperand *Dst = GetValueOperand(DstV);
  VarnexOperand *Src = GetValueOperand(SrcV);
  VarnexOperand *Cnt = GetValueOperand(CntV);
  // Address space 3 is local memory. A source anywhere else means a copy into local memory, and
  // the element type and the alignment are then taken from the pointer on the other side.
  bool ToLocal = SrcV->getType()->getPointerAddressSpace() != 3;
  const Value *GlobalPtr = ToLocal ? SrcV : DstV;
  Type *Element = GlobalPtr->getType()->getPointerElementType();
  Type *Prim = Utility::GetPrimitiveType(Element);
  agVX_REGFORMAT Fmt = Utility::GetZRCFormat(Prim, true);
  unsigned L = Utility::GetNumElements(Element);
  unsigned B = Utility::GetByteSizeOfType(Prim);
  unsigned W = B == 8 ? 4 : B;
  bool WordElements = B > 3;
  // C stays 0 both for a count known only at run time and for a constant count of zero. A constant
  // zero therefore takes a run-time loop, whose first test ends it at once.
  uint32_t C = 0;
  if (const auto *CI = dyn_cast<ConstantInt>(CntV))
    C = uint32_t(CI->getZExtValue());
  unsigned Alignment = psCI ? psCI->GetAlignment(GlobalPtr) : 1;
  // RenderScript modules may use bursts without further conditions. Others need word alignment,
  // elements of at least 4 components, and either a task or a required group size of 17 or more
  // work-items: 4x4x1 is too small, 17x1x1 is enough. A zero dimension makes the product 0, which
  // leaves bursts to tasks.
  bool Wide = true;
  if (!isRenderScriptModule()) {
    uint64_t Items =
        uint64_t(mRequiredWGSize[0]) * mRequiredWGSize[1] * mRequiredWGSize[2];
    Wide = (Task || Items >= 17) && Alignment >= 4 && L >= 4;
  }

  VarnexFunction *VF = mCurrentFunction;
  if (!Task) {
    // A local id that has no input register is treated as 0, which lets the work-item pass that
    // half of the test.
    VarnexOperand *X = mWorkItemInputs[VX_SPECIAL_LOCAL_ID_X]
                           ? mWorkItemInputs[VX_SPECIAL_LOCAL_ID_X]
                           : imm(0);
    VarnexOperand *Y = mWorkItemInputs[VX_SPECIAL_LOCAL_ID_Y]
                           ? mWorkItemInputs[VX_SPECIAL_LOCAL_ID_Y]
                           : imm(0);
    VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
    // The or is zero only when both ids are zero. The then arm is left empty and the whole copy
    // goes into the else arm, which the ENDIF at the end of this function closes.
    emit(VXOP_OR, {X, Y}, T);
    EmitPlainInst(VF, VXOP_IF, T);
    EmitNoOperandInst(VF, VXOP_ELSE);
  }

  // The sum is written back into the operand it came from. Ptr must therefore be a temporary made
  // for this copy; passing Dst or Src would change a pointer the rest of the kernel may still use.
  auto Advance = [&](VarnexOperand *&Ptr, VarnexOperand *Bytes) {
    SetVarnexInstDest(*this, EmitPointerAdd(Ptr, Bytes), Ptr);
  };
  auto NewLabel = [&] {
    return AllocateRegisterOperand(GRF_Label, VXFMT_U32, 1);
  };

  // The number of scalar components to move, which is also the number of words when the elements
  // are word-sized.
  uint32_t Total = C * L;
  // Local memory gives each component a place of its own, while global memory is addressed in
  // bytes and packs narrow elements. Stores burst only word-sized elements; loads can also burst
  // narrow ones because they can be unpacked afterwards.
  if (WordElements && !ToLocal && Wide) {
    // Burst stores from local memory.
    if (C) {
      VarnexOperand *D = NewTempOperand(Dst->Format, Dst->ComponentCount, DstV);
      copy(D, Dst);
      // The split is worked out while generating, so the records run in a straight line. The local
      // offset is a constant in each record and only the global pointer needs stepping, which is
      // skipped after the last burst.
      for (uint32_t Rem = Total; Rem > 0;) {
        uint32_t K = std::min(Rem, MaxBurstWords);
        emit(VXOP_BURST_STORE,
             {copyHighWord(D), component(D, 0), imm(K),
              GetMemoryOperand(Src, Total - Rem, VXFMT_UNTYPED, 0)});
        Rem -= K;
        if (Rem) {
          VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
          emit(VXOP_MUL, {imm(K), imm(4)}, T);
          Advance(D, T);
        }
      }
    } else {
      VarnexOperand *N = NewTempOperand(VXFMT_U32, 1);
      emit(VXOP_MUL, {Cnt, imm(L)}, N);
      VarnexOperand *D = NewTempOperand(Dst->Format, Dst->ComponentCount, DstV);
      copy(D, Dst);
      VarnexOperand *S = NewTempOperand(Src->Format, 1, SrcV);
      copy(S, Src);
      VarnexOperand *K = NewTempOperand(VXFMT_U32, 1);
      VarnexOperand *L1 = NewLabel(), *L2 = NewLabel();
      VarnexOperand *R = NewTempOperand(VXFMT_U32, 1);
      copy(R, N);
      emitCopyLoopHead(L1, L2, R);
      // Taking the smaller of what remains and the limit makes the last round subtract exactly the
      // rest. From 2500 the counter goes to 1476, 452 and 0, which is the value the loop head
      // waits for.
      VarnexOperand *MinSrc[2] = {R, imm(MaxBurstWords)};
      EmitPlainInst(VF, VXOP_MIN, MinSrc)->Dest = K;
      emit(VXOP_BURST_STORE, {copyHighWord(D), component(D, 0), K,
                              GetMemoryOperand(S, 0, VXFMT_UNTYPED, 0)});
      VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
      emit(VXOP_MUL, {K, imm(4)}, T);
      Advance(D, T);
      // One burst moves the two pointers by different amounts: the global one by K * 4 bytes, the
      // local one by K components.
      emit(VXOP_ADD, {S, K}, S);
      emit(VXOP_SUB, {R, K}, R);
      emitCopyLoopTail(L1, L2);
    }
  } else if (Wide && ToLocal && (C || WordElements)) {
    // Burst loads into local memory.
    if (C) {
      // Narrow elements whose bytes end inside a word take that word too.
      uint32_t Words = (Total * W + 3) / 4;
      VarnexOperand *S = NewTempOperand(Src->Format, Src->ComponentCount, SrcV);
      copy(S, Src);
      for (uint32_t Rem = Words; Rem > 0;) {
        uint32_t K = std::min(Rem, MaxBurstWords);
        emit(VXOP_BURST_LOAD, {copyHighWord(S), component(S, 0), imm(K)},
             GetMemoryOperand(Dst, Words - Rem, VXFMT_UNTYPED, 0));
        Rem -= K;
        if (Rem) {
          VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
          emit(VXOP_MUL, {imm(K), imm(4)}, T);
          Advance(S, T);
        }
      }
      // The burst left narrow elements packed, several to a word, at the start of the destination.
      // With bytes, 5 elements arrive in (5 + 3) / 4 = 2 words and are then spread over components
      // 0 to 4.
      if (W < 4) {
        // One element to a local component, from the last down, so that
        // no packed word is overwritten before it is read.
        unsigned Per = 4 / W;
        VarnexOperand *Mask = imm(W == 1 ? 0xFF : 0xFFFF);
        for (uint32_t E = Total; E-- > 0;) {
          VarnexOperand *X = GetMemoryOperand(Dst, E, VXFMT_UNTYPED, 0);
          VarnexOperand *Wd = GetMemoryOperand(Dst, E / Per, VXFMT_UNTYPED, 0);
          // Element 6 of a byte copy lies in word 6 / 4 = 1 at shift 2 * 8 = 16. Apart from
          // element 0, the word read has a lower index than the component written, so X can also
          // serve as scratch for the two-step case.
          unsigned Shift = (E % Per) * W * 8;
          if (Shift == 0) {
            emit(VXOP_AND, {Wd, Mask}, X);
          } else if (Shift + W * 8 == 32) {
            // The topmost piece needs no mask, as the logical shift has already filled the bits
            // above it with zeros.
            emit(VXOP_LSHR, {Wd, imm(Shift)}, X);
          } else {
            emit(VXOP_LSHR, {Wd, imm(Shift)}, X);
            emit(VXOP_AND, {X, Mask}, X);
          }
        }
      }
    } else {
      VarnexOperand *N = NewTempOperand(VXFMT_U32, 1);
      emit(VXOP_MUL, {Cnt, imm(L)}, N);
      VarnexOperand *D = NewTempOperand(Dst->Format, 1, DstV);
      copy(D, Dst);
      VarnexOperand *S = NewTempOperand(Src->Format, Src->ComponentCount, SrcV);
      copy(S, Src);
      VarnexOperand *K = NewTempOperand(VXFMT_U32, 1);
      VarnexOperand *L1 = NewLabel(), *L2 = NewLabel();
      VarnexOperand *R = NewTempOperand(VXFMT_U32, 1);
      copy(R, N);
      emitCopyLoopHead(L1, L2, R);
      // The same limit as in the store loop: the counter ends at exactly zero whatever the count.
      emit(VXOP_MIN, {R, imm(MaxBurstWords)}, K);
      emit(VXOP_BURST_LOAD, {copyHighWord(S), component(S, 0), K},
           GetMemoryOperand(D, 0, VXFMT_UNTYPED, 0));
      VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
      emit(VXOP_MUL, {K, imm(4)}, T);
      Advance(S, T);
      emit(VXOP_ADD, {D, K}, D);
      emit(VXOP_SUB, {R, K}, R);
      emitCopyLoopTail(L1, L2);
    }
  } else if (WordElements && C) {
    // Word copies of at most 1024 words each.
    for (uint32_t Rem = Total; Rem > 0;) {
      uint32_t Off = Total - Rem;
      uint32_t K = std::min(Rem, MaxBurstWords);
      // This path serves word-sized elements when bursts are not allowed. A load takes the offset
      // directly; a store first computes its byte address, from the unchanged Dst each time, so no
      // running pointer has to be kept.
      if (ToLocal) {
        EmitMemoryLoad(Src, Off, K, 1)->Dest =
            ResizeOperand(GetMemoryOperand(Dst, Off, VXFMT_UNTYPED, 0), 4, 0);
      } else {
        VarnexOperand *A = NewTempOperand(VXFMT_S32, Dst->ComponentCount, DstV);
        SetVarnexInstDest(*this, EmitPointerAdd(Dst, imm(Off * 4)), A);
        EmitMemoryStore(
            A,
            ResizeOperand(GetMemoryOperand(Src, Off, VXFMT_UNTYPED, 0), 4, 0),
            K);
      }
      Rem -= K;
    }
  } else if (C) {
    // Element copies of 1- and 2-byte elements.
    VarnexOperand *Mask = imm(W == 1 ? 0xFF : 0xFFFF);
    VarnexOperand *E = nullptr, *A = nullptr;
    if (ToLocal)
      E = NewTempOperand(Utility::GetZRCIFormat(W, false), 1);
    else
      A = NewTempOperand(VXFMT_S32, Dst->ComponentCount, DstV);
    for (uint32_t K = 0; K < Total; ++K) {
      if (ToLocal) {
        EmitMemoryLoad(Src, K, 1, 1)->Dest = E;
        // Masking leaves the local component zero-extended, in the same form that the burst path's
        // unpacking produces.
        emit(VXOP_AND, {E, Mask}, GetMemoryOperand(Dst, K, VXFMT_UNTYPED, 0));
      } else {
        SetVarnexInstDest(*this, EmitPointerAdd(Dst, imm(K * W)), A);
        // The swizzle begins at the channel that holds element K, so that the value to store comes
        // first: K = 6 selects channel 6 % 4 = 2, which is z.
        VarnexOperand *V =
            ResizeOperand(GetMemoryOperand(Src, K, VXFMT_UNTYPED, 0), L,
                          RotatedSwizzles[K % 4]);
        EmitMemoryStore(A, V, 1);
      }
    }
  } else {
    // A count known only at run time: one element per iteration.
    VarnexOperand *Cnt1 = NewTempOperand(Cnt->Format, 1);
    VarnexOperand *D =
        NewTempOperand(VXFMT_S32, ToLocal ? 1 : Dst->ComponentCount, DstV);
    VarnexOperand *S =
        NewTempOperand(VXFMT_S32, ToLocal ? Src->ComponentCount : 1, SrcV);
    // The loop steps all three of these, so it works on copies and leaves the call's own operands
    // as they were.
    copy(Cnt1, Cnt);
    copy(D, Dst);
    copy(S, Src);
    VarnexOperand *L1 = NewLabel(), *L2 = NewLabel();
    emitCopyLoopHead(L1, L2, Cnt1);
    if (WordElements) {
      if (ToLocal) {
        EmitMemoryLoad(S, 0, L, 1)->Dest = GetMemoryOperand(D, 0, Fmt, L);
        Advance(S, imm(L * 4));
        emit(VXOP_ADD, {D, GetImmediateOperand(1, D->Format)}, D);
      } else {
        EmitMemoryStore(D, ResizeOperand(GetMemoryOperand(S, 0, Fmt, L), L, 0),
                        L);
        Advance(D, imm(L * 4));
        emit(VXOP_ADD, {S, GetImmediateOperand(1, S->Format)}, S);
      }
    } else {
      VarnexOperand *Mask = imm(W == 1 ? 0xFF : 0xFFFF);
      VarnexOperand *E = NewTempOperand(Fmt, 1);
      // This inner loop is unrolled while generating; only the loop over elements runs in the
      // kernel. The global pointer moves W bytes per component, so an element of three 2-byte
      // components advances it by 6.
      for (unsigned J = 0; J < L; ++J) {
        if (ToLocal) {
          EmitMemoryLoad(S, 0, 1, 1)->Dest = E;
          emit(VXOP_AND, {E, Mask}, GetMemoryOperand(D, J, Fmt, L));
          Advance(S, imm(W));
        } else {
          EmitMemoryStore(D, GetMemoryOperand(S, J, Fmt, L), 1);
          Advance(D, imm(W));
        }
      }
      VarnexOperand *LocalSide = ToLocal ? D : S;
      emit(VXOP_ADD, {LocalSide, GetImmediateOperand(1, LocalSide->Format)},
           LocalSide);
    }
    emit(VXOP_SUB, {Cnt1, GetImmediateOperand(1, Cnt1->Format)}, Cnt1);
    emitCopyLoopTail(L1, L2);
  }

  // Ends the else arm opened by the work-item test. Tasks opened none, so they must not close one.
  if (!Task)
    EmitNoOperandInst(VF, VXOP_ENDIF);
}
