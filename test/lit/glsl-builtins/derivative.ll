; Derivative, interpolation and geometric built-ins: the y factor (variable
; 88) scales dFdy, fwidth and the y offset; fwidth takes the y derivative
; first; the sample index is clamped with a signed minimum.
; RUN: %vx-opt -builtins-writer -S %s | FileCheck %s

@_I6yscale = global float -1.0
@_I4proj = global <4 x float> zeroinitializer
@_I2mv = global <4 x float> zeroinitializer
@interp = global <3 x float> zeroinitializer
@out3 = global <3 x float> zeroinitializer
@out4 = global <4 x float> zeroinitializer
@out1 = global float 0.0

declare <3 x float> @"dFdx_v3:h"(<3 x float>)
declare <3 x float> @"dFdy_v3:m"(<3 x float>)
declare float @"fwidth_f:h"(float)
declare <3 x float> @"interpolateAtOffset_v3_v2:h"(<3 x float>*, <2 x float>)
declare <3 x float> @"interpolateAtSample_v3_i:h"(<3 x float>*, i32)
declare <3 x float> @"interpolateAtCentroid_v3:h"(<3 x float>*)
declare <4 x float> @"ftransform:h"()
declare float @"reflect_f_f:h"(float, float)
declare <3 x float> @"refract_v3_v3_f:h"(<3 x float>, <3 x float>, float)
declare <3 x float> @"faceforward_v3_v3_v3:h"(<3 x float>, <3 x float>, <3 x float>)

; CHECK-LABEL: define private <3 x float> @"dFdx_v3:h"
; CHECK-NEXT: call <3 x float> @llvm.zrc.dsx.v3f32(<3 x float> %0)
; CHECK-NOT: @_I6yscale
; CHECK: ret
; CHECK-LABEL: define private <3 x float> @"dFdy_v3:m"
; CHECK: [[F:%.*]] = load float, float* @_I6yscale
; CHECK: [[D:%.*]] = call <3 x float> @llvm.zrc.dsy.v3f32(<3 x float> %0)
; CHECK-COUNT-3: fmul float [[F]]
; CHECK-LABEL: define private float @"fwidth_f:h"
; CHECK: [[F:%.*]] = load float, float* @_I6yscale
; CHECK-NEXT: [[Y:%.*]] = call float @llvm.zrc.dsy.f32(float %0)
; CHECK-NEXT: [[FY:%.*]] = fmul float [[F]], [[Y]]
; CHECK-NEXT: [[AY:%.*]] = call float @llvm.fabs.f32(float [[FY]])
; CHECK-NEXT: [[X:%.*]] = call float @llvm.zrc.dsx.f32(float %0)
; CHECK-NEXT: [[AX:%.*]] = call float @llvm.fabs.f32(float [[X]])
; CHECK-NEXT: fadd float [[AX]], [[AY]]
; CHECK-LABEL: define private <3 x float> @"interpolateAtOffset_v3_v2:h"
; CHECK: load float, float* @_I6yscale
; CHECK: call <3 x float> @__KVT_InterPolateAtOffset(<3 x float>* %0, <2 x float>
; CHECK-LABEL: define private <3 x float> @"interpolateAtSample_v3_i:h"
; CHECK-NEXT: [[S:%.*]] = call i32 @llvm.zrc.min.i32(i32 %1, i32 7)
; CHECK-NEXT: call <3 x float> @__KVT_InterPolateAtSample(<3 x float>* %0, i32 [[S]])
; CHECK-LABEL: define private <3 x float> @"interpolateAtCentroid_v3:h"
; CHECK-NEXT: call <3 x float> @__KVT_InterPolateAtCentroid(<3 x float>* %0)
; CHECK-LABEL: define private <4 x float> @"ftransform:h"
; CHECK-NEXT: [[P:%.*]] = load <4 x float>, <4 x float>* @_I4proj
; CHECK-NEXT: [[M:%.*]] = load <4 x float>, <4 x float>* @_I2mv
; CHECK-NEXT: fmul <4 x float> [[P]], [[M]]
; CHECK-LABEL: define private float @"reflect_f_f:h"
; CHECK: call float @llvm.zrc.dot.f32(float %1, float %0)
; CHECK-LABEL: define private <3 x float> @"refract_v3_v3_f:h"
; CHECK: fcmp olt float
; CHECK: call float @llvm.sqrt.f32
; CHECK: phi <3 x float>
; CHECK-LABEL: define private <3 x float> @"faceforward_v3_v3_v3:h"
; CHECK: call float @llvm.zrc.dot.v3f32(<3 x float> %2, <3 x float> %1)
; CHECK: call <3 x float> @llvm.zrc.neg.v3f32(<3 x float> %0)
; CHECK: phi <3 x float>

define void @glsl_main(<3 x float> %v, float %s, i32 %i) {
  %a = call <3 x float> @"dFdx_v3:h"(<3 x float> %v)
  %b = call <3 x float> @"dFdy_v3:m"(<3 x float> %v)
  %c = call float @"fwidth_f:h"(float %s)
  %d = call <3 x float> @"interpolateAtOffset_v3_v2:h"(<3 x float>* @interp, <2 x float> <float 0.25, float 0.5>)
  %e = call <3 x float> @"interpolateAtSample_v3_i:h"(<3 x float>* @interp, i32 %i)
  %f = call <3 x float> @"interpolateAtCentroid_v3:h"(<3 x float>* @interp)
  %g = call <4 x float> @"ftransform:h"()
  %h = call float @"reflect_f_f:h"(float %s, float %s)
  %j = call <3 x float> @"refract_v3_v3_f:h"(<3 x float> %v, <3 x float> %v, float %s)
  %k = call <3 x float> @"faceforward_v3_v3_v3:h"(<3 x float> %v, <3 x float> %v, <3 x float> %v)
  store volatile <3 x float> %a, <3 x float>* @out3
  store volatile <3 x float> %b, <3 x float>* @out3
  store volatile float %c, float* @out1
  store volatile <3 x float> %d, <3 x float>* @out3
  store volatile <3 x float> %e, <3 x float>* @out3
  store volatile <3 x float> %f, <3 x float>* @out3
  store volatile <4 x float> %g, <4 x float>* @out4
  store volatile float %h, float* @out1
  store volatile <3 x float> %j, <3 x float>* @out3
  store volatile <3 x float> %k, <3 x float>* @out3
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!yscale = !{!1}
!1 = !{!"88"}
!proj = !{!2}
!2 = !{!"24"}
!mv = !{!3}
!3 = !{!"12"}
