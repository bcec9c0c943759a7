; Input the graphics lowering cannot lower fails the entry with a message
; naming the built-in and what is wrong; nothing is guessed and nothing
; aborts.
; RUN: split-file %s %t
; RUN: %not %vxc --api GL %t/unknown.ll | FileCheck %s --check-prefix=UNKNOWN
; RUN: %not %vxc --api GL %t/offset.ll | FileCheck %s --check-prefix=OFFSET
; RUN: %not %vxc --api GL %t/position.ll | FileCheck %s --check-prefix=POSITION
; RUN: %not %vxc --api GL %t/suffix.ll | FileCheck %s --check-prefix=SUFFIX
; RUN: %not %vxc --api GL %t/atomic.ll | FileCheck %s --check-prefix=ATOMIC
; RUN: %not %vxc --api GL %t/component.ll | FileCheck %s --check-prefix=COMPONENT
; RUN: %not %vxc --api GL %t/barrier.ll | FileCheck %s --check-prefix=BARRIER
; RUN: %not %vxc --api GL %t/format.ll | FileCheck %s --check-prefix=FORMAT
; RUN: %not %vxc --api GL %t/length.ll | FileCheck %s --check-prefix=LENGTH
; RUN: %not %vxc --api GL %t/binding.ll | FileCheck %s --check-prefix=BINDING
; RUN: %not %vxc --api GL %t/arity.ll | FileCheck %s --check-prefix=ARITY

; UNKNOWN: error: Unimplemented builtin __KVT_NoSuchThing
; UNKNOWN: result: failure
; OFFSET: error: __KVT_Sample.Offset.textureOffset_s2d_v2_iv2:h: argument 2 (offset) is not a constant
; OFFSET: result: failure
; POSITION: error: KVT::UpdateSamplePosition: the module has no built-in variable 88
; POSITION: result: failure
; SUFFIX: error: The return structure of a graphics entry point names no output (_lo, _vo or _po)
; SUFFIX: result: failure
; ATOMIC: error: __KVT_AtomicNand_I2d: no image atomic operation of this name
; COMPONENT: error: __KVT_Sample.Gather.Offset.g: the gather component 5 is outside 0 to 3
; BARRIER: error: __KVT_SPVBarrier: argument 2 (memory semantics) is not a constant
; FORMAT: error: __KVT_ProgPack_I2d: the image format 15 has no packing form
; LENGTH: error: __KVT_UAlength: the module has no built-in variable 164
; ARITY: error: __KVT_SampleDim: takes 3 arguments, not 0
; BINDING: error: KVT::AddOffsetToAtomicBinding: argument 0 is no module variable of the entry

;--- unknown.ll
declare i32 @__KVT_NoSuchThing()
define void @glsl_main() {
  %r = call i32 @__KVT_NoSuchThing()
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}

;--- offset.ll
%sampler_s2d = type opaque
@_I3s2d = global %sampler_s2d* null
@_I3off = addrspace(13) global <2 x i32> zeroinitializer
@_I2o0 = addrspace(16) global <4 x float> zeroinitializer
%struct.f_po = type { <4 x float> }
declare <4 x float> @"textureOffset_s2d_v2_iv2:h"(%sampler_s2d**, <2 x float>, <2 x i32>)
define %struct.f_po @glsl_main() {
  %off = load <2 x i32>, <2 x i32> addrspace(13)* @_I3off
  %t = call <4 x float> @"textureOffset_s2d_v2_iv2:h"(%sampler_s2d** @_I3s2d, <2 x float> zeroinitializer, <2 x i32> %off)
  store <4 x float> %t, <4 x float> addrspace(16)* @_I2o0
  ret %struct.f_po zeroinitializer
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}

;--- position.ll
@_I2o0 = addrspace(16) global <4 x float> zeroinitializer
%struct.f_po = type { <4 x float> }
declare <4 x float> @"KVT::UpdateSamplePosition"()
define %struct.f_po @glsl_main() {
  %p = call <4 x float> @"KVT::UpdateSamplePosition"()
  store <4 x float> %p, <4 x float> addrspace(16)* @_I2o0
  ret %struct.f_po zeroinitializer
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}

;--- suffix.ll
%struct.outputs = type { <4 x float> }
define %struct.outputs @glsl_main() {
  ret %struct.outputs zeroinitializer
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}

;--- atomic.ll
%image_I2d = type opaque
@_I3img = global %image_I2d* null
@_I2r = addrspace(14) global i32 0
declare i32 @__KVT_AtomicNand_I2d(%image_I2d*, <3 x i32>, i32)
define void @glsl_main() {
  %i = load %image_I2d*, %image_I2d** @_I3img
  %r = call i32 @__KVT_AtomicNand_I2d(%image_I2d* %i, <3 x i32> zeroinitializer, i32 1)
  store i32 %r, i32 addrspace(14)* @_I2r
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}

;--- component.ll
%sampler_s2d = type opaque
@_I3s2d = global %sampler_s2d* null
@_I2r = addrspace(14) global <4 x float> zeroinitializer
declare <4 x float> @"__KVT_Sample.Gather.Offset.g"(%sampler_s2d**, <2 x float>, i32, i32, <2 x float>, <2 x float>, i32, float)
define void @glsl_main() {
  %g = call <4 x float> @"__KVT_Sample.Gather.Offset.g"(%sampler_s2d** @_I3s2d, <2 x float> zeroinitializer, i32 0, i32 5, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float 0.0)
  store <4 x float> %g, <4 x float> addrspace(14)* @_I2r
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}

;--- barrier.ll
@_I3sem = addrspace(11) global i32 0
declare void @__KVT_SPVBarrier(i32, i32, i32)
define void @glsl_main() {
  %m = load i32, i32 addrspace(11)* @_I3sem
  call void @__KVT_SPVBarrier(i32 2, i32 2, i32 %m)
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
!GLSL.API.work_group_size = !{!1}
!1 = !{!"8", !"1", !"1"}

;--- format.ll
%image_I2d = type opaque
@_I3img = global %image_I2d* null
@_I2r = addrspace(14) global <4 x float> zeroinitializer
declare <4 x float> @__KVT_ProgPack_I2d(%image_I2d*, <4 x float>)
define void @glsl_main() {
  %i = load %image_I2d*, %image_I2d** @_I3img
  %p = call <4 x float> @__KVT_ProgPack_I2d(%image_I2d* %i, <4 x float> zeroinitializer)
  store <4 x float> %p, <4 x float> addrspace(14)* @_I2r
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
!img = !{!2}
!2 = !{!"0", !"0", !3}
!3 = !{!4}
!4 = !{!"35", !"15"}

;--- length.ll
@_I3blk = addrspace(11) global [4 x float] zeroinitializer
@_I2r = addrspace(14) global i32 0
declare i32 @__KVT_UAlength(float addrspace(11)*)
define void @glsl_main() {
  %p = getelementptr [4 x float], [4 x float] addrspace(11)* @_I3blk, i32 0, i32 0
  %n = call i32 @__KVT_UAlength(float addrspace(11)* %p)
  store i32 %n, i32 addrspace(14)* @_I2r
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}

;--- binding.ll
@_I2r = addrspace(14) global <2 x i32> zeroinitializer
declare <2 x i32> @"KVT::AddOffsetToAtomicBinding"(i32 addrspace(1)*, i32)
define void @glsl_main(i32 addrspace(1)* %p) {
  %a = call <2 x i32> @"KVT::AddOffsetToAtomicBinding"(i32 addrspace(1)* %p, i32 4)
  store <2 x i32> %a, <2 x i32> addrspace(14)* @_I2r
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}

;--- arity.ll
@_I2r = addrspace(14) global <2 x i32> zeroinitializer
declare <2 x i32> @__KVT_SampleDim()
define void @glsl_main() {
  %d = call <2 x i32> @__KVT_SampleDim()
  store <2 x i32> %d, <2 x i32> addrspace(14)* @_I2r
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
