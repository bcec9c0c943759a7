; Loads of one address become one load also where the addresses only meet
; through a PHI, or through a pointer that an earlier merge has made one.
; RUN: %vx-opt -memory-optimisations -S %s | FileCheck %s

; CHECK-LABEL: define i64 @through_phi(
; CHECK: join:
; CHECK-NEXT: %q = phi
; CHECK-NEXT: %a = load i64, i64 addrspace(1)* %q
; CHECK-NEXT: %s = add i64 %a, %a
define i64 @through_phi(i64 addrspace(1)* %p, i1 %c) {
entry:
  br i1 %c, label %left, label %right
left:
  br label %join
right:
  br label %join
join:
  %q = phi i64 addrspace(1)* [ %p, %left ], [ %p, %right ]
  %a = load i64, i64 addrspace(1)* %q
  %b = load i64, i64 addrspace(1)* %p
  %s = add i64 %a, %b
  ret i64 %s
}

; CHECK-LABEL: define i64 @through_loaded(
; CHECK: %r1 = load i64 addrspace(1)*, i64 addrspace(1)* addrspace(1)* %pp
; CHECK-NEXT: %x = load i64, i64 addrspace(1)* %r1
; CHECK-NEXT: %s = add i64 %x, %x
define i64 @through_loaded(i64 addrspace(1)* addrspace(1)* %pp) {
entry:
  %r1 = load i64 addrspace(1)*, i64 addrspace(1)* addrspace(1)* %pp
  %r2 = load i64 addrspace(1)*, i64 addrspace(1)* addrspace(1)* %pp
  %x = load i64, i64 addrspace(1)* %r1
  %y = load i64, i64 addrspace(1)* %r2
  %s = add i64 %x, %y
  ret i64 %s
}
