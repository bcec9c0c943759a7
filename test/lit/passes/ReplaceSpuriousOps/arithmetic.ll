; Shift-pair sign extensions, widened arithmetic truncated again, cancelling
; index pairs and read-back insertions.
; RUN: %vx-opt -replace-spurious-ops -S %s | FileCheck %s

; By 16 on 32 bits and by 8 on 16 bits; by 8 on 32 bits would need a
; 24-bit value the target has no sign extension for, by 24 is not a
; promotion; a shift used twice stays.
; CHECK-LABEL: define i32 @shift_pairs(
; CHECK-NEXT: %[[T16:[0-9]+]] = trunc i32 %x to i16
; CHECK-NEXT: %[[S16:[0-9]+]] = sext i16 %[[T16]] to i32
; CHECK-NEXT: %l8 = shl i32 %x, 8
; CHECK-NEXT: %r8 = ashr i32 %l8, 8
; CHECK-NEXT: %l24 = shl i32 %x, 24
; CHECK-NEXT: %r24 = ashr i32 %l24, 24
; CHECK-NEXT: %lu = shl i32 %x, 16
; CHECK-NEXT: %ru = ashr i32 %lu, 16
; CHECK-NEXT: %[[T8:[0-9]+]] = trunc i16 %h to i8
; CHECK-NEXT: %[[S8:[0-9]+]] = sext i8 %[[T8]] to i16
; CHECK-NEXT: %a = add i32 %[[S16]], %r8
define i32 @shift_pairs(i32 %x, i16 %h) {
  %l16 = shl i32 %x, 16
  %r16 = ashr i32 %l16, 16
  %l8 = shl i32 %x, 8
  %r8 = ashr i32 %l8, 8
  %l24 = shl i32 %x, 24
  %r24 = ashr i32 %l24, 24
  %lu = shl i32 %x, 16
  %ru = ashr i32 %lu, 16
  %hl = shl i16 %h, 8
  %hr = ashr i16 %hl, 8
  %a = add i32 %r16, %r8
  %b = add i32 %r24, %ru
  %c = add i32 %a, %b
  %d = add i32 %c, %lu
  %w = sext i16 %hr to i32
  %e = add i32 %d, %w
  ret i32 %e
}

; A 16-bit division of the smallest value by -1 overflows where the 32-bit
; one does not: a division narrows only when a constant operand rules that
; out. The truncation goes, and with it the wide division and the extension.
; CHECK-LABEL: define i16 @division(
; CHECK-NEXT: %wa = sext i16 %a to i32
; CHECK-NEXT: %wb = sext i16 %b to i32
; CHECK-NEXT: %q = sdiv i32 %wa, %wb
; CHECK-NEXT: %t = trunc i32 %q to i16
; CHECK-NEXT: %[[D3:d3[0-9]*]] = sdiv i16 %a, 3
; CHECK-NEXT: %[[C:c[0-9]*]] = sdiv i16 100, %b
; CHECK-NEXT: %m = sdiv i32 %wa, -1
; CHECK-NEXT: %tm = trunc i32 %m to i16
; CHECK-NEXT: %r1 = add i16 %t, %[[D3]]
; CHECK-NEXT: %r2 = add i16 %[[C]], %tm
define i16 @division(i16 %a, i16 %b) {
  %wa = sext i16 %a to i32
  %wb = sext i16 %b to i32
  %q = sdiv i32 %wa, %wb
  %t = trunc i32 %q to i16
  %d3 = sdiv i32 %wa, 3
  %t3 = trunc i32 %d3 to i16
  %c = sdiv i32 100, %wb
  %tc = trunc i32 %c to i16
  %m = sdiv i32 %wa, -1
  %tm = trunc i32 %m to i16
  %r1 = add i16 %t, %t3
  %r2 = add i16 %tc, %tm
  %r = add i16 %r1, %r2
  ret i16 %r
}

; CHECK-LABEL: define i16 @narrowed(
; CHECK: %t = add i16 %a, 5
; CHECK: %t2 = trunc i32 %plain to i16
; CHECK: %t3 = shl i16 %a, 3
; CHECK: %t4 = trunc i32 %wide to i16
define i16 @narrowed(i16 %a) {
  %w = sext i16 %a to i32
  %s = add nsw i32 %w, 5
  %t = trunc i32 %s to i16
  %plain = add i32 %w, 5
  %t2 = trunc i32 %plain to i16
  %sh = shl nsw i32 %w, 3
  %t3 = trunc i32 %sh to i16
  ; The amount is the narrow width: the wide value's low half is 0, a
  ; narrow shift by 16 would be poison.
  %z = zext i16 %a to i32
  %wide = shl nuw i32 %z, 16
  %t4 = trunc i32 %wide to i16
  %r1 = add i16 %t, %t2
  %r2 = add i16 %t3, %t4
  %r = add i16 %r1, %r2
  ret i16 %r
}

; CHECK-LABEL: define void @indices(
; CHECK-NEXT: %m = mul nsw i32 %i, 4
; CHECK-NEXT: %d = sdiv i32 %m, 4
; CHECK-NEXT: %p1 = getelementptr float, float* %p, i32 %i
; CHECK: %p2 = getelementptr float, float* %p, i32 %i
; CHECK: %p3 = getelementptr float, float* %p, i32 %i
; CHECK: %p4 = getelementptr float, float* %p, i32 %i
; CHECK: %p5 = getelementptr float, float* %p, i32 %d5
; CHECK: %p6 = getelementptr float, float* %p, i32 %d6
; CHECK: %p7 = getelementptr float, float* %p, i64 %d7
define void @indices(float* %p, i32 %i, i64 %j) {
  %m = mul nsw i32 %i, 4
  %d = sdiv i32 %m, 4
  %p1 = getelementptr float, float* %p, i32 %d
  store float 1.0, float* %p1
  %s = shl nuw i32 %i, 2
  %r = lshr i32 %s, 2
  %p2 = getelementptr float, float* %p, i32 %r
  store float 2.0, float* %p2
  %m8 = mul nuw i32 %i, 8
  %r8 = lshr i32 %m8, 3
  %p3 = getelementptr float, float* %p, i32 %r8
  store float 3.0, float* %p3
  %s3 = shl nsw i32 %i, 3
  %d8 = sdiv i32 %s3, 8
  %p4 = getelementptr float, float* %p, i32 %d8
  store float 4.0, float* %p4
  ; (i * 4) / 2 does not cancel.
  %m5 = mul nsw i32 %i, 4
  %d5 = sdiv i32 %m5, 2
  %p5 = getelementptr float, float* %p, i32 %d5
  store float 5.0, float* %p5
  ; An unsigned product may wrap: (i * 4) / 4 is not i then.
  %m6 = mul i32 %i, 4
  %d6 = udiv i32 %m6, 4
  %p6 = getelementptr float, float* %p, i32 %d6
  store float 6.0, float* %p6
  ; 2^33 is not 2: the power is taken in the index's width.
  %s7 = shl nuw i64 %j, 33
  %d7 = udiv i64 %s7, 2
  %p7 = getelementptr float, float* %p, i64 %d7
  store float 7.0, float* %p7
  ret void
}

; CHECK-LABEL: define float @forwarding(
; CHECK-NEXT: %o = insertelement <4 x float> %v, float %b, i32 %i
; CHECK-NEXT: %x2 = extractelement <4 x float> %o, i32 %j
; CHECK-NEXT: %r = fadd float %a, %x2
define float @forwarding(<4 x float> %v, float %a, float %b, i32 %i, i32 %j) {
  %e = insertelement <4 x float> %v, float %a, i32 %i
  %x = extractelement <4 x float> %e, i32 %i
  %o = insertelement <4 x float> %e, float %b, i32 %i
  %x2 = extractelement <4 x float> %o, i32 %j
  %r = fadd float %x, %x2
  ret float %r
}
