; With no class rows for its names, a declaration stays a declaration for
; the table writers, and the module verifies.
; RUN: %vx-opt -builtin-class-writers -S %s | FileCheck %s
; CHECK: declare spir_func float @_Z11fmin_customff(float, float)
; CHECK: define spir_kernel void @k(

declare spir_func float @_Z11fmin_customff(float, float)

define spir_kernel void @k(float addrspace(1)* %p) {
  %a = load float, float addrspace(1)* %p
  %b = call spir_func float @_Z11fmin_customff(float %a, float %a)
  store float %b, float addrspace(1)* %p
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (float addrspace(1)*)* @k}
