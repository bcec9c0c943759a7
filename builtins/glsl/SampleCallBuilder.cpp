//===- SampleCallBuilder.cpp - The eight-operand sampling call ------------===//
//
// Operands: sampler, prepared coordinate, offset word, LOD slot, x and y
// gradients, sample flags, compare slot. The name spells the variant for
// the lowering. The offset word is packed with integer operations, so an
// offset known only at run time packs at run time; constants fold.
//
//===----------------------------------------------------------------------===//

#include "builtins/glsl/GLSLWriters.h"

#include "BuiltinsWriterPass.h"
#include "GLCommonTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"

using namespace llvm;
using namespace LLVMIRWriter;
using namespace vxglsl;

namespace {

struct Positions {
  int Offset = -1;
  int Lod = -1;
  unsigned Expected = 2;
};

Positions positionsOf(SampleLodMode Lod, bool HasOffset, bool HasLod) {
  Positions P;
  unsigned Next = Lod == Gradient ? 4 : 2;
  if (HasOffset)
    P.Offset = int(Next++);
  if (HasLod)
    P.Lod = int(Next++);
  P.Expected = Next;
  return P;
}

Register zeroLike(const Register &R) {
  return Register(Constant::getNullValue(R.GetType()));
}

Register shadowReference(const Register &Sampler, const Register &C) {
  unsigned N = C.GetVectorSize();
  // Lane 2 is the reference of a two-dimensional shadow coordinate.
  if (N <= 2 || !BuiltinVariableGlobal(158))
    return C;
  Register Flag = Inst::CallKVTSampleBaseLevelIndex(Sampler, 158);
  vector V(N);
  for (unsigned I = 0; I < N; ++I) {
    Register L = LaneOf(C, I);
    V[I] = L;
    if (I != 2)
      continue;
    Inst::If(Flag != zeroLike(Flag));
    V[I] = Inst::AddSat(ConstFloat(0.0f), L);
    Inst::EndIf();
  }
  return V.convertToRegister();
}

// An integer coordinate (texelFetch's ivec) is shifted as the float of
// each lane, so that it names the texel's centre.
Register texelCentre(const Register &C, unsigned Spatial) {
  unsigned N = C.GetVectorSize();
  bool Integer = C.GetType()->isIntOrIntVectorTy();
  vector V(N);
  for (unsigned I = 0; I < N; ++I) {
    Register L = LaneOf(C, I);
    if (Integer)
      L = CastSIToFP(L, Type::getFloatTy(C.GetType()->getContext()));
    V[I] = I < Spatial ? L + ConstFloat(0.5f) : L;
  }
  return V.convertToRegister();
}

// A four-lane coordinate gives three lanes over lane 3, three lanes two
// over lane 2, two lanes one over lane 1 (its last lane). A shadow
// sampler's reference, the last result lane, is divided too.
Register projective(const Register &C, unsigned Dimension, bool Shadow) {
  unsigned N = C.GetVectorSize();
  if (N < 2)
    return C;
  unsigned Lanes = N - 1;
  Register Divisor = LaneOf(C, Lanes);
  vector V(Lanes);
  for (unsigned I = 0; I < Lanes; ++I) {
    bool Divide = I < Dimension || (Shadow && I + 1 == Lanes);
    V[I] = Divide ? LaneOf(C, I) / Divisor : LaneOf(C, I);
  }
  return V.convertToRegister();
}

Register packOffset(const Register &Offset) {
  Register Word = ConstInt32(0);
  unsigned N = Offset.GetVectorSize();
  for (unsigned I = 0; I < N; ++I) {
    Register L = LaneOf(Offset, I) & ConstInt32(I < 2 ? 0x3F : 0xF);
    Word = Word | (L << ConstUInt32(6 * I));
  }
  return Word;
}

Register asInt32(const Register &R) {
  return R.GetType()->isIntegerTy(32) ? R : To<Int>(R);
}

} // namespace

Register vxglsl::BuildSampleCall(std::string Name, const Args &A,
                                 SampleCoordMode Coord, SampleLodMode Lod,
                                 bool HasOffset, bool HasLodArgument,
                                 uint32_t SampleFlags) {
  Register Zero2(Constant::getNullValue(FixedVectorType::get(
      Type::getFloatTy(Internal::Builder().getContext()), 2)));
  Positions P = positionsOf(Lod, HasOffset, HasLodArgument);
  if (!HasParameters(A, P.Expected) || !FirstIsSampler(A))
    return Register();
  bool HasExtra = A.size() > P.Expected;

  Register Sampler = A[0];
  Type *ST = Sampler.GetType();
  unsigned D = GLCommonTypes::GetImageSamplerDimension(ST);
  unsigned C = GLCommonTypes::GetImageSamplerCoordCount(ST);
  bool MultiSample = GLCommonTypes::IsMultiSamplerImageType(ST);
  bool MS, Array, SInt, Int, Shadow = false, Buffer;
  GLCommonTypes::IsUsedAsSampler(ST, MS, Array, SInt, Int, Shadow, Buffer);

  Register Coordinate = A[1];
  bool GatherCall = false;
  switch (Coord) {
  case ShadowReference:
    Coordinate = shadowReference(Sampler, A[1]);
    break;
  case TexelCentre:
    Coordinate = texelCentre(A[1], C);
    break;
  case Projective:
    Coordinate = projective(A[1], D, Shadow);
    break;
  case Gather:
    Name += "Gather.";
    GatherCall = true;
    break;
  default:
    break;
  }
  Name += "Offset.";

  Register OffsetWord;
  if (HasOffset) {
    OffsetWord = packOffset(A[P.Offset]);
  } else if (MultiSample) {
    // A declaration without a parameter at the expected count has its
    // sample index last.
    OffsetWord = asInt32(HasExtra ? A[P.Expected] : A.back());
    HasExtra = false;
  } else {
    OffsetWord = ConstInt32(0);
  }

  Register LodSlot;
  switch (Lod) {
  case Bias:
    Name += "Bias.";
    LodSlot = P.Lod >= 0 ? Register(A[P.Lod]) : ConstFloat(0.0f);
    break;
  case ExplicitLod:
    Name += "LOD.";
    LodSlot = P.Lod >= 0 ? Register(A[P.Lod]) : ConstFloat(0.0f);
    break;
  case Projection:
    Name += "Proj.";
    LodSlot = ConstUInt32(0);
    break;
  case ExtraArgument:
    LodSlot = HasExtra ? Register(A[P.Expected]) : ConstFloat(0.0f);
    break;
  default:
    LodSlot = ConstFloat(0.0f);
    break;
  }

  Register GradX = Zero2, GradY = Zero2;
  if (Lod == Gradient) {
    Name += "Grad.";
    GradX = A[2];
    GradY = A[3];
  }
  Register Flags = ConstInt32(int32_t(SampleFlags));

  Register Compare = ConstFloat(0.0f);
  if (HasExtra && Lod != ExtraArgument) {
    Name += "Comp.";
    Compare = A[P.Expected];
  }
  return Inst::CallKVTSampleFunc(
      Name,
      {Sampler, Coordinate, OffsetWord, LodSlot, GradX, GradY, Flags, Compare},
      GatherCall);
}

Register vxglsl::BuildSelectivePCFSample(std::string Name, const Args &A,
                                         SampleCoordMode Coord,
                                         SampleLodMode Lod, bool HasOffset,
                                         bool HasLodArgument) {
  if (!BuiltinVariableGlobal(159))
    return BuildSampleCall(Name, A, Coord, Lod, HasOffset, HasLodArgument, 8);
  Positions P = positionsOf(Lod, HasOffset, HasLodArgument);
  if (!HasParameters(A, P.Expected) || !FirstIsSampler(A))
    return Register();
  Name += "PCF.";
  Register Flag = Inst::CallKVTSampleBaseLevelIndex(A[0], 159);
  Type *RT = GLCommonTypes::TextureLookupType(A[0].GetType(), Coord == Gather,
                                              Internal::FastMathWord());
  var Result = Register(UndefValue::get(RT));
  Inst::If(Flag != ConstUInt32(0));
  Result = BuildSampleCall(Name, A, Coord, Lod, HasOffset, HasLodArgument, 8);
  Inst::Else();
  Result = BuildSampleCall(Name, A, Coord, Lod, HasOffset, HasLodArgument, 16);
  Inst::EndIf();
  return Result;
}
