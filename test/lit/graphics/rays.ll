; The ray-tracing lowering runs in the graphics pipeline while the payload
; is still in memory: a ray emission becomes ray-word writes and the emit
; record, the unused-ray count kept in its global. A frame shader reads its
; frame coordinates and accumulates into the framebuffer.
; RUN: split-file %s %t
; RUN: %vxc --api GL %t/ray.ll | FileCheck %s --check-prefix=RAY
; RUN: %vxc --api GL %t/frame.ll | FileCheck %s --check-prefix=FRAME

; RAY-LABEL: kernel glsl_main
; RAY: ray.write(237) <- {{.*}}, imm(0x00000000).xxxx
; RAY: ray.write(237) <- {{.*}}, imm(0x00000007).xxxx
; RAY: ray.write(237) <- {{.*}}, imm(0x00000008).xxxx
; RAY: ray.emit(238)
; RAY-NEXT: ret(124)
; RAY: result: success

; FRAME-LABEL: kernel glsl_main
; FRAME: mov(158) {{r[0-9]+}}.xy__:f32 <- rt17_0.yzxx:f32
; FRAME: fb.accum(234) <- {{r[0-9]+}}.xyzw, imm(0x00000003).xxxx
; FRAME: result: success

;--- ray.ll
%payload = type { <3 x float>, i32, <3 x float>, i32, i32, i32, <2 x i32>, i32, i32, i32, i32, <2 x float>, i32 }

@.TQLUnusedRayCount = global i32 8
@"_I17::KVT::InRayWords_str" = global [40 x i32] zeroinitializer
@_I2o = addrspace(11) global <3 x float> zeroinitializer
@_I2d = addrspace(11) global <3 x float> zeroinitializer

declare void @"::KVT::RayEmit"(i32, i32, %payload)

define void @glsl_main() {
  %o = load <3 x float>, <3 x float> addrspace(11)* @_I2o
  %d = load <3 x float>, <3 x float> addrspace(11)* @_I2d
  %pl = alloca %payload
  %g0 = getelementptr %payload, %payload* %pl, i32 0, i32 0
  store <3 x float> %o, <3 x float>* %g0
  %g2 = getelementptr %payload, %payload* %pl, i32 0, i32 2
  store <3 x float> %d, <3 x float>* %g2
  %p = load %payload, %payload* %pl
  call void @"::KVT::RayEmit"(i32 20, i32 1, %payload %p)
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Ray"}
!SPV.MaxScenes = !{!2}
!2 = !{i32 3}

;--- frame.ll
declare <2 x float> @"::KVT::GetFrameCoord"()
declare void @"::KVT::FBAccum"(<4 x float>, i32)

define void @glsl_main() {
  %c = call <2 x float> @"::KVT::GetFrameCoord"()
  %v = shufflevector <2 x float> %c, <2 x float> %c, <4 x i32> <i32 0, i32 1, i32 0, i32 1>
  call void @"::KVT::FBAccum"(<4 x float> %v, i32 3)
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Frame"}
