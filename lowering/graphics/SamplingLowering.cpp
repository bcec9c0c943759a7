//===- SamplingLowering.cpp - GLSL texture and image operations -----------===//
//
// The texture writers name each sampling call by its parts (".Proj.",
// ".Bias.", ".LOD.", ".Grad.", ".Offset.", "Gather", ".PCF.", ".NN.",
// ".Comp."); one record per call follows from them. Size and level queries,
// image stores, colour packing by the image's format and image atomics
// complete the family.
//
//===----------------------------------------------------------------------===//

#include "lowering/graphics/GraphicsLowering.h"

#include "ComputeInfo.h"
#include "GLCommonTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

// The dimension source of a sampling record: the fixed operand of the
// image's dimension code when the sampler is indexed, else 0.
VarnexOperand *dimensionOperand(GLCall &C, VarnexOperand *S) {
  if (S->PointerKind != VPK_Offset)
    return C.imm(0);
  unsigned Dim = GLCommonTypes::GetZRCDimByType(C.arg(0)->getType());
  VarnexOperand *Q = C.G.GetDimensionOperand(Dim);
  // The failure is reported here, so LowerGLSample only has to stop when it gets null.
  if (!Q)
    C.fail("the image's dimension code " + Twine(Dim) +
           " has no dimension operand");
  return Q;
}

// Emits one of four gather records, chosen by shadow or plain sampler and by run-time or constant
// offset. LowerGLSample calls it only for names without a comparison, projection, bias, level or
// gradient part.
void lowerGather(GLCall &C, VarnexOperand *Coords, VarnexOperand *S,
                 VarnexOperand *Img, VarnexOperand *Q, bool Shadow,
                 VarnexOperand *R) {
  bool HasOffset = C.F.contains(".Offset.");
  // An offset that is an LLVM constant goes through the generator's gather helpers. A run-time
  // offset needs the separate offset opcodes, for which the coordinates are widened to four
  // components here.
  bool RunTimeOffset = HasOffset && !isa<Constant>(C.arg(2));
  VarnexOperand *O = HasOffset
                         ? C.op(2, VXFMT_UNTYPED, VarnexGenerator::SignUnsigned)
                         : C.imm(0);
  // Argument 3 has two uses: a shadow gather passes it on as a source operand, while a plain
  // gather needs it as a constant that selects the component.
  VarnexOperand *E = C.op(3);
  // The component a plain gather reads is a channel of the sampler.
  uint16_t Swizzle = 0;
  if (!Shadow) {
    uint32_t Component;
    if (!C.constant(3, "gather component", Component))
      return;
    // replicatedChannel keeps only two bits, so without this check component 5 would silently
    // gather component 1.
    if (Component > 3) {
      C.fail("the gather component " + Twine(Component) + " is outside 0 to 3");
      return;
    }
    Swizzle = replicatedChannel(Component);
  }
  VarnexOperand *Gs = C.G.ResizeOperand(S, S->ComponentCount, Swizzle);
  VarnexInst *Rec;
  if (RunTimeOffset)
    Rec = Shadow ? C.plain(VXOP_GATHER_SHADOW_OFFSET,
                           {C.wide(Coords), Gs, Img, E, O, Q})
                 : C.plain(VXOP_GATHER_OFFSET, {C.wide(Coords), Gs, Img, O, Q});
  else
    Rec = Shadow ? C.G.EmitShadowGatherInst(Coords, Gs, Img, E, O, Q)
                 : C.G.EmitGatherInst(Coords, Gs, Img, O, Q);
  if (C.F.contains(".PCF.")) {
    uint32_t Bits;
    if (!C.constant(6, "PCF flags", Bits))
      return;
    SetVarnexInstFlags(Rec, Bits);
  }
  // The destination is attached last; a failed flag constant above returns with the record emitted
  // but without a destination, in an entry that has already been failed.
  Rec->Dest = R;
}

} // namespace

// Sorts the call by its name parts in a fixed order: level query, gather, multisample fetch, then
// the ordinary sampling forms. Sampler, image, coordinates and result are requested once, up
// front, and shared by the branches after the level query.
void llvm::LowerGLSample(GLCall &C) {
  VarnexGenerator &G = C.G;
  if (!C.needs(2))
    return;
  // textureQueryLOD: the level of detail, not a texel at a level.
  if (C.F.contains(".LDLOD.")) {
    LowerGLSampleLOD(C);
    return;
  }
  const Value *Image = C.arg(0);
  VarnexOperand *S = G.GetSamplerOperand(Image);
  VarnexOperand *Img = G.GetImageOperand(Image);
  VarnexOperand *Coords = C.op(1);
  VarnexOperand *R = C.result();

  const ComputeInfo *CI = G.getComputeInfo();
  // Multisample and shadow are properties recorded for the image itself; the call's name is not
  // consulted for them.
  bool Multi = CI->isMultiSampler(Image);
  bool Shadow = CI->isShadowSampler(Image);
  VarnexOperand *Q = dimensionOperand(C, S);
  if (!Q)
    return;

  // At most one of these four is true, with the earlier one winning: a name holding both ".Proj."
  // and ".Bias." is treated as a projection only.
  bool Proj = C.F.contains(".Proj."), Bias = !Proj && C.F.contains(".Bias.");
  bool LOD = !Proj && !Bias && C.F.contains(".LOD.");
  bool Grad = !Proj && !Bias && !LOD && C.F.contains(".Grad.");
  bool Gather = C.F.contains("Gather");
  bool Comp = C.F.contains(".Comp.");

  if (Gather && !Comp && !Proj && !Bias && !LOD && !Grad) {
    lowerGather(C, Coords, S, Img, Q, Shadow, R);
    return;
  }

  // Has to come before the constant check on argument 2 below. A multisample fetch passes that
  // argument as an ordinary source, so a run-time value is valid here and would fail the entry
  // there.
  if (LOD && Multi && !Comp) {
    VarnexInst *Rec = C.typed(
        VXOP_FETCH_MS,
        {Coords, S, Img, C.op(2, VXFMT_UNTYPED, VarnexGenerator::SignSigned),
         C.op(3), C.imm(0), C.imm(0)});
    Rec->ModifierPresent = C.F.contains(".NN.") ? 1 : 0;
    Rec->Dest = R;
    return;
  }

  // Every other form carries the offset selector as an immediate.
  uint32_t K;
  // A run-time offset fails the entry in all the remaining forms; only the gather path accepts
  // one.
  if (!C.constant(2, "offset", K))
    return;
  VarnexOperand *Kop = C.imm(K);
  VarnexInst *Rec;
  // The comparison form is tested first and so overrides any projection, bias, level or gradient
  // part in the name. Its extra source is argument 7.
  if (Comp)
    Rec = C.plain(VXOP_SAMPLE_COMP, {Coords, S, Img, C.op(7), Kop, Q});
  else if (Proj)
    Rec = C.plain(VXOP_SAMPLE_PROJ, {C.wide(Coords), S, Img, Kop, Q});
  else if (Bias)
    Rec = C.plain(VXOP_SAMPLE_BIAS, {C.wide(Coords), S, Img, C.op(3), Kop, Q});
  else if (LOD) {
    Rec = C.typed(VXOP_SAMPLE_LOD, {Coords, S, Img, C.op(3), Kop, Q});
    Rec->ModifierPresent = C.F.contains(".NN.") ? 1 : 0;
  } else if (Grad)
    Rec = C.typed(VXOP_SAMPLE_GRAD, {Coords, S, Img, C.op(4), C.op(5), Kop, Q});
  else
    Rec = C.plain(VXOP_SAMPLE, {C.wide(Coords), S, Img, Kop, Q});
  if (C.F.contains(".PCF.")) {
    uint32_t Bits;
    if (!C.constant(6, "PCF flags", Bits))
      return;
    SetVarnexInstFlags(Rec, Bits);
  }
  Rec->Dest = R;
}

void llvm::LowerGLSampleDim(GLCall &C) {
  if (!C.needs(3))
    return;
  C.plain(VXOP_IMG_SIZE, {C.G.GetImageOperand(C.arg(0)), C.op(1), C.op(2)},
          C.result());
}

// Uses the same opcode as LowerGLSampleDim, but takes only the image from the call and sets the
// two further sources to 0.
void llvm::LowerGLImageDim(GLCall &C) {
  if (!C.needs(1))
    return;
  C.plain(VXOP_IMG_SIZE, {C.G.GetImageOperand(C.arg(0)), C.imm(0), C.imm(0)},
          C.result());
}

// Reached from its own table row and also from LowerGLSample for ".LDLOD." names. Both kinds of
// call must keep the image in argument 0 and the coordinates in argument 1.
void llvm::LowerGLSampleLOD(GLCall &C) {
  if (!C.needs(2))
    return;
  const Value *Image = C.arg(0);
  C.plain(VXOP_LOD,
          {C.wide(C.op(1)), C.G.GetSamplerOperand(Image),
           C.G.GetImageOperand(Image), C.imm(0), C.imm(0)},
          C.result());
}

// A store yields no value, so the record gets no destination. The coordinates are requested as
// signed integers, the colour keeps its own format.
void llvm::LowerGLTexWrite(GLCall &C) {
  if (!C.needs(4))
    return;
  const Value *Image = C.arg(0);
  C.typed(VXOP_IMG_STORE,
          {C.op(1, VXFMT_S32), C.op(2), C.G.GetSamplerOperand(Image),
           C.G.GetImageOperand(Image), C.op(3)});
}

namespace {
// The packing of an image format (layout qualifier 35): form A packs the
// colour as given, form B from a float copy of it.
struct PackRow {
  uint8_t Formats[9];
  // Ends the list in place of a zero terminator, because 0 is itself a format in the first row.
  uint8_t Count;
  bool FormB;
  uint32_t Code, Flag;
};

// No format is listed twice, so the order of the rows has no effect. Formats 13 to 18 and those
// above 44 are in no row, and LowerGLProgPack fails the entry for them. A format added here must
// fit the nine slots and be counted in Count.
const PackRow PackRows[] = {
    {{0, 2, 3, 6, 7, 10, 23, 27, 32}, 9, false, 15, 0},
    {{1, 21, 24}, 3, false, 14, 0},
    {{22, 39}, 2, false, 0, 0},
    {{25}, 1, false, 10, 0},
    {{37}, 1, false, 8, 0},
    {{38, 40}, 2, false, 3, 0},
    {{41, 43}, 2, false, 4, 0},
    {{42, 44}, 2, false, 1, 0},
    {{11}, 1, false, 3, 1},
    {{12}, 1, false, 0, 1},
    {{19}, 1, false, 4, 1},
    {{20}, 1, false, 1, 1},
    {{4, 28, 30}, 3, true, 3, 0},
    {{5, 29, 31}, 3, true, 0, 0},
    {{8, 33, 35}, 3, true, 4, 0},
    {{9, 34, 36}, 3, true, 1, 0},
    {{26}, 1, true, 8, 0},
};

const PackRow *findPacking(unsigned Format) {
  for (const PackRow &Row : PackRows)
    for (unsigned K = 0; K < Row.Count; ++K)
      if (Row.Formats[K] == Format)
        return &Row;
  return nullptr;
}
} // namespace

void llvm::LowerGLProgPack(GLCall &C) {
  if (!C.needs(2))
    return;
  VarnexGenerator &G = C.G;
  const GlobalVariable *Image = C.baseGlobal(0);
  unsigned Format = 0;
  // Image is tested first so that the query never sees a null variable. A null image and a missing
  // qualifier then end in the same message, while a known format without a row gets its own.
  bool HasFormat =
      Image &&
      G.getComputeInfo()->getLayoutQualifierInfo(
          Image, static_cast<tagVXGEN_LAYOUT_QUALFIER_ID>(35), &Format);
  const PackRow *Row = HasFormat ? findPacking(Format) : nullptr;
  if (!Row) {
    C.fail(HasFormat
               ? "the image format " + Twine(Format) + " has no packing form"
               : Twine("the image has no format qualifier"));
    return;
  }
  (void)G.GetSamplerOperand(C.arg(0));
  VarnexOperand *X = C.op(1, VXFMT_UNTYPED, VarnexGenerator::SignSigned);
  VarnexOperand *R = C.result();
  VarnexOperand *T =
      G.NewTempOperandForType(Type::getInt32Ty(C.I.getContext()), false);
  // The pack record reads the code from a register, not as an immediate. Format 11, for example,
  // loads 3 and packs with flag 1; format 26 loads 8, takes the float copy and packs with flag 0.
  C.copy(T, C.imm(Row->Code, VXFMT_S32));
  if (Row->FormB) {
    VarnexOperand *U = G.temp(VXFMT_F32, 4);
    C.copy(U, X);
    X = U;
  }
  G.EmitPackColourInst(X, T, Row->FormB ? 0 : Row->Flag)->Dest = R;
}

void llvm::LowerGLImageAtomic(GLCall &C) {
  static const struct {
    const char *Operation;
    VarnexOpcode Opcode;
  } Rows[] = {{"Exchange", VXOP_IMG_ATOMIC_XCHG},
              {"Xor", VXOP_IMG_ATOMIC_XOR},
              {"And", VXOP_IMG_ATOMIC_AND},
              {"Max", VXOP_IMG_ATOMIC_MAX},
              {"Min", VXOP_IMG_ATOMIC_MIN},
              {"Add", VXOP_IMG_ATOMIC_ADD},
              {"Or", VXOP_IMG_ATOMIC_OR},
              {"CompSwap", VXOP_IMG_ATOMIC_CMPXCHG}};
  if (!C.needs(3))
    return;
  // Twelve is the length of "__KVT_Atomic", the prefix that the dispatch has already matched, so
  // "__KVT_AtomicMax" leaves "Max". No operation name is a prefix of another, which makes the
  // order of the rows free.
  StringRef Operation = C.F.drop_front(12);
  for (const auto &Row : Rows) {
    if (!Operation.startswith(Row.Operation))
      continue;
    VarnexGenerator &G = C.G;
    const Value *Image = C.arg(0);
    VarnexOperand *R = C.result(VXFMT_U32);
    VarnexOperand *S = G.GetSamplerOperand(Image);
    VarnexOperand *Img = G.GetImageOperand(Image);
    VarnexOperand *Coords = C.op(1, VXFMT_S32);
    VarnexOperand *V = C.op(2, VXFMT_U32);
    VarnexOperand *Zero = C.imm(0, VXFMT_F32);
    // Compare-and-swap places argument 3 ahead of argument 2 in the record; the other operations
    // put argument 2 in that first slot. needs(3) does not cover the fourth argument, but op fails
    // the entry if it is missing.
    if (Row.Opcode == VXOP_IMG_ATOMIC_CMPXCHG)
      C.plain(Row.Opcode,
              {Coords, S, Img, Zero, C.op(3, VXFMT_U32), V, Zero, Zero}, R);
    else
      C.plain(Row.Opcode, {Coords, S, Img, Zero, V, Zero, Zero}, R);
    return;
  }
  // Its result would never be written.
  C.fail("no image atomic operation of this name");
}
