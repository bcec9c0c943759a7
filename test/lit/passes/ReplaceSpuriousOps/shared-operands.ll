; An expression that reuses each value twice, 30 levels deep: each value is
; narrowed once (one narrow add per level), not once per path.
; RUN: %vx-opt -replace-spurious-ops -S %s | FileCheck %s

; CHECK-LABEL: define i16 @shared(
; CHECK-COUNT-30: add i16
; CHECK-NOT: add i16
; CHECK: ret i16 %t
define i16 @shared(i16 %a) {
  %x0 = sext i16 %a to i32
  %x1 = add nsw i32 %x0, %x0
  %x2 = add nsw i32 %x1, %x1
  %x3 = add nsw i32 %x2, %x2
  %x4 = add nsw i32 %x3, %x3
  %x5 = add nsw i32 %x4, %x4
  %x6 = add nsw i32 %x5, %x5
  %x7 = add nsw i32 %x6, %x6
  %x8 = add nsw i32 %x7, %x7
  %x9 = add nsw i32 %x8, %x8
  %x10 = add nsw i32 %x9, %x9
  %x11 = add nsw i32 %x10, %x10
  %x12 = add nsw i32 %x11, %x11
  %x13 = add nsw i32 %x12, %x12
  %x14 = add nsw i32 %x13, %x13
  %x15 = add nsw i32 %x14, %x14
  %x16 = add nsw i32 %x15, %x15
  %x17 = add nsw i32 %x16, %x16
  %x18 = add nsw i32 %x17, %x17
  %x19 = add nsw i32 %x18, %x18
  %x20 = add nsw i32 %x19, %x19
  %x21 = add nsw i32 %x20, %x20
  %x22 = add nsw i32 %x21, %x21
  %x23 = add nsw i32 %x22, %x22
  %x24 = add nsw i32 %x23, %x23
  %x25 = add nsw i32 %x24, %x24
  %x26 = add nsw i32 %x25, %x25
  %x27 = add nsw i32 %x26, %x26
  %x28 = add nsw i32 %x27, %x27
  %x29 = add nsw i32 %x28, %x28
  %x30 = add nsw i32 %x29, %x29
  %t = trunc i32 %x30 to i16
  ret i16 %t
}
