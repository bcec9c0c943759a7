; Atomics on a private object reached through a private pointer (a generic
; helper's private clone) update it in place: nothing else sees it. Before,
; they took the global form and addressed no buffer.
; RUN: %vxc --run %S/Inputs/generic-atomics.run %s | FileCheck %s

target triple = "spir64-unknown-unknown"

define internal i32 @bump(i32* %p, i32 %v) noinline {
  %r = atomicrmw add i32* %p, i32 %v monotonic
  %x = cmpxchg i32* %p, i32 8, i32 20 monotonic monotonic
  %y = cmpxchg i32* %p, i32 8, i32 30 monotonic monotonic
  %o = extractvalue { i32, i1 } %x, 0
  %s = mul i32 %o, 100
  %t = add i32 %s, %r
  ret i32 %t
}

define spir_kernel void @k(i32 addrspace(1)* %g, i32 addrspace(1)* %o) {
  %priv = alloca i32
  store i32 5, i32* %priv
  %lid = call i64 @_Z12get_local_idj(i32 0)
  %a = call i32 @bump(i32* %priv, i32 3)
  %pv = load i32, i32* %priv
  %p10 = mul i32 %pv, 10000
  %t = add i32 %p10, %a
  %slot = getelementptr i32, i32 addrspace(1)* %o, i64 %lid
  store i32 %t, i32 addrspace(1)* %slot
  ret void
}
declare i64 @_Z12get_local_idj(i32)
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!4}
!opencl.spir.version = !{!4}
!0 = !{void (i32 addrspace(1)*, i32 addrspace(1)*)* @k}
!4 = !{i32 2, i32 0}

; 5 + 3 = 8, exchanged for 20 (old 8), the second exchange fails: 20, 8 * 100 + 5.
; CHECK:      buffer 1 int 4
; CHECK-COUNT-4: 200805
