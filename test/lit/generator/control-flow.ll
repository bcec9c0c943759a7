; Control flow, PHIs, calls and returns. A conditional branch is a
; conditional block whose arms branch; a switch is a switch block; the PHIs
; of an edge are one parallel copy through temporaries placed just before the
; edge's branch; calls copy arguments in and the result out.
; RUN: %vxc --generator-only %s | FileCheck %s

; CHECK-LABEL: kernel calls
; CHECK-NEXT:     0: func(133) <- lbl-1.xyzw
; CHECK-NEXT:     1: label(143) <- lbl0.xyzw
; CHECK-NEXT:     2: mov(158) r1.x___:s32 <- c0.xxxx:s32
; CHECK-NEXT:     3: mov(158) r2.x___:s32 <- c1.xxxx:s32
; CHECK-NEXT:     4: mov(158) r3.x___:s32 <- c2.xxxx:s32
; CHECK-NEXT:     5: call(122) <- lbl1.xyzw
; CHECK-NEXT:     6: mov(158) r4.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT:     7: mov(158) r1.x___:s32 <- r4.xxxx:s32
; CHECK-NEXT:     8: mov(158) r2.x___:s32 <- c0.xxxx:s32
; CHECK-NEXT:     9: mov(158) r3.x___:s32 <- c2.xxxx:s32
; CHECK-NEXT:    10: call(122) <- lbl1.xyzw
; CHECK-NEXT:    11: mov(158) r5.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT:    12: mov(158) r6.x___:s32 <- r5.xxxx:s32
; CHECK-NEXT:    13: call(122) <- lbl2.xyzw
; CHECK-NEXT:    14: ret(124)
; CHECK-NEXT:    15: func(133) <- lbl1.xyzw
; CHECK-NEXT:    16: label(143) <- lbl3.xyzw
; CHECK-NEXT:    17: if(148) <- r3.xxxx:s32
; CHECK-NEXT:    18: br(142) <- lbl4.xyzw
; CHECK-NEXT:    19: else(120)
; CHECK-NEXT:    20: br(142) <- lbl5.xyzw
; CHECK-NEXT:    21: endif(121)
; CHECK-NEXT:    22: label(143) <- lbl4.xyzw
; CHECK-NEXT:    23: mov(158) r8.x___:s32 <- r1.xxxx:s32
; CHECK-NEXT:    24: mov(158) r7.x___:s32 <- r8.xxxx:s32
; CHECK-NEXT:    25: br(142) <- lbl6.xyzw
; CHECK-NEXT:    26: label(143) <- lbl5.xyzw
; CHECK-NEXT:    27: mov(158) r9.x___:s32 <- r2.xxxx:s32
; CHECK-NEXT:    28: mov(158) r7.x___:s32 <- r9.xxxx:s32
; CHECK-NEXT:    29: br(142) <- lbl6.xyzw
; CHECK-NEXT:    30: label(143) <- lbl6.xyzw
; CHECK-NEXT:    31: mov(158) r0.x___:s32 <- r7.xxxx:s32
; CHECK-NEXT:    32: ret(124)
; CHECK-NEXT:    33: func(133) <- lbl2.xyzw
; CHECK-NEXT:    34: label(143) <- lbl7.xyzw
; CHECK-NEXT:    35: ret(124)
; Case values are unsigned immediates; the default's edge carries its copy.
; CHECK-LABEL: kernel cases
; CHECK-NEXT:     0: func(133) <- lbl-1.xyzw
; CHECK-NEXT:     1: label(143) <- lbl0.xyzw
; CHECK-NEXT:     2: switch(149) <- c0.xxxx
; CHECK-NEXT:     3: case(150) <- imm(0x00000000).xxxx
; CHECK-NEXT:     4: br(142) <- lbl1.xyzw
; CHECK-NEXT:     5: break(130)
; CHECK-NEXT:     6: case(150) <- imm(0x00000005).xxxx
; CHECK-NEXT:     7: br(142) <- lbl2.xyzw
; CHECK-NEXT:     8: break(130)
; CHECK-NEXT:     9: default(151)
; CHECK-NEXT:    10: mov(158) r1.x___:s32 <- c1.xxxx:s32
; CHECK-NEXT:    11: mov(158) r0.x___:s32 <- r1.xxxx:s32
; CHECK-NEXT:    12: br(142) <- lbl3.xyzw
; CHECK-NEXT:    13: break(130)
; CHECK-NEXT:    14: endswitch(152)
; CHECK-NEXT:    15: label(143) <- lbl1.xyzw
; CHECK-NEXT:    16: mov(158) r2.x___:s32 <- c2.xxxx:s32
; CHECK-NEXT:    17: mov(158) r0.x___:s32 <- r2.xxxx:s32
; CHECK-NEXT:    18: br(142) <- lbl3.xyzw
; CHECK-NEXT:    19: label(143) <- lbl2.xyzw
; CHECK-NEXT:    20: mov(158) r3.x___:s32 <- c1.xxxx:s32
; CHECK-NEXT:    21: mov(158) r0.x___:s32 <- r3.xxxx:s32
; CHECK-NEXT:    22: br(142) <- lbl3.xyzw
; CHECK-NEXT:    23: label(143) <- lbl3.xyzw
; CHECK-NEXT:    24: mov(158) r4.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT:    25: call(122) <- lbl4.xyzw
; CHECK-NEXT:    26: ret(124)
; CHECK-NEXT:    27: func(133) <- lbl4.xyzw
; CHECK-NEXT:    28: label(143) <- lbl5.xyzw
; CHECK-NEXT:    29: ret(124)
; The back edge exchanges x (r0) and y (r2): both incoming values go into
; temporaries first, then the temporaries go out, the second PHI's first.
; CHECK-LABEL: kernel swap
; CHECK-NEXT:     0: func(133) <- lbl-1.xyzw
; CHECK-NEXT:     1: label(143) <- lbl0.xyzw
; CHECK-NEXT:     2: mov(158) r1.x___:s32 <- c0.xxxx:s32
; CHECK-NEXT:     3: mov(158) r3.x___:s32 <- c1.xxxx:s32
; CHECK-NEXT:     4: mov(158) r2.x___:s32 <- r3.xxxx:s32
; CHECK-NEXT:     5: mov(158) r0.x___:s32 <- r1.xxxx:s32
; CHECK-NEXT:     6: br(142) <- lbl1.xyzw
; CHECK-NEXT:     7: label(143) <- lbl1.xyzw
; CHECK-NEXT:     8: if(148) <- c2.xxxx:s32
; CHECK-NEXT:     9: mov(158) r4.x___:s32 <- r2.xxxx:s32
; CHECK-NEXT:    10: mov(158) r5.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT:    11: mov(158) r2.x___:s32 <- r5.xxxx:s32
; CHECK-NEXT:    12: mov(158) r0.x___:s32 <- r4.xxxx:s32
; CHECK-NEXT:    13: br(142) <- lbl1.xyzw
; CHECK-NEXT:    14: else(120)
; CHECK-NEXT:    15: br(142) <- lbl2.xyzw
; CHECK-NEXT:    16: endif(121)
; CHECK-NEXT:    17: label(143) <- lbl2.xyzw
; CHECK-NEXT:    18: mov(158) r6.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT:    19: call(122) <- lbl3.xyzw
; CHECK-NEXT:    20: ret(124)
; CHECK-NEXT:    21: func(133) <- lbl3.xyzw
; CHECK-NEXT:    22: label(143) <- lbl4.xyzw
; CHECK-NEXT:    23: ret(124)
; CHECK: result: success


define i32 @pick(i32 %a, i32 %b, i1 %c) {
entry:
  br i1 %c, label %t, label %f
t:
  br label %join
f:
  br label %join
join:
  %p = phi i32 [ %a, %t ], [ %b, %f ]
  ret i32 %p
}

define void @sink(i32 %v) {
  ret void
}

define void @swap(i32 %a, i32 %b, i1 %c) {
entry:
  br label %loop
loop:
  %x = phi i32 [ %a, %entry ], [ %y, %loop ]
  %y = phi i32 [ %b, %entry ], [ %x, %loop ]
  br i1 %c, label %loop, label %exit
exit:
  call void @sink(i32 %x)
  ret void
}

define void @calls(i32 %a, i32 %b, i1 %c) {
entry:
  %r = call i32 @pick(i32 %a, i32 %b, i1 %c)
  %s = call i32 @pick(i32 %r, i32 %a, i1 %c)
  call void @sink(i32 %s)
  ret void
}

define void @cases(i32 %s, i32 %a, i32 %b) {
entry:
  switch i32 %s, label %d [ i32 0, label %c0
                            i32 5, label %c1 ]
c0:
  br label %d
c1:
  br label %d
d:
  %p = phi i32 [ %a, %entry ], [ %b, %c0 ], [ %a, %c1 ]
  call void @sink(i32 %p)
  ret void
}

!opencl.kernels = !{!0, !1, !2}
!opencl.ocl.version = !{!3}
!0 = !{void (i32, i32, i1)* @swap}
!1 = !{void (i32, i32, i1)* @calls}
!2 = !{void (i32, i32, i32)* @cases}
!3 = !{i32 1, i32 2}
