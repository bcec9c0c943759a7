//===- VarnexInst.cpp - Creating and filling Varnex instructions ----------===//
//
// Every emitter appends through these functions so that each record carries
// its function's current source location and the type bits its selectors
// ask for.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexInst.h"
#include "generator/VarnexGenerator.h"

#include <algorithm>
#include <cassert>
#include <type_traits>

using namespace llvm;

// Reads four 3-bit selectors, lowest bits first, and sets one mask bit for each channel named.
// Repeats collapse: selectors 0, 1, 0, 1 give mask 3, for x and y.
uint16_t swizzleToMask(uint16_t Swizzle) {
  uint16_t Mask = 0;
  for (unsigned Channel = 0; Channel < 4; ++Channel) {
    unsigned Selector = (Swizzle >> (3 * Channel)) & 7;
    if (Selector < 4)
      Mask |= 1u << Selector;
  }
  // Selectors 4 to 7 name no channel. An empty mask would have a
  // destination write nothing and a location name no channel: such a
  // swizzle reads as .xxxx, the first channel.
  return Mask ? Mask : 1;
}

uint16_t GetStartChannelSwizzle(unsigned Channel) {
  static const uint16_t Table[4] = {VX_SWIZZLE_XXXX, VX_SWIZZLE_YYYY,
                                    VX_SWIZZLE_ZZZZ, VX_SWIZZLE_WWWW};
  // Masking keeps the index inside the table, so a channel above 3 wraps: 5 gives .yyyy.
  return Table[Channel & 3];
}

// A count of 0 reads like 1, three components repeat z in the last slot, and 4 or more give the
// full .xyzw.
uint16_t GetWidthSwizzle(unsigned Components) {
  static const uint16_t Table[4] = {VX_SWIZZLE_XXXX, VX_SWIZZLE_XXXX,
                                    VX_SWIZZLE_XYXY, VX_SWIZZLE_XYZZ};
  return Components < 4 ? Table[Components]
                        : static_cast<uint16_t>(VX_SWIZZLE_XYZW);
}

// Returns null until the label record has been appended as the first instruction, so callers must
// be ready for a function without one.
const VarnexOperand *VarnexFunction::getLabelOperand() const {
  if (Instructions.empty() || Instructions.front()->Opcode != VXOP_FUNC)
    return nullptr;
  return Instructions.front()->Sources[0];
}

uint32_t GetVarnexTypeBits(uint32_t TypeSelector, uint32_t PrecisionSelector) {
  if (TypeSelector == VX_TYPE_NONE)
    return 0;
  // Selectors above 5 give this single bit whatever the precision selector is.
  if (TypeSelector > VX_TYPE_NONE)
    return 0x8000;
  static const uint32_t PrecisionBits[4] = {0x1000, 0x4000, 0x8000, 0x10000};
  // Only selectors 0 to 4 get here, giving 0x80 to 0x800. Type 2 with precision 1 gives 0x200 |
  // 0x4000 = 0x4200. The default precision selector 2 still adds 0x8000 here; only selectors from
  // 4 up add nothing.
  uint32_t Bits = 0x80u << TypeSelector;
  if (PrecisionSelector < 4)
    Bits |= PrecisionBits[PrecisionSelector];
  return Bits;
}

void InitVarnexInst(VarnexInst *I, VarnexOpcode Opcode) {
  // The location must be saved first, because assigning a fresh record below wipes every field.
  uint32_t Line = I->Line;
  const MDNode *Scope = I->Scope, *InlinedAt = I->InlinedAt;
  *I = VarnexInst();
  I->Opcode = Opcode;
  I->Line = Line;
  I->Scope = Scope;
  I->InlinedAt = InlinedAt;
}

// Overwrites everything except the source location. Destinations and type bits are cleared, so
// they have to be set after this call, not before.
void FillVarnexInst(VarnexInst *I, VarnexOpcode Opcode,
                    ArrayRef<VarnexOperand *> Sources,
                    const VarnexTypedFields &Fields) {
  assert(Sources.size() <= VX_MAX_SOURCES &&
         "a record takes at most eight sources");
  // With asserts compiled out, sources past the eighth are dropped instead of overrunning the
  // array.
  size_t Count = std::min<size_t>(Sources.size(), VX_MAX_SOURCES);
  I->Opcode = Opcode;
  I->DestModifier = Fields.Modifier;
  I->Flag = Fields.Negate;
  I->ModifierPresent = Fields.Modifier != 0;
  I->AuxWord = Fields.AuxWord;
  // Unused slots become null because getNumSources stops at the first null; a null among the given
  // sources would hide those after it.
  for (unsigned K = 0; K < VX_MAX_SOURCES; ++K)
    I->Sources[K] = K < Count ? Sources[K] : nullptr;
  I->Dest = nullptr;
  I->Dest2 = nullptr;
  I->TypeBits = 0;
  I->ExtraFlag = 0;
}

// The bump allocator releases its memory without running destructors, so a member that owns memory
// would leak.
static_assert(std::is_trivially_destructible<VarnexInst>::value,
              "instructions are freed with their function's arena");

static VarnexInst *newInst(VarnexFunction *F) {
  return new (F->Arena.Allocate<VarnexInst>()) VarnexInst();
}

// Assigns the type bits rather than merging them, so extra bits must be added with
// SetVarnexInstFlags after the append.
static VarnexInst *appendInst(VarnexFunction *F, VarnexInst *I,
                              uint32_t TypeSelector,
                              uint32_t PrecisionSelector) {
  I->TypeBits = GetVarnexTypeBits(TypeSelector, PrecisionSelector);
  I->Line = F->CurrentLine;
  I->Scope = F->CurrentScope;
  I->InlinedAt = F->CurrentInlinedAt;
  F->Instructions.push_back(I);
  return I;
}

VarnexInst *EmitTypedInst(VarnexFunction *F, VarnexOpcode Opcode,
                          ArrayRef<VarnexOperand *> Sources,
                          const VarnexTypedFields &Fields) {
  assert(F && "no function to append to");
  VarnexInst *I = newInst(F);
  FillVarnexInst(I, Opcode, Sources, Fields);
  return appendInst(F, I, Fields.TypeSelector, Fields.PrecisionSelector);
}

VarnexInst *EmitPlainInst(VarnexFunction *F, VarnexOpcode Opcode,
                          ArrayRef<VarnexOperand *> Sources,
                          VarnexOperand *Dest) {
  VarnexInst *I = EmitTypedInst(F, Opcode, Sources, VarnexTypedFields());
  // The record is already in the list; setting the destination now still works because the list
  // holds pointers.
  I->Dest = Dest;
  return I;
}

VarnexInst *EmitCopyInst(VarnexFunction *F, VarnexOperand *Dest,
                         VarnexOperand *Source) {
  // The single source pointer converts to a one-element ArrayRef.
  return EmitPlainInst(F, VXOP_MOV, Source, Dest);
}

VarnexInst *EmitNoOperandInst(VarnexFunction *F, VarnexOpcode Opcode,
                              uint32_t TypeSelector,
                              uint32_t PrecisionSelector) {
  assert(F && "no function to append to");
  VarnexInst *I = newInst(F);
  InitVarnexInst(I, Opcode);
  return appendInst(F, I, TypeSelector, PrecisionSelector);
}

void SetVarnexInstFlags(VarnexInst *I, uint32_t Bits) { I->TypeBits |= Bits; }

bool WritesWordPair(uint32_t Opcode) {
  return Opcode == VXOP_ADD_ADDR || Opcode == VXOP_ADD64 ||
         Opcode == VXOP_MAD_ADDR;
}

// The opcode must already be set, since it decides whether component 1 is stored too. A null
// operand clears both destinations.
void SetVarnexInstDest(VarnexGenerator &G, VarnexInst *I, VarnexOperand *Dest) {
  if (!Dest) {
    I->Dest = I->Dest2 = nullptr;
    return;
  }
  I->Dest = G.GetComponentOperand(Dest, 0);
  if (WritesWordPair(I->Opcode))
    I->Dest2 = G.GetComponentOperand(Dest, 1);
}

uint32_t CountInputInsts(const VarnexInst *I) {
  if (!I->Dest || I->Opcode == VXOP_LOAD || I->Opcode == VXOP_BURST_LOAD)
    return 1;
  // Rounds up to groups of four components: 4 need one record, 5 need two.
  return (I->Dest->ComponentCount + 3) / 4;
}

VarnexInst *VarnexGenerator::EmitMoveInst(VarnexOperand *Source, uint32_t Kind,
                                          uint32_t Modifier) {
  // Any kind other than 1 gives a plain mov.
  VarnexInst *I = emit(Kind == 1 ? VXOP_MOV_RNE : VXOP_MOV, Source);
  // The modifier reaches the destination, yet the record does not count as
  // modified.
  I->DestModifier = Modifier;
  return I;
}

VarnexInst *VarnexGenerator::copyFirstComponent(VarnexOperand *Dest,
                                                VarnexOperand *Source) {
  // Neither move opcode writes a word pair, so only component 0 of Dest is set.
  VarnexInst *I = EmitMoveInst(Source);
  SetVarnexInstDest(*this, I, Dest);
  return I;
}

VarnexInst *VarnexGenerator::EmitHalfPack(VarnexOperand *Operand) {
  // Only the last source varies: 0 for a RenderScript module, 1 otherwise.
  VarnexOperand *Sources[4] = {
      Operand, GetImmediateOperand(14, VXFMT_F32),
      GetImmediateOperand(0, VXFMT_F32),
      GetImmediateOperand(isRenderScriptModule() ? 0 : 1, VXFMT_F32)};
  return emit(VXOP_PACK, Sources);
}
