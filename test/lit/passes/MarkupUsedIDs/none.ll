; A module without work-item queries gets no node.
; RUN: %vx-opt -markup-used-ids -S %s | FileCheck %s
; CHECK-NOT: !uses_

define void @k(i32 addrspace(1)* %p) {
  store i32 1, i32 addrspace(1)* %p
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (i32 addrspace(1)*)* @k}
