; A kernel with a half instruction the half support has no rule for fails
; with the reason instead of compiling from a half-done rewrite.
; RUN: %not %vxc %s 2>&1 | FileCheck %s
; CHECK: failed kernel: k
; CHECK: error: Half values in k: no rule for a half-typed instruction: %old = atomicrmw fadd half
; CHECK-NOT: Atomic operation not translated
; CHECK: result: failure

target triple = "spir64-unknown-unknown"

define spir_kernel void @k(half addrspace(1)* %p) {
  %x = load half, half addrspace(1)* %p
  %s = fadd half %x, %x
  %old = atomicrmw fadd half addrspace(1)* %p, half %s seq_cst
  ret void
}

!opencl.kernels = !{!0}
!opencl.spir.version = !{!1}
!opencl.ocl.version = !{!1}
!0 = !{void (half addrspace(1)*)* @k}
!1 = !{i32 1, i32 2}
