//===- ImageLowering.cpp - read_image*, write_image*, get_image_* ---------===//
//
// Images and samplers live in registers of their own; a read samples, a
// write converts the colour to the image's format and stores it, a query
// reads the size or the image's own description words.
//
//===----------------------------------------------------------------------===//

#include "lowering/common/CommonLowering.h"

#include "ComputeInfo.h"
#include "ZRCTargetMachine.h"
#include "generator/VarnexGenerator.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

#include <cstring>

using namespace llvm;

namespace {

bool intCoordsEverywhere(VarnexGenerator &G, const Value *Image) {
  bool Default = false;
  if (ZRCTargetMachine *TM = G.getTargetMachine())
    Default = TM->getOptions().NonConstantSamplerIntCoords;
  ComputeInfo *CI = G.getComputeInfo();
  return CI && CI->ImageUsesIntCoords(Image, Default);
}

bool lowerRead(VarnexGenerator &G, const CallInst &I, bool Unsigned) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  unsigned N = I.arg_size();
  const Value *Image = I.getArgOperand(0);
  VarnexOperand *R = G.GetValueOperand(&I, VXFMT_UNTYPED,
                                       Unsigned ? VarnexGenerator::SignUnsigned
                                                : VarnexGenerator::SignSigned);
  VarnexOperand *Img = G.GetImageOperand(Image);
  VarnexOperand *Zero = G.imm(0, VXFMT_U32);
  // Without a sampler the coordinates are integers and the read takes the
  // sampler the writes use, the one kept for no value.
  bool Samplerless = N == 2;
  VarnexOperand *S =
      G.GetSamplerOperand(Samplerless ? nullptr : I.getArgOperand(1));
  VarnexOperand *C =
      G.GetValueOperand(I.getArgOperand(Samplerless ? 1 : 2), VXFMT_UNTYPED,
                        VarnexGenerator::SignKeep);
  if (!Samplerless && C->Format == 4 && !intCoordsEverywhere(G, Image)) {
    VarnexOperand *T = G.temp(VXFMT_F32, C->ComponentCount);
    G.EmitMoveInst(C, 1)->Dest = T;
    C = T;
  }
  VarnexOperand *Src[7] = {C, S, Img, Zero, Zero, Zero, Zero};
  unsigned Count = 6;
  if (N == 5) {
    Src[3] = G.GetValueOperand(I.getArgOperand(3), VXFMT_UNTYPED,
                               VarnexGenerator::SignKeep);
    Src[4] = G.GetValueOperand(I.getArgOperand(4), VXFMT_UNTYPED,
                               VarnexGenerator::SignKeep);
    Count = 7;
  } else if (N == 4) {
    Src[3] = G.GetValueOperand(I.getArgOperand(3), VXFMT_UNTYPED,
                               VarnexGenerator::SignKeep);
  }
  G.emit(N == 5 ? VXOP_SAMPLE_GRAD : VXOP_SAMPLE_LOD, makeArrayRef(Src, Count))
      ->Dest = R;
  return true;
}

bool lowerWrite(VarnexGenerator &G, const CallInst &I, bool Unsigned) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  const Value *Image = I.getArgOperand(0);
  VarnexOperand *Img = G.GetImageOperand(Image);
  VarnexOperand *W = G.GetImageWriteOperand(Image);
  VarnexOperand *C = G.GetValueOperand(I.getArgOperand(1), VXFMT_UNTYPED,
                                       VarnexGenerator::SignKeep);
  VarnexOperand *L;
  const Value *Colour;
  if (I.arg_size() == 4) {
    L = G.GetValueOperand(I.getArgOperand(2), VXFMT_S32,
                          VarnexGenerator::SignKeep);
    Colour = I.getArgOperand(3);
  } else {
    L = G.imm(0, VXFMT_F32);
    Colour = I.getArgOperand(2);
  }
  VarnexOperand *K = G.GetValueOperand(Colour, VXFMT_UNTYPED,
                                       Unsigned ? VarnexGenerator::SignUnsigned
                                                : VarnexGenerator::SignSigned);
  if (!intCoordsEverywhere(G, Image)) {
    G.InvalidateKernel(
        "Using an image in both read and write operations is illegal under "
        "OpenCL 1.2");
    return true;
  }
  // A half colour (write_imageh) is a float colour: widened, it takes the
  // float path rather than the test for integer images.
  if (K->Format == VXFMT_F16) {
    VarnexOperand *Wide = G.temp(VXFMT_F32, K->ComponentCount);
    G.EmitMoveInst(K)->Dest = Wide;
    K = Wide;
  }
  VarnexOperand *T = G.temp(K->Format, K->ComponentCount);
  VarnexOperand *NoSampler = G.GetSamplerOperand(nullptr);
  VarnexOperand *One = G.imm(1, VXFMT_F32);
  auto Store = [&](VarnexOperand *Value) {
    VarnexOperand *Src[5] = {C, Value, NoSampler, Img, L};
    G.emit(VXOP_IMG_STORE, makeArrayRef(Src, 5));
  };
  if (K->Format == 0) {
    G.emit(VXOP_PACK_COLOUR, {K, W, One, One}, T);
    Store(T);
    return true;
  }
  VarnexOperand *X = G.temp(VXFMT_U32, 1);
  G.emit(VXOP_AND, {W, G.imm(0x1F, W->Format)}, X);
  G.emit(VXOP_NE, {X, G.imm(Unsigned ? 6 : 7, VXFMT_U32)}, X);
  G.emit(VXOP_IF, X);
  VarnexOperand *FC = G.temp(VXFMT_F32, K->ComponentCount);
  G.EmitMoveInst(K, 0)->Dest = FC;
  G.emit(VXOP_PACK_COLOUR, {FC, W, One, G.imm(0, VXFMT_F32)}, T);
  Store(T);
  G.emit(VXOP_ELSE, {});
  Store(K);
  G.emit(VXOP_ENDIF, {});
  return true;
}

// The image queries, by name: a size component of the size query, or a
// word of the image's own operand.
struct ImageQueryRow {
  const char *Name;
  enum { SizeComponent, WholeSize, ImageWord } Kind;
  unsigned Component;
};

const ImageQueryRow ImageQueries[] = {
    {"get_image_width", ImageQueryRow::SizeComponent, 0},
    {"get_image_height", ImageQueryRow::SizeComponent, 1},
    {"get_image_depth", ImageQueryRow::SizeComponent, 2},
    {"get_image_dim", ImageQueryRow::WholeSize, 0},
    {"get_image_channel_data_type", ImageQueryRow::ImageWord, 3},
    {"get_image_channel_order", ImageQueryRow::ImageWord, 4},
    {"get_image_array_size", ImageQueryRow::ImageWord, 5},
    {"get_image_num_", ImageQueryRow::ImageWord, 6},
};

bool lowerQuery(VarnexGenerator &G, const CallInst &I, StringRef Key) {
  const ImageQueryRow *Query = nullptr;
  for (const ImageQueryRow &Row : ImageQueries)
    if (!Query && Key.startswith(Row.Name))
      Query = &Row;
  const Value *Image = I.getArgOperand(0);
  VarnexOperand *R =
      G.GetValueOperand(&I, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
  if (!Query) {
    G.InvalidateKernel("Unknown builtin");
    return true;
  }
  switch (Query->Kind) {
  case ImageQueryRow::SizeComponent: {
    VarnexOperand *Q = G.temp(VXFMT_U32, 4);
    EmitImageSizeQuery(G, G.GetImageOperand(Image))->Dest = Q;
    G.copy(R, G.component(Q, Query->Component));
    return true;
  }
  case ImageQueryRow::WholeSize:
    EmitImageSizeQuery(G, G.GetImageOperand(Image))->Dest = R;
    return true;
  case ImageQueryRow::ImageWord:
    // A 64-bit array size: its high word is 0.
    if (Query->Component == 5 && I.getType()->isIntegerTy(64)) {
      G.copy(G.component(R, 1), G.imm(0, VXFMT_U32));
      R = G.component(R, 0);
    }
    G.copy(R, G.component(G.GetValueOperand(Image, VXFMT_UNTYPED,
                                            VarnexGenerator::SignKeep),
                          Query->Component));
    return true;
  }
  return true;
}

// Multi-sample images (cl_khr_gl_msaa_sharing) take a sample index where
// other reads take their sampler and coordinates; the target samples none.
bool isMultiSampleImage(const Value *Image) {
  auto *PT = dyn_cast<PointerType>(Image->getType());
  auto *ST = PT ? dyn_cast<StructType>(PT->getPointerElementType()) : nullptr;
  return ST && ST->hasName() && ST->getName().startswith("opencl.image") &&
         ST->getName().contains("_msaa");
}

// Fails the kernel, and answers true, for a multi-sample image.
bool refusesMultiSample(VarnexGenerator &G, const CallInst &I) {
  if (!I.arg_size() || !isMultiSampleImage(I.getArgOperand(0)))
    return false;
  G.InvalidateKernel("Multi-sample images are not supported");
  return true;
}
} // namespace

bool llvm::LowerImageQuery(VarnexGenerator &G, const CallInst &I,
                           StringRef Key) {
  return refusesMultiSample(G, I) || lowerQuery(G, I, Key);
}

// The unsigned forms end in "ui": read_imageui, write_imageui.
bool llvm::LowerImageRead(VarnexGenerator &G, const CallInst &I,
                          StringRef Key) {
  return refusesMultiSample(G, I) ||
         lowerRead(G, I, Key.drop_front(strlen("read_image")).startswith("u"));
}

bool llvm::LowerImageWrite(VarnexGenerator &G, const CallInst &I,
                           StringRef Key) {
  return refusesMultiSample(G, I) ||
         lowerWrite(G, I,
                    Key.drop_front(strlen("write_image")).startswith("u"));
}
