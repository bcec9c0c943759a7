//===- InputInstructionStream.cpp - The shader compiler library's input ---===//
//
// The shader compiler library reads a kernel as one flat, zeroed array of
// fixed-size records, doubly linked in program order. An instruction whose
// destination spans several registers becomes one record per register, each
// addressing the next register of every wide operand. Every function ends
// in a return record, and the kernel's own function tells the library where
// its return lies.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "VarnexInputInst.h"

#include "llvm/Support/ErrorHandling.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace {
// Whether the opcode's operand entries carry a data format, as its row in
// the opcode table says.
bool isTypedOpcode(uint32_t Opcode) {
  switch (Opcode) {
#define VX_OPCODE(Number, Name, Printed, Dests, Sources, Flags, Emulation)     \
  case Number:                                                                 \
    return ((Flags)&VXOPF_TYPED) != 0;
#include "VarnexOpcodes.def"
#undef VX_OPCODE
  }
  return false;
}

// The register of a wide operand in the K-th record: one register further
// per record, never past the operand's last register.
uint32_t steppedRegister(const VarnexOperand *Op, unsigned K) {
  if (Op->ComponentCount <= 1)
    return Op->Register;
  uint32_t LastStep = (Op->ComponentCount + 3) / 4 - 1;
  return Op->Register + std::min<uint32_t>(K, LastStep);
}

void fillEntry(VarnexInputOperand &Entry, const VarnexOperand *Op, unsigned K,
               bool Typed) {
  Entry.Register = steppedRegister(Op, K);
  Entry.RegisterType = Op->RegisterType;
  Entry.Format = Typed ? Op->Format : 0;
  Entry.Swizzle = Op->Swizzle;
  Entry.Modifiers = 0;
  if (Op->IndexOperand) {
    Entry.IndexRegisterType = VX_INPUT_INDEX_REGISTER_TYPE;
    Entry.IndexRegister = Op->IndexOperand->Register;
  } else {
    Entry.IndexRegister = 0;
  }
  Entry.Byte28 = 0;
  Entry.Qualifier = Op->Qualifier;
  Entry.ElementWidth = Op->ElementWidth;
}

void fillDestination(VarnexInputOperand &Entry, const VarnexOperand *Op,
                     unsigned K, bool Typed) {
  fillEntry(Entry, Op, K, Typed);
  Entry.WriteMask = static_cast<uint8_t>(swizzleToMask(Op->Swizzle));
}
} // namespace

uint32_t EmitInputInstructions(const VarnexInst *I, VarnexInputInst *Out) {
  uint32_t Count = CountInputInsts(I);
  bool Typed = isTypedOpcode(I->Opcode);
  uint8_t Modifier = static_cast<uint8_t>(I->DestModifier);
  for (unsigned K = 0; K < Count; ++K) {
    VarnexInputInst &R = Out[K];
    R.Opcode = I->Opcode;
    if (I->Dest) {
      fillDestination(R.Dest, I->Dest, K, Typed);
      if (I->Dest2)
        fillDestination(R.Dest2, I->Dest2, K, Typed);
    }
    R.Dest.ExtraFlag = I->ExtraFlag;
    R.TypeBits = I->TypeBits;
    if (I->Dest) {
      R.Dest.Modifiers |= Modifier;
      if (I->Dest2)
        R.Dest2.Modifiers |= Modifier;
    }
    for (unsigned S = 0; S < VX_MAX_SOURCES && I->Sources[S]; ++S)
      fillEntry(R.Src[S], I->Sources[S], K, Typed);
    if (I->Sources[0]) {
      if (I->Flag)
        R.Src[0].Modifiers |= VX_INPUT_SRC_NEGATE;
      if (I->ModifierPresent)
        R.Src[0].Modifiers |= VX_INPUT_SRC_MODIFIED;
    }
    R.Line = I->Line;
    R.DebugInfoId = 0;
    R.Scope = I->Scope;
    R.InlinedAt = I->InlinedAt;
  }
  return Count;
}

void VarnexGenerator::EmitProgram(VarnexInputInst **Array,
                                  uint32_t *EntryReturnIndex) {
  size_t Total = 0;
  for (const VarnexFunction *F : mVarnexFunctions)
    for (const VarnexInst *I : F->Instructions)
      Total += CountInputInsts(I);
  if (Total == 0) {
    *Array = nullptr;
    return;
  }

  // Room for one closing return per function.
  size_t Capacity = Total + mVarnexFunctions.size();
  auto *Records =
      static_cast<VarnexInputInst *>(calloc(Capacity, sizeof(VarnexInputInst)));
  if (!Records)
    report_fatal_error("Out of memory!");

  size_t Written = 0;
  for (VarnexFunction *F : mVarnexFunctions) {
    size_t Start = Written;
    uint32_t N = 0;
    F->ReturnPosition = VX_RETURN_POSITION_UNSET;
    for (const VarnexInst *I : F->Instructions) {
      N += EmitInputInstructions(I, Records + Start + N);
      if (I->Opcode == VXOP_RET)
        F->ReturnPosition = F->ReturnPosition == VX_RETURN_POSITION_UNSET
                                ? N
                                : VX_RETURN_POSITION_SEVERAL;
    }
    if (N == 0 || Records[Start + N - 1].Opcode != VXOP_RET)
      Records[Start + N++].Opcode = VXOP_RET;
    Written = Start + N;

    const VarnexOperand *Label = F->getLabelOperand();
    if (Label && Label->Register == VX_KERNEL_FUNCTION_REGISTER &&
        EntryReturnIndex)
      *EntryReturnIndex = F->ReturnPosition + static_cast<uint32_t>(Start);
  }

  // Only the records written are linked; the last one ends the list.
  for (size_t K = 0; K + 1 < Written; ++K) {
    Records[K].Next = &Records[K + 1];
    Records[K + 1].Prev = &Records[K];
  }
  *Array = Records;
}
