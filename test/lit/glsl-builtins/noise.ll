; noise1 of a scalar samples the noise texture (variable 80) twice, one
; cell step apart; noise4 of a vec4 makes four evaluations of 8 hash and
; 16 gradient samples each, with no branch.
; RUN: %vx-opt -builtins-writer -S %s | FileCheck %s
; RUN: %vx-opt -builtins-writer -S %s | FileCheck %s --check-prefix=COUNT

%sampler_s2d = type opaque
@_I5noise = global %sampler_s2d* null
@out1 = global float 0.0
@out4 = global <4 x float> zeroinitializer

declare float @"noise1_f:h"(float)
declare <4 x float> @"noise4_v4:m"(<4 x float>)

; CHECK-LABEL: define private float @"noise1_f:h"
; CHECK: call <4 x float> @llvm.floor.v4f32
; CHECK: load %sampler_s2d*, %sampler_s2d** @_I5noise
; CHECK: call <4 x float> @"__KVT_Sample.Offset.Offset.noise1_f:h"(%sampler_s2d* {{.*}}, <2 x float> {{.*}}, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float 0.000000e+00)
; CHECK: fadd float
; CHECK: call <4 x float> @"__KVT_Sample.Offset.Offset.noise1_f:h"
; CHECK-NOT: __KVT_Sample
; CHECK: ret float

; COUNT-LABEL: define private <4 x float> @"noise4_v4:m"
; COUNT-NOT: br
; COUNT-COUNT-96: call <4 x float> @"__KVT_Sample.Offset.Offset.noise4_v4:m"
; COUNT-NOT: __KVT_Sample
; COUNT: ret <4 x float>

define void @glsl_main(float %x, <4 x float> %v) {
  %a = call float @"noise1_f:h"(float %x)
  %b = call <4 x float> @"noise4_v4:m"(<4 x float> %v)
  store volatile float %a, float* @out1
  store volatile <4 x float> %b, <4 x float>* @out4
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!noise = !{!1}
!1 = !{!"80"}
