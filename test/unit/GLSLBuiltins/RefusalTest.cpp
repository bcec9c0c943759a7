//===- RefusalTest.cpp - Declarations the writers cannot read -------------===//
//
// A missing driver variable, a parameter list shorter than the writer reads,
// or a parameter 0 that is no sampler or image: the declaration gets no
// body, the message is logged and every shader calling it is refused.
//
//===----------------------------------------------------------------------===//

#include "Stubs.h"

#include "utility/InvalidInput.h"

#include "llvm/IR/Function.h"

#include "gtest/gtest.h"

#include <string>

using namespace llvm;

namespace {

// Prefixed to the text of each case, so a declaration can name the opaque types and pass @s. As a
// global of type %sampler_s2d*, @s itself has type %sampler_s2d**, the form in which the sampler
// parameters are declared.
const char *Types = R"(
%sampler_s2d = type opaque
%image_I3d = type opaque
@s = global %sampler_s2d* null
)";

// One refusal: the declaration to be written, a call to it placed in @glsl_main, and the exact
// message expected for it.
struct Case {
  const char *Declaration; // the callee's name is @f
  const char *Call;
  const char *Message;
};

// The messages are compared in full, so their wording and numbers are part of the contract. The
// two ftransform cases pin the order of the lookups: with no variables at all the message names
// 24, and once !proj ties @_I4proj to "24" it moves on to 12. A case that brings its own metadata
// must number it from !1, since the test appends !0 itself.
const Case Cases[] = {
    {"declare <3 x float> @\"dFdy_v3:h\"(<3 x float>)",
     "call <3 x float> @\"dFdy_v3:h\"(<3 x float> zeroinitializer)",
     "Built-in variable 88 is missing"},
    {"declare float @\"fwidth_f:m\"(float)",
     "call float @\"fwidth_f:m\"(float 0.0)",
     "Built-in variable 88 is missing"},
    {"declare <2 x float> @\"interpolateAtOffset_v2_v2:h\"(<2 x float>*, "
     "<2 x float>)",
     "call <2 x float> @\"interpolateAtOffset_v2_v2:h\"(<2 x float>* null, "
     "<2 x float> zeroinitializer)",
     "Built-in variable 88 is missing"},
    {"declare <4 x float> @\"ftransform:h\"()",
     "call <4 x float> @\"ftransform:h\"()", "Built-in variable 24 is missing"},
    {"@_I4proj = global <4 x float> zeroinitializer\n!proj = !{!1}\n"
     "!1 = !{!\"24\"}\ndeclare <4 x float> @\"ftransform:h\"()",
     "call <4 x float> @\"ftransform:h\"()", "Built-in variable 12 is missing"},
    {"declare <2 x float> @\"noise2_v2:h\"(<2 x float>)",
     "call <2 x float> @\"noise2_v2:h\"(<2 x float> zeroinitializer)",
     "Built-in variable 80 is missing"},
    {"declare <2 x i32> @\"textureSize_s2d_i:h\"(%sampler_s2d**, i32)",
     "call <2 x i32> @\"textureSize_s2d_i:h\"(%sampler_s2d** @s, i32 0)",
     "Built-in variable 166 is missing"},
    {"declare <4 x float> @\"texture_s2d_v2:h\"(%sampler_s2d**)",
     "call <4 x float> @\"texture_s2d_v2:h\"(%sampler_s2d** @s)",
     "\"texture_s2d_v2:h\" has 1 parameters where 2 are read"},
    {"declare <4 x float> @\"textureGrad_s2d_v2_v2_v2:h\"(%sampler_s2d**, "
     "<2 x float>, <2 x float>)",
     "call <4 x float> @\"textureGrad_s2d_v2_v2_v2:h\"(%sampler_s2d** @s, "
     "<2 x float> zeroinitializer, <2 x float> zeroinitializer)",
     "\"textureGrad_s2d_v2_v2_v2:h\" has 3 parameters where 4 are read"},
    {"declare <4 x float> @\"texture_s2d_v2:m\"(<2 x float>, <2 x float>)",
     "call <4 x float> @\"texture_s2d_v2:m\"(<2 x float> zeroinitializer, "
     "<2 x float> zeroinitializer)",
     "parameter 0 of \"texture_s2d_v2:m\" is no sampler"},
    {"declare void @\"imageStore_I3d_iv3_v4:h\"(%image_I3d*, <3 x i32>)",
     "call void @\"imageStore_I3d_iv3_v4:h\"(%image_I3d* null, <3 x i32> "
     "zeroinitializer)",
     "\"imageStore_I3d_iv3_v4:h\" has 2 parameters where 3 are read"},
    {"declare i32 @\"imageAtomicAdd_I3d_iv3_i:h\"(i32, <3 x i32>, i32)",
     "call i32 @\"imageAtomicAdd_I3d_iv3_i:h\"(i32 0, <3 x i32> "
     "zeroinitializer, i32 1)",
     "parameter 0 of \"imageAtomicAdd_I3d_iv3_i:h\" is no image"},
    {"declare <3 x float> @\"reflect_v3_v3:h\"(<3 x float>)",
     "call <3 x float> @\"reflect_v3_v3:h\"(<3 x float> zeroinitializer)",
     "\"reflect_v3_v3:h\" has 1 parameters where 2 are read"},
};

// Builds a one-call fragment shader from each case and checks both signs of a refusal: the callee
// is still a declaration, and the message can be read back from it.
TEST(GLSLRefusals, UnreadableDeclarationsGetNoBodyAndAMessage) {
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Declaration);
    // A new context per case keeps the opaque type names unsuffixed, as LLVM renames a named
    // struct that a context already holds. It is declared before the module, so it outlives it.
    LLVMContext Ctx;
    // The declaration has to stand at module level, ahead of the function that calls it; the call
    // is spliced in as the first instruction of the body.
    std::string Text = std::string(Types) + C.Declaration +
                       "\ndefine void @glsl_main() {\n  " + C.Call +
                       "\n  ret void\n}\n!glsl.shader_type = !{!0}\n"
                       "!0 = !{!\"Fragment\"}\n";
    auto M = glsltest::writeModule(Ctx, Text);
    ASSERT_TRUE(M);
    // The callee is found by exclusion, because its name differs from case to case. The last match
    // wins, so a case must not bring in a further function of its own.
    Function *Callee = nullptr;
    for (Function &F : *M)
      if (F.getName() != "glsl_main" && !F.getName().startswith("__KVT_"))
        Callee = &F;
    ASSERT_TRUE(Callee);
    // No body may be left behind, not even a partial one from a writer that had begun before it
    // found the problem.
    EXPECT_TRUE(Callee->isDeclaration());
    // The message is looked up through the declaration, not the calling shader.
    EXPECT_EQ(Utility::GetInvalidInputMessage(*Callee).str(), C.Message);
  }
}

} // namespace
