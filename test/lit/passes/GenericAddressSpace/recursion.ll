; Functions that call each other are cloned without end: each clone calls
; the clone made for its own address spaces. A module without generic
; parameters is left alone.
; RUN: %vx-opt -generic-address-space -verify -S %s | FileCheck %s
; RUN: %vx-opt -generic-address-space -verify -S %S/../AtomicFuncSupport/unchanged.ll | FileCheck %s --check-prefix=NONE

; CHECK-LABEL: define internal void @down(i32 addrspace(4)* %p, i32 %n)
define internal void @down(i32 addrspace(4)* %p, i32 %n) {
  %z = icmp eq i32 %n, 0
  br i1 %z, label %done, label %more
more:
  %m = sub i32 %n, 1
  %q = getelementptr i32, i32 addrspace(4)* %p, i32 1
  store i32 %n, i32 addrspace(4)* %p
  call void @down(i32 addrspace(4)* %q, i32 %m)
  br label %done
done:
  ret void
}

; CHECK-LABEL: define void @k(
; CHECK: call void @down_variant(i32 addrspace(3)* %l, i32 4)
define void @k(i32 addrspace(3)* %l) {
  %c = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  call void @down(i32 addrspace(4)* %c, i32 4)
  ret void
}

; CHECK-LABEL: define internal void @down_variant(i32 addrspace(3)* %p, i32 %n)
; CHECK: store i32 %n, i32 addrspace(3)* %p
; CHECK: call void @down_variant(i32 addrspace(3)* %q, i32 %m)
; NONE-NOT: _variant
