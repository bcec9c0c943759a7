; A generic pointer replaced by its global one, compared with a select or a
; PHI built from it: the compare is rebuilt on the global pointer itself, and
; it and its store stay. The use lists put the select or PHI first, so its
; users are rebuilt before the pointer's own compare is reached.
; RUN: %vx-opt -lower-pointer-casts -S %s | FileCheck %s

; CHECK-LABEL: define void @chosen_compared(
; CHECK-NOT: addrspace(4)
; CHECK: %s = select i1 %c, i32 addrspace(1)* null, i32 addrspace(1)* %p
; CHECK: %ne = icmp ne i32 addrspace(1)* %s, null
; CHECK: store i32 %a, i32 addrspace(1)* %o
; CHECK: %eq = icmp eq i32 addrspace(1)* %s, %p
; CHECK: %b = zext i1 %eq to i32
; CHECK: store i32 %b, i32 addrspace(1)* %o1
; CHECK-NEXT: ret void
define void @chosen_compared(i32 addrspace(1)* %p, i1 %c, i32 addrspace(1)* %o) {
  %n = addrspacecast i32 addrspace(1)* null to i32 addrspace(4)*
  %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
  %s = select i1 %c, i32 addrspace(4)* %n, i32 addrspace(4)* %g
  %ne = icmp ne i32 addrspace(4)* %s, null
  %a = zext i1 %ne to i32
  store i32 %a, i32 addrspace(1)* %o, align 4
  %eq = icmp eq i32 addrspace(4)* %s, %g
  %b = zext i1 %eq to i32
  %o1 = getelementptr inbounds i32, i32 addrspace(1)* %o, i64 1
  store i32 %b, i32 addrspace(1)* %o1, align 4
  ret void
  uselistorder i32 addrspace(4)* %g, { 1, 0 }
}

; CHECK-LABEL: define void @merged_compared(
; CHECK-NOT: addrspace(4)
; CHECK: %m = phi i32 addrspace(1)* [ null, %then ], [ %p, %entry ]
; CHECK-NEXT: %eq = icmp eq i32 addrspace(1)* %m, %p
; CHECK-NEXT: %b = zext i1 %eq to i32
; CHECK-NEXT: store i32 %b, i32 addrspace(1)* %o
define void @merged_compared(i32 addrspace(1)* %p, i1 %c, i32 addrspace(1)* %o) {
entry:
  %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
  br i1 %c, label %then, label %join
then:
  br label %join
join:
  %m = phi i32 addrspace(4)* [ null, %then ], [ %g, %entry ]
  %eq = icmp eq i32 addrspace(4)* %m, %g
  %b = zext i1 %eq to i32
  store i32 %b, i32 addrspace(1)* %o, align 4
  ret void
  uselistorder i32 addrspace(4)* %g, { 1, 0 }
}
