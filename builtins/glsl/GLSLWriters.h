//===- GLSLWriters.h - GLSL texture, image, derivative and noise bodies ---===//
//
// The bodies behind GLSLTextureBuiltinTable and GLSLImageBuiltinTable. The
// sampling built-ins become one call of a body-less "__KVT_Sample." function
// with eight operands, which the graphics lowering turns into the hardware
// lookup. A declaration these writers cannot read (too few parameters, no
// sampler or image in front, a driver variable the module lacks) gets no
// body and refuses every shader that calls it.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_GLSL_GLSLWRITERS_H
#define VX_BUILTINS_GLSL_GLSLWRITERS_H

#include "LLVMIRWriter.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"

#include <cstdint>
#include <string>

namespace llvm {
class GlobalVariable;
class Value;
} // namespace llvm

// A load of the driver variable with that number for the function being
// written; null, and nothing emitted, when the module has none.
llvm::Value *LoadBuiltinVariable(uint32_t Number);

namespace vxglsl {

using Args = llvm::SmallVector<LLVMIRWriter::var, 16>;
using LLVMIRWriter::Internal::Register;

// Constant operands of the generated calls (the DSL's literals are
// instructions): a signed i32, an unsigned i32 and a float.
Register ConstInt32(int32_t V);
Register ConstUInt32(uint32_t V);
Register ConstFloat(float V);

// Lane I of a vector value; a scalar is its own lane.
Register LaneOf(const Register &R, unsigned I);

// The global of a driver variable without loading it; null when absent.
llvm::GlobalVariable *BuiltinVariableGlobal(uint32_t Number);

// The body being written gets none: the message is logged, the
// declaration marked, and the writer must return at once.
void RefuseBody(const llvm::Twine &Message);
// False (after refusing) when the declaration has fewer than Count
// parameters.
bool HasParameters(const Args &A, unsigned Count);
// False (after refusing) unless parameter 0 is a sampler (or an image).
bool FirstIsSampler(const Args &A);
bool FirstIsImage(const Args &A);
// LoadBuiltinVariable of a variable the body cannot do without; null after
// refusing when the module lacks it.
llvm::Value *RequireBuiltinVariable(uint32_t Number);
// The same test without a load.
bool HasBuiltinVariable(uint32_t Number);

enum SampleCoordMode : uint32_t {
  ShadowReference = 0,
  TexelCentre = 1,
  Projective = 2,
  Gather = 3,
  Plain = 4
};

enum SampleLodMode : uint32_t {
  Bias = 0,
  ExplicitLod = 1,
  Gradient = 2,
  Projection = 3,
  ExtraArgument = 4,
  NoLod = 5
};

// The result of the sampling call; no value when the body was refused.
Register BuildSampleCall(std::string Name, const Args &A, SampleCoordMode Coord,
                         SampleLodMode Lod, bool HasOffset, bool HasLodArgument,
                         uint32_t SampleFlags);
Register BuildSelectivePCFSample(std::string Name, const Args &A,
                                 SampleCoordMode Coord, SampleLodMode Lod,
                                 bool HasOffset, bool HasLodArgument);

// Texture writers.
void WriteTexture(Args &A);
void WriteTextureOffset(Args &A);
void WriteTextureLod(Args &A);
void WriteTextureLodOffset(Args &A);
void WriteTextureGrad(Args &A);
void WriteTextureGradOffset(Args &A);
void WriteTextureGather(Args &A);
void WriteTextureGatherOffset(Args &A);
void WriteTextureProj(Args &A);
void WriteTextureProjOffset(Args &A);
void WriteTextureProjLod(Args &A);
void WriteTextureProjLodOffset(Args &A);
void WriteTextureProjGrad(Args &A);
void WriteTextureProjGradOffset(Args &A);
void WriteTexelFetch(Args &A);
void WriteTexelFetchOffset(Args &A);
void WriteTextureQueryLod(Args &A);
void WriteTextureSize(Args &A);

// Image writers.
void WriteImageSize(Args &A);
void WriteImageSizeShort(Args &A);
void WriteImageLoad(Args &A);
void WriteImageLoad2D(Args &A);
void WriteImageStore(Args &A);
void WriteImageStore2D(Args &A);
void WriteImageAtomicAdd(Args &A);
void WriteImageAtomicAdd2D(Args &A);
void WriteImageAtomicMin(Args &A);
void WriteImageAtomicMin2D(Args &A);
void WriteImageAtomicMax(Args &A);
void WriteImageAtomicMax2D(Args &A);
void WriteImageAtomicAnd(Args &A);
void WriteImageAtomicAnd2D(Args &A);
void WriteImageAtomicOr(Args &A);
void WriteImageAtomicOr2D(Args &A);
void WriteImageAtomicXor(Args &A);
void WriteImageAtomicXor2D(Args &A);
void WriteImageAtomicExchange(Args &A);
void WriteImageAtomicExchange2D(Args &A);
void WriteImageAtomicCompSwap(Args &A);
void WriteImageAtomicCompSwap2D(Args &A);

// Derivative, interpolation and geometric writers.
Register ScaledDerivativeY(const Register &P, const Register &YFactor);
void WriteDFdx(Args &A);
void WriteDFdy(Args &A);
void WriteFwidth(Args &A);
void WriteFtransform(Args &A);
void WriteReflect(Args &A);
void WriteRefract(Args &A);
void WriteFaceforward(Args &A);
void WriteInterpolateAtCentroid(Args &A);
void WriteInterpolateAtOffset(Args &A);
void WriteInterpolateAtSample(Args &A);

// Noise writers.
void WriteNoise1(Args &A);
void WriteNoise2(Args &A);
void WriteNoise3(Args &A);
void WriteNoise4(Args &A);

} // namespace vxglsl

#endif
