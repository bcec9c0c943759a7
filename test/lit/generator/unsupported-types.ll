; Values of types no register holds, and pointers into address spaces the
; target has no memory for, fail their kernel at compile time with
; the type's name; the other kernels compile.
; RUN: %not %vxc --generator-only %s | FileCheck %s

; CHECK: kernel fine
; CHECK-DAG: error: unsupported type i128
; CHECK-DAG: error: unsupported type i256
; CHECK-DAG: error: unsupported type i7
; CHECK-DAG: error: unsupported type x86_fp80
; CHECK-DAG: error: unsupported type fp128
; CHECK-DAG: error: unsupported type ppc_fp128
; CHECK-DAG: error: unsupported type i32 addrspace(99)*
; CHECK: result: failure

define void @fine(i32 addrspace(1)* %o, i64 %x) {
  %t = trunc i64 %x to i32
  store i32 %t, i32 addrspace(1)* %o
  ret void
}

define void @wide(i64 addrspace(1)* %o, i64 %x) {
  %w = zext i64 %x to i128
  %m = mul i128 %w, %w
  %h = lshr i128 %m, 64
  %t = trunc i128 %h to i64
  store i64 %t, i64 addrspace(1)* %o
  ret void
}

define void @wider(i64 addrspace(1)* %o, i64 %x) {
  %w = zext i64 %x to i256
  %t = trunc i256 %w to i64
  store i64 %t, i64 addrspace(1)* %o
  ret void
}

define void @seven(i8 addrspace(1)* %o, i8 %x) {
  %s = trunc i8 %x to i7
  %a = add i7 %s, 1
  %e = zext i7 %a to i8
  store i8 %e, i8 addrspace(1)* %o
  ret void
}

define void @extended(float addrspace(1)* %o, float %x) {
  %e = fpext float %x to x86_fp80
  %t = fptrunc x86_fp80 %e to float
  store float %t, float addrspace(1)* %o
  ret void
}

define void @quad(float addrspace(1)* %o, float %x) {
  %e = fpext float %x to fp128
  %t = fptrunc fp128 %e to float
  store float %t, float addrspace(1)* %o
  ret void
}

define void @pair(float addrspace(1)* %o, float %x) {
  %e = fpext float %x to ppc_fp128
  %t = fptrunc ppc_fp128 %e to float
  store float %t, float addrspace(1)* %o
  ret void
}

define void @vector(i64 addrspace(1)* %o, <2 x i64> %x) {
  %w = zext <2 x i64> %x to <2 x i128>
  %e = extractelement <2 x i128> %w, i32 0
  %t = trunc i128 %e to i64
  store i64 %t, i64 addrspace(1)* %o
  ret void
}

define void @space(i32 addrspace(1)* %o, i32 addrspace(99)* %p) {
  %v = load i32, i32 addrspace(99)* %p
  store i32 %v, i32 addrspace(1)* %o
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3, !4, !5, !6, !7, !9}
!opencl.ocl.version = !{!8}
!0 = !{void (i32 addrspace(1)*, i64)* @fine}
!1 = !{void (i64 addrspace(1)*, i64)* @wide}
!2 = !{void (i64 addrspace(1)*, i64)* @wider}
!3 = !{void (i8 addrspace(1)*, i8)* @seven}
!4 = !{void (float addrspace(1)*, float)* @extended}
!5 = !{void (float addrspace(1)*, float)* @quad}
!6 = !{void (float addrspace(1)*, float)* @pair}
!7 = !{void (i64 addrspace(1)*, <2 x i64>)* @vector}
!8 = !{i32 1, i32 2}
!9 = !{void (i32 addrspace(1)*, i32 addrspace(99)*)* @space}
