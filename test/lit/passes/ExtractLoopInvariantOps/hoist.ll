; Invariant arithmetic leaves the loop; an invariant insertion after a
; changing one moves to the preheader when the changing insertion feeds
; nothing else. Dead code in the loop goes.
; RUN: %vx-opt -extract-loop-invariant-ops -S %s | FileCheck %s

; CHECK-LABEL: define void @split(
; CHECK: entry:
; CHECK-NEXT: %inv = mul i32 %a, %b
; CHECK-NEXT: %second = insertelement <2 x i32> %v, i32 %inv, i32 1
; CHECK-NEXT: br label %loop
; CHECK: loop:
; CHECK-NEXT: %i = phi
; CHECK-NEXT: %first = insertelement <2 x i32> %second, i32 %i, i32 0
; CHECK-NEXT: store <2 x i32> %first
; CHECK-NOT: insertelement
; CHECK: exit:
define void @split(<2 x i32> %v, i32 %a, i32 %b, i32 %n, <2 x i32>* %p) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %inv = mul i32 %a, %b
  %dead = add i32 %i, 7
  %first = insertelement <2 x i32> %v, i32 %i, i32 0
  %second = insertelement <2 x i32> %first, i32 %inv, i32 1
  store <2 x i32> %second, <2 x i32>* %p
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; The changing insertion is used again: splitting would show that use the
; invariant element, so both stay.
; CHECK-LABEL: define void @shared(
; CHECK: loop:
; CHECK: %first = insertelement <2 x i32> %v, i32 %i, i32 0
; CHECK-NEXT: %second = insertelement <2 x i32> %first, i32 %a, i32 1
define void @shared(<2 x i32> %v, i32 %a, i32 %n, <2 x i32>* %p, <2 x i32>* %q) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %first = insertelement <2 x i32> %v, i32 %i, i32 0
  %second = insertelement <2 x i32> %first, i32 %a, i32 1
  store <2 x i32> %second, <2 x i32>* %p
  store <2 x i32> %first, <2 x i32>* %q
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Same lane, or the second insertion after the loop: nothing moves.
; CHECK-LABEL: define <2 x i32> @kept(
; CHECK: loop:
; CHECK: %first = insertelement <2 x i32> %v, i32 %i, i32 0
; CHECK-NEXT: %same = insertelement <2 x i32> %first, i32 %a, i32 0
; CHECK: exit:
; CHECK-NEXT: %after = insertelement <2 x i32> %x, i32 %a, i32 1
define <2 x i32> @kept(<2 x i32> %v, i32 %a, i32 %n, <2 x i32>* %p) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %first = insertelement <2 x i32> %v, i32 %i, i32 0
  %same = insertelement <2 x i32> %first, i32 %a, i32 0
  store <2 x i32> %same, <2 x i32>* %p
  %x = insertelement <2 x i32> %v, i32 %i, i32 0
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  %after = insertelement <2 x i32> %x, i32 %a, i32 1
  ret <2 x i32> %after
}

; The elements become invariant only after the changing insertion has been
; looked at: hoisting each one lets that insertion split again, so the
; invariant lanes pile up in the preheader in order.
; CHECK-LABEL: define void @late(
; CHECK: entry:
; CHECK-NEXT: %inv1 = mul i32 %a, %b
; CHECK-NEXT: %second = insertelement <4 x i32> %v, i32 %inv1, i32 1
; CHECK-NEXT: %inv2 = add i32 %a, %b
; CHECK-NEXT: %third = insertelement <4 x i32> %second, i32 %inv2, i32 2
; CHECK-NEXT: br label %loop
; CHECK: loop:
; CHECK-NEXT: %i = phi
; CHECK-NEXT: %first = insertelement <4 x i32> %third, i32 %i, i32 0
; CHECK-NEXT: store <4 x i32> %first
define void @late(<4 x i32> %v, i32 %a, i32 %b, i32 %n, <4 x i32>* %p) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %first = insertelement <4 x i32> %v, i32 %i, i32 0
  %inv1 = mul i32 %a, %b
  %second = insertelement <4 x i32> %first, i32 %inv1, i32 1
  %inv2 = add i32 %a, %b
  %third = insertelement <4 x i32> %second, i32 %inv2, i32 2
  store <4 x i32> %third, <4 x i32>* %p
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
