; A cast to the generic address space whose pointer can only address one
; memory is replaced by that pointer; one that may address two stays.
; RUN: %vx-opt -lower-pointer-casts -S %s | FileCheck %s

; A generic pointer stepped in a loop: the PHI and GEP cycle is answered
; once, and the loop walks the local array directly.
; CHECK-LABEL: define i32 @stepped(
; CHECK-NOT: addrspacecast
; CHECK: phi i32 addrspace(3)*
; CHECK: getelementptr inbounds i32, i32 addrspace(3)*
define i32 @stepped(i32 addrspace(3)* %l, i32 %n) {
entry:
  %g = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  br label %loop
loop:
  %p = phi i32 addrspace(4)* [ %g, %entry ], [ %next, %loop ]
  %k = phi i32 [ 0, %entry ], [ %k1, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s1, %loop ]
  %v = load i32, i32 addrspace(4)* %p, align 4
  %s1 = add i32 %s, %v
  %next = getelementptr inbounds i32, i32 addrspace(4)* %p, i64 1
  %k1 = add i32 %k, 1
  %done = icmp eq i32 %k1, %n
  br i1 %done, label %exit, label %loop
exit:
  ret i32 %s1
}

; Local or global: the generic pointer stays.
; CHECK-LABEL: define i32 @either(
; CHECK: addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
; CHECK: addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
define i32 @either(i32 addrspace(3)* %l, i32 addrspace(1)* %g, i1 %c) {
  %a = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  %b = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  %p = select i1 %c, i32 addrspace(4)* %a, i32 addrspace(4)* %b
  %v = load i32, i32 addrspace(4)* %p, align 4
  ret i32 %v
}

; Where the branch on the select's condition has it pick the local pointer,
; a cast back to that same pointer type is the local pointer; a cast back
; to another type is left alone.
; CHECK-LABEL: define i32 @picked(
; CHECK: then:
; CHECK: %v = load i32, i32 addrspace(3)* %l
; CHECK-NEXT: %o = addrspacecast i32 addrspace(4)* %p to i32 addrspace(1)*
define i32 @picked(i32 addrspace(3)* %l, i32 addrspace(1)* %g, i1 %c) {
entry:
  %a = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  %b = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  %p = select i1 %c, i32 addrspace(4)* %a, i32 addrspace(4)* %b
  br i1 %c, label %then, label %else
then:
  %back = addrspacecast i32 addrspace(4)* %p to i32 addrspace(3)*
  %v = load i32, i32 addrspace(3)* %back, align 4
  %o = addrspacecast i32 addrspace(4)* %p to i32 addrspace(1)*
  store i32 %v, i32 addrspace(1)* %o, align 4
  ret i32 %v
else:
  ret i32 0
}
