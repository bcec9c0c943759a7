; Atomics through a generic pointer take the form of the space its tag names:
; the local counter counts every work-item, the global one every bump, and a
; private object is updated in place.
; RUN: %vxc --run %S/Inputs/generic-atomics.run %s | FileCheck %s


target triple = "spir64-unknown-unknown"

define internal i32 @bump(i32 addrspace(4)* %p, i32 %v) noinline {
  %r = atomicrmw add i32 addrspace(4)* %p, i32 %v monotonic
  ret i32 %r
}

define spir_kernel void @k(i32 addrspace(1)* %g, i32 addrspace(1)* %o) {
  %priv = alloca i32
  store i32 5, i32* %priv
  %lid = call i64 @_Z12get_local_idj(i32 0)
  %first = icmp eq i64 %lid, 0
  br i1 %first, label %init, label %go
init:
  store i32 0, i32 addrspace(3)* @count
  br label %go
go:
  call void @_Z7barrierj(i32 1)
  %lp = addrspacecast i32 addrspace(3)* @count to i32 addrspace(4)*
  %gp = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  %pp = addrspacecast i32* %priv to i32 addrspace(4)*
  %a = call i32 @bump(i32 addrspace(4)* %lp, i32 1)
  %b = call i32 @bump(i32 addrspace(4)* %gp, i32 2)
  %c = call i32 @bump(i32 addrspace(4)* %pp, i32 3)
  call void @_Z7barrierj(i32 1)
  %n = load i32, i32 addrspace(3)* @count
  %pv = load i32, i32* %priv
  %n1000 = mul i32 %n, 1000
  %p10 = mul i32 %pv, 10
  %s = add i32 %n1000, %p10
  %t = add i32 %s, %c
  %slot = getelementptr i32, i32 addrspace(1)* %o, i64 %lid
  store i32 %t, i32 addrspace(1)* %slot
  ret void
}
@count = internal addrspace(3) global i32 undef
declare i64 @_Z12get_local_idj(i32)
declare void @_Z7barrierj(i32)
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!4}
!opencl.spir.version = !{!4}
!0 = !{void (i32 addrspace(1)*, i32 addrspace(1)*)* @k}
!4 = !{i32 2, i32 0}

; count 4, private 5 + 3, old private 5; the global word gets 2 per item.
; CHECK:      buffer 0 int 1
; CHECK-NEXT: 8
; CHECK-NEXT: buffer 1 int 4
; CHECK-COUNT-4: 4085
; CHECK-NOT:  {{.}}
