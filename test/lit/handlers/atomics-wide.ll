; The atomic forms take one word: a 64-bit read-modify-write or exchange
; fails its kernel rather than touch only the low half.
; RUN: %not %vxc --generator-only %s 2>&1 | FileCheck %s

; CHECK-DAG: failed kernel: wide_add
; CHECK-DAG: failed kernel: wide_cmpxchg
; CHECK-DAG: error: 64-bit atomics are not supported
; CHECK-NOT: atomic.add
; CHECK-NOT: atomic.cmpxchg
; CHECK: result: failure

define void @wide_add(i64 addrspace(1)* %g) {
  %a = atomicrmw add i64 addrspace(1)* %g, i64 4294967295 seq_cst
  ret void
}

define void @wide_cmpxchg(i64 addrspace(3)* %l, i64 %c) {
  %r = cmpxchg i64 addrspace(3)* %l, i64 %c, i64 1 seq_cst seq_cst
  ret void
}

!opencl.kernels = !{!0, !1}
!opencl.ocl.version = !{!2}
!0 = !{void (i64 addrspace(1)*)* @wide_add}
!1 = !{void (i64 addrspace(3)*, i64)* @wide_cmpxchg}
!2 = !{i32 1, i32 2}
