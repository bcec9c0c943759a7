; Image stores pack the colour by the image's format (layout qualifier 35):
; format 11 copies code 3 and packs with flag 1, format 26 packs a float
; copy of the colour with code 8. The compare-and-swap atomic reads its
; comparand (argument 3) before its value. Size queries read the image, in
; 32 and 16 bits of one image type.
; RUN: %vxc --api GL %s | FileCheck %s

%image_I2d = type opaque
%image_uI2d = type opaque
%struct.cs_po = type { <4 x float> }

@_I3img = global %image_I2d* null
@_I4imgb = global %image_I2d* null
@_I4uimg = global %image_uI2d* null
@_I2c = addrspace(13) global <4 x float> zeroinitializer
@_I2p = addrspace(13) global <2 x i32> zeroinitializer
@_I2r = addrspace(16) global i32 0
@_I2s = addrspace(16) global <2 x i32> zeroinitializer
@_I2t = addrspace(16) global <2 x i16> zeroinitializer

declare void @"imageStore_I2d_iv2_v4_i:h"(%image_I2d*, <2 x i32>, <4 x float>, i32)
declare i32 @"imageAtomicCompSwap_uI2d_iv2_ui_ui_i:h"(%image_uI2d*, <2 x i32>, i32, i32, i32)
declare <2 x i32> @"imageSize_I2d_iv2:h"(%image_I2d*)
declare <2 x i16> @"imageSize_I2dm_iv2_m:m"(%image_I2d*)

; CHECK-LABEL: kernel glsl_main
; CHECK: mov(158) [[T11:r[0-9]+]].x___:u32 <- imm(0x00000003).xxxx:s32
; CHECK-NEXT: pack.colour(173) [[P11:r[0-9]+]].xyzw:f32 <- {{r[0-9]+}}.xyzw:f32, [[T11]].xxxx:u32, imm(0x00000000).xxxx:f32, imm(0x00000001).xxxx:f32
; CHECK: img.store(113) <- {{r[0-9]+}}.xyz{{.}}:s32, [[P11]].xyzw:f32, smp0.xyzw:f32, img0.xyzw:f32, imm(0x00000000).xxxx:s32
; CHECK: mov(158) [[T26:r[0-9]+]].x___:u32 <- imm(0x00000008).xxxx:s32
; CHECK-NEXT: mov(158) [[U:r[0-9]+]].xyzw:f32 <- {{r[0-9]+}}.xyzw:{{s32|f32}}
; CHECK-NEXT: pack.colour(173) [[P26:r[0-9]+]].xyzw:f32 <- [[U]].xyzw:f32, [[T26]].xxxx:u32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:f32
; CHECK: img.store(113) <- {{.*}}, [[P26]].xyzw:f32, smp1.xyzw:f32, img1.xyzw:f32,
; CHECK: img.atomic.cmpxchg(106) {{r[0-9]+}}.x___:u32 <- {{r[0-9]+}}.xyz{{.}}:s32, smp2.xyzw:f32, img2.xyzw:f32, imm(0x00000000).xxxx:f32, imm(0x00000005).xxxx:u32, imm(0x00000007).xxxx:u32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:f32
; CHECK: img.size(107) {{r[0-9]+}}.xy__:s32 <- img0.xyzw:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK: img.size(107) {{r[0-9]+}}.xy__:s16 <- img0.xyzw:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK: entry glsl_main:
; CHECK-DAG: global img: register type 4, register 0,
; CHECK-DAG: global imgb: register type 4, register 1,
; CHECK-DAG: global uimg: register type 4, register 2,
; CHECK: result: success

define %struct.cs_po @glsl_main() {
entry:
  %c = load <4 x float>, <4 x float> addrspace(13)* @_I2c
  %p = load <2 x i32>, <2 x i32> addrspace(13)* @_I2p
  %img = load %image_I2d*, %image_I2d** @_I3img
  %imgb = load %image_I2d*, %image_I2d** @_I4imgb
  %uimg = load %image_uI2d*, %image_uI2d** @_I4uimg
  call void @"imageStore_I2d_iv2_v4_i:h"(%image_I2d* %img, <2 x i32> %p, <4 x float> %c, i32 0)
  call void @"imageStore_I2d_iv2_v4_i:h"(%image_I2d* %imgb, <2 x i32> %p, <4 x float> %c, i32 0)
  %r = call i32 @"imageAtomicCompSwap_uI2d_iv2_ui_ui_i:h"(%image_uI2d* %uimg, <2 x i32> %p, i32 5, i32 7, i32 0)
  store i32 %r, i32 addrspace(16)* @_I2r
  %s = call <2 x i32> @"imageSize_I2d_iv2:h"(%image_I2d* %img)
  store <2 x i32> %s, <2 x i32> addrspace(16)* @_I2s
  %t = call <2 x i16> @"imageSize_I2dm_iv2_m:m"(%image_I2d* %img)
  store <2 x i16> %t, <2 x i16> addrspace(16)* @_I2t
  ret %struct.cs_po zeroinitializer
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!img = !{!1}
!imgb = !{!2}
!1 = !{!"0", !"0", !3}
!2 = !{!"0", !"0", !4}
!3 = !{!5}
!4 = !{!6}
!5 = !{!"35", !"11"}
!6 = !{!"35", !"26"}
