; The dispatch's ordered name tests and the operations that have no writer
; of their own in these fixtures: a name merely containing "EmitVertex" is
; the vertex emit; ".Proj." wins over ".LOD." and ".Comp." over every other
; part; "KVT::Anchor" appends nothing.
; RUN: %vxc --api GL %s | FileCheck %s

%sampler_s2d = type opaque

@_I3s2d = global %sampler_s2d* null
@_I2iv = addrspace(13) global <4 x float> zeroinitializer
@_I3arr = addrspace(11) global [2 x <4 x float>] zeroinitializer
@_I4lens = addrspace(11) global <4 x i32> zeroinitializer
@_I4demo = addrspace(11) global float 0.0
@_I2r0 = addrspace(14) global <4 x float> zeroinitializer
@_I2r1 = addrspace(14) global <4 x float> zeroinitializer
@_I2r2 = addrspace(14) global <4 x float> zeroinitializer
@_I2r3 = addrspace(14) global <4 x float> zeroinitializer
@_I2r4 = addrspace(14) global i32 0
@_I2r5 = addrspace(14) global float 0.0
@_I2r6 = addrspace(14) global float 0.0
@_I2r7 = addrspace(14) global <4 x float> zeroinitializer
@_I2r8 = addrspace(14) global i32 0

declare void @"my.EmitVertex.call"()
declare void @EndPrimitive()
declare void @"KVT::Anchor"()
declare <4 x float> @"__KVT_Sample.Proj.LOD.x"(%sampler_s2d**, <3 x float>, i32, float, <2 x float>, <2 x float>, i32, float)
declare <4 x float> @"__KVT_Sample.Comp.Bias.x"(%sampler_s2d**, <2 x float>, i32, float, <2 x float>, <2 x float>, i32, float)
declare <4 x float> @__KVT_InterPolateAtCentroid(<4 x float> addrspace(13)*)
declare <4 x float> @__KVT_InterPolateAtSample(<4 x float> addrspace(13)*, i32)
declare <4 x float> @__KVT_InterPolateAtOffset(<4 x float> addrspace(13)*, <2 x float>)
declare i32 @__KVT_UAlength(<4 x float> addrspace(11)*)
declare float @__KVT_QuantizeToF16(float)
declare void @"RetnzInst"(i32)
declare void @"::KVT::RayRetire"(i32)
declare void @"::KVT::RayRecycle"(i32)
declare <4 x float> @"KVT::ConstantBufferIndex"(<4 x float> addrspace(11)*, <4 x float> addrspace(11)*, i32)
declare void @"KVT::StoreWithOffset.f"(float, float addrspace(14)*, i32)
declare void @discard()

; CHECK-LABEL: kernel glsl_main
; CHECK: emit.vertex(179)
; CHECK-NEXT: end.primitive(180)
; CHECK-NEXT: sample.proj(86)
; CHECK: sample.comp(89)
; CHECK: interp.centroid(110) {{r[0-9]+}}.xyzw <- rt17_0.xyzw
; CHECK-NEXT: interp.sample(109) {{r[0-9]+}}.xyzw:f32 <- rt17_0.xyzw:f32, imm(0x00000002).xxxx:s32
; CHECK-NEXT: interp.offset(112) {{r[0-9]+}}.xyzw <- rt17_0.xyzw,
; The length of member 0 of the block array: component 0 of built-in 164.
; CHECK: mov(158) rt18_16.x___:u32 <- c0.xxxx:u32
; CHECK: pack(168) [[Q:r[0-9]+]].x___:f32 <- imm(0x40490FDB).xxxx:f32, imm(0x0000000E).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000001).xxxx:f32
; CHECK-NEXT: unpack(166) {{r[0-9]+}}.x___:f32 <- [[Q]].xxxx:f32, imm(0x0000000E).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:f32
; CHECK: retnz(153) <- {{r[0-9]+}}.xxxx
; CHECK: ray.retire(239) <- imm(0x00000007).xxxx
; CHECK-NEXT: ray.recycle(241) <- imm(0x00000008).xxxx
; CHECK: cbuf.index(163) {{r[0-9]+}}.xyzw:f32 <- c1[idx{{[0-9]+}}*1].xxxx:f32, imm(0x00000005).xxxx:s32
; The store through a byte offset lands on word 1 of the output, whose
; file counts one component a register.
; CHECK: mov(158) rt18_13.x___:f32 <- imm(0x3F800000).xxxx:f32
; Discard demotes the fragment in built-in 171, then discards on P7.
; CHECK: mov(158) c3.x___:f32 <- imm(0x00000000).xxxx:f32
; CHECK-NEXT: discard(118) <- imm(0x00000000).xxxx, imm(0x00000000).xxxx, rt12_7.xyzw
; CHECK: result: success

define void @glsl_main() {
entry:
  call void @"my.EmitVertex.call"()
  call void @EndPrimitive()
  call void @"KVT::Anchor"()
  %a = call <4 x float> @"__KVT_Sample.Proj.LOD.x"(%sampler_s2d** @_I3s2d, <3 x float> zeroinitializer, i32 0, float 1.0, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float 0.0)
  store <4 x float> %a, <4 x float> addrspace(14)* @_I2r0
  %b = call <4 x float> @"__KVT_Sample.Comp.Bias.x"(%sampler_s2d** @_I3s2d, <2 x float> zeroinitializer, i32 0, float 1.0, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float 0.5)
  store <4 x float> %b, <4 x float> addrspace(14)* @_I2r1
  %c = call <4 x float> @__KVT_InterPolateAtCentroid(<4 x float> addrspace(13)* @_I2iv)
  %d = call <4 x float> @__KVT_InterPolateAtSample(<4 x float> addrspace(13)* @_I2iv, i32 2)
  %e = call <4 x float> @__KVT_InterPolateAtOffset(<4 x float> addrspace(13)* @_I2iv, <2 x float> zeroinitializer)
  %cd = fadd <4 x float> %c, %d
  %cde = fadd <4 x float> %cd, %e
  store <4 x float> %cde, <4 x float> addrspace(14)* @_I2r2
  %m = getelementptr [2 x <4 x float>], [2 x <4 x float>] addrspace(11)* @_I3arr, i32 0, i32 0
  %n = call i32 @__KVT_UAlength(<4 x float> addrspace(11)* %m)
  store i32 %n, i32 addrspace(14)* @_I2r4
  %q = call float @__KVT_QuantizeToF16(float 0x400921FB60000000)
  store float %q, float addrspace(14)* @_I2r5
  call void @"RetnzInst"(i32 %n)
  call void @"::KVT::RayRetire"(i32 7)
  call void @"::KVT::RayRecycle"(i32 8)
  %k = getelementptr [2 x <4 x float>], [2 x <4 x float>] addrspace(11)* @_I3arr, i32 0, i32 %n
  %v = call <4 x float> @"KVT::ConstantBufferIndex"(<4 x float> addrspace(11)* %m, <4 x float> addrspace(11)* %k, i32 5)
  store <4 x float> %v, <4 x float> addrspace(14)* @_I2r7
  call void @"KVT::StoreWithOffset.f"(float 1.0, float addrspace(14)* bitcast (<4 x float> addrspace(14)* @_I2r3 to float addrspace(14)*), i32 4)
  call void @discard()
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!lens = !{!1}
!demo = !{!2}
!1 = !{!"164", !"0"}
!2 = !{!"171", !"0"}
