; Copies into local memory before a kernel's first local barrier move into
; its coefficient update task, with the address computations they need; the
; copy's event becomes 0 and a barrier with nothing left to wait for goes.
; RUN: %vx-opt -coeff-opt -verify -S %s | FileCheck %s
; RUN: %vx-opt -coeff-opt-update -verify -S %s | FileCheck %s --check-prefix=ALL

declare i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)*, float addrspace(1)*, i32)
declare i32 @llvm.zrc.asynccopy.p3f32.p3f32(float addrspace(3)*, float addrspace(3)*, i32)
declare void @_Z7barrierj(i32)
declare i32 @next_count()
declare i32 @pure_count(i32) readnone nounwind willreturn

; CHECK-LABEL: define spir_kernel void @moved(
; CHECK-NEXT: call void @__KVT_CoefficientUpdateTask_moved(float addrspace(1)* %in, float addrspace(3)* %tmp, float addrspace(1)* undef, i32 %n)
; CHECK-NEXT: %ev = bitcast
; CHECK-NEXT: store i32 0, i32 addrspace(1)* %ev
; CHECK-NEXT: ret void
define spir_kernel void @moved(float addrspace(1)* %in, float addrspace(3)* %tmp, float addrspace(1)* %out, i32 %n) {
  %g = getelementptr float, float addrspace(1)* %in, i32 4
  %c = mul i32 %n, 2
  %k = call i32 @pure_count(i32 %c)
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %tmp, float addrspace(1)* %g, i32 %k)
  call void @_Z7barrierj(i32 1)
  %ev = bitcast float addrspace(1)* %out to i32 addrspace(1)*
  store i32 %e, i32 addrspace(1)* %ev
  ret void
}

; Both halves: the copy moves, the barrier stays for the global one. A store
; after the copy keeps the barrier too.
; CHECK-LABEL: define spir_kernel void @both(
; CHECK-NEXT: call void @__KVT_CoefficientUpdateTask_both(
; CHECK-NEXT: call void @_Z7barrierj(i32 3)
define spir_kernel void @both(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %tmp, float addrspace(1)* %in, i32 16)
  call void @_Z7barrierj(i32 3)
  ret void
}

; CHECK-LABEL: define spir_kernel void @stored(
; CHECK-NEXT: call void @__KVT_CoefficientUpdateTask_stored(
; CHECK-NEXT: store float 1.0
; CHECK-NEXT: call void @_Z7barrierj(i32 1)
define spir_kernel void @stored(float addrspace(1)* %in, float addrspace(3)* %tmp, float addrspace(1)* %out) {
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %tmp, float addrspace(1)* %in, i32 16)
  store float 1.0, float addrspace(1)* %out
  call void @_Z7barrierj(i32 1)
  ret void
}

; Nothing moves: a global barrier is no boundary; a source read from global
; memory, a local source, a count from a call with effects (it would run
; twice), and a copy after a store (which it would overtake) stay.
; CHECK-LABEL: define spir_kernel void @global_barrier(
; CHECK-NEXT: call i32 @llvm.zrc.asynccopy
; ALL-LABEL: define spir_kernel void @global_barrier(
; ALL-NEXT: call void @__KVT_CoefficientUpdateTask_global_barrier(float addrspace(1)* undef, float addrspace(3)* %tmp)
; ALL-NEXT: call i32 @llvm.zrc.asynccopy
define spir_kernel void @global_barrier(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %tmp, float addrspace(1)* %in, i32 16)
  call void @_Z7barrierj(i32 2)
  ret void
}

; CHECK-LABEL: define spir_kernel void @stays(
; CHECK-NOT: __KVT_CoefficientUpdateTask_stays
; CHECK-COUNT-4: call i32 @llvm.zrc.asynccopy
; CHECK: call void @_Z7barrierj(i32 1)
define spir_kernel void @stays(float addrspace(1)* addrspace(1)* %pp, float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %src = load float addrspace(1)*, float addrspace(1)* addrspace(1)* %pp
  %a = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %tmp, float addrspace(1)* %src, i32 16)
  %b = call i32 @llvm.zrc.asynccopy.p3f32.p3f32(float addrspace(3)* %tmp, float addrspace(3)* %tmp, i32 16)
  %n = call i32 @next_count()
  %c = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %tmp, float addrspace(1)* %in, i32 %n)
  store float 0.0, float addrspace(1)* %in
  %d = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %tmp, float addrspace(1)* %in, i32 8)
  call void @_Z7barrierj(i32 1)
  ret void
}

; CHECK: define void @__KVT_CoefficientUpdateTask_moved(float addrspace(1)* %in, float addrspace(3)* %tmp, float addrspace(1)* %out, i32 %n) #[[ATTR:[0-9]+]]
; CHECK-NEXT: entry:
; CHECK-NEXT: %g = getelementptr float, float addrspace(1)* %in, i32 4
; CHECK-NEXT: %c = mul i32 %n, 2
; CHECK-NEXT: %k = call i32 @pure_count(i32 %c)
; CHECK-NEXT: %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %tmp, float addrspace(1)* %g, i32 %k)
; CHECK-NEXT: ret void
; CHECK: attributes #[[ATTR]] = { noinline }
; CHECK: !__KVT_CoefficientUpdateTasks = !{![[B:[0-9]+]], ![[M:[0-9]+]], ![[S:[0-9]+]]}
; CHECK: ![[M]] = !{void (float addrspace(1)*, float addrspace(3)*, float addrspace(1)*, i32)* @moved, void (float addrspace(1)*, float addrspace(3)*, float addrspace(1)*, i32)* @__KVT_CoefficientUpdateTask_moved}

!opencl.kernels = !{!0, !1, !2, !3, !4}
!0 = !{void (float addrspace(1)*, float addrspace(3)*, float addrspace(1)*, i32)* @moved}
!1 = !{void (float addrspace(1)*, float addrspace(3)*)* @both}
!2 = !{void (float addrspace(1)*, float addrspace(3)*, float addrspace(1)*)* @stored}
!3 = !{void (float addrspace(1)*, float addrspace(3)*)* @global_barrier}
!4 = !{void (float addrspace(1)* addrspace(1)*, float addrspace(1)*, float addrspace(3)*)* @stays}
