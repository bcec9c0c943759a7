; Mode 2 hands each work-item its flat local index; the prologue splits it
; with integer division and remainder, exact for every shape. Items past
; the group size return at once.
; RUN: %vxc --generator-only --span-tasks %s | FileCheck %s

; Dimensions of 1 need no division.
; CHECK-LABEL: kernel column
; CHECK-NEXT:    0: func(133) <- lbl-1.xyzw
; CHECK-NEXT:    1: mov(158) r0.x___:u32 <- rt17_0.xxxx:u32
; CHECK-NEXT:    2: mov(158) rt17_0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT:    3: mov(158) rt17_0._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT:    4: mov(158) rt17_0.__z_:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT:    5: mul(4) r1.x___:u32 <- imm(0x00000001).xxxx:u32, imm(0x00000005).xxxx:u32
; CHECK-NEXT:    6: mul(4) r2.x___:u32 <- r1.xxxx:u32, imm(0x00000009).xxxx:u32
; CHECK-NEXT:    7: ge(53) r2.x___:u32 <- r0.xxxx:u32, r2.xxxx:u32
; CHECK-NEXT:    8: retnz(153) <- r2.xxxx
; CHECK-NEXT:    9: divrem(177) rt17_0.__z_:u32, r3.x___:u32 <- r0.xxxx:u32, r1.xxxx:u32
; CHECK-NEXT:   10: mov(158) rt17_0._y__:u32 <- r3.xxxx:u32
; CHECK-NEXT:   11: label(143) <- lbl0.xyzw
; CHECK-NEXT:   12: ret(124)

; CHECK-LABEL: kernel cube
; CHECK:         5: mul(4) r1.x___:u32 <- imm(0x00000006).xxxx:u32, imm(0x00000003).xxxx:u32
; CHECK-NEXT:    6: mul(4) r2.x___:u32 <- r1.xxxx:u32, imm(0x00000003).xxxx:u32
; CHECK-NEXT:    7: ge(53) r2.x___:u32 <- r0.xxxx:u32, r2.xxxx:u32
; CHECK-NEXT:    8: retnz(153) <- r2.xxxx
; CHECK-NEXT:    9: divrem(177) rt17_0.__z_:u32, r3.x___:u32 <- r0.xxxx:u32, r1.xxxx:u32
; CHECK-NEXT:   10: divrem(177) rt17_0._y__:u32, rt17_0.x___:u32 <- r3.xxxx:u32, imm(0x00000006).xxxx:u32
; CHECK-NEXT:   11: label(143) <- lbl0.xyzw

; Without a required size the local sizes are work-group constants 4 to 6.
; CHECK-LABEL: kernel flat
; CHECK:         5: mul(4) r1.x___:u32 <- c1@q1.xxxx:u32, c1@q1.yyyy:u32
; CHECK-NEXT:    6: mul(4) r2.x___:u32 <- r1.xxxx:u32, c1@q1.zzzz:u32
; CHECK-NEXT:    7: ge(53) r2.x___:u32 <- r0.xxxx:u32, r2.xxxx:u32
; CHECK-NEXT:    8: retnz(153) <- r2.xxxx
; CHECK-NEXT:    9: divrem(177) rt17_0.__z_:u32, r3.x___:u32 <- r0.xxxx:u32, r1.xxxx:u32
; CHECK-NEXT:   10: divrem(177) rt17_0._y__:u32, rt17_0.x___:u32 <- r3.xxxx:u32, c1@q1.xxxx:u32
; CHECK-NEXT:   11: label(143) <- lbl0.xyzw
; CHECK-NOT:   rcp(10)

; CHECK-LABEL: kernel plane
; CHECK:         8: retnz(153) <- r2.xxxx
; CHECK-NEXT:    9: mov(158) r3.x___:u32 <- r0.xxxx:u32
; CHECK-NEXT:   10: divrem(177) rt17_0._y__:u32, rt17_0.x___:u32 <- r3.xxxx:u32, imm(0x00000018).xxxx:u32
; CHECK-NEXT:   11: label(143) <- lbl0.xyzw
; CHECK: result: success

define void @flat() {
  ret void
}

define void @cube() {
  ret void
}

define void @plane() {
  ret void
}

define void @column() {
  ret void
}

!opencl.kernels = !{!0, !1, !3, !5}
!0 = !{void ()* @flat}
!1 = !{void ()* @cube, !2}
!2 = !{!"reqd_work_group_size", i32 6, i32 3, i32 3}
!3 = !{void ()* @plane, !4}
!4 = !{!"reqd_work_group_size", i32 24, i32 3, i32 1}
!5 = !{void ()* @column, !6}
!6 = !{!"reqd_work_group_size", i32 1, i32 5, i32 9}
