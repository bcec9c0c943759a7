; The intrinsics LLVM 14's optimisers create come back as compares and
; selects, shifts and or, and overflow tests; hints go away.
; RUN: %vx-opt -expand-newer-intrinsics -S %s | FileCheck %s
; RUN: %vx-opt -expand-newer-intrinsics -S %s | FileCheck %s --check-prefix=DECL

; Only the bit reverse is still declared.
; DECL-NOT: declare
; DECL: declare i32 @llvm.bitreverse.i32(i32)
; DECL-NOT: declare

declare i32 @llvm.smin.i32(i32, i32)
declare i16 @llvm.umax.i16(i16, i16)
declare i64 @llvm.abs.i64(i64, i1)
declare i32 @llvm.fshl.i32(i32, i32, i32)
declare i8 @llvm.fshr.i8(i8, i8, i8)
declare i32 @llvm.uadd.sat.i32(i32, i32)
declare i32 @llvm.usub.sat.i32(i32, i32)
declare i16 @llvm.sadd.sat.i16(i16, i16)
declare <2 x i32> @llvm.ssub.sat.v2i32(<2 x i32>, <2 x i32>)
declare i32 @llvm.expect.i32(i32, i32)
declare void @llvm.assume(i1)
declare void @llvm.experimental.noalias.scope.decl(metadata)
declare i32 @llvm.bitreverse.i32(i32)

; CHECK-LABEL: define i32 @smin(
; CHECK-NEXT: %1 = icmp slt i32 %a, %b
; CHECK-NEXT: %2 = select i1 %1, i32 %a, i32 %b
; CHECK-NEXT: ret i32 %2
define i32 @smin(i32 %a, i32 %b) {
  %r = call i32 @llvm.smin.i32(i32 %a, i32 %b)
  ret i32 %r
}

; CHECK-LABEL: define i16 @umax(
; CHECK-NEXT: %1 = icmp ugt i16 %a, %b
; CHECK-NEXT: %2 = select i1 %1, i16 %a, i16 %b
define i16 @umax(i16 %a, i16 %b) {
  %r = call i16 @llvm.umax.i16(i16 %a, i16 %b)
  ret i16 %r
}

; CHECK-LABEL: define i64 @abs(
; CHECK-NEXT: %1 = sub i64 0, %a
; CHECK-NEXT: %2 = icmp sgt i64 %a, -1
; CHECK-NEXT: %3 = select i1 %2, i64 %a, i64 %1
define i64 @abs(i64 %a) {
  %r = call i64 @llvm.abs.i64(i64 %a, i1 true)
  ret i64 %r
}

; CHECK-LABEL: define i32 @fshl(
; CHECK-NEXT: %1 = and i32 %c, 31
; CHECK-NEXT: %2 = sub i32 32, %1
; CHECK-NEXT: %3 = shl i32 %a, %1
; CHECK-NEXT: %4 = lshr i32 %b, %2
; CHECK-NEXT: %5 = or i32 %3, %4
; CHECK-NEXT: %6 = icmp eq i32 %1, 0
; CHECK-NEXT: %7 = select i1 %6, i32 %a, i32 %5
define i32 @fshl(i32 %a, i32 %b, i32 %c) {
  %r = call i32 @llvm.fshl.i32(i32 %a, i32 %b, i32 %c)
  ret i32 %r
}

; CHECK-LABEL: define i8 @fshr(
; CHECK-NEXT: %1 = and i8 %c, 7
; CHECK-NEXT: %2 = sub i8 8, %1
; CHECK-NEXT: %3 = lshr i8 %b, %1
; CHECK-NEXT: %4 = shl i8 %a, %2
; CHECK-NEXT: %5 = or i8 %3, %4
; CHECK-NEXT: %6 = icmp eq i8 %1, 0
; CHECK-NEXT: %7 = select i1 %6, i8 %b, i8 %5
define i8 @fshr(i8 %a, i8 %b, i8 %c) {
  %r = call i8 @llvm.fshr.i8(i8 %a, i8 %b, i8 %c)
  ret i8 %r
}

; CHECK-LABEL: define i32 @uadd_sat(
; CHECK-NEXT: %1 = add i32 %a, %b
; CHECK-NEXT: %2 = icmp ult i32 %1, %a
; CHECK-NEXT: %3 = select i1 %2, i32 -1, i32 %1
define i32 @uadd_sat(i32 %a, i32 %b) {
  %r = call i32 @llvm.uadd.sat.i32(i32 %a, i32 %b)
  ret i32 %r
}

; CHECK-LABEL: define i32 @usub_sat(
; CHECK-NEXT: %1 = sub i32 %a, %b
; CHECK-NEXT: %2 = icmp ult i32 %a, %b
; CHECK-NEXT: %3 = select i1 %2, i32 0, i32 %1
define i32 @usub_sat(i32 %a, i32 %b) {
  %r = call i32 @llvm.usub.sat.i32(i32 %a, i32 %b)
  ret i32 %r
}

; CHECK-LABEL: define i16 @sadd_sat(
; CHECK-NEXT: %1 = add i16 %a, %b
; CHECK-NEXT: %2 = xor i16 %a, %1
; CHECK-NEXT: %3 = xor i16 %b, %1
; CHECK-NEXT: %4 = and i16 %2, %3
; CHECK-NEXT: %5 = icmp slt i16 %4, 0
; CHECK-NEXT: %6 = ashr i16 %a, 15
; CHECK-NEXT: %7 = xor i16 %6, 32767
; CHECK-NEXT: %8 = select i1 %5, i16 %7, i16 %1
define i16 @sadd_sat(i16 %a, i16 %b) {
  %r = call i16 @llvm.sadd.sat.i16(i16 %a, i16 %b)
  ret i16 %r
}

; CHECK-LABEL: define <2 x i32> @ssub_sat(
; CHECK-NEXT: %1 = sub <2 x i32> %a, %b
; CHECK-NEXT: %2 = xor <2 x i32> %a, %b
; CHECK-NEXT: %3 = xor <2 x i32> %a, %1
; CHECK-NEXT: %4 = and <2 x i32> %2, %3
; CHECK-NEXT: %5 = icmp slt <2 x i32> %4, zeroinitializer
; CHECK-NEXT: %6 = ashr <2 x i32> %a, <i32 31, i32 31>
; CHECK-NEXT: %7 = xor <2 x i32> %6, <i32 2147483647, i32 2147483647>
; CHECK-NEXT: %8 = select <2 x i1> %5, <2 x i32> %7, <2 x i32> %1
define <2 x i32> @ssub_sat(<2 x i32> %a, <2 x i32> %b) {
  %r = call <2 x i32> @llvm.ssub.sat.v2i32(<2 x i32> %a, <2 x i32> %b)
  ret <2 x i32> %r
}

; CHECK-LABEL: define i32 @hints(
; CHECK-NEXT: %r = call i32 @llvm.bitreverse.i32(i32 %a)
; CHECK-NEXT: ret i32 %r
define i32 @hints(i32 %a) {
  %c = icmp ne i32 %a, 0
  call void @llvm.assume(i1 %c)
  call void @llvm.experimental.noalias.scope.decl(metadata !0)
  %e = call i32 @llvm.expect.i32(i32 %a, i32 1)
  %r = call i32 @llvm.bitreverse.i32(i32 %e)
  ret i32 %r
}

!0 = !{!1}
!1 = distinct !{!1, !2}
!2 = distinct !{!2}
