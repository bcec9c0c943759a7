//===- ImageBehaviourTest.cpp - Image calls run on the bench --------------===//
//
// The written image bodies run with recording stubs in place of the
// generated functions: both size forms of one image type in one shader,
// and compare-and-swap against GLSL's imageAtomicCompSwap(image, P,
// compare, data) with the stub reading its operands as the lowering does.
//
//===----------------------------------------------------------------------===//

#include "Stubs.h"

#include "test/bench/ExecutionBench.h"

#include "gtest/gtest.h"

#include <cstdint>

using namespace llvm;
using glsltest::Call;
using glsltest::Recorder;

namespace {

const char *Module = R"(
%image_I2d = type opaque
%image_uI2d = type opaque
declare <2 x i16> @"imageSize_I2dm_iv2_m:m"(%image_I2d*)
declare <2 x i32> @"imageSize_I2d_iv2:h"(%image_I2d*)
declare i32 @"imageAtomicCompSwap_uI2d_iv2_ui_ui_i:h"(%image_uI2d*, <2 x i32>, i32, i32, i32)

define void @sizes(i16* %short, i32* %int) {
  %s = call <2 x i16> @"imageSize_I2dm_iv2_m:m"(%image_I2d* null)
  %sp = bitcast i16* %short to <2 x i16>*
  store <2 x i16> %s, <2 x i16>* %sp
  %i = call <2 x i32> @"imageSize_I2d_iv2:h"(%image_I2d* null)
  %ip = bitcast i32* %int to <2 x i32>*
  store <2 x i32> %i, <2 x i32>* %ip
  ret void
}
define i32 @swap(i32 %compare, i32 %data) {
  %r = call i32 @"imageAtomicCompSwap_uI2d_iv2_ui_ui_i:h"(%image_uI2d* null, <2 x i32> zeroinitializer, i32 %compare, i32 %data, i32 0)
  ret i32 %r
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

TEST(GLSLImages, BothSizeFormsOfOneImageTypeInOneShader) {
  glsltest::WrittenBench F(Module);
  ASSERT_TRUE(F.ok()) << F.error();
  Recorder R;
  R.Result = [](const Call &C, unsigned Lane) {
    return (C.Name.find(".i16") != std::string::npos ? 100.0 : 200.0) + Lane;
  };
  int16_t Short[2] = {0, 0};
  int32_t Int[2] = {0, 0};
  F.Bench->call<void(int16_t *, int32_t *)>("sizes", Short, Int);
  ASSERT_EQ(R.named("__KVT_ImageDim").size(), 2u);
  EXPECT_NE(R.Calls[0].Name, R.Calls[1].Name);
  EXPECT_EQ(Short[0], 100);
  EXPECT_EQ(Short[1], 101);
  EXPECT_EQ(Int[0], 200);
  EXPECT_EQ(Int[1], 201);
}

// The lowering hands the generated function's argument 3 to opcode 106
// first, as the compare value (the memory compare-exchanges take the compare
// before the new value), and argument 2 second, as the value stored.
TEST(GLSLImages, CompSwapStoresTheDataWhenTheTexelEqualsTheCompare) {
  glsltest::WrittenBench F(Module);
  ASSERT_TRUE(F.ok()) << F.error();
  uint32_t Texel = 5;
  Recorder R;
  R.Result = [&](const Call &C, unsigned) {
    uint32_t Compare = uint32_t(C.Args[3][0]), Value = uint32_t(C.Args[2][0]);
    uint32_t Old = Texel;
    if (Old == Compare)
      Texel = Value;
    return double(Old);
  };
  const struct {
    uint32_t Compare, Data, Old, After;
  } Cases[] = {{5, 9, 5, 9}, {5, 1, 9, 9}, {9, 0, 9, 0}, {7, 7, 0, 0}};
  for (const auto &C : Cases) {
    EXPECT_EQ(uint32_t(F.Bench->call<int32_t(int32_t, int32_t)>(
                  "swap", int32_t(C.Compare), int32_t(C.Data))),
              C.Old);
    EXPECT_EQ(Texel, C.After) << C.Compare << " " << C.Data;
  }
  ASSERT_EQ(R.named("__KVT_AtomicCompSwap").size(), 4u);
}

} // namespace
