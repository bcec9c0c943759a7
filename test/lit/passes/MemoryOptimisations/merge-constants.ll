; Constant tables of one element type that calls reach share one global;
; strings and tables that ask for more than their natural alignment keep
; their own.
; RUN: %vx-opt -memory-optimisations -S %s | FileCheck %s

; CHECK: @MergedGlobal = internal addrspace(2) constant %{{[0-9]+}} { [2 x float] [float 3.000000e+00, float 4.000000e+00], [3 x float] [float 0.000000e+00, float 1.000000e+00, float 2.000000e+00] }, align 4
; CHECK-NOT: MergedGlobal{{.*}} =

@a = addrspace(2) constant [3 x float] [float 0.0, float 1.0, float 2.0]
@b = addrspace(2) constant [2 x float] [float 3.0, float 4.0]
@n = addrspace(2) constant [2 x i32] [i32 1, i32 2]
@s = addrspace(2) constant [4 x i8] c"abc\00"
@t = addrspace(2) constant [2 x i8] c"xy"
@wide = addrspace(2) constant [4 x float] [float 5.0, float 6.0, float 7.0, float 8.0], align 16

declare spir_func void @usef(float addrspace(2)*)
declare spir_func void @usei(i32 addrspace(2)*)
declare spir_func void @usec(i8 addrspace(2)*)

; CHECK-LABEL: define spir_kernel void @k(
; CHECK: call spir_func void @usef(float addrspace(2)* getelementptr inbounds (%{{[0-9]+}}, %{{[0-9]+}} addrspace(2)* @MergedGlobal, i32 0, i32 1, i32 0))
; CHECK: call spir_func void @usef(float addrspace(2)* getelementptr inbounds (%{{[0-9]+}}, %{{[0-9]+}} addrspace(2)* @MergedGlobal, i32 0, i32 0, i32 0))
; CHECK: call spir_func void @usei(i32 addrspace(2)* getelementptr inbounds ([2 x i32], [2 x i32] addrspace(2)* @n, i32 0, i32 0))
; CHECK: call spir_func void @usec(i8 addrspace(2)* getelementptr inbounds ([4 x i8], [4 x i8] addrspace(2)* @s, i32 0, i32 0))
; CHECK: call spir_func void @usec(i8 addrspace(2)* getelementptr inbounds ([2 x i8], [2 x i8] addrspace(2)* @t, i32 0, i32 0))
; CHECK: call spir_func void @usef(float addrspace(2)* getelementptr inbounds ([4 x float], [4 x float] addrspace(2)* @wide, i32 0, i32 0))
define spir_kernel void @k() {
  call spir_func void @usef(float addrspace(2)* getelementptr ([3 x float], [3 x float] addrspace(2)* @a, i32 0, i32 0))
  call spir_func void @usef(float addrspace(2)* getelementptr ([2 x float], [2 x float] addrspace(2)* @b, i32 0, i32 0))
  call spir_func void @usei(i32 addrspace(2)* getelementptr ([2 x i32], [2 x i32] addrspace(2)* @n, i32 0, i32 0))
  call spir_func void @usec(i8 addrspace(2)* getelementptr ([4 x i8], [4 x i8] addrspace(2)* @s, i32 0, i32 0))
  call spir_func void @usec(i8 addrspace(2)* getelementptr ([2 x i8], [2 x i8] addrspace(2)* @t, i32 0, i32 0))
  call spir_func void @usef(float addrspace(2)* getelementptr ([4 x float], [4 x float] addrspace(2)* @wide, i32 0, i32 0))
  ret void
}

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!1}
!0 = !{void ()* @k}
!1 = !{i32 1, i32 2}
