; Image built-ins: each writer's generated calls. The 2D rows hand their last
; parameter to the coordinate adjustment, the other rows nothing.
; RUN: %vx-opt -builtins-writer -S %s | FileCheck %s

%image_uI2d = type opaque
%image_I3d = type opaque
%image_I2d = type opaque
%image_iIb = type opaque

@_I6layers = global [2 x { i32 }] [{ i32 } { i32 5 }, { i32 } { i32 6 }]
@outi = global i32 0
@out4 = global <4 x float> zeroinitializer
@outs = global <2 x i16> zeroinitializer
@outl = global <3 x i32> zeroinitializer

declare i32 @"imageAtomicAdd_uI2d_iv2_ui_i:h"(%image_uI2d*, <2 x i32>, i32, i32)
declare i32 @"imageAtomicAdd_I3d_iv3_i:m"(%image_I3d*, <3 x i32>, i32)
declare i32 @"imageAtomicCompSwap_uI2d_iv2_ui_ui_i:h"(%image_uI2d*, <2 x i32>, i32, i32, i32)
declare i32 @"imageAtomicExchange_iIb_i_i:h"(%image_iIb*, i32, i32)
declare void @"imageStore_I2d_iv2_v4_i:h"(%image_I2d*, <2 x i32>, <4 x float>, i32)
declare <4 x float> @"imageLoad_I3d_iv3:h"(%image_I3d*, <3 x i32>)
declare <2 x i16> @"imageSize_I2dm_iv2_m:m"(%image_I2d*)
declare <3 x i32> @"imageSize_I3d_iv3:h"(%image_I3d*)

; CHECK-LABEL: define private i32 @"imageAtomicAdd_uI2d_iv2_ui_i:h"
; CHECK: getelementptr inbounds [2 x { i32 }], [2 x { i32 }]* @_I6layers, i32 0, i32 %3, i32 0
; CHECK: call i32 @__KVT_AtomicAdd_uI2d(%image_uI2d* %0, <3 x i32> {{.*}}, i32 %2)
; CHECK-LABEL: define private i32 @"imageAtomicAdd_I3d_iv3_i:m"
; CHECK-NEXT: call i32 @__KVT_AtomicAdd_I3d(%image_I3d* %0, <3 x i32> %1, i32 %2)
; CHECK-NEXT: ret i32
; CHECK-LABEL: define private i32 @"imageAtomicCompSwap_uI2d_iv2_ui_ui_i:h"
; CHECK: @_I6layers, i32 0, i32 %4, i32 0
; CHECK: call i32 @__KVT_AtomicCompSwap_uI2d(%image_uI2d* %0, <3 x i32> {{.*}}, i32 %3, i32 %2)
; CHECK-LABEL: define private i32 @"imageAtomicExchange_iIb_i_i:h"
; CHECK-NEXT: call i32 @__KVT_AtomicExchange_iIb(%image_iIb* %0, i32 %1, i32 %2)
; CHECK-LABEL: define private void @"imageStore_I2d_iv2_v4_i:h"
; CHECK: call <4 x float> @__KVT_ProgPack_I2d(%image_I2d* %0, <4 x float> %2)
; CHECK: call void @__KVT_TexWrite_I2d(%image_I2d* %0, <3 x i32> {{.*}}, <4 x float> {{.*}}, i32 0)
; CHECK-NEXT: ret void
; CHECK-LABEL: define private <4 x float> @"imageLoad_I3d_iv3:h"
; CHECK-NEXT: call <4 x float> @__KVT_Sample.LOD._I3d(%image_I3d* %0, <3 x i32> %1, i32 0, float 0.000000e+00, i32 0, i32 0, i32 0, float 0.000000e+00)
; CHECK-LABEL: define private <2 x i16> @"imageSize_I2dm_iv2_m:m"
; CHECK-NEXT: call <2 x i16> @__KVT_ImageDim_I2d.i16(%image_I2d* %0)
; CHECK-LABEL: define private <3 x i32> @"imageSize_I3d_iv3:h"
; CHECK-NEXT: call <3 x i32> @__KVT_ImageDim_I3d(%image_I3d* %0)

define void @glsl_main(%image_uI2d* %u, %image_I3d* %v, %image_I2d* %i, %image_iIb* %b) {
  %a = call i32 @"imageAtomicAdd_uI2d_iv2_ui_i:h"(%image_uI2d* %u, <2 x i32> zeroinitializer, i32 1, i32 1)
  %c = call i32 @"imageAtomicAdd_I3d_iv3_i:m"(%image_I3d* %v, <3 x i32> zeroinitializer, i32 1)
  %d = call i32 @"imageAtomicCompSwap_uI2d_iv2_ui_ui_i:h"(%image_uI2d* %u, <2 x i32> zeroinitializer, i32 1, i32 2, i32 0)
  %e = call i32 @"imageAtomicExchange_iIb_i_i:h"(%image_iIb* %b, i32 0, i32 3)
  call void @"imageStore_I2d_iv2_v4_i:h"(%image_I2d* %i, <2 x i32> zeroinitializer, <4 x float> zeroinitializer, i32 1)
  %f = call <4 x float> @"imageLoad_I3d_iv3:h"(%image_I3d* %v, <3 x i32> zeroinitializer)
  %g = call <2 x i16> @"imageSize_I2dm_iv2_m:m"(%image_I2d* %i)
  %h = call <3 x i32> @"imageSize_I3d_iv3:h"(%image_I3d* %v)
  store volatile i32 %a, i32* @outi
  store volatile i32 %c, i32* @outi
  store volatile i32 %d, i32* @outi
  store volatile i32 %e, i32* @outi
  store volatile <4 x float> %f, <4 x float>* @out4
  store volatile <2 x i16> %g, <2 x i16>* @outs
  store volatile <3 x i32> %h, <3 x i32>* @outl
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!layers = !{!1}
!1 = !{!"165"}
