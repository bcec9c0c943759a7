; A select of the smaller or larger of the two values it compares becomes
; the target's minimum or maximum, operands (B, A).
; RUN: %vx-opt -optimise-phis -S %s | FileCheck %s

; CHECK-LABEL: define i32 @smin(
; CHECK-NEXT: %c = icmp sgt i32 %a, %b
; CHECK-NEXT: %Min = call i32 @llvm.zrc.min.i32(i32 %b, i32 %a)
; CHECK-NEXT: %s = select
; CHECK-NEXT: ret i32 %Min
define i32 @smin(i32 %a, i32 %b) {
  %c = icmp sgt i32 %a, %b
  %s = select i1 %c, i32 %b, i32 %a
  ret i32 %s
}
; CHECK-LABEL: define i64 @umin(
; CHECK: %Min = call i64 @llvm.zrc.umin.i64(i64 %b, i64 %a)
define i64 @umin(i64 %a, i64 %b) {
  %c = icmp ugt i64 %a, %b
  %s = select i1 %c, i64 %b, i64 %a
  ret i64 %s
}
; CHECK-LABEL: define i16 @smax(
; CHECK: %Max = call i16 @llvm.zrc.max.i16(i16 %b, i16 %a)
define i16 @smax(i16 %a, i16 %b) {
  %c = icmp slt i16 %a, %b
  %s = select i1 %c, i16 %b, i16 %a
  ret i16 %s
}
; CHECK-LABEL: define i8 @umax(
; CHECK: %Max = call i8 @llvm.zrc.umax.i8(i8 %b, i8 %a)
define i8 @umax(i8 %a, i8 %b) {
  %c = icmp ult i8 %a, %b
  %s = select i1 %c, i8 %b, i8 %a
  ret i8 %s
}

; Left: operands in the other order, non-strict and equality predicates,
; floating-point compares, one-bit values and vectors.
; CHECK-LABEL: define i32 @kept(
; CHECK-NOT: call
; CHECK: ret
define i32 @kept(i32 %a, i32 %b, float %x, float %y, i1 %p, i1 %q, <2 x i32> %u, <2 x i32> %v, <2 x i32>* %out) {
  %cb = icmp sgt i1 %p, %q
  %sb = select i1 %cb, i1 %q, i1 %p
  %cv = icmp slt <2 x i32> %u, %v
  %sv = select <2 x i1> %cv, <2 x i32> %v, <2 x i32> %u
  store <2 x i32> %sv, <2 x i32>* %out
  %wb = zext i1 %sb to i32
  %c1 = icmp sgt i32 %a, %b
  %s1 = select i1 %c1, i32 %a, i32 %b
  %c2 = icmp sge i32 %a, %b
  %s2 = select i1 %c2, i32 %b, i32 %a
  %c3 = icmp ule i32 %a, %b
  %s3 = select i1 %c3, i32 %b, i32 %a
  %c4 = icmp eq i32 %a, %b
  %s4 = select i1 %c4, i32 %b, i32 %a
  %c5 = fcmp ogt float %x, %y
  %s5 = select i1 %c5, i32 %b, i32 %a
  %r1 = add i32 %s1, %s2
  %r2 = add i32 %s3, %s4
  %r3 = add i32 %r1, %r2
  %r4 = add i32 %r3, %s5
  %r = add i32 %r4, %wb
  ret i32 %r
}
