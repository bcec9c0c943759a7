; Negation, freeze, one-lane vectors, back edges, and input without a rule.
; RUN: %vx-opt -half-support -S %s | FileCheck %s

; A negation is arithmetic: its operand is made fake, its result is fake.
; CHECK-LABEL: define void @negate(
; CHECK-NEXT: %x = load half
; CHECK-NEXT: [[XF:%[0-9]+]] = call half @__GetFakeHalf1(half %x)
; CHECK-NEXT: %n = fneg half [[XF]]
; CHECK-NEXT: [[NT:%[0-9]+]] = call half @__GetTrueHalf1(half %n)
; CHECK-NEXT: store half [[NT]]
define void @negate(half addrspace(1)* %p) {
  %x = load half, half addrspace(1)* %p
  %n = fneg half %x
  store half %n, half addrspace(1)* %p
  ret void
}

; A freeze takes its operand's form: of a load it stays true.
; CHECK-LABEL: define void @freeze(
; CHECK: %x = load half
; CHECK-NEXT: %f = freeze half %x
; CHECK-NEXT: store half %f
; CHECK-NEXT: %s = fadd half
; CHECK-NEXT: %g = freeze half %s
; CHECK-NEXT: [[GT:%[0-9]+]] = call half @__GetTrueHalf1(half %g)
; CHECK-NEXT: store half [[GT]]
define void @freeze(half addrspace(1)* %p, half %h) {
  %x = load half, half addrspace(1)* %p
  %f = freeze half %x
  store half %f, half addrspace(1)* %p
  %s = fadd half %h, %h
  %g = freeze half %s
  store half %g, half addrspace(1)* %p
  ret void
}

; A scalar and a one-lane vector need two declarations.
; CHECK-LABEL: define void @one_lane(
; CHECK: call half @__GetTrueHalf1(half %s)
; CHECK: call <1 x half> @__GetTrueHalfV1(<1 x half> %v)
define void @one_lane(half %h, <1 x half> %w, half addrspace(1)* %p, <1 x half> addrspace(1)* %q) {
  %s = fadd half %h, %h
  store half %s, half addrspace(1)* %p
  %v = fadd <1 x half> %w, %w
  store <1 x half> %v, <1 x half> addrspace(1)* %q
  ret void
}

; A value on the back edge that turns out fake: the PHI is mixed, its true
; form takes the value converted, its twin the value itself.
; CHECK-LABEL: define void @back_edge(
; CHECK: loop:
; CHECK-NEXT: %p = phi half [ %x, %entry ], [ [[NT:%[0-9]+]], %loop ]
; CHECK-NEXT: [[PF:%[0-9]+]] = phi half [ [[XF:%[0-9]+]], %entry ], [ %next, %loop ]
; CHECK: %s = fadd half [[PF]], 0xH3C00
; CHECK: %next = select i1 %c, half [[PF]], half %s
; CHECK-NEXT: [[NT]] = call half @__GetTrueHalf1(half %next)
; CHECK: exit:
; CHECK-NEXT: store half %p
define void @back_edge(half addrspace(1)* %o, i32 %n) {
entry:
  %x = load half, half addrspace(1)* %o
  br label %loop
loop:
  %p = phi half [ %x, %entry ], [ %next, %loop ]
  %i = phi i32 [ 0, %entry ], [ %j, %loop ]
  %s = fadd half %p, 1.0
  %c = icmp slt i32 %i, 3
  %next = select i1 %c, half %p, half %s
  %j = add i32 %i, 1
  %d = icmp slt i32 %j, %n
  br i1 %d, label %loop, label %exit
exit:
  store half %p, half addrspace(1)* %o
  ret void
}

; Aggregates hold halves in the 16-bit form, as memory does.
; CHECK-LABEL: define void @aggregate(
; CHECK-NEXT: %x = load half
; CHECK-NEXT: [[XF:%[0-9]+]] = call half @__GetFakeHalf1(half %x)
; CHECK-NEXT: %s = fadd half [[XF]], [[XF]]
; CHECK-NEXT: [[ST:%[0-9]+]] = call half @__GetTrueHalf1(half %s)
; CHECK-NEXT: %a = insertvalue { half, i32 } undef, half [[ST]], 0
; CHECK-NEXT: %e = extractvalue { half, i32 } %a, 0
; CHECK-NEXT: store half %e
define void @aggregate(half addrspace(1)* %p) {
  %x = load half, half addrspace(1)* %p
  %s = fadd half %x, %x
  %a = insertvalue { half, i32 } undef, half %s, 0
  %e = extractvalue { half, i32 } %a, 0
  store half %e, half addrspace(1)* %p
  ret void
}

; No rule for an atomic update of a half: the function stays as it was and
; is refused.
; CHECK-LABEL: define void @no_rule(
; CHECK-NEXT: %x = load half
; CHECK-NEXT: %s = fadd half %x, %x
; CHECK-NEXT: %old = atomicrmw fadd half addrspace(1)* %p, half %s seq_cst
; CHECK-NEXT: ret void
define void @no_rule(half addrspace(1)* %p) #0 {
  %x = load half, half addrspace(1)* %p
  %s = fadd half %x, %x
  %old = atomicrmw fadd half addrspace(1)* %p, half %s seq_cst
  ret void
}

; Five lanes have no conversion function.
; CHECK-LABEL: define void @five_lanes(
; CHECK-NOT: __Get
; CHECK: ret void
define void @five_lanes(<5 x half> addrspace(1)* %p) #1 {
  %x = load <5 x half>, <5 x half> addrspace(1)* %p
  %s = fadd <5 x half> %x, %x
  store <5 x half> %s, <5 x half> addrspace(1)* %p
  ret void
}

; CHECK-DAG: declare <1 x half> @__GetTrueHalfV1(<1 x half>)
; CHECK-DAG: declare half @__GetTrueHalf1(half)
; CHECK-DAG: attributes #0 = { nounwind "vx-invalid"="Half values in no_rule: no rule for a half-typed instruction: %old = atomicrmw fadd half addrspace(1)* %p, half %s seq_cst, align 2" }
; CHECK-DAG: attributes #1 = { nounwind "vx-invalid"="Half values in five_lanes: no conversion for 5 lanes: %s = fadd <5 x half> %x, %x" }

attributes #0 = { nounwind }
attributes #1 = { nounwind }

!opencl.kernels = !{!0, !1, !2, !3, !4, !5, !6}
!opencl.ocl.version = !{!10}
!0 = !{void (half addrspace(1)*)* @negate}
!1 = !{void (half addrspace(1)*, half)* @freeze}
!2 = !{void (half addrspace(1)*, i32)* @back_edge}
!3 = !{void (half addrspace(1)*)* @no_rule}
!4 = !{void (<5 x half> addrspace(1)*)* @five_lanes}
!5 = !{void (half, <1 x half>, half addrspace(1)*, <1 x half> addrspace(1)*)* @one_lane}
!6 = !{void (half addrspace(1)*)* @aggregate}
!10 = !{i32 1, i32 2}
