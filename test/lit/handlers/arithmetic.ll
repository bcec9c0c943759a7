; Binary operators, division and remainder: one opcode for signed, unsigned
; and float, the formats telling them apart; 64-bit integers one record per
; word pair, whose sources are both words of each operand.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @mul_zero(i32 %a, float %f) {
  %m = mul i32 %a, 0
  %g = fmul float %f, 0.0
  ret void
}

define void @xor_true(i1 %t, <2 x i1> %tv) {
  %n = xor i1 %t, true
  %nv = xor <2 x i1> %tv, <i1 true, i1 true>
  ret void
}

define void @ashr_narrow(i8 %c, i32 %a) {
  %s = ashr i8 %c, 2
  %w = ashr i32 %a, 2
  ret void
}

define void @word_pairs(i64 %x, i64 %y) {
  %add = add i64 %x, %y
  %sub = sub i64 %x, %y
  %mul = mul i64 %x, %y
  %shl = shl i64 %x, %y
  %lshr = lshr i64 %x, %y
  %ashr = ashr i64 %x, %y
  %and = and i64 %x, %y
  %or = or i64 %x, %y
  %xor = xor i64 %x, %y
  %sdiv = sdiv i64 %x, %y
  %udiv = udiv i64 %x, %y
  %srem = srem i64 %x, %y
  %urem = urem i64 %x, %y
  ret void
}

define void @division(i32 %a, i32 %b, i16 %h, i16 %k) {
  %q = udiv i32 %a, %b
  %r = urem i16 %h, %k
  ret void
}

define void @fdiv_forms(float %f, float %g, half %e) {
  %plain = fdiv float %f, %g
  %arcp = fdiv arcp float %f, %g
  %half = fdiv half %e, %e
  ret void
}

define void @fneg_freeze(float %f, i32 %a) {
  %n = fneg float %f
  %z = freeze i32 %a
  %u = add i32 %z, 1
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3, !4, !5, !6}
!opencl.ocl.version = !{!7}
!0 = !{void (i32, float)* @mul_zero}
!1 = !{void (i1, <2 x i1>)* @xor_true}
!2 = !{void (i8, i32)* @ashr_narrow}
!3 = !{void (i64, i64)* @word_pairs}
!4 = !{void (i32, i32, i16, i16)* @division}
!5 = !{void (float, float, half)* @fdiv_forms}
!6 = !{void (float, i32)* @fneg_freeze}
!7 = !{i32 1, i32 2}

; CHECK-LABEL: kernel ashr_narrow
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- c0.xxxx:s8
; CHECK-NEXT: 3: ashr(64) r0.x___ <- r1.xxxx, imm(0x00000002).xxxx
; CHECK-NEXT: 4: ashr(64) r2.x___ <- c1.xxxx, imm(0x00000002).xxxx
; CHECK-NEXT: 5: ret(124)
; CHECK-LABEL: kernel division
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: div(58) r0.x___:u32 <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 3: mov(158) r2.x___:u32 <- c2.xxxx:u16
; CHECK-NEXT: 4: mov(158) r3.x___:u32 <- c3.xxxx:u16
; CHECK-NEXT: 5: divrem(177) r4.x___:u32, r5.x___:u32 <- r2.xxxx:u32, r3.xxxx:u32
; CHECK-NEXT: 6: mov(158) r1.x___:u16 <- r5.xxxx:u32
; CHECK-NEXT: 7: ret(124)
; CHECK-LABEL: kernel fdiv_forms
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: rcp(10) r0.x___:f32 <- c1.xxxx:f32
; CHECK-NEXT: 3: abs(28) r1.x___:f32 <- r0.xxxx:f32
; CHECK-NEXT: 4: if(148) <- r1.xxxx:f32
; CHECK-NEXT: 5: mul(4) r0.x___:f32 <- c0.xxxx:f32, r0.xxxx:f32
; CHECK-NEXT: 6: else(120)
; CHECK-NEXT: 7: mul(4) r1.x___:f32 <- c0.xxxx:f32, imm(0x3E800000).xxxx:f32
; CHECK-NEXT: 8: mul(4) r0.x___:f32 <- c1.xxxx:f32, imm(0x3E800000).xxxx:f32
; CHECK-NEXT: 9: rcp(10) r0.x___:f32 <- r0.xxxx:f32
; CHECK-NEXT: 10: mul(4) r0.x___:f32 <- r0.xxxx:f32, r1.xxxx:f32
; CHECK-NEXT: 11: endif(121)
; CHECK-NEXT: 12: rcp(10) r2.x___:f32 <- c1.xxxx:f32
; CHECK-NEXT: 13: mul(4) r2.x___:f32 <- c0.xxxx:f32, r2.xxxx:f32
; CHECK-NEXT: 14: rcp(10) r3.x___:f16 <- c2.xxxx:f16
; CHECK-NEXT: 15: mul(4) r3.x___:f16 <- c2.xxxx:f16, r3.xxxx:f16
; CHECK-NEXT: 16: ret(124)
; CHECK-LABEL: kernel fneg_freeze
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.x___:f32 <- c0.xxxx:f32{m=0x08}
; CHECK-NEXT: 3: add(0) r1.x___:s32 <- c1.xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT: 4: ret(124)
; CHECK-LABEL: kernel mul_zero
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.x___:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 3: mul(4) r1.x___:f32 <- c1.xxxx:f32, imm(0x00000000).xxxx:f32
; CHECK-NEXT: 4: ret(124)
; CHECK-LABEL: kernel word_pairs
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: add64(2) r0.x___:s32, r0._y__:s32 <- c0.xxxx:s32, c0.yyyy:s32, c1.xxxx:s32, c1.yyyy:s32
; CHECK-NEXT: 3: sub64(246) r1.x___:s32, r1._y__:s32 <- c0.xxxx:s32, c0.yyyy:s32, c1.xxxx:s32, c1.yyyy:s32
; CHECK-NEXT: 4: mul64(245) r2.x___:s32, r2._y__:s32 <- c0.xxxx:s32, c0.yyyy:s32, c1.xxxx:s32, c1.yyyy:s32
; CHECK-NEXT: 5: shl64(248) r3.x___, r3._y__ <- c0.xxxx, c0.yyyy, c1.xxxx, c1.yyyy
; CHECK-NEXT: 6: lshr64(247) r4.x___, r4._y__ <- c0.xxxx, c0.yyyy, c1.xxxx, c1.yyyy
; CHECK-NEXT: 7: ashr64(249) r5.x___, r5._y__ <- c0.xxxx, c0.yyyy, c1.xxxx, c1.yyyy
; CHECK-NEXT: 8: and(62) r6.xy__ <- c0.xyxy, c1.xyxy
; CHECK-NEXT: 9: or(66) r7.xy__ <- c0.xyxy, c1.xyxy
; CHECK-NEXT: 10: xor(68) r8.xy__ <- c0.xyxy, c1.xyxy
; CHECK-NEXT: 11: div64(250) r9.x___:s32, r9._y__:s32 <- c0.xxxx:s32, c0.yyyy:s32, c1.xxxx:s32, c1.yyyy:s32
; CHECK-NEXT: 12: div64(250) r10.x___:u32, r10._y__:u32 <- c0.xxxx:u32, c0.yyyy:u32, c1.xxxx:u32, c1.yyyy:u32
; CHECK-NEXT: 13: rem64(251) r11.x___:s32, r11._y__:s32 <- c0.xxxx:s32, c0.yyyy:s32, c1.xxxx:s32, c1.yyyy:s32
; CHECK-NEXT: 14: rem64(251) r12.x___:u32, r12._y__:u32 <- c0.xxxx:u32, c0.yyyy:u32, c1.xxxx:u32, c1.yyyy:u32
; CHECK-NEXT: 15: ret(124)
; CHECK-LABEL: kernel xor_true
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: select(56) r0.x___:s32 <- c0.xxxx:s32, imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 3: xor(68) r1.xy__ <- c1.xyxy, imm(0x00000001).xxxx
; CHECK-NEXT: 4: ret(124)
