//===- TableTest.cpp - The texture and image name tables ------------------===//

#include "Stubs.h"
#include "test/unit/IRWriter/WriterHarness.h"

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "builtins/glsl/GLSLWriters.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <string>

using namespace llvm;
using namespace vxglsl;

namespace {

// Stands for two neighbouring table rows, the pattern with ":m" and then with ":h", which share a
// writer.
struct Stem {
  const char *Pattern;
  BuiltinWriterFn Writer;
  const char *Name; // a front-end name of the row, without its suffix
};

// Listed in table order, which matters because the first matching row wins. "textureProjLod*" has
// no underscore before its star and would also take the textureProjLodOffset names, so the longer
// stem must precede it. The two textureCube stems have no writers of their own and share those of
// texture and textureLod.
const Stem TextureStems[] = {
    {"texelFetchOffset_*", WriteTexelFetchOffset,
     "texelFetchOffset_s2d_iv2_i_iv2"},
    {"texelFetch_*", WriteTexelFetch, "texelFetch_s2d_iv2_i"},
    {"textureCubeLod_*", WriteTextureLod, "textureCubeLod_sc_v3_f"},
    {"textureCube_*", WriteTexture, "textureCube_sc_v3"},
    {"textureGatherOffset*", WriteTextureGatherOffset,
     "textureGatherOffset_s2d_v2_iv2"},
    {"textureGather_*", WriteTextureGather, "textureGather_s2d_v2"},
    {"textureGradOffset_*", WriteTextureGradOffset,
     "textureGradOffset_s2d_v2_v2_v2_iv2"},
    {"textureGrad_*", WriteTextureGrad, "textureGrad_s2d_v2_v2_v2"},
    {"textureLodOffset_*", WriteTextureLodOffset,
     "textureLodOffset_s2d_v2_iv2_f"},
    {"textureLod_*", WriteTextureLod, "textureLod_s2d_v2_f"},
    {"textureOffset_*", WriteTextureOffset, "textureOffset_s2d_v2_iv2"},
    {"textureProjGradOffset_*", WriteTextureProjGradOffset,
     "textureProjGradOffset_s2d_v3_v2_v2_iv2"},
    {"textureProjGrad_*", WriteTextureProjGrad, "textureProjGrad_s2d_v3_v2_v2"},
    {"textureProjLodOffset*", WriteTextureProjLodOffset,
     "textureProjLodOffset_s2d_v3_iv2_f"},
    {"textureProjLod*", WriteTextureProjLod, "textureProjLod_s2d_v3_f"},
    {"textureProjOffset_*", WriteTextureProjOffset,
     "textureProjOffset_s2d_v3_iv2"},
    {"textureProj_*", WriteTextureProj, "textureProj_s2d_v3"},
    {"textureQueryLOD*", WriteTextureQueryLod, "textureQueryLOD_s2d_v2"},
    {"textureSize*", WriteTextureSize, "textureSize_s2d_i"},
    {"texture_*", WriteTexture, "texture_s2d_v2"},
    {"noise1*", WriteNoise1, "noise1_v2"},
    {"noise2*", WriteNoise2, "noise2_v2"},
    {"noise3*", WriteNoise3, "noise3_v3"},
    {"noise4*", WriteNoise4, "noise4_v4"},
    {"fwidth*", WriteFwidth, "fwidth_v2"},
    {"dFdx*", WriteDFdx, "dFdx_v2"},
    {"dFdy*", WriteDFdy, "dFdy_v2"},
    {"ftransform*", WriteFtransform, "ftransform"},
    {"faceforward*", WriteFaceforward, "faceforward_v3_v3_v3"},
    {"reflect*", WriteReflect, "reflect_v3_v3"},
    {"refract*", WriteRefract, "refract_v3_v3_f"},
    {"interpolateAtCentroid*", WriteInterpolateAtCentroid,
     "interpolateAtCentroid_v2"},
    {"interpolateAtSample*", WriteInterpolateAtSample,
     "interpolateAtSample_v2_i"},
    {"interpolateAtOffset*", WriteInterpolateAtOffset,
     "interpolateAtOffset_v2_v2"},
};

// Here the narrow row of a pair precedes the general one: "imageLoad*" would otherwise take the
// I2d names too. A new image function with a 2D writer needs its I2d row placed first in the same
// way.
const Stem ImageStems[] = {
    {"imageSize_[ui]?I.[dA]?[RAM]?S?A?._iv..m*", WriteImageSizeShort,
     "imageSize_I2dm_iv2_m"},
    {"imageSize*", WriteImageSize, "imageSize_I3d_iv3"},
    {"imageLoad_[ui]?I2d_*", WriteImageLoad2D, "imageLoad_uI2d_iv2_i"},
    {"imageLoad*", WriteImageLoad, "imageLoad_I3d_iv3"},
    {"imageStore_[ui]?I2d_*", WriteImageStore2D, "imageStore_uI2d_iv2_i"},
    {"imageStore*", WriteImageStore, "imageStore_I3d_iv3"},
    {"imageAtomicAdd_[ui]?I2d_*", WriteImageAtomicAdd2D,
     "imageAtomicAdd_uI2d_iv2_i"},
    {"imageAtomicAdd*", WriteImageAtomicAdd, "imageAtomicAdd_I3d_iv3"},
    {"imageAtomicMin_[ui]?I2d_*", WriteImageAtomicMin2D,
     "imageAtomicMin_uI2d_iv2_i"},
    {"imageAtomicMin*", WriteImageAtomicMin, "imageAtomicMin_I3d_iv3"},
    {"imageAtomicMax_[ui]?I2d_*", WriteImageAtomicMax2D,
     "imageAtomicMax_uI2d_iv2_i"},
    {"imageAtomicMax*", WriteImageAtomicMax, "imageAtomicMax_I3d_iv3"},
    {"imageAtomicAnd_[ui]?I2d_*", WriteImageAtomicAnd2D,
     "imageAtomicAnd_uI2d_iv2_i"},
    {"imageAtomicAnd*", WriteImageAtomicAnd, "imageAtomicAnd_I3d_iv3"},
    {"imageAtomicOr_[ui]?I2d_*", WriteImageAtomicOr2D,
     "imageAtomicOr_uI2d_iv2_i"},
    {"imageAtomicOr*", WriteImageAtomicOr, "imageAtomicOr_I3d_iv3"},
    {"imageAtomicXor_[ui]?I2d_*", WriteImageAtomicXor2D,
     "imageAtomicXor_uI2d_iv2_i"},
    {"imageAtomicXor*", WriteImageAtomicXor, "imageAtomicXor_I3d_iv3"},
    {"imageAtomicExchange_[ui]?I2d_*", WriteImageAtomicExchange2D,
     "imageAtomicExchange_uI2d_iv2_i"},
    {"imageAtomicExchange*", WriteImageAtomicExchange,
     "imageAtomicExchange_I3d_iv3"},
    {"imageAtomicCompSwap_[ui]?I2d_*", WriteImageAtomicCompSwap2D,
     "imageAtomicCompSwap_uI2d_iv2_i"},
    {"imageAtomicCompSwap*", WriteImageAtomicCompSwap,
     "imageAtomicCompSwap_I3d_iv3"},
};

template <size_t N>
void expectPairs(const BuiltinWriterTable &T, const Stem (&Stems)[N]) {
  // The rows are compared by position, so the count has to be settled first; returning here keeps
  // the loop from indexing past a shorter table.
  ASSERT_EQ(T.count, 2 * N);
  for (size_t I = 0; I < N; ++I)
    for (unsigned P = 0; P < 2; ++P) {
      const BuiltinWriterEntry &Row = T.rows[2 * I + P];
      SCOPED_TRACE(Row.pattern);
      EXPECT_EQ(std::string(Row.pattern),
                std::string(Stems[I].Pattern) + (P ? ":h" : ":m"));
      EXPECT_EQ(Row.writer, Stems[I].Writer);
      EXPECT_EQ(Row.unsignedArgs, 0);
      // The flag goes with the suffix: 1 on the ":m" row, 0 on the ":h" row.
      EXPECT_EQ(Row.relaxedPrecision, P ? 0u : 1u);
    }
}

// Through the whole GLSL list, each row's names reach that row.
template <size_t N> void expectReached(const Stem (&Stems)[N]) {
  // Looks each name up in the complete GLSL list and not in one table, so a row of an earlier
  // table that also matched the name would be noticed.
  ComputeInfo CI;
  CI.mAPI = ComputeInfo::API_GLSL;
  const BuiltinWriterTable *const *List;
  uint64_t Count;
  std::tie(List, Count) = GetBuiltinTables(CI);
  for (const Stem &S : Stems)
    for (const char *Suffix : {":m", ":h"}) {
      std::string Name = std::string(S.Name) + Suffix;
      // Besides holding the result, this stops both loops: once it is set, neither goes on, and a
      // later match cannot replace the first.
      const BuiltinWriterEntry *First = nullptr;
      for (uint64_t T = 0; T < Count && !First; ++T)
        for (uint64_t R = 0; R < List[T]->count && !First; ++R)
          if (MatchBuiltinPattern(Name.c_str(), List[T]->rows[R].pattern))
            First = &List[T]->rows[R];
      // Ends the helper before a null row is dereferenced below.
      ASSERT_NE(First, nullptr) << Name;
      // The pattern is compared with its suffix, so an ":m" name that landed on the ":h" row would
      // fail although the writer is the same.
      EXPECT_EQ(std::string(First->pattern), std::string(S.Pattern) + Suffix)
          << Name;
      EXPECT_EQ(First->writer, S.Writer) << Name;
    }
}

// Checks the tables from two sides: expectReached() shows that names find their rows, and
// expectPairs() that the rows stand in the listed order with the right contents.
TEST(GLSLTables, EveryRowInOrderWithItsWriterAndFlag) {
  expectReached(TextureStems);
  expectReached(ImageStems);
  expectPairs(GLSLTextureBuiltinTable, TextureStems);
  expectPairs(GLSLImageBuiltinTable, ImageStems);
  // The two ends are also spelled out as literals, independent of the stem list: its 34 stems give
  // 68 rows, so the last index is 67.
  EXPECT_STREQ(GLSLTextureBuiltinTable.rows[0].pattern, "texelFetchOffset_*:m");
  EXPECT_STREQ(GLSLTextureBuiltinTable.rows[67].pattern,
               "interpolateAtOffset*:h");
}

// The first match in row order decides, as in expectReached(), but within one table. Returns null
// when no row matches.
BuiltinWriterFn firstWriter(const BuiltinWriterTable &T, const char *Name) {
  for (uint64_t R = 0; R < T.count; ++R)
    if (MatchBuiltinPattern(Name, T.rows[R].pattern))
      return T.rows[R].writer;
  return nullptr;
}

// Names that fit more than one row, or whose stem begins like another's, must reach the intended
// writer. The textureProjLodOffset name here has its offset and lod in the other order than in
// TextureStems and still has to find the same row.
TEST(GLSLTables, LongerStemsAndTwoDimensionalRowsComeFirst) {
  struct Case {
    const char *Name;
    const BuiltinWriterTable &Table;
    BuiltinWriterFn Writer;
  } Cases[] = {
      {"textureProjLodOffset_s2d_v3_f_iv2:h", GLSLTextureBuiltinTable,
       WriteTextureProjLodOffset},
      {"textureProjLod_s2d_v3_f:h", GLSLTextureBuiltinTable,
       WriteTextureProjLod},
      {"textureGatherOffset_s2d_v2_iv2:m", GLSLTextureBuiltinTable,
       WriteTextureGatherOffset},
      {"textureGather_s2d_v2:m", GLSLTextureBuiltinTable, WriteTextureGather},
      {"textureCube_sc_v3:h", GLSLTextureBuiltinTable, WriteTexture},
      {"textureCubeLod_sc_v3_f:h", GLSLTextureBuiltinTable, WriteTextureLod},
      {"imageAtomicAdd_uI2d_iv2_ui_i:h", GLSLImageBuiltinTable,
       WriteImageAtomicAdd2D},
      {"imageAtomicAdd_I3d_iv3_i:h", GLSLImageBuiltinTable,
       WriteImageAtomicAdd},
      {"imageSize_I2dm_iv2_m:m", GLSLImageBuiltinTable, WriteImageSizeShort},
      {"imageSize_I2d_iv2:h", GLSLImageBuiltinTable, WriteImageSize},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(firstWriter(C.Table, C.Name), C.Writer) << C.Name;
}

// The instruction opcodes and callee names of a body, metadata apart.
std::string shape(const Function &F, bool &Relaxed) {
  // Reduces a body to a string such as "call name;ret;", so two functions can be compared without
  // regard to value names, operands or metadata.
  std::string S;
  Relaxed = false;
  for (const Instruction &I : instructions(F)) {
    S += I.getOpcodeName();
    // An indirect call has no callee name to add and contributes its opcode alone.
    if (auto *CB = dyn_cast<CallBase>(&I))
      if (const Function *Callee = CB->getCalledFunction()) {
        std::string N = Callee->getName().str();
        // Cuts the name at its last colon, so calls to the ":m" and ":h" variants of one function
        // read the same. A name without a colon is kept whole.
        S += " " + N.substr(0, N.rfind(':'));
      }
    S += ";";
    // One marked instruction is enough to set the flag; the metadata is kept out of the string so
    // that the two shapes can still be equal.
    Relaxed |= I.getMetadata("KVT::RelaxedPrecision") != nullptr;
  }
  return S;
}

// The two rows of a pair share a writer, so their bodies should differ in the relaxed-precision
// mark alone. One sampling builtin and one arithmetic builtin stand for the tables.
TEST(GLSLTables, PrecisionPairsGiveOneBodyAndOnlyTheRelaxedOneIsMarked) {
  LLVMContext Ctx;
  auto M = glsltest::writeModule(Ctx, R"(
%sampler_s2d = type opaque
@s = global %sampler_s2d* null
declare <4 x float> @"texture_s2d_v2:m"(%sampler_s2d**, <2 x float>)
declare <4 x float> @"texture_s2d_v2:h"(%sampler_s2d**, <2 x float>)
declare <3 x float> @"refract_v3_v3_f:m"(<3 x float>, <3 x float>, float)
declare <3 x float> @"refract_v3_v3_f:h"(<3 x float>, <3 x float>, float)
define void @glsl_main(<3 x float> %v) {
  %a = call <4 x float> @"texture_s2d_v2:m"(%sampler_s2d** @s, <2 x float> zeroinitializer)
  %b = call <4 x float> @"texture_s2d_v2:h"(%sampler_s2d** @s, <2 x float> zeroinitializer)
  %c = call <3 x float> @"refract_v3_v3_f:m"(<3 x float> %v, <3 x float> %v, float 1.0)
  %d = call <3 x float> @"refract_v3_v3_f:h"(<3 x float> %v, <3 x float> %v, float 1.0)
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)");
  ASSERT_TRUE(M);
  for (const char *Stem : {"texture_s2d_v2", "refract_v3_v3_f"}) {
    Function *Relaxed = M->getFunction(std::string(Stem) + ":m");
    Function *Precise = M->getFunction(std::string(Stem) + ":h");
    // A refused declaration would have no instructions, and two empty bodies would compare equal,
    // so both must have been written.
    ASSERT_FALSE(Relaxed->isDeclaration());
    ASSERT_FALSE(Precise->isDeclaration());
    bool R = false, P = false;
    // This line also fills R and P, so it has to come before the two checks of the flags.
    EXPECT_EQ(shape(*Relaxed, R), shape(*Precise, P)) << Stem;
    EXPECT_TRUE(R) << Stem;
    EXPECT_FALSE(P) << Stem;
  }
}

// Starts as a non-null marker, never dereferenced, so that finding null afterwards shows the
// writer ran and the lookup returned nothing.
Value *Loaded = reinterpret_cast<Value *>(1);
// Both start at 0 and would compare equal even if the writer had not run; the check of Loaded
// rules that case out.
size_t InstructionsBefore = 0, InstructionsAfter = 0;
// A writer has no way to hand values back to the test, so it leaves what it saw in the globals
// above.
void loadAbsent(vxglsl::Args &) {
  Function *F = BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc();
  // Counted right before and right after the lookup, so whatever else is in the function at that
  // point does not matter.
  InstructionsBefore = F->getInstructionCount();
  Loaded = LoadBuiltinVariable(77);
  InstructionsAfter = F->getInstructionCount();
  // Variable 88 does exist in the test's module. Returning it gives the body a proper end and
  // provides the load the test inspects.
  LLVMIRWriter::Inst::Return(LoadBuiltinVariable(88));
}

// A failed lookup must leave no trace in the function being written. The module declares 88
// through !yscale and has nothing for 77.
TEST(GLSLTables, LoadingAnAbsentVariableEmitsNothing) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
@_I6yscale = global float -1.0
!yscale = !{!1}
!1 = !{!"88"}
declare float @probe()
define float @glsl_main() {
  %r = call float @probe()
  ret float %r
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)");
  // The table holds the test's own writer, so @probe is given its body by loadAbsent().
  irwtest::OneRow Row(loadAbsent);
  ASSERT_TRUE(irwtest::runWriter(*M, {&Row.Table}));
  EXPECT_EQ(Loaded, nullptr);
  EXPECT_EQ(InstructionsBefore, InstructionsAfter);
  // The variable that exists is read as a plain load of its global.
  const Instruction &First = *instructions(*M->getFunction("probe")).begin();
  // Being the very first instruction, the load also shows that the failed lookup of 77 put nothing
  // ahead of it.
  ASSERT_TRUE(isa<LoadInst>(First));
  // The global is found through the "88" in its metadata and must be read directly, with no cast
  // or address computation between.
  EXPECT_EQ(cast<LoadInst>(First).getPointerOperand(),
            M->getNamedGlobal("_I6yscale"));
}

} // namespace
