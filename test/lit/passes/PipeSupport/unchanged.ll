; A kernel with a pipe argument but no pipe built-in is left as it is.
; RUN: %vx-opt -pipe-support -verify -S %s | FileCheck %s
; CHECK-NOT: %opencl.pipe =
; CHECK: define void @k(%opencl.pipe_t addrspace(1)* %p)
%opencl.pipe_t = type opaque
define void @k(%opencl.pipe_t addrspace(1)* %p) {
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (%opencl.pipe_t addrspace(1)*)* @k, !1}
!1 = !{!"kernel_arg_addr_space", i32 1}
