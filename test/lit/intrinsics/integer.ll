; The integer arithmetic intrinsics at each width. Overflow bits come from
; the carry only where the carry means overflow; a borrow is a comparison and
; a signed overflow is read from the sign bits.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @overflow(i32 %a, i32 %b) {
  %sadd = call {i32, i1} @llvm.sadd.with.overflow.i32(i32 %a, i32 %b)
  %uadd = call {i32, i1} @llvm.uadd.with.overflow.i32(i32 %a, i32 %b)
  %ssub = call {i32, i1} @llvm.ssub.with.overflow.i32(i32 %a, i32 %b)
  %usub = call {i32, i1} @llvm.usub.with.overflow.i32(i32 %a, i32 %b)
  %smul = call {i32, i1} @llvm.smul.with.overflow.i32(i32 %a, i32 %b)
  %umul = call {i32, i1} @llvm.umul.with.overflow.i32(i32 %a, i32 %b)
  %after = add i32 %b, 1
  ret void
}

define void @overflow_widths(i8 %a, i8 %b, i16 %h, i16 %k, i64 %w, i64 %x) {
  %umul8 = call {i8, i1} @llvm.umul.with.overflow.i8(i8 %a, i8 %b)
  %ssub16 = call {i16, i1} @llvm.ssub.with.overflow.i16(i16 %h, i16 %k)
  %sadd64 = call {i64, i1} @llvm.sadd.with.overflow.i64(i64 %w, i64 %x)
  %uadd64 = call {i64, i1} @llvm.uadd.with.overflow.i64(i64 %w, i64 %x)
  %usub64 = call {i64, i1} @llvm.usub.with.overflow.i64(i64 %w, i64 %x)
  %smul64 = call {i64, i1} @llvm.smul.with.overflow.i64(i64 %w, i64 %x)
  %umul64 = call {i64, i1} @llvm.umul.with.overflow.i64(i64 %w, i64 %x)
  ret void
}

define void @halves(i32 %a, i32 %b, i16 %h, i16 %k, i8 %c, i8 %d, i64 %w, i64 %x) {
  %addhi = call i32 @llvm.zrc.addhi.i32(i32 %a, i32 %b)
  %uaddlo = call i32 @llvm.zrc.uaddlo.i32(i32 %a, i32 %b)
  %subhi = call i32 @llvm.zrc.subhi.i32(i32 %a, i32 %b)
  %usublo = call i32 @llvm.zrc.usublo.i32(i32 %a, i32 %b)
  %addhi16 = call i16 @llvm.zrc.addhi.i16(i16 %h, i16 %k)
  %usubhi8 = call i8 @llvm.zrc.usubhi.i8(i8 %c, i8 %d)
  %addlo8 = call i8 @llvm.zrc.addlo.i8(i8 %c, i8 %d)
  %addhi64 = call i64 @llvm.zrc.addhi.i64(i64 %w, i64 %x)
  %subhi64 = call i64 @llvm.zrc.subhi.i64(i64 %w, i64 %x)
  %sublo64 = call i64 @llvm.zrc.sublo.i64(i64 %w, i64 %x)
  ret void
}

define void @products(i32 %a, i32 %b, i32 %e, i16 %h, i16 %k, i8 %c, i8 %d, i64 %w, i64 %x, i64 %y) {
  %mulhi = call i32 @llvm.zrc.mulhi.i32(i32 %a, i32 %b)
  %umullo = call i32 @llvm.zrc.umullo.i32(i32 %a, i32 %b)
  %mulhi16 = call i16 @llvm.zrc.mulhi.i16(i16 %h, i16 %k)
  %mulhi8 = call i8 @llvm.zrc.mulhi.i8(i8 %c, i8 %d)
  %umulhi64 = call i64 @llvm.zrc.umulhi.i64(i64 %w, i64 %x)
  %madhi = call i32 @llvm.zrc.madhi.i32(i32 %a, i32 %b, i32 %e)
  %madlo = call i32 @llvm.zrc.madlo.i32(i32 %a, i32 %b, i32 %e)
  %umadhi16 = call i16 @llvm.zrc.umadhi.i16(i16 %h, i16 %k, i16 %h)
  %madlo8 = call i8 @llvm.zrc.madlo.i8(i8 %c, i8 %d, i8 %c)
  %madlo64 = call i64 @llvm.zrc.madlo.i64(i64 %w, i64 %x, i64 %y)
  %madhi64 = call i64 @llvm.zrc.madhi.i64(i64 %w, i64 %x, i64 %y)
  ret void
}

define void @saturation(i32 %a, i32 %b, i8 %c, i8 %d, float %f, float %g) {
  %addsat = call i8 @llvm.zrc.addsat.i8(i8 %c, i8 %d)
  %usubsat = call i32 @llvm.zrc.usubsat.i32(i32 %a, i32 %b)
  %fsat = call float @llvm.zrc.addsat.f32(float %f, float %g)
  %madsat = call i32 @llvm.zrc.madsat.i32(i32 %a, i32 %b, i32 %a)
  ret void
}

define void @order(i32 %a, i32 %b, i16 %h, i16 %k, i64 %w, i64 %x, <2 x i64> %v, <2 x i64> %u) {
  %max = call i32 @llvm.zrc.max.i32(i32 %a, i32 %b)
  %umin16 = call i16 @llvm.zrc.umin.i16(i16 %h, i16 %k)
  %max64 = call i64 @llvm.zrc.max.i64(i64 %w, i64 %x)
  %umin64 = call <2 x i64> @llvm.zrc.umin.v2i64(<2 x i64> %v, <2 x i64> %u)
  %abs = call i32 @llvm.zrc.abs.i32(i32 %a)
  %abs64 = call i64 @llvm.zrc.abs.i64(i64 %w)
  ret void
}

define void @rotate(i32 %a, i32 %b, i16 %h, i16 %k, i8 %c, i8 %d, i64 %w, i64 %x) {
  %r32 = call i32 @llvm.zrc.rotl.i32(i32 %a, i32 %b)
  %r16 = call i16 @llvm.zrc.rotl.i16(i16 %h, i16 %k)
  %r8 = call i8 @llvm.zrc.rotl.i8(i8 %c, i8 %d)
  %r64 = call i64 @llvm.zrc.rotl.i64(i64 %w, i64 %x)
  ret void
}

declare {i32, i1} @llvm.sadd.with.overflow.i32(i32, i32)
declare {i32, i1} @llvm.uadd.with.overflow.i32(i32, i32)
declare {i32, i1} @llvm.ssub.with.overflow.i32(i32, i32)
declare {i32, i1} @llvm.usub.with.overflow.i32(i32, i32)
declare {i32, i1} @llvm.smul.with.overflow.i32(i32, i32)
declare {i32, i1} @llvm.umul.with.overflow.i32(i32, i32)
declare {i8, i1} @llvm.umul.with.overflow.i8(i8, i8)
declare {i16, i1} @llvm.ssub.with.overflow.i16(i16, i16)
declare {i64, i1} @llvm.sadd.with.overflow.i64(i64, i64)
declare {i64, i1} @llvm.uadd.with.overflow.i64(i64, i64)
declare {i64, i1} @llvm.usub.with.overflow.i64(i64, i64)
declare {i64, i1} @llvm.smul.with.overflow.i64(i64, i64)
declare {i64, i1} @llvm.umul.with.overflow.i64(i64, i64)
declare i32 @llvm.zrc.addhi.i32(i32, i32)
declare i32 @llvm.zrc.uaddlo.i32(i32, i32)
declare i32 @llvm.zrc.subhi.i32(i32, i32)
declare i32 @llvm.zrc.usublo.i32(i32, i32)
declare i16 @llvm.zrc.addhi.i16(i16, i16)
declare i8 @llvm.zrc.usubhi.i8(i8, i8)
declare i8 @llvm.zrc.addlo.i8(i8, i8)
declare i64 @llvm.zrc.addhi.i64(i64, i64)
declare i64 @llvm.zrc.subhi.i64(i64, i64)
declare i64 @llvm.zrc.sublo.i64(i64, i64)
declare i32 @llvm.zrc.mulhi.i32(i32, i32)
declare i32 @llvm.zrc.umullo.i32(i32, i32)
declare i16 @llvm.zrc.mulhi.i16(i16, i16)
declare i8 @llvm.zrc.mulhi.i8(i8, i8)
declare i64 @llvm.zrc.umulhi.i64(i64, i64)
declare i32 @llvm.zrc.madhi.i32(i32, i32, i32)
declare i32 @llvm.zrc.madlo.i32(i32, i32, i32)
declare i16 @llvm.zrc.umadhi.i16(i16, i16, i16)
declare i8 @llvm.zrc.madlo.i8(i8, i8, i8)
declare i64 @llvm.zrc.madlo.i64(i64, i64, i64)
declare i64 @llvm.zrc.madhi.i64(i64, i64, i64)
declare i8 @llvm.zrc.addsat.i8(i8, i8)
declare i32 @llvm.zrc.usubsat.i32(i32, i32)
declare float @llvm.zrc.addsat.f32(float, float)
declare i32 @llvm.zrc.madsat.i32(i32, i32, i32)
declare i32 @llvm.zrc.max.i32(i32, i32)
declare i16 @llvm.zrc.umin.i16(i16, i16)
declare i64 @llvm.zrc.max.i64(i64, i64)
declare <2 x i64> @llvm.zrc.umin.v2i64(<2 x i64>, <2 x i64>)
declare i32 @llvm.zrc.abs.i32(i32)
declare i64 @llvm.zrc.abs.i64(i64)
declare i32 @llvm.zrc.rotl.i32(i32, i32)
declare i16 @llvm.zrc.rotl.i16(i16, i16)
declare i8 @llvm.zrc.rotl.i8(i8, i8)
declare i64 @llvm.zrc.rotl.i64(i64, i64)

!opencl.kernels = !{!0, !1, !2, !3, !4, !5, !6}
!opencl.ocl.version = !{!7}
!0 = !{void (i32, i32)* @overflow}
!1 = !{void (i32, i32, i16, i16, i8, i8, i64, i64)* @halves}
!2 = !{void (i32, i32, i32, i16, i16, i8, i8, i64, i64, i64)* @products}
!3 = !{void (i32, i32, i8, i8, float, float)* @saturation}
!4 = !{void (i32, i32, i16, i16, i64, i64, <2 x i64>, <2 x i64>)* @order}
!5 = !{void (i32, i32, i16, i16, i8, i8, i64, i64)* @rotate}
!6 = !{void (i8, i8, i16, i16, i64, i64)* @overflow_widths}
!7 = !{i32 1, i32 2}
; CHECK-LABEL: kernel halves
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: add.carry(190) r1.x___:s32, r0.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 3: add.carry(190) r2.x___:u32, r3.x___:u32 <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 4: lt(54) r4.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 5: mov(158) r7.x___:u32 <- c1.xxxx:u32{m=0x08}
; CHECK-NEXT: 6: add.carry(190) r5.x___:u32, r6.x___:u32 <- c0.xxxx:u32, r7.xxxx:u32
; CHECK-NEXT: 7: mov(158) r9.x___:s32 <- c2.xxxx:s16
; CHECK-NEXT: 8: mov(158) r10.x___:s32 <- c3.xxxx:s16
; CHECK-NEXT: 9: add(0) r9.x___:s32 <- r9.xxxx:s32, r10.xxxx:s32
; CHECK-NEXT: 10: lshr(67) r8.x___ <- r9.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 11: mov(158) r12.x___:u32 <- c4.xxxx:u8
; CHECK-NEXT: 12: mov(158) r13.x___:u32 <- c5.xxxx:u8
; CHECK-NEXT: 13: sub(3) r12.x___:u32 <- r12.xxxx:u32, r13.xxxx:u32
; CHECK-NEXT: 14: lshr(67) r11.x___ <- r12.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 15: mov(158) r15.x___:s8 <- c4.xxxx:s8
; CHECK-NEXT: 16: mov(158) r16.x___:s8 <- c5.xxxx:s8
; CHECK-NEXT: 17: add(0) r14.x___:s8 <- r15.xxxx:s8, r16.xxxx:s8
; CHECK-NEXT: 18: addhi64(262) r17.x___:s32, r17._y__:s32 <- c6.xxxx:s32, c6.yyyy:s32, c7.xxxx:s32, c7.yyyy:s32
; CHECK-NEXT: 19: lt64(260) r18.x___:s32 <- c6.xxxx:s32, c6.yyyy:s32, c7.xxxx:s32, c7.yyyy:s32
; CHECK-NEXT: 20: mov(158) r18._y__:s32 <- r18.xxxx:s32
; CHECK-NEXT: 21: sub64(246) r19.x___:s32, r19._y__:s32 <- c6.xxxx:s32, c6.yyyy:s32, c7.xxxx:s32, c7.yyyy:s32
; CHECK-NEXT: 22: ret(124)
; CHECK-LABEL: kernel order
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: max(25) r0.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 3: min(24) r1.x___:u16 <- c2.xxxx:u16, c3.xxxx:u16
; CHECK-NEXT: 4: lt64(260) r3.x___:s32 <- c4.xxxx:s32, c4.yyyy:s32, c5.xxxx:s32, c5.yyyy:s32
; CHECK-NEXT: 5: select(56) r2.x___:s32 <- r3.xxxx:s32, c5.xxxx:s32, c4.xxxx:s32
; CHECK-NEXT: 6: select(56) r2._y__:s32 <- r3.xxxx:s32, c5.yyyy:s32, c4.yyyy:s32
; CHECK-NEXT: 7: lt64(260) r5.x___:u32 <- c6.xxxx:u32, c6.yyyy:u32, c7.xxxx:u32, c7.yyyy:u32
; CHECK-NEXT: 8: select(56) r4.x___:u32 <- r5.xxxx:u32, c6.xxxx:u32, c7.xxxx:u32
; CHECK-NEXT: 9: select(56) r4._y__:u32 <- r5.xxxx:u32, c6.yyyy:u32, c7.yyyy:u32
; CHECK-NEXT: 10: lt64(260) r5.x___:u32 <- c6.zzzz:u32, c6.wwww:u32, c7.zzzz:u32, c7.wwww:u32
; CHECK-NEXT: 11: select(56) r4.__z_:u32 <- r5.xxxx:u32, c6.zzzz:u32, c7.zzzz:u32
; CHECK-NEXT: 12: select(56) r4.___w:u32 <- r5.xxxx:u32, c6.wwww:u32, c7.wwww:u32
; CHECK-NEXT: 13: abs(28) r6.x___:s32 <- c0.xxxx:s32
; CHECK-NEXT: 14: abs64(252) r7.x___:s32, r7._y__:s32 <- c4.xxxx:s32, c4.yyyy:s32
; CHECK-NEXT: 15: ret(124)
; CHECK-LABEL: kernel overflow
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: add(0) r0.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 3: xor(68) r1.x___ <- c0.xxxx, r0.xxxx
; CHECK-NEXT: 4: xor(68) r2.x___ <- c1.xxxx, r0.xxxx
; CHECK-NEXT: 5: and(62) r1.x___ <- r1.xxxx, r2.xxxx
; CHECK-NEXT: 6: lshr(67) r0._y__ <- r1.xxxx, imm(0x0000001F).xxxx
; CHECK-NEXT: 7: select(56) r0._y__:s32 <- r0.yyyy:s32, imm(0x00000001).xxxx:s32, imm(0x00000000).xxxx:s32
; CHECK-NEXT: 8: add.carry(190) r3.x___:u32, r3._y__:u32 <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 9: select(56) r3._y__:u32 <- r3.yyyy:u32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 10: sub(3) r4.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 11: xor(68) r5.x___ <- c0.xxxx, r4.xxxx
; CHECK-NEXT: 12: xor(68) r6.x___ <- c0.xxxx, c1.xxxx
; CHECK-NEXT: 13: and(62) r5.x___ <- r5.xxxx, r6.xxxx
; CHECK-NEXT: 14: lshr(67) r4._y__ <- r5.xxxx, imm(0x0000001F).xxxx
; CHECK-NEXT: 15: select(56) r4._y__:s32 <- r4.yyyy:s32, imm(0x00000001).xxxx:s32, imm(0x00000000).xxxx:s32
; CHECK-NEXT: 16: sub(3) r7.x___:u32 <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 17: lt(54) r7._y__:u32 <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 18: select(56) r7._y__:u32 <- r7.yyyy:u32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 19: mul.wide(176) r8.x___:s32, r9.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 20: ashr(64) r10.x___ <- r8.xxxx, imm(0x0000001F).xxxx
; CHECK-NEXT: 21: ne(55) r8._y__:s32 <- r9.xxxx:s32, r10.xxxx:s32
; CHECK-NEXT: 22: select(56) r8._y__:s32 <- r8.yyyy:s32, imm(0x00000001).xxxx:s32, imm(0x00000000).xxxx:s32
; CHECK-NEXT: 23: mul.wide(176) r11.x___:u32, r11._y__:u32 <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 24: select(56) r11._y__:u32 <- r11.yyyy:u32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 25: add(0) r12.x___:s32 <- c1.xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT: 26: ret(124)
; CHECK-LABEL: kernel overflow_widths
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r1.x___:u32 <- c0.xxxx:u8
; CHECK-NEXT: 3: mov(158) r2.x___:u32 <- c1.xxxx:u8
; CHECK-NEXT: 4: mul(4) r3.x___:u32 <- r1.xxxx:u32, r2.xxxx:u32
; CHECK-NEXT: 5: mov(158) r4.x___:u8 <- r3.xxxx:u32
; CHECK-NEXT: 6: mov(158) r0.x___:u8 <- r4.xxxx:u8
; CHECK-NEXT: 7: ne(55) r0._y__:u8 <- r4.xxxx:u8, r3.xxxx:u32
; CHECK-NEXT: 8: select(56) r0._y__:u8 <- r0.yyyy:u8, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 9: mov(158) r6.x___:s32 <- c2.xxxx:s16
; CHECK-NEXT: 10: mov(158) r7.x___:s32 <- c3.xxxx:s16
; CHECK-NEXT: 11: sub(3) r8.x___:s32 <- r6.xxxx:s32, r7.xxxx:s32
; CHECK-NEXT: 12: mov(158) r9.x___:s16 <- r8.xxxx:s32
; CHECK-NEXT: 13: mov(158) r5.x___:s16 <- r9.xxxx:s16
; CHECK-NEXT: 14: ne(55) r5._y__:s16 <- r9.xxxx:s16, r8.xxxx:s32
; CHECK-NEXT: 15: select(56) r5._y__:s16 <- r5.yyyy:s16, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 16: add64(2) r10.x___:s32, r10._y__:s32 <- c4.xxxx:s32, c4.yyyy:s32, c5.xxxx:s32, c5.yyyy:s32
; CHECK-NEXT: 17: xor(68) r11.x___ <- c4.yyyy, r10.yyyy
; CHECK-NEXT: 18: xor(68) r12.x___ <- c5.yyyy, r10.yyyy
; CHECK-NEXT: 19: and(62) r11.x___ <- r11.xxxx, r12.xxxx
; CHECK-NEXT: 20: lshr(67) r10.__z_ <- r11.xxxx, imm(0x0000001F).xxxx
; CHECK-NEXT: 21: select(56) r10.__z_:s32 <- r10.zzzz:s32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 22: add64(2) r13.x___:u32, r13._y__:u32 <- c4.xxxx:u32, c4.yyyy:u32, c5.xxxx:u32, c5.yyyy:u32
; CHECK-NEXT: 23: lt64(260) r13.__z_:u32 <- r13.xxxx:u32, r13.yyyy:u32, c4.xxxx:u32, c4.yyyy:u32
; CHECK-NEXT: 24: select(56) r13.__z_:u32 <- r13.zzzz:u32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 25: sub64(246) r14.x___:u32, r14._y__:u32 <- c4.xxxx:u32, c4.yyyy:u32, c5.xxxx:u32, c5.yyyy:u32
; CHECK-NEXT: 26: lt64(260) r14.__z_:u32 <- c4.xxxx:u32, c4.yyyy:u32, c5.xxxx:u32, c5.yyyy:u32
; CHECK-NEXT: 27: select(56) r14.__z_:u32 <- r14.zzzz:u32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 28: mul64(245) r15.x___:s32, r15._y__:s32 <- c4.xxxx:s32, c4.yyyy:s32, c5.xxxx:s32, c5.yyyy:s32
; CHECK-NEXT: 29: mulhi64(255) r16.x___:s32, r16._y__:s32 <- c4.xxxx:s32, c4.yyyy:s32, c5.xxxx:s32, c5.yyyy:s32
; CHECK-NEXT: 30: ashr(64) r17.x___ <- r15.yyyy, imm(0x0000001F).xxxx
; CHECK-NEXT: 31: xor(68) r18.x___ <- r16.xxxx, r17.xxxx
; CHECK-NEXT: 32: xor(68) r19.x___ <- r16.yyyy, r17.xxxx
; CHECK-NEXT: 33: or(66) r15.__z_ <- r18.xxxx, r19.xxxx
; CHECK-NEXT: 34: select(56) r15.__z_:s32 <- r15.zzzz:s32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 35: mul64(245) r20.x___:u32, r20._y__:u32 <- c4.xxxx:u32, c4.yyyy:u32, c5.xxxx:u32, c5.yyyy:u32
; CHECK-NEXT: 36: mulhi64(255) r21.x___:u32, r21._y__:u32 <- c4.xxxx:u32, c4.yyyy:u32, c5.xxxx:u32, c5.yyyy:u32
; CHECK-NEXT: 37: xor(68) r22.x___ <- r21.xxxx, imm(0x00000000).xxxx
; CHECK-NEXT: 38: xor(68) r23.x___ <- r21.yyyy, imm(0x00000000).xxxx
; CHECK-NEXT: 39: or(66) r20.__z_ <- r22.xxxx, r23.xxxx
; CHECK-NEXT: 40: select(56) r20.__z_:u32 <- r20.zzzz:u32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 41: ret(124)
; CHECK-LABEL: kernel products
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mul.wide(176) r1.x___:s32, r0.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 3: mul(4) r2.x___:u32 <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 4: mov(158) r4.x___:s32 <- c3.xxxx:s16
; CHECK-NEXT: 5: mov(158) r5.x___:s32 <- c4.xxxx:s16
; CHECK-NEXT: 6: mul(4) r4.x___:s32 <- r4.xxxx:s32, r5.xxxx:s32
; CHECK-NEXT: 7: lshr(67) r3.x___ <- r4.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 8: mov(158) r7.x___:s16 <- c5.xxxx:s8
; CHECK-NEXT: 9: mov(158) r8.x___:s16 <- c6.xxxx:s8
; CHECK-NEXT: 10: mul(4) r7.x___:s16 <- r7.xxxx:s16, r8.xxxx:s16
; CHECK-NEXT: 11: lshr(67) r6.x___ <- r7.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 12: mulhi64(255) r9.x___:u32, r9._y__:u32 <- c7.xxxx:u32, c7.yyyy:u32, c8.xxxx:u32, c8.yyyy:u32
; CHECK-NEXT: 13: mad.wide(191) r11.x___:s32, r10.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32, c2.xxxx:s32
; CHECK-NEXT: 14: mad(5) r12.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32, c2.xxxx:s32
; CHECK-NEXT: 15: mov(158) r14.x___:u32 <- c3.xxxx:u16
; CHECK-NEXT: 16: mov(158) r15.x___:u32 <- c4.xxxx:u16
; CHECK-NEXT: 17: mov(158) r16.x___:u32 <- c3.xxxx:u16
; CHECK-NEXT: 18: mad(5) r14.x___:u32 <- r14.xxxx:u32, r15.xxxx:u32, r16.xxxx:u32
; CHECK-NEXT: 19: lshr(67) r13.x___ <- r14.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 20: mov(158) r18.x___:s16 <- c5.xxxx:s8
; CHECK-NEXT: 21: mov(158) r19.x___:s16 <- c6.xxxx:s8
; CHECK-NEXT: 22: mov(158) r20.x___:s16 <- c5.xxxx:s8
; CHECK-NEXT: 23: mad(5) r17.x___:s8 <- r18.xxxx:s16, r19.xxxx:s16, r20.xxxx:s16
; CHECK-NEXT: 24: mul64(245) r22.x___:s32, r22._y__:s32 <- c7.xxxx:s32, c7.yyyy:s32, c8.xxxx:s32, c8.yyyy:s32
; CHECK-NEXT: 25: add64(2) r21.x___:s32, r21._y__:s32 <- r22.xxxx:s32, r22.yyyy:s32, c9.xxxx:s32, c9.yyyy:s32
; CHECK-NEXT: 26: mul64(245) r24.x___:u32, r24._y__:u32 <- c7.xxxx:s32, c7.yyyy:s32, c8.xxxx:s32, c8.yyyy:s32
; CHECK-NEXT: 27: mulhi64(255) r24.__z_:u32, r24.___w:u32 <- c7.xxxx:s32, c7.yyyy:s32, c8.xxxx:s32, c8.yyyy:s32
; CHECK-NEXT: 28: mov(158) r26.x___:u32 <- c9.xxxx:s32
; CHECK-NEXT: 29: mov(158) r26._y__:u32 <- c9.yyyy:s32
; CHECK-NEXT: 30: and(62) r30.x___ <- r26.yyyy, imm(0x80000000).xxxx
; CHECK-NEXT: 31: select(56) r26.__z_:u32 <- r30.xxxx:u32, imm(0xFFFFFFFF).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 32: select(56) r26.___w:u32 <- r30.xxxx:u32, imm(0xFFFFFFFF).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 33: mov(158) r31.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 34: add.carry(190) r32.x___:u32, r33.x___:u32 <- r24.xxxx:u32, r26.xxxx:u32
; CHECK-NEXT: 35: add.carry(190) r32.x___:u32, r34.x___:u32 <- r32.xxxx:u32, r31.xxxx:u32
; CHECK-NEXT: 36: add(0) r31.x___:u32 <- r33.xxxx:u32, r34.xxxx:u32
; CHECK-NEXT: 37: mov(158) r28.x___:u32 <- r32.xxxx:u32
; CHECK-NEXT: 38: add.carry(190) r32.x___:u32, r33.x___:u32 <- r24.yyyy:u32, r26.yyyy:u32
; CHECK-NEXT: 39: add.carry(190) r32.x___:u32, r34.x___:u32 <- r32.xxxx:u32, r31.xxxx:u32
; CHECK-NEXT: 40: add(0) r31.x___:u32 <- r33.xxxx:u32, r34.xxxx:u32
; CHECK-NEXT: 41: mov(158) r28._y__:u32 <- r32.xxxx:u32
; CHECK-NEXT: 42: add.carry(190) r32.x___:u32, r33.x___:u32 <- r24.zzzz:u32, r26.zzzz:u32
; CHECK-NEXT: 43: add.carry(190) r32.x___:u32, r34.x___:u32 <- r32.xxxx:u32, r31.xxxx:u32
; CHECK-NEXT: 44: add(0) r31.x___:u32 <- r33.xxxx:u32, r34.xxxx:u32
; CHECK-NEXT: 45: mov(158) r28.__z_:u32 <- r32.xxxx:u32
; CHECK-NEXT: 46: add.carry(190) r32.x___:u32, r33.x___:u32 <- r24.wwww:u32, r26.wwww:u32
; CHECK-NEXT: 47: add.carry(190) r32.x___:u32, r34.x___:u32 <- r32.xxxx:u32, r31.xxxx:u32
; CHECK-NEXT: 48: add(0) r31.x___:u32 <- r33.xxxx:u32, r34.xxxx:u32
; CHECK-NEXT: 49: mov(158) r28.___w:u32 <- r32.xxxx:u32
; CHECK-NEXT: 50: mov(158) r23.x___:s32 <- r28.zzzz:u32
; CHECK-NEXT: 51: mov(158) r23._y__:s32 <- r28.wwww:u32
; CHECK-NEXT: 52: ret(124)
; CHECK-LABEL: kernel rotate
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.x___:s32 <- c1.xxxx:s32
; CHECK-NEXT: 3: rotl(69) r0.x___:s32 <- c0.xxxx:s32, r0.xxxx:s32
; CHECK-NEXT: 4: and(62) r1.x___ <- c3.xxxx, imm(0x0000000F).xxxx
; CHECK-NEXT: 5: rotl(69) r1.x___:s16 <- c2.xxxx:s16, r1.xxxx:s16
; CHECK-NEXT: 6: and(62) r1.x___ <- r1.xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 7: and(62) r2.x___ <- c5.xxxx, imm(0x00000007).xxxx
; CHECK-NEXT: 8: rotl(69) r2.x___:s8 <- c4.xxxx:s8, r2.xxxx:s8
; CHECK-NEXT: 9: and(62) r2.x___ <- r2.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 10: rotl64(254) r3.x___, r3._y__ <- c6.xxxx, c6.yyyy, c7.xxxx, c7.yyyy
; CHECK-NEXT: 11: ret(124)
; CHECK-LABEL: kernel saturation
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: add(0) r0.x___:s8{m=0x03} <- c2.xxxx:s8, c3.xxxx:s8
; CHECK-NEXT: 3: sub(3) r1.x___:u32{m=0x03} <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 4: add(0) r2.x___:f32{m=0x01} <- c4.xxxx:f32, c5.xxxx:f32
; CHECK-NEXT: 5: mad(5) r3.x___:s32{m=0x03} <- c0.xxxx:s32, c1.xxxx:s32, c0.xxxx:s32
; CHECK-NEXT: 6: ret(124)
