; Globals that nothing writes move to constant memory; constant tables of
; one element type that are reached through calls share one global.
; RUN: %vx-opt -memory-optimisations -S %s | FileCheck %s

; CHECK-DAG: @read = private addrspace(2) constant [4 x float] [float 1.000000e+00, float 2.000000e+00, float 3.000000e+00, float 4.000000e+00]
; CHECK-DAG: @fixed = private addrspace(2) constant [2 x i32] [i32 5, i32 6]
; CHECK-DAG: @written = addrspace(1) global [2 x i32] zeroinitializer
; CHECK-DAG: @passed = addrspace(1) global i32 0
; CHECK-DAG: @compared = addrspace(1) global i32 0
; CHECK-DAG: @returned = addrspace(1) global i32 0
; CHECK-DAG: @cast = addrspace(1) global [2 x i32] zeroinitializer
@read = addrspace(1) global [4 x float] [float 1.0, float 2.0, float 3.0, float 4.0]
@fixed = addrspace(1) constant [2 x i32] [i32 5, i32 6]
@written = addrspace(1) global [2 x i32] zeroinitializer
@passed = addrspace(1) global i32 0
@compared = addrspace(1) global i32 0
@returned = addrspace(1) global i32 0
@cast = addrspace(1) global [2 x i32] zeroinitializer

declare spir_func void @use(i32 addrspace(1)*)

; CHECK-LABEL: define spir_kernel void @k(
; CHECK: getelementptr inbounds [4 x float], [4 x float] addrspace(2)* @read, i64 0, i64 %i
; CHECK: load float, float addrspace(2)*
define spir_kernel void @k(float addrspace(1)* noalias %out, i64 %i) {
  %a = getelementptr inbounds [4 x float], [4 x float] addrspace(1)* @read, i64 0, i64 %i
  %x = load float, float addrspace(1)* %a, align 4
  store float %x, float addrspace(1)* %out, align 4
  %w = getelementptr inbounds [2 x i32], [2 x i32] addrspace(1)* @written, i64 0, i64 %i
  store i32 1, i32 addrspace(1)* %w, align 4
  %f = getelementptr inbounds [2 x i32], [2 x i32] addrspace(1)* @fixed, i64 0, i64 %i
  %y = load i32, i32 addrspace(1)* %f, align 4
  call spir_func void @use(i32 addrspace(1)* @passed)
  %e = icmp eq i32 addrspace(1)* @compared, %w
  %c = addrspacecast [2 x i32] addrspace(1)* @cast to [2 x i32] addrspace(4)*
  %ce = getelementptr inbounds [2 x i32], [2 x i32] addrspace(4)* %c, i64 0, i64 1
  store i32 %y, i32 addrspace(4)* %ce, align 4
  ret void
}

; A caller may write through what a function returns.
define spir_func i32 addrspace(1)* @give() {
  ret i32 addrspace(1)* @returned
}

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!1}
!0 = !{void (float addrspace(1)*, i64)* @k}
!1 = !{i32 1, i32 2}
