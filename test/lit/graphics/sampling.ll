; Each sampling case of the GLSL lowering, on the texture writers' own calls:
; the record, its operand order, the widened coordinates, the level fetch's
; modifier, the sampler channel of a gather and the dimension operand of an
; indexed sampler. The entry record flags the sampler read by texelFetch at
; an explicit level (4) and the gathered one (2).
; RUN: %vxc --api GL %s | FileCheck %s

; CHECK-LABEL: kernel glsl_main
; texture: coordinates widened to four components, the offset selector and
; the dimension operand as immediates.
; CHECK: sample(83) {{r[0-9]+}}.xyzw:f32 <- [[UV:r[0-9]+]].xyzw:f32, smp0.xyzw:f32, img0.xyzw:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK: sample.bias(84) {{r[0-9]+}}.xyzw:f32 <- [[UV]].xyzw:f32, smp0.xyzw:f32, img0.xyzw:f32, imm(0x3F800000).xxxx:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; texelFetch at level 1: typed, the NN modifier on the first source.
; CHECK: sample.lod(85) {{r[0-9]+}}.xyzw:f32 <- {{r[0-9]+}}.xyxy:f32{m=0x40}, smp0.xyzw:f32, img0.xyzw:f32, imm(0x00000001).xxxx:s32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK: sample.proj(86) {{r[0-9]+}}.xyzw:f32 <- {{r[0-9]+}}.xyzw:f32, smp0.xyzw:f32, img0.xyzw:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK: sample.grad(88) {{r[0-9]+}}.xyzw:f32 <- [[UV]].xyxy:f32, smp0.xyzw:f32, img0.xyzw:f32, [[UV]].xyxy:f32, [[UV]].xyxy:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; The shadow cube array's compare, under selective PCF: flags 8 or 16.
; CHECK: sample.comp(89) {{r[0-9]+}}.x___:f32 <- {{r[0-9]+}}.xyzw:f32, smp2.xyzw:f32, img2.xyzw:f32, imm(0x3F000000).xxxx:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32 type=0x8
; CHECK: sample.comp(89) {{.*}} type=0x10
; textureQueryLOD is the level-of-detail query, not a fetch at a level.
; CHECK: lod(91) {{r[0-9]+}}.xyzw:f32 <- [[UV]].xyzw:f32, smp0.xyzw:f32, img0.xyzw:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NOT: sample.lod(85)
; textureGather of component 2 reads the sampler's z channel.
; CHECK: gather(92) {{r[0-9]+}}.xyzw:f32 <- [[UV]].xyzw:f32, smp0.zzzz:f32, img0.xyzw:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK: gather.shadow(93) {{r[0-9]+}}.xyzw:f32 <- [[UV]].xyzw:f32, smp1.xxxx:f32, img1.xyzw:f32, imm(0x3E800000).xxxx:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32 type=0x8
; CHECK: gather.shadow(93) {{.*}} type=0x10
; A gather offset known only at run time, component 1; the shadow form's
; reference (its argument 2) is the compare operand and its offset (argument
; 3) packs into the same word.
; CHECK: or(66) [[OFF:r[0-9]+]].x___
; CHECK-NEXT: gather.offset(94) {{r[0-9]+}}.xyzw:f32 <- [[UV]].xyzw:f32, smp0.yyyy:f32, img0.xyzw:f32, [[OFF]].xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK: gather.shadow.offset(95) {{r[0-9]+}}.xyzw:f32 <- [[UV]].xyzw:f32, smp1.xxxx:f32, img1.xyzw:f32, imm(0x3E800000).xxxx:f32, [[OFF]].xxxx:u32, imm(0x00000000).xxxx:u32 type=0x8
; CHECK: gather.shadow.offset(95) {{r[0-9]+}}.xyzw:f32 <- [[UV]].xyzw:f32, smp1.xxxx:f32, img1.xyzw:f32, imm(0x3E800000).xxxx:f32, [[OFF]].xxxx:u32, imm(0x00000000).xxxx:u32 type=0x10
; A level fetch from a multisample texture: the sample number, signed.
; CHECK: fetch.ms(96) {{r[0-9]+}}.xyzw:s32 <- {{r[0-9]+}}.xyxy:s32, smp3.xyzw:f32, img3.xyzw:f32, imm(0x00000003).xxxx:s32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK: sample(83) {{.*}}, smp1.xyzw:f32, img1.xyzw:f32, {{.*}} type=0x8
; CHECK: sample(83) {{.*}}, smp1.xyzw:f32, img1.xyzw:f32, {{.*}} type=0x10
; A sampler of an array indexed at run time names the 2D dimension operand.
; CHECK: sample(83) {{r[0-9]+}}.xyzw:f32 <- [[UV]].xyzw:f32, smp4[idx{{[0-9]+}}*1].xyzw:f32, img4[idx{{[0-9]+}}*1].xyzw:f32, imm(0x00000000).xxxx:u32, rt32_1.xxxx:u32
; CHECK: entry glsl_main:
; CHECK-NEXT: global s2d: register type 4, register 0, qualifier 0, array 0, components 1, start 0, sampler flags 4
; CHECK-NEXT: global s2dS: register type 4, register 1, qualifier 0, array 0, components 1, start 4, sampler flags 2
; CHECK-NEXT: global scAS: register type 4, register 2, {{.*}} sampler flags 0
; The multisample texture read by texelFetch gets no flag.
; CHECK-NEXT: global ms: register type 4, register 3, {{.*}} sampler flags 0
; CHECK: global arr4: register type 4, register 4, qualifier 0, array 4, components 1, start 16, sampler flags 0
; CHECK: result: success

%sampler_s2d = type opaque
%sampler_s2dS = type opaque
%sampler_scAS = type opaque
%sampler_is2dMS = type opaque
%struct.frag_po = type { <4 x float> }

@_I3s2d = global %sampler_s2d* null
@_I4s2dS = global %sampler_s2dS* null
@_I4scAS = global %sampler_scAS* null
@_I2ms = global %sampler_is2dMS* null
@_I4arr4 = global [4 x %sampler_s2d*] zeroinitializer
@_I6pcfsel = addrspace(11) global [4 x { i32 }] zeroinitializer
@_I2uv = addrspace(13) global <2 x float> zeroinitializer
@_I3off = addrspace(13) global <2 x i32> zeroinitializer
@_I3sel = addrspace(13) global i32 0
@_I2o0 = addrspace(16) global <4 x float> zeroinitializer
@_I2o1 = addrspace(16) global <4 x float> zeroinitializer
@_I2o2 = addrspace(16) global <4 x float> zeroinitializer
@_I2o3 = addrspace(16) global <4 x float> zeroinitializer
@_I2o4 = addrspace(16) global <4 x float> zeroinitializer
@_I2o5 = addrspace(16) global float 0.0
@_I2o6 = addrspace(16) global <4 x float> zeroinitializer
@_I2o7 = addrspace(16) global <4 x float> zeroinitializer
@_I2o8 = addrspace(16) global <4 x float> zeroinitializer
@_I2o9 = addrspace(16) global <4 x float> zeroinitializer
@_I3o10 = addrspace(16) global <4 x float> zeroinitializer
@_I3o11 = addrspace(16) global <4 x i32> zeroinitializer
@_I3o12 = addrspace(16) global float 0.0
@_I3o13 = addrspace(16) global <4 x float> zeroinitializer

declare <4 x float> @"texture_s2d_v2:h"(%sampler_s2d**, <2 x float>)
declare <4 x float> @"texture_s2d_v2_f:h"(%sampler_s2d**, <2 x float>, float)
declare <4 x float> @"texelFetch_s2d_iv2_i:h"(%sampler_s2d**, <2 x i32>, i32)
declare <4 x float> @"textureProj_s2d_v3:h"(%sampler_s2d**, <3 x float>)
declare <4 x float> @"textureGrad_s2d_v2_v2_v2:h"(%sampler_s2d**, <2 x float>, <2 x float>, <2 x float>)
declare float @"texture_scAS_v4_f:h"(%sampler_scAS**, <4 x float>, float)
declare <4 x float> @"textureQueryLOD_s2d_v2:h"(%sampler_s2d**, <2 x float>)
declare <4 x float> @"textureGather_s2d_v2_i:h"(%sampler_s2d**, <2 x float>, i32)
declare <4 x float> @"textureGather_s2dS_v2_f:h"(%sampler_s2dS**, <2 x float>, float)
declare <4 x float> @"textureGatherOffset_s2d_v2_iv2_i:h"(%sampler_s2d**, <2 x float>, <2 x i32>, i32)
declare <4 x float> @"textureGatherOffset_s2dS_v2_f_iv2:h"(%sampler_s2dS**, <2 x float>, float, <2 x i32>)
declare <4 x i32> @"texelFetch_is2dMS_iv2_i:h"(%sampler_is2dMS**, <2 x i32>, i32)
declare float @"texture_s2dS_v3:h"(%sampler_s2dS**, <3 x float>)

define %struct.frag_po @glsl_main() {
entry:
  %uv = load <2 x float>, <2 x float> addrspace(13)* @_I2uv
  %off = load <2 x i32>, <2 x i32> addrspace(13)* @_I3off
  %sel = load i32, i32 addrspace(13)* @_I3sel
  %uv3 = shufflevector <2 x float> %uv, <2 x float> <float 1.0, float 1.0>, <3 x i32> <i32 0, i32 1, i32 2>
  %uv4 = shufflevector <2 x float> %uv, <2 x float> <float 1.0, float 1.0>, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
  %iuv = fptosi <2 x float> %uv to <2 x i32>
  %a = call <4 x float> @"texture_s2d_v2:h"(%sampler_s2d** @_I3s2d, <2 x float> %uv)
  store <4 x float> %a, <4 x float> addrspace(16)* @_I2o0
  %b = call <4 x float> @"texture_s2d_v2_f:h"(%sampler_s2d** @_I3s2d, <2 x float> %uv, float 1.0)
  store <4 x float> %b, <4 x float> addrspace(16)* @_I2o1
  %c = call <4 x float> @"texelFetch_s2d_iv2_i:h"(%sampler_s2d** @_I3s2d, <2 x i32> %iuv, i32 1)
  store <4 x float> %c, <4 x float> addrspace(16)* @_I2o2
  %d = call <4 x float> @"textureProj_s2d_v3:h"(%sampler_s2d** @_I3s2d, <3 x float> %uv3)
  store <4 x float> %d, <4 x float> addrspace(16)* @_I2o3
  %e = call <4 x float> @"textureGrad_s2d_v2_v2_v2:h"(%sampler_s2d** @_I3s2d, <2 x float> %uv, <2 x float> %uv, <2 x float> %uv)
  store <4 x float> %e, <4 x float> addrspace(16)* @_I2o4
  %f = call float @"texture_scAS_v4_f:h"(%sampler_scAS** @_I4scAS, <4 x float> %uv4, float 0.5)
  store float %f, float addrspace(16)* @_I2o5
  %g = call <4 x float> @"textureQueryLOD_s2d_v2:h"(%sampler_s2d** @_I3s2d, <2 x float> %uv)
  store <4 x float> %g, <4 x float> addrspace(16)* @_I2o6
  %h = call <4 x float> @"textureGather_s2d_v2_i:h"(%sampler_s2d** @_I3s2d, <2 x float> %uv, i32 2)
  store <4 x float> %h, <4 x float> addrspace(16)* @_I2o7
  %i = call <4 x float> @"textureGather_s2dS_v2_f:h"(%sampler_s2dS** @_I4s2dS, <2 x float> %uv, float 0.25)
  store <4 x float> %i, <4 x float> addrspace(16)* @_I2o8
  %j = call <4 x float> @"textureGatherOffset_s2d_v2_iv2_i:h"(%sampler_s2d** @_I3s2d, <2 x float> %uv, <2 x i32> %off, i32 1)
  store <4 x float> %j, <4 x float> addrspace(16)* @_I2o9
  %k = call <4 x float> @"textureGatherOffset_s2dS_v2_f_iv2:h"(%sampler_s2dS** @_I4s2dS, <2 x float> %uv, float 0.25, <2 x i32> %off)
  store <4 x float> %k, <4 x float> addrspace(16)* @_I3o10
  %l = call <4 x i32> @"texelFetch_is2dMS_iv2_i:h"(%sampler_is2dMS** @_I2ms, <2 x i32> %iuv, i32 3)
  store <4 x i32> %l, <4 x i32> addrspace(16)* @_I3o11
  %m = call float @"texture_s2dS_v3:h"(%sampler_s2dS** @_I4s2dS, <3 x float> %uv3)
  store float %m, float addrspace(16)* @_I3o12
  %ep = getelementptr [4 x %sampler_s2d*], [4 x %sampler_s2d*]* @_I4arr4, i32 0, i32 %sel
  %n = call <4 x float> @"texture_s2d_v2:h"(%sampler_s2d** %ep, <2 x float> %uv)
  store <4 x float> %n, <4 x float> addrspace(16)* @_I3o13
  ret %struct.frag_po zeroinitializer
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!depth_texture.enableSelectivePCF = !{}
!pcfsel = !{!1}
!1 = !{!"159"}
