; Texture built-ins outside the fragment stage sample an explicit LOD; a
; shadow lookup under selective percentage-closer filtering makes two calls.
; RUN: %vx-opt -builtins-writer -S %s | FileCheck %s

%sampler_s2d = type opaque
%sampler_s2dS = type opaque

@s2d = global %sampler_s2d* null
@s2dS = global %sampler_s2dS* null
@_I3pcf = global [2 x { i32 }] [{ i32 } { i32 0 }, { i32 } { i32 1 }]
@out4 = global <4 x float> zeroinitializer
@out1 = global float 0.0

declare <4 x float> @"texture_s2d_v2:m"(%sampler_s2d**, <2 x float>)
declare <4 x float> @"texture_s2d_v2_f:h"(%sampler_s2d**, <2 x float>, float)
declare float @"textureProjLod_s2dS_v4_f:h"(%sampler_s2dS**, <4 x float>, float)
declare <4 x float> @"textureProj_s2d_v4:h"(%sampler_s2d**, <4 x float>)

; CHECK-LABEL: define private <4 x float> @"texture_s2d_v2:m"
; CHECK-NEXT: call <4 x float> @"__KVT_Sample.Offset.LOD.texture_s2d_v2:m"(%sampler_s2d** %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float 0.000000e+00)
; CHECK-LABEL: define private <4 x float> @"texture_s2d_v2_f:h"
; CHECK-NEXT: call <4 x float> @"__KVT_Sample.Offset.LOD.texture_s2d_v2_f:h"(%sampler_s2d** %0, <2 x float> %1, i32 0, float %2,
; CHECK-LABEL: define private float @"textureProjLod_s2dS_v4_f:h"
; CHECK: getelementptr inbounds [2 x { i32 }], [2 x { i32 }]* @_I3pcf
; CHECK: icmp ne i32
; CHECK: fdiv
; CHECK: call float @"__KVT_Sample.PCF.Offset.LOD.textureProjLod_s2dS_v4_f:h"({{.*}}, i32 8, float 0.000000e+00)
; CHECK: fdiv
; CHECK: call float @"__KVT_Sample.PCF.Offset.LOD.textureProjLod_s2dS_v4_f:h"({{.*}}, i32 16, float 0.000000e+00)
; CHECK: phi float
; CHECK-LABEL: define private <4 x float> @"textureProj_s2d_v4:h"
; CHECK: fdiv
; CHECK: fdiv
; CHECK-NOT: fdiv
; CHECK: call <4 x float> @"__KVT_Sample.Offset.LOD.textureProj_s2d_v4:h"(%sampler_s2d** %0, <3 x float>

define void @glsl_main() {
  %a = call <4 x float> @"texture_s2d_v2:m"(%sampler_s2d** @s2d, <2 x float> zeroinitializer)
  %b = call <4 x float> @"texture_s2d_v2_f:h"(%sampler_s2d** @s2d, <2 x float> zeroinitializer, float 2.0)
  %c = call float @"textureProjLod_s2dS_v4_f:h"(%sampler_s2dS** @s2dS, <4 x float> <float 1.0, float 1.0, float 1.0, float 1.0>, float 0.0)
  %d = call <4 x float> @"textureProj_s2d_v4:h"(%sampler_s2d** @s2d, <4 x float> <float 1.0, float 1.0, float 1.0, float 1.0>)
  store volatile <4 x float> %a, <4 x float>* @out4
  store volatile <4 x float> %b, <4 x float>* @out4
  store volatile float %c, float* @out1
  store volatile <4 x float> %d, <4 x float>* @out4
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Vertex"}
!pcf = !{!1}
!1 = !{!"159"}
!depth_texture.enableSelectivePCF = !{}
