//===- TextureImageTables.cpp - GLSL texture and image name tables --------===//
//
// Every stem comes twice: ":m" (relaxed precision) first, then ":h". A
// longer stem stands before the stem that is its prefix, and an image
// operation's 2D row before its row for all images.
//
//===----------------------------------------------------------------------===//

#include "builtins/glsl/GLSLWriters.h"

#include "BuiltinsWriterPass.h"

#include <iterator>

using namespace vxglsl;

namespace {

// Maps name patterns of GLSL built-ins to the writers that produce their bodies. VX_ROWS turns a
// stem into two rows with the same writer, which differ in the name's suffix and in the last
// field: 1 for :m, 0 for :h. Some patterns cover the same names, so the order of the rows is part
// of the data. The rows sit in two constant arrays, which the exported tables at the end wrap
// together with their lengths.
#define VX_ROWS(Stem, Writer)                                                  \
  {Stem ":m", Writer, 0, 1}, { Stem ":h", Writer, 0, 0 }

// clang-format off
const BuiltinWriterEntry TextureRows[] = {
    VX_ROWS("texelFetchOffset_*", WriteTexelFetchOffset),
    VX_ROWS("texelFetch_*", WriteTexelFetch),
    VX_ROWS("textureCubeLod_*", WriteTextureLod),
    VX_ROWS("textureCube_*", WriteTexture),
    VX_ROWS("textureGatherOffset*", WriteTextureGatherOffset),
    VX_ROWS("textureGather_*", WriteTextureGather),
    VX_ROWS("textureGradOffset_*", WriteTextureGradOffset),
    VX_ROWS("textureGrad_*", WriteTextureGrad),
    VX_ROWS("textureLodOffset_*", WriteTextureLodOffset),
    VX_ROWS("textureLod_*", WriteTextureLod),
    VX_ROWS("textureOffset_*", WriteTextureOffset),
    VX_ROWS("textureProjGradOffset_*", WriteTextureProjGradOffset),
    VX_ROWS("textureProjGrad_*", WriteTextureProjGrad),
    VX_ROWS("textureProjLodOffset*", WriteTextureProjLodOffset),
    VX_ROWS("textureProjLod*", WriteTextureProjLod),
    VX_ROWS("textureProjOffset_*", WriteTextureProjOffset),
    VX_ROWS("textureProj_*", WriteTextureProj),
    VX_ROWS("textureQueryLOD*", WriteTextureQueryLod),
    VX_ROWS("textureSize*", WriteTextureSize),
    VX_ROWS("texture_*", WriteTexture),
    VX_ROWS("noise1*", WriteNoise1),
    VX_ROWS("noise2*", WriteNoise2),
    VX_ROWS("noise3*", WriteNoise3),
    VX_ROWS("noise4*", WriteNoise4),
    VX_ROWS("fwidth*", WriteFwidth),
    VX_ROWS("dFdx*", WriteDFdx),
    VX_ROWS("dFdy*", WriteDFdy),
    VX_ROWS("ftransform*", WriteFtransform),
    VX_ROWS("faceforward*", WriteFaceforward),
    VX_ROWS("reflect*", WriteReflect),
    VX_ROWS("refract*", WriteRefract),
    VX_ROWS("interpolateAtCentroid*", WriteInterpolateAtCentroid),
    VX_ROWS("interpolateAtSample*", WriteInterpolateAtSample),
    VX_ROWS("interpolateAtOffset*", WriteInterpolateAtOffset),
};

// The general patterns also cover the names of the narrower rows above them: imageLoad* fits a 2D
// load too. If a 2D name took the general row, its writer would pass an empty register instead of
// the last parameter to the DSL operation. The first imageSize stem is likewise the narrow one;
// its writer passes false for Elements32, the general one true.
const BuiltinWriterEntry ImageRows[] = {
    VX_ROWS("imageSize_[ui]?I.[dA]?[RAM]?S?A?._iv..m*", WriteImageSizeShort),
    VX_ROWS("imageSize*", WriteImageSize),
    VX_ROWS("imageLoad_[ui]?I2d_*", WriteImageLoad2D),
    VX_ROWS("imageLoad*", WriteImageLoad),
    VX_ROWS("imageStore_[ui]?I2d_*", WriteImageStore2D),
    VX_ROWS("imageStore*", WriteImageStore),
    VX_ROWS("imageAtomicAdd_[ui]?I2d_*", WriteImageAtomicAdd2D),
    VX_ROWS("imageAtomicAdd*", WriteImageAtomicAdd),
    VX_ROWS("imageAtomicMin_[ui]?I2d_*", WriteImageAtomicMin2D),
    VX_ROWS("imageAtomicMin*", WriteImageAtomicMin),
    VX_ROWS("imageAtomicMax_[ui]?I2d_*", WriteImageAtomicMax2D),
    VX_ROWS("imageAtomicMax*", WriteImageAtomicMax),
    VX_ROWS("imageAtomicAnd_[ui]?I2d_*", WriteImageAtomicAnd2D),
    VX_ROWS("imageAtomicAnd*", WriteImageAtomicAnd),
    VX_ROWS("imageAtomicOr_[ui]?I2d_*", WriteImageAtomicOr2D),
    VX_ROWS("imageAtomicOr*", WriteImageAtomicOr),
    VX_ROWS("imageAtomicXor_[ui]?I2d_*", WriteImageAtomicXor2D),
    VX_ROWS("imageAtomicXor*", WriteImageAtomicXor),
    VX_ROWS("imageAtomicExchange_[ui]?I2d_*", WriteImageAtomicExchange2D),
    VX_ROWS("imageAtomicExchange*", WriteImageAtomicExchange),
    VX_ROWS("imageAtomicCompSwap_[ui]?I2d_*", WriteImageAtomicCompSwap2D),
    VX_ROWS("imageAtomicCompSwap*", WriteImageAtomicCompSwap),
};
// clang-format on

#undef VX_ROWS

// A new stem adds two rows, so 35 stems would need 70 here. The check notices a lost or extra row,
// but not a wrong order or a wrong writer.
static_assert(std::size(TextureRows) == 68, "34 stems, two rows each");
// The 22 stems are two for imageSize and a 2D and a general one for each of ten operations: 2 + 2
// * 10.
static_assert(std::size(ImageRows) == 44, "22 stems, two rows each");

} // namespace

// The row arrays are local to this translation unit, so other code reaches them through these two
// objects. This one also carries the noise, derivative, geometric and interpolation built-ins, not
// just texture lookups.
BuiltinWriterTable GLSLTextureBuiltinTable = {TextureRows,
                                              std::size(TextureRows)};
BuiltinWriterTable GLSLImageBuiltinTable = {ImageRows, std::size(ImageRows)};
