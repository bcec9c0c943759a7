; Compares: four opcodes for 32-bit and narrower values and four for 64-bit
; ones, the other predicates by swapping operands or combining masks. A
; compare leaves a mask unless a use needs the number 0 or 1.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @signed_greater(i32 %x, i32 %y, i32 addrspace(1)* %out) {
  %c = icmp sgt i32 %x, %y
  %z = zext i1 %c to i32
  store i32 %z, i32 addrspace(1)* %out
  ret void
}

define void @float_predicates(float %a, float %b, float addrspace(1)* %out) {
  %oeq = fcmp oeq float %a, %b
  %s1 = select i1 %oeq, float %a, float %b
  %one = fcmp one float %a, %b
  %s2 = select i1 %one, float %s1, float %b
  %ueq = fcmp ueq float %a, %b
  %s3 = select i1 %ueq, float %s2, float %b
  %ord = fcmp ord float %a, %b
  %s4 = select i1 %ord, float %s3, float %b
  %uno = fcmp uno float %a, %b
  %s5 = select i1 %uno, float %s4, float %b
  %ult = fcmp ult float %a, %b
  %s6 = select i1 %ult, float %s5, float %b
  %ugt = fcmp ugt float %a, %b
  %s7 = select i1 %ugt, float %s6, float %b
  %ule = fcmp ule float %a, %b
  %s8 = select i1 %ule, float %s7, float %b
  %uge = fcmp uge float %a, %b
  %s9 = select i1 %uge, float %s8, float %b
  %une = fcmp une float %a, %b
  %s10 = select i1 %une, float %s9, float %b
  %f = fcmp false float %a, %b
  %s11 = select i1 %f, float %s10, float %b
  %t = fcmp true float %a, %b
  %s12 = select i1 %t, float %s11, float %b
  store float %s12, float addrspace(1)* %out
  ret void
}

define void @integer_predicates(i32 %x, i32 %y, i32 addrspace(1)* %out) {
  %eq = icmp eq i32 %x, %y
  %s1 = select i1 %eq, i32 %x, i32 %y
  %ne = icmp ne i32 %x, %y
  %s2 = select i1 %ne, i32 %s1, i32 %y
  %ult = icmp ult i32 %x, %y
  %s3 = select i1 %ult, i32 %s2, i32 %y
  %ule = icmp ule i32 %x, %y
  %s4 = select i1 %ule, i32 %s3, i32 %y
  %ugt = icmp ugt i32 %x, %y
  %s5 = select i1 %ugt, i32 %s4, i32 %y
  %uge = icmp uge i32 %x, %y
  %s6 = select i1 %uge, i32 %s5, i32 %y
  %slt = icmp slt i32 %x, %y
  %s7 = select i1 %slt, i32 %s6, i32 %y
  %sle = icmp sle i32 %x, %y
  %s8 = select i1 %sle, i32 %s7, i32 %y
  %sge = icmp sge i32 %x, %y
  %s9 = select i1 %sge, i32 %s8, i32 %y
  store i32 %s9, i32 addrspace(1)* %out
  ret void
}

define void @wide(<2 x i64> %x, <2 x i64> %y, i64 %a, i64 %b, i1 %c,
                  <2 x i64> addrspace(1)* %out, i64 addrspace(1)* %o2) {
  %eq = icmp eq <2 x i64> %x, %y
  %s = select <2 x i1> %eq, <2 x i64> %x, <2 x i64> %y
  store <2 x i64> %s, <2 x i64> addrspace(1)* %out
  %lt = icmp slt i64 %a, %b
  %m = select i1 %lt, i64 %a, i64 %b
  %m2 = select i1 %c, i64 %m, i64 %b
  store i64 %m2, i64 addrspace(1)* %o2
  ret void
}

define void @normalised_once(i16 %x, i16 %y, i32 addrspace(1)* %out) {
  %c = icmp ult i16 %x, %y
  %z = zext i1 %c to i32
  %s = sext i1 %c to i32
  %sum = add i32 %z, %s
  store i32 %sum, i32 addrspace(1)* %out
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3, !4}
!opencl.ocl.version = !{!5}
!0 = !{void (i32, i32, i32 addrspace(1)*)* @signed_greater}
!1 = !{void (float, float, float addrspace(1)*)* @float_predicates}
!2 = !{void (i32, i32, i32 addrspace(1)*)* @integer_predicates}
!3 = !{void (<2 x i64>, <2 x i64>, i64, i64, i1, <2 x i64> addrspace(1)*, i64 addrspace(1)*)* @wide}
!4 = !{void (i16, i16, i32 addrspace(1)*)* @normalised_once}
!5 = !{i32 1, i32 2}

; CHECK-LABEL: kernel float_predicates
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: eq(52) r0.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 3: select(56) r1.x___:f32 <- r0.xxxx:s32, c0.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 4: lt(54) r3.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 5: lt(54) r4.x___:f32 <- c1.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 6: or(66) r2.x___ <- r3.xxxx, r4.xxxx
; CHECK-NEXT: 7: select(56) r5.x___:f32 <- r2.xxxx:s32, r1.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 8: lt(54) r7.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 9: lt(54) r8.x___:f32 <- c1.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 10: or(66) r6.x___ <- r7.xxxx, r8.xxxx
; CHECK-NEXT: 11: not(65) r6.x___ <- r6.xxxx
; CHECK-NEXT: 12: select(56) r9.x___:f32 <- r6.xxxx:s32, r5.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 13: eq(52) r11.x___:f32 <- c0.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 14: eq(52) r12.x___:f32 <- c1.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 15: and(62) r10.x___ <- r11.xxxx, r12.xxxx
; CHECK-NEXT: 16: select(56) r13.x___:f32 <- r10.xxxx:s32, r9.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 17: ne(55) r15.x___:f32 <- c0.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 18: ne(55) r16.x___:f32 <- c1.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 19: or(66) r14.x___ <- r15.xxxx, r16.xxxx
; CHECK-NEXT: 20: select(56) r17.x___:f32 <- r14.xxxx:s32, r13.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 21: ne(55) r19.x___:f32 <- c0.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 22: ne(55) r20.x___:f32 <- c1.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 23: or(66) r18.x___ <- r19.xxxx, r20.xxxx
; CHECK-NEXT: 24: lt(54) r21.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 25: or(66) r18.x___ <- r18.xxxx, r21.xxxx
; CHECK-NEXT: 26: select(56) r22.x___:f32 <- r18.xxxx:s32, r17.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 27: ne(55) r24.x___:f32 <- c0.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 28: ne(55) r25.x___:f32 <- c1.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 29: or(66) r23.x___ <- r24.xxxx, r25.xxxx
; CHECK-NEXT: 30: lt(54) r26.x___:f32 <- c1.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 31: or(66) r23.x___ <- r23.xxxx, r26.xxxx
; CHECK-NEXT: 32: select(56) r27.x___:f32 <- r23.xxxx:s32, r22.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 33: ne(55) r29.x___:f32 <- c0.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 34: ne(55) r30.x___:f32 <- c1.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 35: or(66) r28.x___ <- r29.xxxx, r30.xxxx
; CHECK-NEXT: 36: ge(53) r31.x___:f32 <- c1.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 37: or(66) r28.x___ <- r28.xxxx, r31.xxxx
; CHECK-NEXT: 38: select(56) r32.x___:f32 <- r28.xxxx:s32, r27.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 39: ne(55) r34.x___:f32 <- c0.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 40: ne(55) r35.x___:f32 <- c1.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 41: or(66) r33.x___ <- r34.xxxx, r35.xxxx
; CHECK-NEXT: 42: ge(53) r36.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 43: or(66) r33.x___ <- r33.xxxx, r36.xxxx
; CHECK-NEXT: 44: select(56) r37.x___:f32 <- r33.xxxx:s32, r32.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 45: ne(55) r39.x___:f32 <- c0.xxxx:f32, c0.xxxx:f32
; CHECK-NEXT: 46: ne(55) r40.x___:f32 <- c1.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 47: or(66) r38.x___ <- r39.xxxx, r40.xxxx
; CHECK-NEXT: 48: ne(55) r41.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 49: or(66) r38.x___ <- r38.xxxx, r41.xxxx
; CHECK-NEXT: 50: select(56) r42.x___:f32 <- r38.xxxx:s32, r37.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 51: mov(158) r43.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 52: select(56) r44.x___:f32 <- r43.xxxx:s32, r42.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 53: mov(158) r45.x___:u32 <- imm(0x00000001).xxxx:u32
; CHECK-NEXT: 54: select(56) r46.x___:f32 <- r45.xxxx:s32, r44.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 55: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r46.xxxx:f32
; CHECK-NEXT: 56: ret(124)
; CHECK-LABEL: kernel integer_predicates
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: eq(52) r0.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 3: select(56) r1.x___:s32 <- r0.xxxx:s32, c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 4: ne(55) r2.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 5: select(56) r3.x___:s32 <- r2.xxxx:s32, r1.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 6: lt(54) r4.x___:u32 <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 7: select(56) r5.x___:s32 <- r4.xxxx:s32, r3.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 8: ge(53) r6.x___:u32 <- c1.xxxx:u32, c0.xxxx:u32
; CHECK-NEXT: 9: select(56) r7.x___:s32 <- r6.xxxx:s32, r5.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 10: lt(54) r8.x___:u32 <- c1.xxxx:u32, c0.xxxx:u32
; CHECK-NEXT: 11: select(56) r9.x___:s32 <- r8.xxxx:s32, r7.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 12: ge(53) r10.x___:u32 <- c0.xxxx:u32, c1.xxxx:u32
; CHECK-NEXT: 13: select(56) r11.x___:s32 <- r10.xxxx:s32, r9.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 14: lt(54) r12.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 15: select(56) r13.x___:s32 <- r12.xxxx:s32, r11.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 16: ge(53) r14.x___:s32 <- c1.xxxx:s32, c0.xxxx:s32
; CHECK-NEXT: 17: select(56) r15.x___:s32 <- r14.xxxx:s32, r13.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 18: ge(53) r16.x___:s32 <- c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 19: select(56) r17.x___:s32 <- r16.xxxx:s32, r15.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 20: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r17.xxxx:s32
; CHECK-NEXT: 21: ret(124)
; CHECK-LABEL: kernel normalised_once
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: lt(54) r0.x___:u16 <- c0.xxxx:u16, c1.xxxx:u16
; CHECK-NEXT: 3: select(56) r0.x___:u16 <- r0.xxxx:u16, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 4: mov(158) r1.x___:u32 <- r0.xxxx:u32
; CHECK-NEXT: 5: select(56) r2.x___:s32 <- r0.xxxx:s32, imm(0xFFFFFFFF).xxxx:s32, imm(0x00000000).xxxx:s32
; CHECK-NEXT: 6: add(0) r3.x___:s32 <- r1.xxxx:u32, r2.xxxx:s32
; CHECK-NEXT: 7: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xxxx:s32
; CHECK-NEXT: 8: ret(124)
; CHECK-LABEL: kernel signed_greater
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: lt(54) r0.x___:s32 <- c1.xxxx:s32, c0.xxxx:s32
; CHECK-NEXT: 3: select(56) r0.x___:s32 <- r0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 4: mov(158) r1.x___:u32 <- r0.xxxx:u32
; CHECK-NEXT: 5: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xxxx:u32
; CHECK-NEXT: 6: ret(124)
; CHECK-LABEL: kernel wide
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: eq64(258) r0.x___:s32 <- c0.xxxx:s32, c0.yyyy:s32, c1.xxxx:s32, c1.yyyy:s32
; CHECK-NEXT: 3: eq64(258) r0._y__:s32 <- c0.zzzz:s32, c0.wwww:s32, c1.zzzz:s32, c1.wwww:s32
; CHECK-NEXT: 4: select(56) r1.x___:s32 <- r0.xxxx:s32, c0.xxxx:s32, c1.xxxx:s32
; CHECK-NEXT: 5: select(56) r1._y__:s32 <- r0.xxxx:s32, c0.yyyy:s32, c1.yyyy:s32
; CHECK-NEXT: 6: select(56) r1.__z_:s32 <- r0.yyyy:s32, c0.zzzz:s32, c1.zzzz:s32
; CHECK-NEXT: 7: select(56) r1.___w:s32 <- r0.yyyy:s32, c0.wwww:s32, c1.wwww:s32
; CHECK-NEXT: 8: store(187) <- c5.yyyy:s32, c5.xxxx:s32, imm(0x00000004).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xyzw:s32
; CHECK-NEXT: 9: lt64(260) r2.x___:s32 <- c2.xxxx:s32, c2.yyyy:s32, c3.xxxx:s32, c3.yyyy:s32
; CHECK-NEXT: 10: select(56) r3.x___:s32 <- r2.xxxx:s32, c2.xxxx:s32, c3.xxxx:s32
; CHECK-NEXT: 11: select(56) r3._y__:s32 <- r2.xxxx:s32, c2.yyyy:s32, c3.yyyy:s32
; CHECK-NEXT: 12: select(56) r4.x___:s32 <- c4.xxxx:s32, r3.xxxx:s32, c3.xxxx:s32
; CHECK-NEXT: 13: select(56) r4._y__:s32 <- c4.xxxx:s32, r3.yyyy:s32, c3.yyyy:s32
; CHECK-NEXT: 14: store(187) <- c6.yyyy:s32, c6.xxxx:s32, imm(0x00000002).xxxx:u32, imm(0x00000003).xxxx:u32, r4.xyxy:s32
; CHECK-NEXT: 15: ret(124)
