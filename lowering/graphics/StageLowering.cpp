//===- StageLowering.cpp - Shader-stage, barrier, memory and ray calls ----===//
//
// The graphics operations that read or write the hardware's special
// registers: geometry emission, discard and the fragment inputs and
// outputs, interpolation and framebuffer reads, integer and half-precision
// helpers, barriers, constant buffers and register arrays addressed by
// byte offsets, and the frame-shader and ray operations.
//
//===----------------------------------------------------------------------===//

#include "lowering/graphics/GraphicsLowering.h"

#include "ComputeInfo.h"
#include "lowering/opencl/WorkGroupFunctions.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

//===----------------------------------------------------------------------===//
// Geometry, discard and fragment inputs and outputs
//===----------------------------------------------------------------------===//

void llvm::LowerGLEmitVertex(GLCall &C) { C.plain(VXOP_EMIT_VERTEX, {}); }
void llvm::LowerGLEndPrimitive(GLCall &C) { C.plain(VXOP_END_PRIMITIVE, {}); }

// Variable 171 is optional. Where the module has it, it is set to 0.0 ahead of the discard record;
// otherwise the discard stands alone.
void llvm::LowerGLDiscard(GLCall &C) {
  if (VarnexOperand *Demote = C.G.GetBuiltinVariableOperand(171))
    C.copy(Demote, C.imm(0, VXFMT_F32));
  VarnexOperand *P = C.special(12, VXFMT_F32, 0, 7);
  C.plain(VXOP_DISCARD, {C.imm(0), C.imm(0), P});
}

void llvm::LowerGLAlphaToCoverage(GLCall &C) {
  VarnexOperand *O = C.special(VRT_Output16, VXFMT_F32, 1, 0);
  C.typed(VXOP_PACK,
          {O, C.imm(16, VXFMT_S32), C.imm(0, VXFMT_S32), C.imm(0, VXFMT_S32)},
          C.result());
}

// Takes the third component of the register that LowerGLFragCoord reads and writes it to the depth
// output that fragDepth names.
void llvm::LowerGLGenerateZOutput(GLCall &C) {
  VarnexOperand *Depth = C.special(6, VXFMT_F32, 4, 16, VX_SWIZZLE_XXXX);
  C.copy(Depth, C.special(11, VXFMT_F32, 4, 0, VX_SWIZZLE_ZZZZ));
}

namespace {
// Shared by the load and the save so that both address the same output register; change it here
// and the two stay in step.
VarnexOperand *fragDepth(GLCall &C) {
  return C.special(6, VXFMT_F32, 1, 16, VX_SWIZZLE_XXXX);
}

// Opens a block on the predicate register P that Value sets (opcode 129).
void openPredicated(GLCall &C, VarnexOperand *Value, uint32_t Predicate) {
  // The zero is given in Value's own format, so that both compared sources have the same type. The
  // block is left open: the caller must close it, through selectOneOrZero or with its own
  // VXOP_ENDIF, or the instruction stream stays unbalanced.
  C.typed(VXOP_IF_PRED, {Value, C.special(12, VXFMT_F32, 4, Predicate),
                         C.imm(0, Value->Format)});
}

// r = 1 where the open block holds, else 0.
void selectOneOrZero(GLCall &C, VarnexOperand *R) {
  // Expects a block just opened by openPredicated and closes it. Both branches write r, so no
  // earlier value of it survives.
  C.copy(R, C.imm(1));
  C.plain(VXOP_ELSE, {});
  C.copy(R, C.imm(0));
  C.plain(VXOP_ENDIF, {});
}
} // namespace

void llvm::LowerGLFragDepth(GLCall &C) { C.copy(C.result(), fragDepth(C)); }
void llvm::LowerGLSaveFragDepth(GLCall &C) { C.copy(fragDepth(C), C.op(0)); }

void llvm::LowerGLFragCoord(GLCall &C) {
  VarnexOperand *R = C.result();
  C.copy(R, C.special(11, VXFMT_F32, 4, 0));
  // Where variable 87 exists, y becomes |flip.y - y|, computed in place while the other components
  // stay as read. With flip.y = 600, a y of 10.5 turns into 589.5. With flip.y = 0 the absolute
  // value gives 10.5 back, so a zero leaves the coordinate unflipped.
  if (VarnexOperand *Flip = C.G.GetBuiltinVariableOperand(87)) {
    VarnexOperand *Y = C.G.component(R, 1);
    C.plain(VXOP_SUB, {C.G.component(Flip, 1), Y}, Y);
    C.typed(VXOP_ABS, {Y}, Y);
  }
}

void llvm::LowerGLPointSpriteCoord(GLCall &C) {
  C.copy(C.result(), C.special(23, VXFMT_F16, 4, 0));
}

void llvm::LowerGLFrontFacing(GLCall &C) {
  VarnexOperand *R = C.result();
  VarnexOperand *Facing = C.special(11, VXFMT_F32, 1, 1, VX_SWIZZLE_XXXX);
  C.copy(R, C.imm(1));
  openPredicated(C, Facing, 1);
  selectOneOrZero(C, R);
  // An optional second block, on a different predicate register, replaces r by 1 - r, which swaps
  // 0 and 1. It has no else branch: where the block does not hold, r keeps the value selected
  // above.
  if (VarnexOperand *Invert = C.G.GetBuiltinVariableOperand(69)) {
    openPredicated(C, Invert, 5);
    C.plain(VXOP_SUB, {C.imm(1), R}, R);
    C.plain(VXOP_ENDIF, {});
  }
}

void llvm::LowerGLHelperInvocation(GLCall &C) {
  VarnexOperand *R = C.result();
  C.typed(VXOP_READ_SPECIAL, {C.special(25, VXFMT_U32, 4, 0)}, R);
  // r first carries the raw special-register value and serves as the condition here.
  // selectOneOrZero overwrites it afterwards, so the block must be opened before that call.
  openPredicated(C, R, 2);
  selectOneOrZero(C, R);
}

void llvm::LowerGLSaveSampleMask(GLCall &C) {
  VarnexOperand *R = C.result();
  VarnexOperand *Mask = C.special(25, VXFMT_S32, 4, 0);
  // When the result lives in a register array, the special-register read goes to a temporary first
  // and an ordinary copy moves it into the array.
  if (R->RegisterType == VRT_RegisterArray) {
    VarnexOperand *T = C.G.temp(VXFMT_S32, 4);
    C.typed(VXOP_READ_SPECIAL, {Mask}, T);
    C.copy(R, T);
  } else {
    C.typed(VXOP_READ_SPECIAL, {Mask}, R);
  }
  // Variable 149 is optional and can only clear bits: a mask of 0xF with a coverage of 0x3 leaves
  // 0x3.
  if (VarnexOperand *Coverage = C.G.GetBuiltinVariableOperand(149))
    C.typed(VXOP_AND, {R, Coverage}, R);
}

// Reads the position from a constant buffer, indexed at run time by a special register, then
// scales y and moves both coordinates by one half. Without variable 88 there is no scale, so the
// entry fails before anything is emitted.
void llvm::LowerGLSamplePosition(GLCall &C) {
  VarnexOperand *Scale = C.requiredBuiltin(88);
  if (!Scale)
    return;
  VarnexGenerator &G = C.G;
  VarnexOperand *Index = G.temp(VXFMT_S32, 4);
  C.copy(Index, C.special(11, VXFMT_S32, 4, 5));
  VarnexOperand *P = C.special(VRT_Banked, VXFMT_F32, 4, 0, VX_SWIZZLE_XYZW,
                               VX_CONSTBUFFERID_MSAA_SAMPLE_POSITIONS);
  // These fields turn a fixed constant-buffer operand into an indexed one: the register in
  // IndexOperand selects the element, and elements are two components wide.
  P->PointerKind = VPK_Offset;
  P->IndexOperand = Index;
  P->ElementWidth = 2;
  // GenerateGLEntry derives GLAddressSpace11End from the last operand on this list, so registering
  // P can influence the entry's record as well as this read.
  G.addAddressSpace11Operand(P);
  VarnexOperand *R = C.result();
  C.copy(R, P);
  VarnexOperand *Y = G.component(R, 1);
  // Scaling must come before the shift, so that a negative scale mirrors y about the centre. A
  // stored y of 0.25 with scale -1 gives -0.25 + 0.5 = 0.25; shifting first would give -0.75. The
  // constant 0x3F000000 is 0.5 as a float.
  C.plain(VXOP_MUL, {Y, Scale}, Y);
  C.plain(VXOP_ADD, {R, C.imm(0x3F000000, VXFMT_F32)}, R);
}

void llvm::LowerGLImageState(GLCall &C) {
  if (!C.needs(1))
    return;
  // The register assigned to the image doubles as the register index into the image-state buffer,
  // so the state follows the image's binding.
  VarnexOperand *Image = C.G.GetImageOperand(C.arg(0));
  C.copy(C.result(), C.special(VRT_Banked, VXFMT_U32, 4, Image->Register,
                               VX_SWIZZLE_XYZW, VX_CONSTBUFFERID_IMG_STATE));
}

void llvm::LowerGLInterpolate(GLCall &C) {
  // The record needs the input variable itself, not a value already loaded from it, hence the
  // lookup by module variable.
  VarnexOperand *B = C.globalOperand(0);
  if (!B)
    return;
  // The matched prefix has 17 characters, and the form is searched for from character 19 on. The
  // size test protects shorter names, which get an empty form. A name with neither "Centroid" nor
  // "Sample" is lowered as interpolation at an offset.
  StringRef Form = C.F.size() > 19 ? C.F.drop_front(19) : StringRef();
  if (Form.contains("Centroid"))
    C.typed(VXOP_INTERP_CENTROID, {B}, C.result());
  else if (Form.contains("Sample"))
    C.typed(VXOP_INTERP_SAMPLE, {B, C.op(1)}, C.result());
  else
    C.typed(VXOP_INTERP_OFFSET, {B, C.op(1)}, C.result());
}

// Reads output register N into a temporary of the source's format, unpacking where the selector
// asks for it, then brings it to the type named by the identifier's last letter: f for float, u
// for unsigned, anything else for signed. All three selectors must be constants, since they decide
// which records are emitted.
void llvm::LowerGLTargetRead(GLCall &C) {
  uint32_t N, K, M;
  if (!C.constant(0, "register", N) || !C.constant(1, "format selector", K) ||
      !C.constant(2, "unpack selector", M))
    return;
  char Last = C.D.empty() ? 0 : C.D.back();
  uint32_t Code = Last == 'f' ? 15 : Last == 'u' ? 6 : 7;
  agVX_REGFORMAT ResultFormat = Last == 'f'   ? VXFMT_F32
                                : Last == 'u' ? VXFMT_U32
                                              : VXFMT_S32;
  static const agVX_REGFORMAT Sources[10] = {
      VXFMT_U32, VXFMT_S32, VXFMT_F32, VXFMT_F32, VXFMT_F32,
      VXFMT_F32, VXFMT_F32, VXFMT_F32, VXFMT_F32, VXFMT_F32};
  static const bool Unpack[10] = {false, false, true, true, true,
                                  true,  true,  true, true, false};
  // The two tables cover selectors 6 to 15, at index K - 6. Selector 6 gives an unsigned source
  // that is copied as it is, selector 8 a float source that is unpacked. Any selector outside the
  // range is treated as a float that needs unpacking.
  bool InTable = K >= 6 && K <= 15;
  agVX_REGFORMAT Source = InTable ? Sources[K - 6] : VXFMT_F32;
  bool Unpacks = InTable ? Unpack[K - 6] : true;

  VarnexOperand *O = C.special(6, Source, 1, N);
  VarnexOperand *T = C.G.temp(Source, 4);
  if (Unpacks)
    C.plain(VXOP_UNPACK, {O, C.imm(K), C.imm(M), C.imm(0)}, T);
  else
    C.copy(T, O);
  VarnexOperand *R = C.result(ResultFormat);
  // Conversion is needed only when the formats differ. With selector 8 and a name ending in u, the
  // float temporary is packed with code 6; with selector 6 the same name needs a plain copy.
  if (ResultFormat == Source)
    C.copy(R, T);
  else
    C.typed(
        VXOP_PACK,
        {T, C.imm(Code, VXFMT_S32), C.imm(0, VXFMT_S32), C.imm(1, VXFMT_S32)},
        R);
}

//===----------------------------------------------------------------------===//
// Integer and half-precision operations
//===----------------------------------------------------------------------===//

void llvm::LowerGLAddCarry(GLCall &C) {
  // One record writes two results: the sum is the call's value and the carry goes to argument 2.
  // For 0xFFFFFFFF + 2 these are 1 and 1. typed sets one destination at most, so both are filled
  // in here.
  const uint32_t U = VarnexGenerator::SignUnsigned;
  VarnexInst *Rec = C.typed(
      VXOP_ADD_CARRY, {C.op(0, VXFMT_UNTYPED, U), C.op(1, VXFMT_UNTYPED, U)});
  Rec->Dest = C.result(VXFMT_UNTYPED, U);
  Rec->Dest2 = C.op(2, VXFMT_UNTYPED, U);
}

void llvm::LowerGLMulExtended(GLCall &C) {
  // umulExtended or imulExtended, whatever the mangling around it.
  uint32_t Sign = C.D.startswith("u") ? VarnexGenerator::SignUnsigned
                                      : VarnexGenerator::SignSigned;
  // The full product is split over two output arguments: the low word goes to argument 3 and the
  // high word to argument 2. For the unsigned 0x80000000 * 4 the high word is 2 and the low word
  // 0.
  VarnexInst *Rec = C.typed(VXOP_MUL_WIDE, {C.op(0, VXFMT_UNTYPED, Sign),
                                            C.op(1, VXFMT_UNTYPED, Sign)});
  Rec->Dest = C.op(3, VXFMT_UNTYPED, Sign);
  Rec->Dest2 = C.op(2, VXFMT_UNTYPED, Sign);
}

void llvm::LowerGLTrueHalf(GLCall &C) {
  C.G.EmitOpcode168(C.op(0))->Dest = C.result();
}

void llvm::LowerGLFakeHalf(GLCall &C) {
  C.G.EmitHalfToFloatInst(C.op(0))->Dest = C.result();
}

// Converts to half precision and back, so that the result stays a float but keeps only what a half
// can hold: 1.0001 comes back as 1.0.
void llvm::LowerGLQuantizeToF16(GLCall &C) {
  VarnexOperand *R = C.result(VXFMT_F32);
  VarnexOperand *T = C.G.temp(VXFMT_F32, 1);
  C.G.EmitOpcode168(C.op(0))->Dest = T;
  C.G.EmitHalfToFloatInst(T)->Dest = R;
}

// The first component ends up in the low 16 bits and the second in the high 16. For (1.0, 2.0) the
// halves are 0x3C00 and 0x4000, and the result is 0x40003C00.
void llvm::LowerGLPackHalf2x16(GLCall &C) {
  VarnexGenerator &G = C.G;
  VarnexOperand *R = C.result(VXFMT_F32);
  VarnexOperand *X = C.op(0);
  VarnexOperand *H0 = G.temp(VXFMT_F32, 1), *H1 = G.temp(VXFMT_F32, 1);
  G.EmitOpcode168(G.component(X, 0))->Dest = H0;
  G.EmitOpcode168(G.component(X, 1))->Dest = H1;
  VarnexOperand *A = G.temp(VXFMT_U32, 1), *B = G.temp(VXFMT_U32, 1);
  // The mask keeps any upper bits of the first half out of the OR. The second half needs none,
  // because the shift pushes its upper bits out.
  C.typed(VXOP_AND, {H0, C.imm(0xFFFF)}, A);
  C.typed(VXOP_SHL, {H1, C.imm(16)}, B);
  C.typed(VXOP_OR, {B, A}, R);
}

// Reverses LowerGLPackHalf2x16: 0x40003C00 splits into 0x3C00 and 0x4000 and gives (1.0, 2.0). The
// logical shift fills with zeros, so the high half needs no mask.
void llvm::LowerGLUnpackHalf2x16(GLCall &C) {
  VarnexGenerator &G = C.G;
  VarnexOperand *R = C.result(VXFMT_F32);
  VarnexOperand *X = C.op(0);
  VarnexOperand *Lo = G.temp(VXFMT_U32, 1), *Hi = G.temp(VXFMT_U32, 1);
  C.typed(VXOP_AND, {X, C.imm(0xFFFF)}, Lo);
  C.typed(VXOP_LSHR, {X, C.imm(16)}, Hi);
  VarnexOperand *F0 = G.temp(VXFMT_F32, 1), *F1 = G.temp(VXFMT_F32, 1);
  G.EmitHalfToFloatInst(Lo)->Dest = F0;
  G.EmitHalfToFloatInst(Hi)->Dest = F1;
  C.copy(G.component(R, 0), F0);
  C.copy(G.component(R, 1), F1);
}

void llvm::LowerGLRetnz(GLCall &C) {
  VarnexOperand *T = C.G.temp(VXFMT_U32, 1);
  C.copy(T, C.op(0));
  C.typed(VXOP_RETNZ, {T});
}

void llvm::LowerGLMOVVI(GLCall &C) {
  C.typed(VXOP_MOVVI, {C.op(0, VXFMT_S32), C.op(1, VXFMT_S32)}, C.result());
}

//===----------------------------------------------------------------------===//
// Barriers
//===----------------------------------------------------------------------===//

namespace {
void noOperands(GLCall &C, VarnexOpcode Opcode) {
  EmitNoOperandInst(C.G.getCurrentVarnexFunction(), Opcode);
}

// A work-group whose size is not known may span several slots: it is given
// the coefficient barrier as one above 32 invocations is.
bool spansSlots(const GLCall &C) {
  uint32_t N = C.G.getFlatRequiredSize();
  return N == 0 || N > 32;
}
} // namespace

// Scopes 0 to 2 are the work-group and anything wider, and only these synchronise execution; a
// narrower scope gets at most a memory fence. Argument 1, the memory scope, is not consulted.
void llvm::LowerGLSPVBarrier(GLCall &C) {
  uint32_t Scope, Semantics;
  if (!C.constant(0, "execution scope", Scope) ||
      !C.constant(2, "memory semantics", Semantics))
    return;
  // SPIR-V semantics bits: 0xE40 combines uniform, cross-work-group, atomic-counter and image
  // memory, and 0x100 is work-group memory.
  const uint32_t Memory = 0xE40, WorkGroup = 0x100;
  // A group within one slot gets the global fence whatever the semantics say. Scope 2 with
  // semantics 0x148 and 16 invocations emits the global and then the local fence; with 64
  // invocations it emits the coefficient barrier and then only the local fence.
  if (Scope <= 2 && !spansSlots(C)) {
    noOperands(C, VXOP_FENCE_GLOBAL);
    if (Semantics & Memory)
      noOperands(C, VXOP_FENCE_LOCAL);
    return;
  }
  if (Scope <= 2)
    EmitCoefficientBarrier(C.G);
  if (Semantics & Memory)
    noOperands(C, VXOP_FENCE_LOCAL);
  else if (Semantics & WorkGroup)
    noOperands(C, VXOP_FENCE_GLOBAL);
}

// The tests run from special to general. "memoryBarrierShared" also contains "memoryBarrier", so
// the Shared test must come first to give it the global fence. Names that pass none of the memory
// tests are control barriers and depend on the work-group size.
void llvm::LowerGLBarrierFamily(GLCall &C) {
  if (C.F.contains("group")) {
    noOperands(C, VXOP_FENCE_GLOBAL);
    noOperands(C, VXOP_FENCE_LOCAL);
  } else if (C.F.contains("Shared")) {
    noOperands(C, VXOP_FENCE_GLOBAL);
  } else if (C.F.contains("AtomicCounter") || C.F.contains("Buffer") ||
             C.F.contains("Image") || C.F.contains("memoryBarrier")) {
    noOperands(C, VXOP_FENCE_LOCAL);
  } else if (C.G.getFlatRequiredSize() > 32) {
    EmitCoefficientBarrier(C.G);
  } else if (spansSlots(C)) {
    // Only an unknown size, 0, gets here, as larger known ones were taken above. It receives both
    // the coefficient barrier and the fence of a small group, since either case may apply at
    // launch.
    EmitCoefficientBarrier(C.G);
    noOperands(C, VXOP_FENCE_GLOBAL);
  } else {
    noOperands(C, VXOP_FENCE_GLOBAL);
  }
}

//===----------------------------------------------------------------------===//
// Memory and buffers
//===----------------------------------------------------------------------===//

void llvm::LowerGLAtomicBindingOffset(GLCall &C) {
  VarnexOperand *Binding = C.globalOperand(0);
  if (!Binding)
    return;
  VarnexOperand *T = C.G.temp(VXFMT_U32, 2);
  // Makes T the operand that stands for the call's value; the pointer sum is then written to it as
  // a pair of 32-bit words.
  C.G.SetValueOperand(&C.I, T);
  SetVarnexInstDest(C.G, C.G.EmitPointerAdd(Binding, C.op(1)), T);
}

// Emits no instruction: the call's value simply becomes one component of variable 164, at the
// index recorded for the interface block. First and Count are filled in by the query but not used
// here.
void llvm::LowerGLArrayLength(GLCall &C) {
  VarnexOperand *Lengths = C.requiredBuiltin(164);
  const GlobalVariable *Block = C.baseGlobal(0);
  if (!Lengths)
    return;
  if (!Block) {
    C.fail("argument 0 points into no interface block");
    return;
  }
  unsigned First = 0, Index = 0, Count = 0;
  C.G.getComputeInfo()->getInterfaceBlockArrayIndex(Block, First, Index, Count);
  C.G.SetValueOperand(&C.I, C.G.component(Lengths, Index));
}

void llvm::LowerGLConstBufferLoad(GLCall &C) {
  // Both values become fields of the operand itself, which is why neither may be a run-time value.
  uint32_t Bank, Offset;
  if (!C.constant(0, "constant buffer", Bank) ||
      !C.constant(1, "byte offset", Offset))
    return;
  VarnexOperand *O =
      C.special(VRT_Banked, VXFMT_U32, 1, Offset / 4,
                replicatedChannel(Offset % 4), static_cast<uint8_t>(Bank));
  C.copy(C.result(VXFMT_U32), O);
}

namespace {
// The slice of a module variable's registers at a byte offset: c
// components of format f from word o / 4.
VarnexOperand *offsetSlice(GLCall &C, unsigned Pointer, Type *T,
                           uint32_t Offset) {
  // Returns null with the entry already failed when the pointer leads to no usable variable, so
  // the load and the store just return.
  VarnexOperand *A = C.globalOperand(Pointer);
  if (!A)
    return nullptr;
  VarnexGenerator &G = C.G;
  agVX_REGFORMAT F = Utility::GetZRCFormat(T, false);
  uint32_t Count = Utility::GetNumElements(T, true);
  uint32_t Word = Offset / 4;
  // The slice may reach past the operand's present width, so it is widened first. Two components
  // at byte 16 of a four-component variable start at word 4 and need 6 components; without the
  // resize, word 4 would lie outside the operand.
  if (A->ComponentCount < Count + Word)
    A = G.ResizeOperand(A, Count + Word, 0);
  VarnexOperand *V = G.ResizeOperand(G.component(A, Word), Count, 0);
  return G.RetypeOperand(V, F);
}
} // namespace

void llvm::LowerGLLoadWithOffset(GLCall &C) {
  uint32_t Offset;
  if (!C.constant(1, "byte offset", Offset))
    return;
  VarnexOperand *V = offsetSlice(C, 0, C.I.getType(), Offset);
  if (!V)
    return;
  const Value *P = C.arg(0);
  // Uniforms are read through a copy; other variables are their registers.
  if (P->getType()->getPointerAddressSpace() == 12)
    C.copy(C.result(V->Format), V);
  else
    C.G.SetValueOperand(&C.I, V);
}

void llvm::LowerGLStoreWithOffset(GLCall &C) {
  if (!C.needs(3))
    return;
  uint32_t Offset;
  if (!C.constant(2, "byte offset", Offset))
    return;
  Type *T = C.arg(0)->getType();
  VarnexOperand *V = offsetSlice(C, 1, T, Offset);
  if (!V)
    return;
  VarnexOperand *S = C.op(0);
  // A slice that starts at channel 0 lines up with the source, and one copy is enough. Otherwise
  // the channels are offset against each other: at byte 4 the slice begins in channel 1, so source
  // component 0 must go to channel 1, and each component is copied on its own.
  if (V->startChannel() == 0) {
    C.copy(V, S);
    return;
  }
  for (unsigned K = 0, N = Utility::GetNumElements(T, true); K < N; ++K)
    C.copy(C.G.component(V, K), C.G.component(S, K));
}

void llvm::LowerGLConstantBufferIndex(GLCall &C) {
  VarnexOperand *B = C.globalOperand(0);
  if (!B)
    return;
  // An element address in argument 1 narrows the source from the whole variable to the indexed
  // element, in that element's format. Only the instruction form counts here; a
  // constant-expression address leaves B as the variable.
  if (const auto *GEP = dyn_cast_or_null<GetElementPtrInst>(C.arg(1)))
    B = C.G.GetArrayElementOperand(
        B, C.op(1), 0,
        Utility::GetZRCFormat(GEP->getResultElementType(), false), 0);
  C.typed(VXOP_CBUF_INDEX, {B, C.op(2)}, C.result());
}

//===----------------------------------------------------------------------===//
// Frame shaders and rays
//===----------------------------------------------------------------------===//

void llvm::LowerGLFrameCoord(GLCall &C) {
  C.copy(C.result(), C.special(17, VXFMT_F32, 2, 0, 17));
}

void llvm::LowerGLFrameContext(GLCall &C) {
  C.copy(C.result(), C.special(35, VXFMT_S32, 1, 0, VX_SWIZZLE_XXXX));
}

void llvm::LowerGLFBAccum(GLCall &C) {
  uint32_t Count;
  // The count is encoded as an immediate in the record, so it must be known at compile time.
  if (!C.constant(1, "count", Count))
    return;
  C.plain(VXOP_FB_ACCUM, {C.op(0), C.imm(Count)});
}

// The ray operations hand their arguments on unchanged as sources, and none of their records has a
// destination, so they act only through their side effects.
void llvm::LowerGLRayRetire(GLCall &C) { C.typed(VXOP_RAY_RETIRE, {C.op(0)}); }
void llvm::LowerGLRayWrite(GLCall &C) {
  C.typed(VXOP_RAY_WRITE, {C.op(0), C.op(1)});
}
void llvm::LowerGLRayEmit(GLCall &C) { noOperands(C, VXOP_RAY_EMIT); }
void llvm::LowerGLRayRecycle(GLCall &C) {
  C.typed(VXOP_RAY_RECYCLE, {C.op(0)});
}
