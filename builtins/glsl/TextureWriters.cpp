//===- TextureWriters.cpp - texture, textureProj, texelFetch, textureSize -===//
//
// Each writer picks the sample call's modes from the sampler, the stage
// (fragment shaders may bias, other stages sample an explicit LOD) and the
// parameter count. A shadow cube-array sampler's last parameter is its
// compare value, never a bias.
//
//===----------------------------------------------------------------------===//

#include "builtins/glsl/GLSLWriters.h"

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "GLCommonTypes.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace LLVMIRWriter;
using namespace vxglsl;

namespace {

// Writes the bodies of the GLSL texture, gather, projection, fetch, level query and size
// built-ins. Most exported writers only fix the flags of their overload and go to a shared body,
// which checks the parameters, classifies the sampler with readSampler, chooses a coordinate mode
// and a LOD mode and passes both to sample. sample emits the call together with its return, so a
// body does nothing after it. The stage and the module metadata come from static state of
// BuiltinsWriterPass, which must already point at the function being written.
struct SamplerInfo {
  bool MultiSample = false, Array = false, SignedInteger = false,
       Integer = false, Shadow = false, Buffer = false;
  unsigned DimCode = 0;
};

// Sampler and coordinate at least; false after refusing.
bool readSampler(const Args &A, SamplerInfo &S) {
  // Callers rely on this check to index A[1] without one of their own.
  if (!HasParameters(A, 2) || !FirstIsSampler(A))
    return false;
  Type *T = A[0].GetType();
  GLCommonTypes::IsUsedAsSampler(T, S.MultiSample, S.Array, S.SignedInteger,
                                 S.Integer, S.Shadow, S.Buffer);
  S.DimCode = GLCommonTypes::GetZRCDimByType(T);
  return true;
}

// With no ComputeInfo the stage counts as not fragment, so texture and textureProj fall back to an
// explicit LOD.
bool fragmentStage() {
  ComputeInfo *CI = BuiltinsWriterPass::psCI.get();
  return CI && CI->mExecutionModel == 2;
}

// The presence of the named metadata is the whole switch; its operands are not read.
bool selectivePCF() {
  Module *M =
      BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc()->getParent();
  return M->getNamedMetadata("depth_texture.enableSelectivePCF") != nullptr;
}

// Count is the length of the parameter list with a bias at its end: 3 for sampler, coordinate and
// bias, 4 with an offset. The test is for equality, so an offset overload of 3 parameters has
// none.
bool biasPresent(const Args &A, unsigned Count, const SamplerInfo &S) {
  bool ShadowCubeArray =
      S.Shadow && S.Array && S.DimCode == OpaqueTypeInfoMapGen::DimCube;
  return A.size() == Count && !ShadowCubeArray;
}

void sample(const Args &A, const SamplerInfo &S, SampleCoordMode Coord,
            SampleLodMode Lod, bool Offset, bool LodArgument,
            bool PCFCapable = true, const char *Prefix = "") {
  Register R =
      PCFCapable && S.Shadow && selectivePCF()
          ? BuildSelectivePCFSample(Prefix, A, Coord, Lod, Offset, LodArgument)
          : BuildSampleCall(Prefix, A, Coord, Lod, Offset, LodArgument, 1);
  // An empty result emits no return.
  if (!R.GetValue())
    return;
  var Result = R;
  Inst::Return(Result);
}

SampleCoordMode plainOrShadow(const SamplerInfo &S) {
  return S.Shadow ? ShadowReference : Plain;
}

void texture(Args &A, bool Offset) {
  SamplerInfo S;
  if (!readSampler(A, S))
    return;
  bool Bias_ = biasPresent(A, Offset ? 4 : 3, S);
  SampleLodMode Lod = fragmentStage() ? (Bias_ ? Bias : NoLod) : ExplicitLod;
  sample(A, S, plainOrShadow(S), Lod, Offset, Bias_);
}

// Gradient overloads come through here too, with LodArgument false because none of their
// parameters is a level.
void explicitLod(Args &A, SampleLodMode Lod, bool Offset, bool LodArgument) {
  SamplerInfo S;
  if (readSampler(A, S))
    sample(A, S, plainOrShadow(S), Lod, Offset, LodArgument);
}

void gather(Args &A, bool Offset) {
  SamplerInfo S;
  if (!readSampler(A, S))
    return;
  // A shadow gather's reference comes before its offset; the call takes
  // the offset first and the reference in the slot of the component.
  if (Offset && S.Shadow && A.size() == 4) {
    // (sampler, P, reference, offset) goes on as (sampler, P, offset, reference), in a copy that
    // leaves A alone.
    Args Reordered = {A[0], A[1], A[3], A[2]};
    sample(Reordered, S, Gather, ExtraArgument, Offset, false);
    return;
  }
  sample(A, S, Gather, ExtraArgument, Offset, false);
}

// Unlike textureProj, this keeps the Projective mode in each stage and for shadow samplers as
// well.
void projective(Args &A, SampleLodMode Lod, bool Offset, bool LodArgument) {
  SamplerInfo S;
  if (readSampler(A, S))
    sample(A, S, Projective, Lod, Offset, LodArgument);
}

void textureProj(Args &A, bool Offset) {
  SamplerInfo S;
  if (!readSampler(A, S))
    return;
  bool F = fragmentStage();
  if (biasPresent(A, Offset ? 4 : 3, S)) {
    sample(A, S, Projective, F ? Bias : ExplicitLod, Offset, true);
    return;
  }
  if (!S.Shadow) {
    // In a fragment shader the projection moves from the coordinate mode to the LOD mode.
    sample(A, S, F ? Plain : Projective, F ? Projection : ExplicitLod, Offset,
           false);
    return;
  }
  // The reference is compared divided, so the whole coordinate is divided
  // by its last lane before the shadow preparation.
  Register C = A[1];
  unsigned N = C.GetVectorSize();
  if (N > 1) {
    // Sizes 4, 3 and 2 pick lanes 3, 2 and 1. The divisor is smeared over all lanes, so (2, 4, 1,
    // 2) becomes (1, 2, 0.5, 1).
    Register W = C.GetElement(N == 4 ? 3 : (N >= 3 ? 2 : N - 1));
    Args Divided(A.begin(), A.end());
    Divided[1] = C / Inst::Smear(W, C);
    sample(Divided, S, ShadowReference, F ? NoLod : ExplicitLod, Offset, false);
    return;
  }
  // A scalar coordinate has no lane to divide by and goes on as it is.
  sample(A, S, ShadowReference, F ? NoLod : ExplicitLod, Offset, false);
}

void texelFetch(Args &A, bool Offset) {
  SamplerInfo S;
  if (!readSampler(A, S))
    return;
  // The third parameter of a multisample fetch is a sample index, not a level, hence NoLod. No
  // fetch compares against a reference, so PCFCapable is false on each path.
  if (S.MultiSample)
    sample(A, S, Plain, NoLod, Offset, true, false, "LOD.");
  else if (S.Buffer)
    sample(A, S, Plain, ExplicitLod, Offset, true, false, "LOD.NN.");
  else
    sample(A, S, TexelCentre, ExplicitLod, Offset, true, false, "LOD.NN.");
}

} // namespace

void vxglsl::WriteTexture(Args &A) { texture(A, false); }
void vxglsl::WriteTextureOffset(Args &A) { texture(A, true); }
void vxglsl::WriteTextureLod(Args &A) {
  explicitLod(A, ExplicitLod, false, true);
}
void vxglsl::WriteTextureLodOffset(Args &A) {
  explicitLod(A, ExplicitLod, true, true);
}
void vxglsl::WriteTextureGrad(Args &A) {
  explicitLod(A, Gradient, false, false);
}
void vxglsl::WriteTextureGradOffset(Args &A) {
  explicitLod(A, Gradient, true, false);
}
void vxglsl::WriteTextureGather(Args &A) { gather(A, false); }
void vxglsl::WriteTextureGatherOffset(Args &A) { gather(A, true); }
void vxglsl::WriteTextureProj(Args &A) { textureProj(A, false); }
void vxglsl::WriteTextureProjOffset(Args &A) { textureProj(A, true); }
void vxglsl::WriteTextureProjLod(Args &A) {
  projective(A, ExplicitLod, false, true);
}
void vxglsl::WriteTextureProjLodOffset(Args &A) {
  projective(A, ExplicitLod, true, true);
}
void vxglsl::WriteTextureProjGrad(Args &A) {
  projective(A, Gradient, false, false);
}
void vxglsl::WriteTextureProjGradOffset(Args &A) {
  projective(A, Gradient, true, false);
}
void vxglsl::WriteTexelFetch(Args &A) { texelFetch(A, false); }
void vxglsl::WriteTexelFetchOffset(Args &A) { texelFetch(A, true); }

void vxglsl::WriteTextureQueryLod(Args &A) {
  SamplerInfo S;
  if (!readSampler(A, S))
    return;
  // A shadow sampler takes ExtraArgument whatever the parameter count; the others take it only
  // with a third parameter.
  if (S.Shadow)
    sample(A, S, ShadowReference, ExtraArgument, false, false, false, "LDLOD.");
  else
    sample(A, S, Plain, A.size() == 3 ? ExtraArgument : NoLod, false, false,
           false, "LDLOD.");
}

void vxglsl::WriteTextureSize(Args &A) {
  // readSampler would refuse the one-parameter overloads, which GLSL has for samplers without
  // levels.
  if (!HasParameters(A, 1) || !FirstIsSampler(A))
    return;
  if (!HasBuiltinVariable(166))
    return;
  Register Lod = A.size() >= 2 ? Register(A[1]) : ConstInt32(0);
  // The GLSL level counts from the texture's base level: level 1 on a base of 2 asks for the size
  // of level 3. A missing level counts as 0.
  Register Base = Inst::CallKVTSampleBaseLevelIndex(A[0], 166);
  var Size = Inst::CallKVTSampleDimFunc({A[0], Lod + Base, ConstInt32(0)});
  Inst::Return(Size);
}
