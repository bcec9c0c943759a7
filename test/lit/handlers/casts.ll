; Casts: between 32-bit and narrower values a copy whose formats convert
; (158 truncates, 159 rounds to nearest even); 64-bit integers by word
; sequences; pointer casts keep offsets and tags.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @integer_casts(i32 %a, i1 %t, i64 %x, i32 addrspace(1)* %o,
                           i64 addrspace(1)* %o64) {
  %sh = lshr i32 %a, 24
  %b = trunc i32 %sh to i8
  %bw = zext i8 %b to i32
  store i32 %bw, i32 addrspace(1)* %o
  %h = trunc i32 %a to i16
  %hw = sext i16 %h to i32
  store i32 %hw, i32 addrspace(1)* %o
  %st = sext i1 %t to i32
  store i32 %st, i32 addrspace(1)* %o
  %zt = zext i1 %t to i32
  store i32 %zt, i32 addrspace(1)* %o
  %s64 = sext i32 %a to i64
  store i64 %s64, i64 addrspace(1)* %o64
  %z64 = zext i32 %a to i64
  store i64 %z64, i64 addrspace(1)* %o64
  %lo = trunc i64 %x to i32
  store i32 %lo, i32 addrspace(1)* %o
  ret void
}

define void @float_casts(float %f, i32 %a, half %e, float addrspace(1)* %of,
                         i32 addrspace(1)* %oi, half addrspace(1)* %oh) {
  %u = fptoui float %f to i32
  store i32 %u, i32 addrspace(1)* %oi
  %s = fptosi float %f to i32
  store i32 %s, i32 addrspace(1)* %oi
  %sf = sitofp i32 %a to float
  store float %sf, float addrspace(1)* %of
  %uf = uitofp i32 %a to float
  store float %uf, float addrspace(1)* %of
  %ext = fpext half %e to float
  store float %ext, float addrspace(1)* %of
  %tr = fptrunc float %f to half
  store half %tr, half addrspace(1)* %oh
  ret void
}

define void @wide_conversions(float %f, i64 %x, i64 addrspace(1)* %o,
                              float addrspace(1)* %of) {
  %u = fptoui float %f to i64
  store i64 %u, i64 addrspace(1)* %o
  %s = sitofp i64 %x to float
  store float %s, float addrspace(1)* %of
  ret void
}

define void @address_space_casts(i32 addrspace(3)* %l, i32 addrspace(1)* %g,
                                 i32 addrspace(1)* %o) {
  %gl = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  %gg = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  %back = addrspacecast i32 addrspace(4)* %gg to i32 addrspace(1)*
  %v = load i32, i32 addrspace(1)* %back
  store i32 %v, i32 addrspace(1)* %o
  %w = load i32, i32 addrspace(4)* %gl
  store i32 %w, i32 addrspace(1)* %o
  ret void
}

define void @bitcasts(i32 %a, <4 x i8> %v, i32 addrspace(1)* %o,
                      <4 x i8> addrspace(1)* %ov) {
  %w = bitcast <4 x i8> %v to i32
  store i32 %w, i32 addrspace(1)* %o
  %b = bitcast i32 %a to <4 x i8>
  store <4 x i8> %b, <4 x i8> addrspace(1)* %ov
  %f = bitcast i32 %a to float
  %fi = fptosi float %f to i32
  store i32 %fi, i32 addrspace(1)* %o
  ret void
}

define void @pointer_difference(i32 %i, i32 %j, i64 addrspace(1)* %o) {
  %arr = alloca [16 x i32]
  %p = getelementptr [16 x i32], [16 x i32]* %arr, i32 0, i32 %i
  %q = getelementptr [16 x i32], [16 x i32]* %arr, i32 0, i32 %j
  %pi = ptrtoint i32* %p to i64
  %qi = ptrtoint i32* %q to i64
  %d = sub i64 %pi, %qi
  %n = sdiv exact i64 %d, 4
  store i64 %n, i64 addrspace(1)* %o
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3, !5, !6}
!opencl.ocl.version = !{!7}
!0 = !{void (i32, i1, i64, i32 addrspace(1)*, i64 addrspace(1)*)* @integer_casts}
!1 = !{void (float, i32, half, float addrspace(1)*, i32 addrspace(1)*, half addrspace(1)*)* @float_casts}
!2 = !{void (float, i64, i64 addrspace(1)*, float addrspace(1)*)* @wide_conversions}
!3 = !{void (i32 addrspace(3)*, i32 addrspace(1)*, i32 addrspace(1)*)* @address_space_casts}
!5 = !{void (i32, <4 x i8>, i32 addrspace(1)*, <4 x i8> addrspace(1)*)* @bitcasts}
!6 = !{void (i32, i32, i64 addrspace(1)*)* @pointer_difference}
!7 = !{i32 1, i32 2}

; CHECK-LABEL: kernel address_space_casts
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- r0.xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: label(143) <- lbl0.xyzw
; CHECK-NEXT: 5: mov(158) r2.x___:s32 <- r1.xxxx:s32
; CHECK-NEXT: 6: mov(158) r2._y__:s32 <- imm(0x00000001).xxxx:u32
; CHECK-NEXT: 7: mov(158) r2.__z_:s32 <- imm(0x00000003).xxxx:u32
; CHECK-NEXT: 8: mov(158) r3.x___:s32 <- c1.xxxx:s32
; CHECK-NEXT: 9: mov(158) r3._y__:s32 <- c1.yyyy:s32
; CHECK-NEXT: 10: mov(158) r3.__z_:s32 <- imm(0x00000001).xxxx:u32
; CHECK-NEXT: 11: switch(149) <- r3.zzzz
; CHECK-NEXT: 12: case(150) <- imm(0x00000001).xxxx
; CHECK-NEXT: 13: mov(158) r4.x___:s32 <- r3.xxxx:s32
; CHECK-NEXT: 14: mov(158) r4._y__:s32 <- r3.yyyy:s32
; CHECK-NEXT: 15: break(130)
; CHECK-NEXT: 16: default(151)
; CHECK-NEXT: 17: break(130)
; CHECK-NEXT: 18: endswitch(152)
; CHECK-NEXT: 19: load(186) r5.x___:s32 <- r4.yyyy:s32, r4.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 20: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r5.xxxx:s32
; CHECK-NEXT: 21: mul(4) r7.x___:u32 <- r2.xxxx:s32, r2.yyyy:s32
; CHECK-NEXT: 22: switch(149) <- r2.zzzz
; CHECK-NEXT: 23: case(150) <- imm(0x00000003).xxxx
; CHECK-NEXT: 24: mov(158) r6.x___:s32 <- mem0@q1[idx7*1].xxxx:s32
; CHECK-NEXT: 25: break(130)
; CHECK-NEXT: 26: default(151)
; CHECK-NEXT: 27: break(130)
; CHECK-NEXT: 28: endswitch(152)
; CHECK-NEXT: 29: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xxxx:s32
; CHECK-NEXT: 30: ret(124)
; CHECK-LABEL: kernel bitcasts
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: and(62) r0.x___ <- c1.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 3: and(62) r1.x___ <- c1.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 4: shl(63) r1.x___ <- r1.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 5: or(66) r0.x___ <- r0.xxxx, r1.xxxx
; CHECK-NEXT: 6: and(62) r1.x___ <- c1.zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 7: shl(63) r1.x___ <- r1.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 8: or(66) r0.x___ <- r0.xxxx, r1.xxxx
; CHECK-NEXT: 9: shl(63) r1.x___ <- c1.wwww, imm(0x00000018).xxxx
; CHECK-NEXT: 10: or(66) r0.x___ <- r0.xxxx, r1.xxxx
; CHECK-NEXT: 11: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xxxx:s32
; CHECK-NEXT: 12: lshr(67) r2.x___ <- c0.xxxx, imm(0x00000000).xxxx
; CHECK-NEXT: 13: and(62) r2.x___ <- r2.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 14: lshr(67) r2._y__ <- c0.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 15: and(62) r2._y__ <- r2.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 16: lshr(67) r2.__z_ <- c0.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 17: and(62) r2.__z_ <- r2.zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 18: lshr(67) r2.___w <- c0.xxxx, imm(0x00000018).xxxx
; CHECK-NEXT: 19: and(62) r2.___w <- r2.wwww, imm(0x000000FF).xxxx
; CHECK-NEXT: 20: and(62) r3.x___ <- r2.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 21: and(62) r4.x___ <- r2.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 22: shl(63) r4.x___ <- r4.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 23: or(66) r3.x___ <- r3.xxxx, r4.xxxx
; CHECK-NEXT: 24: and(62) r4.x___ <- r2.zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 25: shl(63) r4.x___ <- r4.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 26: or(66) r3.x___ <- r3.xxxx, r4.xxxx
; CHECK-NEXT: 27: and(62) r4.x___ <- r2.wwww, imm(0x000000FF).xxxx
; CHECK-NEXT: 28: shl(63) r4.x___ <- r4.xxxx, imm(0x00000018).xxxx
; CHECK-NEXT: 29: or(66) r3.x___ <- r3.xxxx, r4.xxxx
; CHECK-NEXT: 30: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xxxx:u32
; CHECK-NEXT: 31: mov(158) r5.x___:s32 <- c0.xxxx:s32
; CHECK-NEXT: 32: mov(158) r6.x___:s32 <- r5.xxxx:f32
; CHECK-NEXT: 33: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xxxx:s32
; CHECK-NEXT: 34: ret(124)
; CHECK-LABEL: kernel float_casts
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.x___:u32 <- c0.xxxx:f32
; CHECK-NEXT: 3: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xxxx:u32
; CHECK-NEXT: 4: mov(158) r1.x___:s32 <- c0.xxxx:f32
; CHECK-NEXT: 5: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xxxx:s32
; CHECK-NEXT: 6: mov.rne(159) r2.x___:f32 <- c1.xxxx:s32
; CHECK-NEXT: 7: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r2.xxxx:f32
; CHECK-NEXT: 8: mov.rne(159) r3.x___:f32 <- c1.xxxx:u32
; CHECK-NEXT: 9: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xxxx:f32
; CHECK-NEXT: 10: mov(158) r4.x___:f32 <- c2.xxxx:f16
; CHECK-NEXT: 11: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r4.xxxx:f32
; CHECK-NEXT: 12: mov(158) r6.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 13: pack(168) r7.x___:f16 <- r6.xxxx:f32, imm(0x0000000E).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000001).xxxx:f32
; CHECK-NEXT: 14: mov(158) r5.x___:f16 <- r7.xxxx:f16
; CHECK-NEXT: 15: store(187) <- c5.yyyy:s32, c5.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r5.xxxx:f16
; CHECK-NEXT: 16: ret(124)
; CHECK-LABEL: kernel integer_casts
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: lshr(67) r0.x___ <- c0.xxxx, imm(0x00000018).xxxx
; CHECK-NEXT: 3: mov(158) r1.x___:u32 <- r0.xxxx:u8
; CHECK-NEXT: 4: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xxxx:u32
; CHECK-NEXT: 5: and(62) r2.x___ <- c0.xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 6: mov(158) r3.x___:s32 <- r2.xxxx:s16
; CHECK-NEXT: 7: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xxxx:s32
; CHECK-NEXT: 8: select(56) r4.x___:s32 <- c1.xxxx:s32, imm(0xFFFFFFFF).xxxx:s32, imm(0x00000000).xxxx:s32
; CHECK-NEXT: 9: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r4.xxxx:s32
; CHECK-NEXT: 10: mov(158) r5.x___:u32 <- c1.xxxx:u32
; CHECK-NEXT: 11: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r5.xxxx:u32
; CHECK-NEXT: 12: and(62) r7.x___ <- c0.xxxx, imm(0x80000000).xxxx
; CHECK-NEXT: 13: select(56) r8.x___:u32 <- r7.xxxx:u32, imm(0xFFFFFFFF).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 14: mov(158) r6.x___:s32 <- c0.xxxx:s32
; CHECK-NEXT: 15: mov(158) r6._y__:s32 <- r8.xxxx:s32
; CHECK-NEXT: 16: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000002).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xyxy:s32
; CHECK-NEXT: 17: and(62) r10.x___ <- c0.xxxx, imm(0x80000000).xxxx
; CHECK-NEXT: 18: select(56) r11.x___:u32 <- r10.xxxx:u32, imm(0xFFFFFFFF).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 19: mov(158) r9.x___:u32 <- c0.xxxx:u32
; CHECK-NEXT: 20: mov(158) r9._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 21: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000002).xxxx:u32, imm(0x00000003).xxxx:u32, r9.xyxy:u32
; CHECK-NEXT: 22: and(62) r12.x___ <- c2.xxxx, imm(0xFFFFFFFF).xxxx
; CHECK-NEXT: 23: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r12.xxxx:u32
; CHECK-NEXT: 24: ret(124)
; CHECK-LABEL: kernel pointer_difference
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 2: label(143) <- lbl0.xyzw
; CHECK-NEXT: 3: mov(158) r1.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT: 4: add(0) r0.x___:s32 <- r0.xxxx:s32, imm(0x00000010).xxxx:s32
; CHECK-NEXT: 5: mad(5) r2.x___:s32 <- imm(0x00000001).xxxx:s32, c0.xxxx:s32, r1.xxxx:s32
; CHECK-NEXT: 6: mad(5) r3.x___:s32 <- imm(0x00000001).xxxx:s32, c1.xxxx:s32, r1.xxxx:s32
; CHECK-NEXT: 7: mul(4) r4.x___:s32 <- r2.xxxx:s32, imm(0x00000004).xxxx:s32
; CHECK-NEXT: 8: mov(158) r4._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 9: mul(4) r5.x___:s32 <- r3.xxxx:s32, imm(0x00000004).xxxx:s32
; CHECK-NEXT: 10: mov(158) r5._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 11: sub64(246) r6.x___:s32, r6._y__:s32 <- r4.xxxx:u32, r4.yyyy:u32, r5.xxxx:u32, r5.yyyy:u32
; CHECK-NEXT: 12: div64(250) r7.x___:s32, r7._y__:s32 <- r6.xxxx:s32, r6.yyyy:s32, c0@q18.xxxx:s32, c0@q18.yyyy:s32
; CHECK-NEXT: 13: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000002).xxxx:u32, imm(0x00000003).xxxx:u32, r7.xyxy:s32
; CHECK-NEXT: 14: ret(124)
; CHECK-LABEL: kernel wide_conversions
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r2.x___:u32{m=0x03} <- c0.xxxx:f32
; CHECK-NEXT: 3: eq(52) r3.x___:u32 <- imm(0xFFFFFFFF).xxxx:u32, r2.xxxx:u32
; CHECK-NEXT: 4: if(148) <- r3.xxxx:u32
; CHECK-NEXT: 5: and(62) r4.x___ <- c0.xxxx, imm(0x007FFFFF).xxxx
; CHECK-NEXT: 6: or(66) r4.x___ <- r4.xxxx, imm(0x00800000).xxxx
; CHECK-NEXT: 7: and(62) r5.x___ <- c0.xxxx, imm(0x7F800000).xxxx
; CHECK-NEXT: 8: lshr(67) r5.x___ <- r5.xxxx, imm(0x00000017).xxxx
; CHECK-NEXT: 9: sub(3) r5.x___:s32 <- r5.xxxx:s32, imm(0x00000096).xxxx:s32
; CHECK-NEXT: 10: lshr(67) r6.x___ <- c0.xxxx, imm(0x0000001F).xxxx
; CHECK-NEXT: 11: shl64(248) r1.x___, r1._y__ <- r4.xxxx, imm(0x00000000).xxxx, r5.xxxx, imm(0x00000000).xxxx
; CHECK-NEXT: 12: else(120)
; CHECK-NEXT: 13: mov(158) r1.x___:u32 <- r2.xxxx:u32
; CHECK-NEXT: 14: mov(158) r1._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 15: endif(121)
; CHECK-NEXT: 16: mov(158) r0.x___:u32 <- r1.xxxx:u32
; CHECK-NEXT: 17: mov(158) r0._y__:u32 <- r1.yyyy:u32
; CHECK-NEXT: 18: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000002).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xyxy:u32
; CHECK-NEXT: 19: mov(158) r9.x___:s32 <- c1.xxxx:s32
; CHECK-NEXT: 20: mov(158) r9._y__:s32 <- c1.yyyy:s32
; CHECK-NEXT: 21: or(66) r10.x___ <- r9.xxxx, r9.yyyy
; CHECK-NEXT: 22: if(148) <- r10.xxxx:u32
; CHECK-NEXT: 23: abs64(252) r12.x___:u32, r12._y__:u32 <- r9.xxxx:s32, r9.yyyy:s32
; CHECK-NEXT: 24: and(62) r13.x___ <- r9.yyyy, imm(0x80000000).xxxx
; CHECK-NEXT: 25: ftb64(253) r14.x___ <- r12.xxxx, r12.yyyy
; CHECK-NEXT: 26: sub(3) r15.x___:s32 <- imm(0x0000003F).xxxx:s32, r14.xxxx:s32
; CHECK-NEXT: 27: shl64(248) r16.x___, r16._y__ <- r12.xxxx, r12.yyyy, r15.xxxx, imm(0x00000000).xxxx
; CHECK-NEXT: 28: add(0) r17.x___:u32 <- r14.xxxx:u32, imm(0x0000007F).xxxx:u32
; CHECK-NEXT: 29: shl(63) r17.x___ <- r17.xxxx, imm(0x00000017).xxxx
; CHECK-NEXT: 30: lshr(67) r18.x___ <- r16.yyyy, imm(0x00000008).xxxx
; CHECK-NEXT: 31: and(62) r18.x___ <- r18.xxxx, imm(0x007FFFFF).xxxx
; CHECK-NEXT: 32: or(66) r11.x___ <- r13.xxxx, r17.xxxx
; CHECK-NEXT: 33: or(66) r11.x___ <- r11.xxxx, r18.xxxx
; CHECK-NEXT: 34: and(62) r19.x___ <- r16.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 35: or(66) r19.x___ <- r19.xxxx, r16.xxxx
; CHECK-NEXT: 36: if(148) <- r19.xxxx:u32
; CHECK-NEXT: 37: and(62) r20.x___ <- r16.yyyy, imm(0x00000080).xxxx
; CHECK-NEXT: 38: ne(55) r20.x___:u32 <- r20.xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 39: and(62) r21.x___ <- r16.yyyy, imm(0x0000017F).xxxx
; CHECK-NEXT: 40: or(66) r21.x___ <- r21.xxxx, r16.xxxx
; CHECK-NEXT: 41: ne(55) r21.x___:u32 <- r21.xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 42: and(62) r20.x___ <- r20.xxxx, r21.xxxx
; CHECK-NEXT: 43: if(148) <- r20.xxxx:u32
; CHECK-NEXT: 44: add(0) r11.x___:u32 <- r11.xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 45: endif(121)
; CHECK-NEXT: 46: endif(121)
; CHECK-NEXT: 47: else(120)
; CHECK-NEXT: 48: mov(158) r11.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 49: endif(121)
; CHECK-NEXT: 50: mov(158) r8.x___:f32 <- r11.xxxx:f32
; CHECK-NEXT: 51: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r8.xxxx:f32
; CHECK-NEXT: 52: ret(124)
