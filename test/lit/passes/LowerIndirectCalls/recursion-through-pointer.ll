; A function that calls itself through a pointer, f(n, self) = n <= 1 ? 1 :
; n * self(n - 1, self), called as f(a[0], f), is refused as direct
; recursion is: breaking the cycle would make its recursive path unreachable
; and f(5) give 1.
; RUN: %not %vxc %s | FileCheck %s
; RUN: %vx-opt -lower-indirect-calls -S %s | FileCheck %s --check-prefix=IR

; CHECK:     failed kernel: k
; CHECK:     error: Function recursion is not allowed in OpenCL
; CHECK:     result: failure

; IR:        define spir_func i32 @f(i32 %n, i8* %self) #[[REFUSED:[0-9]+]]
; IR:        call i32 @"KVT::IndirectCallDispatch"(
; IR:        define spir_kernel void @k({{.*}} #[[REFUSED]]
; IR-NOT:    _clone
; IR:        attributes #[[REFUSED]] = { "vx-invalid"="Function recursion is not allowed in OpenCL" }

target triple = "spir64-unknown-unknown"

define spir_func i32 @f(i32 %n, i8* %self) {
entry:
  %small = icmp sle i32 %n, 1
  br i1 %small, label %one, label %more
one:
  ret i32 1
more:
  %fp = bitcast i8* %self to i32 (i32, i8*)*
  %m = sub i32 %n, 1
  %r = call spir_func i32 %fp(i32 %m, i8* %self)
  %p = mul i32 %n, %r
  ret i32 %p
}

define spir_kernel void @k(i32 addrspace(1)* %a) {
  %v = load i32, i32 addrspace(1)* %a
  %r = call spir_func i32 @f(i32 %v, i8* bitcast (i32 (i32, i8*)* @f to i8*))
  store i32 %r, i32 addrspace(1)* %a
  ret void
}

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!1}
!opencl.spir.version = !{!1}
!0 = !{void (i32 addrspace(1)*)* @k}
!1 = !{i32 1, i32 2}
