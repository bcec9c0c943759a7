; The barrier family of a compute shader by its work-group size. One slot
; (8 x 4 x 1) needs no coefficient barrier; 64 x 1 x 1 spans two slots; a
; shader without a required size may span several, so its barriers are the
; coefficient barrier too, followed by the fence. The SPIR-V barrier's table
; reads the execution scope and memory semantics; a ray emit separates the
; calls in the listing.
; RUN: sed -e 's/@SIZE@/!{!"8", !"4", !"1"}/' %s > %t.one.ll
; RUN: %vxc --api GL %t.one.ll | FileCheck %s --check-prefix=ONE
; RUN: sed -e 's/@SIZE@/!{!"64", !"1", !"1"}/' %s > %t.two.ll
; RUN: %vxc --api GL %t.two.ll | FileCheck %s --check-prefix=TWO
; RUN: sed -e '/^!GLSL.API.work_group_size/d' -e '/^!1 = @SIZE@/d' %s > %t.none.ll
; RUN: %vxc --api GL %t.none.ll | FileCheck %s --check-prefix=NONE

declare void @__KVT_SPVBarrier(i32, i32, i32)
declare void @groupMemoryBarrier()
declare void @memoryBarrierShared()
declare void @memoryBarrierImage()
declare void @barrier()
declare void @"::KVT::VXRayEmit"()

define void @glsl_main() {
entry:
  call void @__KVT_SPVBarrier(i32 2, i32 2, i32 256)
  call void @"::KVT::VXRayEmit"()
  call void @__KVT_SPVBarrier(i32 2, i32 2, i32 64)
  call void @"::KVT::VXRayEmit"()
  call void @__KVT_SPVBarrier(i32 3, i32 3, i32 0)
  call void @"::KVT::VXRayEmit"()
  call void @groupMemoryBarrier()
  call void @"::KVT::VXRayEmit"()
  call void @memoryBarrierShared()
  call void @"::KVT::VXRayEmit"()
  call void @memoryBarrierImage()
  call void @"::KVT::VXRayEmit"()
  call void @barrier()
  call void @"::KVT::VXRayEmit"()
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
!GLSL.API.work_group_size = !{!1}
!1 = @SIZE@

; ONE: label(143)
; ONE-NEXT: fence.global(199)
; ONE-NEXT: ray.emit(238)
; ONE-NEXT: fence.global(199)
; ONE-NEXT: fence.local(197)
; ONE-NEXT: ray.emit(238)
; ONE-NEXT: ray.emit(238)
; ONE-NEXT: fence.global(199)
; ONE-NEXT: fence.local(197)
; ONE-NEXT: ray.emit(238)
; ONE-NEXT: fence.global(199)
; ONE-NEXT: ray.emit(238)
; ONE-NEXT: fence.local(197)
; ONE-NEXT: ray.emit(238)
; ONE-NEXT: fence.global(199)
; ONE-NEXT: ray.emit(238)
; ONE: input layout 0 3 0 0
; ONE-NOT: input layout
; ONE: result: success

; TWO: label(143)
; TWO-NEXT: barrier.coeff(196) <- mem0@q1.xxxx, imm(0x00000002).xxxx
; TWO-NEXT: select(56)
; TWO-NEXT: fence.global(199)
; TWO-NEXT: ray.emit(238)
; TWO-NEXT: barrier.coeff(196)
; TWO-NEXT: select(56)
; TWO-NEXT: fence.local(197)
; TWO-NEXT: ray.emit(238)
; TWO-NEXT: ray.emit(238)
; TWO-NEXT: fence.global(199)
; TWO-NEXT: fence.local(197)
; TWO-NEXT: ray.emit(238)
; TWO-NEXT: fence.global(199)
; TWO-NEXT: ray.emit(238)
; TWO-NEXT: fence.local(197)
; TWO-NEXT: ray.emit(238)
; TWO-NEXT: barrier.coeff(196)
; TWO-NEXT: select(56)
; TWO-NEXT: ray.emit(238)
; The entry's layout entry, then the coefficients' (position 1, kind 2).
; TWO: input layout 0 3 0 0
; TWO-NEXT: input layout 1 2 4 0
; TWO: result: success

; NONE: label(143)
; NONE-NEXT: barrier.coeff(196) <- mem0@q1.xxxx, c4@q1.wwww
; NONE-NEXT: select(56)
; NONE-NEXT: fence.global(199)
; NONE-NEXT: ray.emit(238)
; NONE-NEXT: barrier.coeff(196)
; NONE-NEXT: select(56)
; NONE-NEXT: fence.local(197)
; NONE-NEXT: ray.emit(238)
; NONE-NEXT: ray.emit(238)
; NONE-NEXT: fence.global(199)
; NONE-NEXT: fence.local(197)
; NONE-NEXT: ray.emit(238)
; NONE-NEXT: fence.global(199)
; NONE-NEXT: ray.emit(238)
; NONE-NEXT: fence.local(197)
; NONE-NEXT: ray.emit(238)
; NONE-NEXT: barrier.coeff(196)
; NONE-NEXT: select(56)
; NONE-NEXT: fence.global(199)
; NONE-NEXT: ray.emit(238)
; NONE: result: success
