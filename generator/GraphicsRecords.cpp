//===- GraphicsRecords.cpp - Records the graphics lowering shares ---------===//
//
// The gather, colour-pack and half-to-float records that more than one
// graphics lowering appends, one emitter each. The caller sets the
// destination.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

using namespace llvm;

// Builds one record per call from operands a lowering already holds, fixing the order in which the
// opcode takes its sources. Both gathers first resize the coordinates to four components in XYZW
// order, whatever width they arrive in, while the other two emitters fill the sources after their
// operands with F32 immediates.
VarnexInst *VarnexGenerator::EmitGatherInst(VarnexOperand *Coordinates,
                                            VarnexOperand *Sampler,
                                            VarnexOperand *Image,
                                            VarnexOperand *Offset,
                                            VarnexOperand *Dimension) {
  return emit(VXOP_GATHER, {ResizeOperand(Coordinates, 4, VX_SWIZZLE_XYZW),
                            Sampler, Image, Offset, Dimension});
}

// The reference comes between image and offset, so offset and dimension sit one source later than
// in EmitGatherInst.
VarnexInst *VarnexGenerator::EmitShadowGatherInst(
    VarnexOperand *Coordinates, VarnexOperand *Sampler, VarnexOperand *Image,
    VarnexOperand *Reference, VarnexOperand *Offset, VarnexOperand *Dimension) {
  return emit(VXOP_GATHER_SHADOW,
              {ResizeOperand(Coordinates, 4, VX_SWIZZLE_XYZW), Sampler, Image,
               Reference, Offset, Dimension});
}

// Only the fourth source varies with Flag; the third is fixed at 0.
VarnexInst *VarnexGenerator::EmitPackColourInst(VarnexOperand *Colour,
                                                VarnexOperand *Code,
                                                uint32_t Flag) {
  return emit(VXOP_PACK_COLOUR,
              {Colour, Code, imm(0, VXFMT_F32), imm(Flag, VXFMT_F32)});
}

// The three immediates are the same for every value.
VarnexInst *VarnexGenerator::EmitHalfToFloatInst(VarnexOperand *Value) {
  return emit(VXOP_UNPACK, {Value, imm(14, VXFMT_F32), imm(0, VXFMT_F32),
                            imm(0, VXFMT_F32)});
}
