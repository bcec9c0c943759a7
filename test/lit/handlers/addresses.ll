; Address computation: byte offsets for memory pointers (one or two words),
; component offsets for on-chip storage.
; RUN: %vxc --generator-only %s | FileCheck %s
; RUN: %vxc --ptr32 --generator-only %s | FileCheck %s --check-prefix=P32

%S = type { i8, i32, float }

define void @gep_forms(%S addrspace(1)* %s, [4 x <4 x float>] addrspace(1)* %a,
                       [4 x <3 x float>] addrspace(1)* %a3, i32 %i, i32 %j,
                       i16 %h, float addrspace(1)* %o) {
  %zero = getelementptr %S, %S addrspace(1)* %s, i32 0
  %f = getelementptr %S, %S addrspace(1)* %zero, i32 0, i32 2
  store float 1.0, float addrspace(1)* %f
  %e = getelementptr [4 x <4 x float>], [4 x <4 x float>] addrspace(1)* %a, i32 %i, i32 %j
  %ef = bitcast <4 x float> addrspace(1)* %e to float addrspace(1)*
  store float 2.0, float addrspace(1)* %ef
  %e3 = getelementptr [4 x <3 x float>], [4 x <3 x float>] addrspace(1)* %a3, i32 0, i32 %i
  %e3f = bitcast <3 x float> addrspace(1)* %e3 to float addrspace(1)*
  store float 3.0, float addrspace(1)* %e3f
  %wide = sext i32 %i to i64
  %p = getelementptr float, float addrspace(1)* %o, i64 %wide
  store float 4.0, float addrspace(1)* %p
  %hw = sext i16 %h to i64
  %q = getelementptr float, float addrspace(1)* %o, i64 %hw
  store float 5.0, float addrspace(1)* %q
  ret void
}

define void @local_offsets(<4 x float> addrspace(3)* %l, i32 %i,
                           float addrspace(1)* %o) {
  %e = getelementptr <4 x float>, <4 x float> addrspace(3)* %l, i32 %i
  %f = bitcast <4 x float> addrspace(3)* %e to float addrspace(3)*
  %g = getelementptr float, float addrspace(3)* %f, i32 2
  %v = load float, float addrspace(3)* %g
  store float %v, float addrspace(1)* %o
  ret void
}

!opencl.kernels = !{!0, !1}
!opencl.ocl.version = !{!2}
!0 = !{void (%S addrspace(1)*, [4 x <4 x float>] addrspace(1)*, [4 x <3 x float>] addrspace(1)*, i32, i32, i16, float addrspace(1)*)* @gep_forms}
!1 = !{void (<4 x float> addrspace(3)*, i32, float addrspace(1)*)* @local_offsets}
!2 = !{i32 1, i32 2}

; CHECK-LABEL: kernel gep_forms
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: add.addr(1) r0.x___:s32, r0._y__:s32 <- c0.xxxx:s32, c0.yyyy:s32, imm(0x00000008).xxxx:s32
; CHECK-NEXT: 3: store(187) <- r0.yyyy:s32, r0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x3F800000).xxxx:f32
; CHECK-NEXT: 4: mad.addr(6) r1.x___:s32, r1._y__:s32 <- c3.xxxx:s32, imm(0x00000040).xxxx:s32, c1.xxxx:s32, c1.yyyy:s32
; CHECK-NEXT: 5: mad.addr(6) r1.x___:s32, r1._y__:s32 <- c4.xxxx:s32, imm(0x00000010).xxxx:s32, r1.xxxx:s32, r1.yyyy:s32
; CHECK-NEXT: 6: store(187) <- r1.yyyy:s32, r1.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x40000000).xxxx:f32
; CHECK-NEXT: 7: mad.addr(6) r2.x___:s32, r2._y__:s32 <- c3.xxxx:s32, imm(0x00000010).xxxx:s32, c2.xxxx:s32, c2.yyyy:s32
; CHECK-NEXT: 8: store(187) <- r2.yyyy:s32, r2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x40400000).xxxx:f32
; CHECK-NEXT: 9: and(62) r4.x___ <- c3.xxxx, imm(0x80000000).xxxx
; CHECK-NEXT: 10: select(56) r5.x___:u32 <- r4.xxxx:u32, imm(0xFFFFFFFF).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 11: mov(158) r3.x___:s32 <- c3.xxxx:s32
; CHECK-NEXT: 12: mov(158) r3._y__:s32 <- r5.xxxx:s32
; CHECK-NEXT: 13: mad.addr(6) r6.x___:s32, r6._y__:s32 <- c3.xxxx:s32, imm(0x00000004).xxxx:s32, c6.xxxx:s32, c6.yyyy:s32
; CHECK-NEXT: 14: store(187) <- r6.yyyy:s32, r6.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x40800000).xxxx:f32
; CHECK-NEXT: 15: mov(158) r8.x___:s32 <- c5.xxxx:s16
; CHECK-NEXT: 16: and(62) r9.x___ <- r8.xxxx, imm(0x80000000).xxxx
; CHECK-NEXT: 17: select(56) r10.x___:u32 <- r9.xxxx:u32, imm(0xFFFFFFFF).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 18: mov(158) r7.x___:s32 <- r8.xxxx:s32
; CHECK-NEXT: 19: mov(158) r7._y__:s32 <- r10.xxxx:s32
; CHECK-NEXT: 20: mad.addr(6) r11.x___:s32, r11._y__:s32 <- r7.xxxx:s32, imm(0x00000004).xxxx:s32, c6.xxxx:s32, c6.yyyy:s32
; CHECK-NEXT: 21: store(187) <- r11.yyyy:s32, r11.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x40A00000).xxxx:f32
; CHECK-NEXT: 22: ret(124)
; CHECK-LABEL: kernel local_offsets
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: label(143) <- lbl0.xyzw
; CHECK-NEXT: 5: mad(5) r2.x___:s32 <- imm(0x00000001).xxxx:s32, c1.xxxx:s32, r1.xxxx:s32
; CHECK-NEXT: 6: shl(63) r3.x___ <- r2.xxxx, imm(0x00000002).xxxx
; CHECK-NEXT: 7: add(0) r4.x___:s32 <- r3.xxxx:s32, imm(0x00000002).xxxx:s32
; CHECK-NEXT: 8: mov(158) r5.x___:f32 <- mem0@q1[idx4*1].xxxx:f32
; CHECK-NEXT: 9: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r5.xxxx:f32
; CHECK-NEXT: 10: ret(124)

; P32-LABEL: kernel gep_forms
; P32-NEXT: 0: func(133) <- lbl-1.xyzw
; P32-NEXT: 1: label(143) <- lbl0.xyzw
; P32-NEXT: 2: add(0) r0.x___:s32 <- c0.xxxx:s32, imm(0x00000008).xxxx:s32
; P32-NEXT: 3: store(187) <- imm(0x00000000).xxxx:u32, r0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x3F800000).xxxx:f32
; P32-NEXT: 4: mad(5) r1.x___:s32 <- c3.xxxx:s32, imm(0x00000040).xxxx:s32, c1.xxxx:s32
; P32-NEXT: 5: mad(5) r1.x___:s32 <- c4.xxxx:s32, imm(0x00000010).xxxx:s32, r1.xxxx:s32
; P32-NEXT: 6: store(187) <- imm(0x00000000).xxxx:u32, r1.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x40000000).xxxx:f32
; P32-NEXT: 7: mad(5) r2.x___:s32 <- c3.xxxx:s32, imm(0x00000010).xxxx:s32, c2.xxxx:s32
; P32-NEXT: 8: store(187) <- imm(0x00000000).xxxx:u32, r2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x40400000).xxxx:f32
; P32-NEXT: 9: and(62) r4.x___ <- c3.xxxx, imm(0x80000000).xxxx
; P32-NEXT: 10: select(56) r5.x___:u32 <- r4.xxxx:u32, imm(0xFFFFFFFF).xxxx:u32, imm(0x00000000).xxxx:u32
; P32-NEXT: 11: mov(158) r3.x___:s32 <- c3.xxxx:s32
; P32-NEXT: 12: mov(158) r3._y__:s32 <- r5.xxxx:s32
; P32-NEXT: 13: mad(5) r6.x___:s32 <- c3.xxxx:s32, imm(0x00000004).xxxx:s32, c6.xxxx:s32
; P32-NEXT: 14: store(187) <- imm(0x00000000).xxxx:u32, r6.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x40800000).xxxx:f32
; P32-NEXT: 15: mov(158) r8.x___:s32 <- c5.xxxx:s16
; P32-NEXT: 16: and(62) r9.x___ <- r8.xxxx, imm(0x80000000).xxxx
; P32-NEXT: 17: select(56) r10.x___:u32 <- r9.xxxx:u32, imm(0xFFFFFFFF).xxxx:u32, imm(0x00000000).xxxx:u32
; P32-NEXT: 18: mov(158) r7.x___:s32 <- r8.xxxx:s32
; P32-NEXT: 19: mov(158) r7._y__:s32 <- r10.xxxx:s32
; P32-NEXT: 20: mad(5) r11.x___:s32 <- r7.xxxx:s32, imm(0x00000004).xxxx:s32, c6.xxxx:s32
; P32-NEXT: 21: store(187) <- imm(0x00000000).xxxx:u32, r11.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, imm(0x40A00000).xxxx:f32
; P32-NEXT: 22: ret(124)
; P32-LABEL: kernel local_offsets
; P32-NEXT: 0: func(133) <- lbl-1.xyzw
; P32-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; P32-NEXT: 2: mov(158) r1.x___:s32 <- imm(0x00000000).xxxx:u32
; P32-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c0.xxxx:s32
; P32-NEXT: 4: label(143) <- lbl0.xyzw
; P32-NEXT: 5: mad(5) r2.x___:s32 <- imm(0x00000001).xxxx:s32, c1.xxxx:s32, r1.xxxx:s32
; P32-NEXT: 6: shl(63) r3.x___ <- r2.xxxx, imm(0x00000002).xxxx
; P32-NEXT: 7: add(0) r4.x___:s32 <- r3.xxxx:s32, imm(0x00000002).xxxx:s32
; P32-NEXT: 8: mov(158) r5.x___:f32 <- mem0@q1[idx4*1].xxxx:f32
; P32-NEXT: 9: store(187) <- imm(0x00000000).xxxx:u32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r5.xxxx:f32
; P32-NEXT: 10: ret(124)
