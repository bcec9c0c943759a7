; A global buffer argument that is only read, and that no written argument
; of its type may overlap, is read through constant memory.
; RUN: %vx-opt -memory-optimisations -S %s | FileCheck %s

; CHECK-LABEL: define spir_kernel void @restricted(
; CHECK-NEXT: entry:
; CHECK-NEXT: %ReadOnlyArg = call float addrspace(2)* @llvm.zrc.ptradd.p2f32.p1f32(float addrspace(1)* %in, i32 0)
; CHECK-NEXT: %a = getelementptr inbounds float, float addrspace(2)* %ReadOnlyArg, i64 %i
; CHECK: load float, float addrspace(2)* %a
; CHECK: store float {{.*}}, float addrspace(1)* %b
define spir_kernel void @restricted(float addrspace(1)* noalias %in, float addrspace(1)* noalias %out, i64 %i) {
entry:
  %a = getelementptr inbounds float, float addrspace(1)* %in, i64 %i
  %x = load float, float addrspace(1)* %a, align 4
  %b = getelementptr inbounds float, float addrspace(1)* %out, i64 %i
  store float %x, float addrspace(1)* %b, align 4
  ret void
}

; The two may be one buffer.
; CHECK-LABEL: define spir_kernel void @overlapping(
; CHECK-NOT: ReadOnlyArg
; CHECK: load float, float addrspace(1)*
define spir_kernel void @overlapping(float addrspace(1)* %in, float addrspace(1)* %out, i64 %i) {
entry:
  %a = getelementptr inbounds float, float addrspace(1)* %in, i64 %i
  %x = load float, float addrspace(1)* %a, align 4
  %b = getelementptr inbounds float, float addrspace(1)* %out, i64 %i
  store float %x, float addrspace(1)* %b, align 4
  ret void
}

; Loaded and stored through the arguments themselves: each argument is
; part of what is compared.
; CHECK-LABEL: define spir_kernel void @direct(
; CHECK-NOT: ReadOnlyArg
; CHECK: ret void
define spir_kernel void @direct(float addrspace(1)* %in, float addrspace(1)* %out) {
entry:
  %x = load float, float addrspace(1)* %in, align 4
  store float %x, float addrspace(1)* %out, align 4
  ret void
}

; A structure pointer goes through a byte pointer.
%s = type { float, i32 }
; CHECK-LABEL: define spir_kernel void @record(
; CHECK-NEXT: entry:
; CHECK-NEXT: %PtrValidate = bitcast %s addrspace(1)* %in to i8 addrspace(1)*
; CHECK-NEXT: %ReadOnlyArg = call i8 addrspace(2)* @llvm.zrc.ptradd.p2i8.p1i8(i8 addrspace(1)* %PtrValidate, i32 0)
; CHECK-NEXT: %PtrValidate1 = bitcast i8 addrspace(2)* %ReadOnlyArg to %s addrspace(2)*
; CHECK: getelementptr inbounds %s, %s addrspace(2)* %PtrValidate1, i64 %i, i32 1
define spir_kernel void @record(%s addrspace(1)* %in, i32 addrspace(1)* noalias %out, i64 %i) {
entry:
  %a = getelementptr inbounds %s, %s addrspace(1)* %in, i64 %i, i32 1
  %x = load i32, i32 addrspace(1)* %a, align 4
  store i32 %x, i32 addrspace(1)* %out, align 4
  ret void
}

; Passed to a function, compared with another pointer, cast to an integer:
; not read-only.
declare spir_func void @use(float addrspace(1)*)
; CHECK-LABEL: define spir_kernel void @escapes(
; CHECK-NOT: ReadOnlyArg
; CHECK: ret void
define spir_kernel void @escapes(float addrspace(1)* %a, float addrspace(1)* %b, float addrspace(1)* %c, float addrspace(1)* %d) {
entry:
  call spir_func void @use(float addrspace(1)* %a)
  %e = icmp eq float addrspace(1)* %b, %c
  %n = ptrtoint float addrspace(1)* %c to i64
  %x = load float, float addrspace(1)* %d, align 4
  ret void
}

; Not a kernel: left alone.
; CHECK-LABEL: define spir_func float @helper(
; CHECK-NOT: ReadOnlyArg
define spir_func float @helper(float addrspace(1)* noalias %in) {
entry:
  %x = load float, float addrspace(1)* %in, align 4
  ret float %x
}

; A structure taken by value is copied into the kernel's own stack.
; CHECK-LABEL: define spir_kernel void @byvalue(
; CHECK-NEXT: entry:
; CHECK-NEXT: %ByValArgAlloca = alloca %s,
; CHECK-NEXT: %ArgLoad = load %s, %s* %v
; CHECK-NEXT: store %s %ArgLoad, %s* %ByValArgAlloca
; CHECK-NEXT: %f = getelementptr inbounds %s, %s* %ByValArgAlloca, i32 0, i32 1
define spir_kernel void @byvalue(%s* byval(%s) %v, i32 addrspace(1)* noalias %out) {
entry:
  %f = getelementptr inbounds %s, %s* %v, i32 0, i32 1
  %x = load i32, i32* %f, align 4
  store i32 %x, i32 addrspace(1)* %out, align 4
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3, !4, !5}
!opencl.ocl.version = !{!6}
!0 = !{void (float addrspace(1)*, float addrspace(1)*, i64)* @restricted}
!1 = !{void (float addrspace(1)*, float addrspace(1)*, i64)* @overlapping}
!2 = !{void (float addrspace(1)*, float addrspace(1)*)* @direct}
!3 = !{void (%s addrspace(1)*, i32 addrspace(1)*, i64)* @record}
!4 = !{void (float addrspace(1)*, float addrspace(1)*, float addrspace(1)*, float addrspace(1)*)* @escapes}
!5 = !{void (%s*, i32 addrspace(1)*)* @byvalue}
!6 = !{i32 1, i32 2}
