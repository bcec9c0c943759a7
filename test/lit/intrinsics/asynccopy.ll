; The asynchronous work-group copy: one work-item copies at once, in bursts
; of at most 1024 words where the group is large enough and the data is
; aligned 4-lane vectors, else word by word, element by element or in a
; run-time loop. The event is 0.
; RUN: %vxc --generator-only %s | FileCheck %s

; 750 int4 = 3000 words: bursts of 1024, 1024 and 952.
define void @burst_load(<4 x i32> addrspace(3)* %l, <4 x i32> addrspace(1)* align 16 %g) {
  %e = call i32 @llvm.zrc.asynccopy.p3v4i32.p1v4i32(<4 x i32> addrspace(3)* %l, <4 x i32> addrspace(1)* %g, i32 750)
  ret void
}

; 4 char4 = 16 chars: 4 words spread into 16 components from the last down.
define void @burst_load_chars(<4 x i8> addrspace(3)* %l, <4 x i8> addrspace(1)* align 4 %g) {
  %e = call i32 @llvm.zrc.asynccopy.p3v4i8.p1v4i8(<4 x i8> addrspace(3)* %l, <4 x i8> addrspace(1)* %g, i32 4)
  ret void
}

define void @burst_load_loop(<4 x float> addrspace(3)* %l, <4 x float> addrspace(1)* align 16 %g, i32 %n) {
  %e = call i32 @llvm.zrc.asynccopy.p3v4f32.p1v4f32(<4 x float> addrspace(3)* %l, <4 x float> addrspace(1)* %g, i32 %n)
  ret void
}

define void @burst_store(<4 x i32> addrspace(1)* align 16 %g, <4 x i32> addrspace(3)* %l) {
  %e = call i32 @llvm.zrc.asynccopy.p1v4i32.p3v4i32(<4 x i32> addrspace(1)* %g, <4 x i32> addrspace(3)* %l, i32 2)
  ret void
}

define void @burst_store_loop(<4 x i32> addrspace(1)* align 16 %g, <4 x i32> addrspace(3)* %l, i32 %n) {
  %e = call i32 @llvm.zrc.asynccopy.p1v4i32.p3v4i32(<4 x i32> addrspace(1)* %g, <4 x i32> addrspace(3)* %l, i32 %n)
  ret void
}

; Without a required size of 17 work-items or more no burst is taken.
define void @word_copy(i32 addrspace(3)* %l, i32 addrspace(1)* %g, i32 addrspace(1)* %o) {
  %e = call i32 @llvm.zrc.asynccopy.p3i32.p1i32(i32 addrspace(3)* %l, i32 addrspace(1)* %g, i32 3)
  %f = call i32 @llvm.zrc.asynccopy.p1i32.p3i32(i32 addrspace(1)* %o, i32 addrspace(3)* %l, i32 2)
  ret void
}

define void @element_copy(i16 addrspace(3)* %l, i16 addrspace(1)* %g) {
  %e = call i32 @llvm.zrc.asynccopy.p3i16.p1i16(i16 addrspace(3)* %l, i16 addrspace(1)* %g, i32 2)
  ret void
}

define void @runtime_count(i8 addrspace(3)* %l, i8 addrspace(1)* %g, i32 %n) {
  %e = call i32 @llvm.zrc.asynccopy.p3i8.p1i8(i8 addrspace(3)* %l, i8 addrspace(1)* %g, i32 %n)
  ret void
}

declare i32 @llvm.zrc.asynccopy.p3v4i32.p1v4i32(<4 x i32> addrspace(3)*, <4 x i32> addrspace(1)*, i32)
declare i32 @llvm.zrc.asynccopy.p3v4i8.p1v4i8(<4 x i8> addrspace(3)*, <4 x i8> addrspace(1)*, i32)
declare i32 @llvm.zrc.asynccopy.p3v4f32.p1v4f32(<4 x float> addrspace(3)*, <4 x float> addrspace(1)*, i32)
declare i32 @llvm.zrc.asynccopy.p1v4i32.p3v4i32(<4 x i32> addrspace(1)*, <4 x i32> addrspace(3)*, i32)
declare i32 @llvm.zrc.asynccopy.p3i32.p1i32(i32 addrspace(3)*, i32 addrspace(1)*, i32)
declare i32 @llvm.zrc.asynccopy.p1i32.p3i32(i32 addrspace(1)*, i32 addrspace(3)*, i32)
declare i32 @llvm.zrc.asynccopy.p3i16.p1i16(i16 addrspace(3)*, i16 addrspace(1)*, i32)
declare i32 @llvm.zrc.asynccopy.p3i8.p1i8(i8 addrspace(3)*, i8 addrspace(1)*, i32)

!opencl.kernels = !{!0, !1, !2, !3, !4, !5, !6, !7}
!opencl.ocl.version = !{!9}
!0 = !{void (<4 x i32> addrspace(3)*, <4 x i32> addrspace(1)*)* @burst_load, !8}
!1 = !{void (<4 x i8> addrspace(3)*, <4 x i8> addrspace(1)*)* @burst_load_chars, !8}
!2 = !{void (<4 x float> addrspace(3)*, <4 x float> addrspace(1)*, i32)* @burst_load_loop, !8}
!3 = !{void (<4 x i32> addrspace(1)*, <4 x i32> addrspace(3)*)* @burst_store, !8}
!4 = !{void (<4 x i32> addrspace(1)*, <4 x i32> addrspace(3)*, i32)* @burst_store_loop, !8}
!5 = !{void (i32 addrspace(3)*, i32 addrspace(1)*, i32 addrspace(1)*)* @word_copy}
!6 = !{void (i16 addrspace(3)*, i16 addrspace(1)*)* @element_copy}
!7 = !{void (i8 addrspace(3)*, i8 addrspace(1)*, i32)* @runtime_count}
!8 = !{!"reqd_work_group_size", i32 8, i32 4, i32 1}
!9 = !{i32 1, i32 2}
; CHECK-LABEL: kernel burst_load
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: mov(158) r2.x___:u32 <- rt17_0.xxxx:u32
; CHECK-NEXT: 5: mov(158) rt17_0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 6: mov(158) rt17_0._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 7: mov(158) rt17_0.__z_:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 8: mul(4) r3.x___:u32 <- imm(0x00000008).xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 9: mul(4) r4.x___:u32 <- r3.xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 10: ge(53) r4.x___:u32 <- r2.xxxx:u32, r4.xxxx:u32
; CHECK-NEXT: 11: retnz(153) <- r4.xxxx
; CHECK-NEXT: 12: mov(158) r5.x___:u32 <- r2.xxxx:u32
; CHECK-NEXT: 13: divrem(177) rt17_0._y__:u32, rt17_0.x___:u32 <- r5.xxxx:u32, imm(0x00000008).xxxx:u32
; CHECK-NEXT: 14: label(143) <- lbl0.xyzw
; CHECK-NEXT: 15: mov(158) r6.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 16: or(66) r7.x___ <- rt17_0.xxxx, rt17_0.yyyy
; CHECK-NEXT: 17: if(148) <- r7.xxxx:u32
; CHECK-NEXT: 18: else(120)
; CHECK-NEXT: 19: mov(158) r8.xy__:s32 <- c1.xyxy:s32
; CHECK-NEXT: 20: burst.load(232) mem0@q1[idx1*4].x___:s32 <- r8.yyyy:s32, r8.xxxx:s32, imm(0x00000400).xxxx:u32
; CHECK-NEXT: 21: mul(4) r9.x___:u32 <- imm(0x00000400).xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 22: add.addr(1) r8.x___:s32, r8._y__:s32 <- r8.xxxx:s32, r8.yyyy:s32, r9.xxxx:u32
; CHECK-NEXT: 23: burst.load(232) mem256@q1[idx1*4].x___:s32 <- r8.yyyy:s32, r8.xxxx:s32, imm(0x00000400).xxxx:u32
; CHECK-NEXT: 24: mul(4) r10.x___:u32 <- imm(0x00000400).xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 25: add.addr(1) r8.x___:s32, r8._y__:s32 <- r8.xxxx:s32, r8.yyyy:s32, r10.xxxx:u32
; CHECK-NEXT: 26: burst.load(232) mem512@q1[idx1*4].x___:s32 <- r8.yyyy:s32, r8.xxxx:s32, imm(0x000003B8).xxxx:u32
; CHECK-NEXT: 27: endif(121)
; CHECK-NEXT: 28: ret(124)
; CHECK-LABEL: kernel burst_load_chars
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: mov(158) r2.x___:u32 <- rt17_0.xxxx:u32
; CHECK-NEXT: 5: mov(158) rt17_0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 6: mov(158) rt17_0._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 7: mov(158) rt17_0.__z_:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 8: mul(4) r3.x___:u32 <- imm(0x00000008).xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 9: mul(4) r4.x___:u32 <- r3.xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 10: ge(53) r4.x___:u32 <- r2.xxxx:u32, r4.xxxx:u32
; CHECK-NEXT: 11: retnz(153) <- r4.xxxx
; CHECK-NEXT: 12: mov(158) r5.x___:u32 <- r2.xxxx:u32
; CHECK-NEXT: 13: divrem(177) rt17_0._y__:u32, rt17_0.x___:u32 <- r5.xxxx:u32, imm(0x00000008).xxxx:u32
; CHECK-NEXT: 14: label(143) <- lbl0.xyzw
; CHECK-NEXT: 15: mov(158) r6.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 16: or(66) r7.x___ <- rt17_0.xxxx, rt17_0.yyyy
; CHECK-NEXT: 17: if(148) <- r7.xxxx:u32
; CHECK-NEXT: 18: else(120)
; CHECK-NEXT: 19: mov(158) r8.xy__:s32 <- c1.xyxy:s32
; CHECK-NEXT: 20: burst.load(232) mem0@q1[idx1*4].x___:s8 <- r8.yyyy:s32, r8.xxxx:s32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 21: lshr(67) mem3@q1[idx1*4].___w <- mem0@q1[idx1*4].wwww, imm(0x00000018).xxxx
; CHECK-NEXT: 22: lshr(67) mem3@q1[idx1*4].__z_ <- mem0@q1[idx1*4].wwww, imm(0x00000010).xxxx
; CHECK-NEXT: 23: and(62) mem3@q1[idx1*4].__z_ <- mem3@q1[idx1*4].zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 24: lshr(67) mem3@q1[idx1*4]._y__ <- mem0@q1[idx1*4].wwww, imm(0x00000008).xxxx
; CHECK-NEXT: 25: and(62) mem3@q1[idx1*4]._y__ <- mem3@q1[idx1*4].yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 26: and(62) mem3@q1[idx1*4].x___ <- mem0@q1[idx1*4].wwww, imm(0x000000FF).xxxx
; CHECK-NEXT: 27: lshr(67) mem2@q1[idx1*4].___w <- mem0@q1[idx1*4].zzzz, imm(0x00000018).xxxx
; CHECK-NEXT: 28: lshr(67) mem2@q1[idx1*4].__z_ <- mem0@q1[idx1*4].zzzz, imm(0x00000010).xxxx
; CHECK-NEXT: 29: and(62) mem2@q1[idx1*4].__z_ <- mem2@q1[idx1*4].zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 30: lshr(67) mem2@q1[idx1*4]._y__ <- mem0@q1[idx1*4].zzzz, imm(0x00000008).xxxx
; CHECK-NEXT: 31: and(62) mem2@q1[idx1*4]._y__ <- mem2@q1[idx1*4].yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 32: and(62) mem2@q1[idx1*4].x___ <- mem0@q1[idx1*4].zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 33: lshr(67) mem1@q1[idx1*4].___w <- mem0@q1[idx1*4].yyyy, imm(0x00000018).xxxx
; CHECK-NEXT: 34: lshr(67) mem1@q1[idx1*4].__z_ <- mem0@q1[idx1*4].yyyy, imm(0x00000010).xxxx
; CHECK-NEXT: 35: and(62) mem1@q1[idx1*4].__z_ <- mem1@q1[idx1*4].zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 36: lshr(67) mem1@q1[idx1*4]._y__ <- mem0@q1[idx1*4].yyyy, imm(0x00000008).xxxx
; CHECK-NEXT: 37: and(62) mem1@q1[idx1*4]._y__ <- mem1@q1[idx1*4].yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 38: and(62) mem1@q1[idx1*4].x___ <- mem0@q1[idx1*4].yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 39: lshr(67) mem0@q1[idx1*4].___w <- mem0@q1[idx1*4].xxxx, imm(0x00000018).xxxx
; CHECK-NEXT: 40: lshr(67) mem0@q1[idx1*4].__z_ <- mem0@q1[idx1*4].xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 41: and(62) mem0@q1[idx1*4].__z_ <- mem0@q1[idx1*4].zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 42: lshr(67) mem0@q1[idx1*4]._y__ <- mem0@q1[idx1*4].xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 43: and(62) mem0@q1[idx1*4]._y__ <- mem0@q1[idx1*4].yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 44: and(62) mem0@q1[idx1*4].x___ <- mem0@q1[idx1*4].xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 45: endif(121)
; CHECK-NEXT: 46: ret(124)
; CHECK-LABEL: kernel burst_load_loop
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: mov(158) r2.x___:u32 <- rt17_0.xxxx:u32
; CHECK-NEXT: 5: mov(158) rt17_0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 6: mov(158) rt17_0._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 7: mov(158) rt17_0.__z_:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 8: mul(4) r3.x___:u32 <- imm(0x00000008).xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 9: mul(4) r4.x___:u32 <- r3.xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 10: ge(53) r4.x___:u32 <- r2.xxxx:u32, r4.xxxx:u32
; CHECK-NEXT: 11: retnz(153) <- r4.xxxx
; CHECK-NEXT: 12: mov(158) r5.x___:u32 <- r2.xxxx:u32
; CHECK-NEXT: 13: divrem(177) rt17_0._y__:u32, rt17_0.x___:u32 <- r5.xxxx:u32, imm(0x00000008).xxxx:u32
; CHECK-NEXT: 14: label(143) <- lbl0.xyzw
; CHECK-NEXT: 15: mov(158) r6.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 16: or(66) r7.x___ <- rt17_0.xxxx, rt17_0.yyyy
; CHECK-NEXT: 17: if(148) <- r7.xxxx:u32
; CHECK-NEXT: 18: else(120)
; CHECK-NEXT: 19: mul(4) r8.x___:u32 <- c2.xxxx:s32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 20: mov(158) r9.x___:s32 <- r1.xxxx:s32
; CHECK-NEXT: 21: mov(158) r10.xy__:s32 <- c1.xyxy:s32
; CHECK-NEXT: 22: mov(158) r12.x___:u32 <- r8.xxxx:u32
; CHECK-NEXT: 23: label(143) <- lbl1.xxxx
; CHECK-NEXT: 24: if(148) <- r12.xxxx:u32
; CHECK-NEXT: 25: else(120)
; CHECK-NEXT: 26: br(142) <- lbl2.xxxx
; CHECK-NEXT: 27: endif(121)
; CHECK-NEXT: 28: min(24) r11.x___:u32 <- r12.xxxx:u32, imm(0x00000400).xxxx:u32
; CHECK-NEXT: 29: burst.load(232) mem0@q1[idx9*4].x___:f32 <- r10.yyyy:s32, r10.xxxx:s32, r11.xxxx:u32
; CHECK-NEXT: 30: mul(4) r13.x___:u32 <- r11.xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 31: add.addr(1) r10.x___:s32, r10._y__:s32 <- r10.xxxx:s32, r10.yyyy:s32, r13.xxxx:u32
; CHECK-NEXT: 32: add(0) r9.x___:s32 <- r9.xxxx:s32, r11.xxxx:u32
; CHECK-NEXT: 33: sub(3) r12.x___:u32 <- r12.xxxx:u32, r11.xxxx:u32
; CHECK-NEXT: 34: br(142) <- lbl1.xxxx
; CHECK-NEXT: 35: label(143) <- lbl2.xxxx
; CHECK-NEXT: 36: endif(121)
; CHECK-NEXT: 37: ret(124)
; CHECK-LABEL: kernel burst_store
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c1.xxxx:s32
; CHECK-NEXT: 4: mov(158) r2.x___:u32 <- rt17_0.xxxx:u32
; CHECK-NEXT: 5: mov(158) rt17_0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 6: mov(158) rt17_0._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 7: mov(158) rt17_0.__z_:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 8: mul(4) r3.x___:u32 <- imm(0x00000008).xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 9: mul(4) r4.x___:u32 <- r3.xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 10: ge(53) r4.x___:u32 <- r2.xxxx:u32, r4.xxxx:u32
; CHECK-NEXT: 11: retnz(153) <- r4.xxxx
; CHECK-NEXT: 12: mov(158) r5.x___:u32 <- r2.xxxx:u32
; CHECK-NEXT: 13: divrem(177) rt17_0._y__:u32, rt17_0.x___:u32 <- r5.xxxx:u32, imm(0x00000008).xxxx:u32
; CHECK-NEXT: 14: label(143) <- lbl0.xyzw
; CHECK-NEXT: 15: mov(158) r6.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 16: or(66) r7.x___ <- rt17_0.xxxx, rt17_0.yyyy
; CHECK-NEXT: 17: if(148) <- r7.xxxx:u32
; CHECK-NEXT: 18: else(120)
; CHECK-NEXT: 19: mov(158) r8.xy__:s32 <- c0.xyxy:s32
; CHECK-NEXT: 20: burst.store(233) <- r8.yyyy:s32, r8.xxxx:s32, imm(0x00000008).xxxx:u32, mem0@q1[idx1*4].xxxx:s32
; CHECK-NEXT: 21: endif(121)
; CHECK-NEXT: 22: ret(124)
; CHECK-LABEL: kernel burst_store_loop
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c1.xxxx:s32
; CHECK-NEXT: 4: mov(158) r2.x___:u32 <- rt17_0.xxxx:u32
; CHECK-NEXT: 5: mov(158) rt17_0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 6: mov(158) rt17_0._y__:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 7: mov(158) rt17_0.__z_:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 8: mul(4) r3.x___:u32 <- imm(0x00000008).xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 9: mul(4) r4.x___:u32 <- r3.xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 10: ge(53) r4.x___:u32 <- r2.xxxx:u32, r4.xxxx:u32
; CHECK-NEXT: 11: retnz(153) <- r4.xxxx
; CHECK-NEXT: 12: mov(158) r5.x___:u32 <- r2.xxxx:u32
; CHECK-NEXT: 13: divrem(177) rt17_0._y__:u32, rt17_0.x___:u32 <- r5.xxxx:u32, imm(0x00000008).xxxx:u32
; CHECK-NEXT: 14: label(143) <- lbl0.xyzw
; CHECK-NEXT: 15: mov(158) r6.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 16: or(66) r7.x___ <- rt17_0.xxxx, rt17_0.yyyy
; CHECK-NEXT: 17: if(148) <- r7.xxxx:u32
; CHECK-NEXT: 18: else(120)
; CHECK-NEXT: 19: mul(4) r8.x___:u32 <- c2.xxxx:s32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 20: mov(158) r9.xy__:s32 <- c0.xyxy:s32
; CHECK-NEXT: 21: mov(158) r10.x___:s32 <- r1.xxxx:s32
; CHECK-NEXT: 22: mov(158) r12.x___:u32 <- r8.xxxx:u32
; CHECK-NEXT: 23: label(143) <- lbl1.xxxx
; CHECK-NEXT: 24: if(148) <- r12.xxxx:u32
; CHECK-NEXT: 25: else(120)
; CHECK-NEXT: 26: br(142) <- lbl2.xxxx
; CHECK-NEXT: 27: endif(121)
; CHECK-NEXT: 28: min(24) r11.x___:u32 <- r12.xxxx:u32, imm(0x00000400).xxxx:u32
; CHECK-NEXT: 29: burst.store(233) <- r9.yyyy:s32, r9.xxxx:s32, r11.xxxx:u32, mem0@q1[idx10*4].xxxx:s32
; CHECK-NEXT: 30: mul(4) r13.x___:u32 <- r11.xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 31: add.addr(1) r9.x___:s32, r9._y__:s32 <- r9.xxxx:s32, r9.yyyy:s32, r13.xxxx:u32
; CHECK-NEXT: 32: add(0) r10.x___:s32 <- r10.xxxx:s32, r11.xxxx:u32
; CHECK-NEXT: 33: sub(3) r12.x___:u32 <- r12.xxxx:u32, r11.xxxx:u32
; CHECK-NEXT: 34: br(142) <- lbl1.xxxx
; CHECK-NEXT: 35: label(143) <- lbl2.xxxx
; CHECK-NEXT: 36: endif(121)
; CHECK-NEXT: 37: ret(124)
; CHECK-LABEL: kernel element_copy
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r1.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r2.x___:s32 <- r1.xxxx:u32
; CHECK-NEXT: 3: add(0) r1.x___:u32 <- r1.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: lshr(67) r0.x___ <- rt17_0.yyyy, imm(0x00000010).xxxx
; CHECK-NEXT: 5: and(62) rt17_0._y__ <- rt17_0.yyyy, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 6: label(143) <- lbl0.xyzw
; CHECK-NEXT: 7: mov(158) r3.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 8: or(66) r4.x___ <- rt17_0.xxxx, rt17_0.yyyy
; CHECK-NEXT: 9: if(148) <- r4.xxxx:u32
; CHECK-NEXT: 10: else(120)
; CHECK-NEXT: 11: load(186) r5.x___:u16 <- c1.yyyy:s32, c1.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 12: and(62) mem0@q1[idx2*1].x___ <- r5.xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 13: load(186) r5.x___:u16 <- c1.yyyy:s32, c1.xxxx:s32, imm(0x00000001).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 14: and(62) mem0@q1[idx2*1]._y__ <- r5.xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 15: endif(121)
; CHECK-NEXT: 16: ret(124)
; CHECK-LABEL: kernel runtime_count
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r1.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r2.x___:s32 <- r1.xxxx:u32
; CHECK-NEXT: 3: add(0) r1.x___:u32 <- r1.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: lshr(67) r0.x___ <- rt17_0.yyyy, imm(0x00000010).xxxx
; CHECK-NEXT: 5: and(62) rt17_0._y__ <- rt17_0.yyyy, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 6: label(143) <- lbl0.xyzw
; CHECK-NEXT: 7: mov(158) r3.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 8: or(66) r4.x___ <- rt17_0.xxxx, rt17_0.yyyy
; CHECK-NEXT: 9: if(148) <- r4.xxxx:u32
; CHECK-NEXT: 10: else(120)
; CHECK-NEXT: 11: mov(158) r5.x___:s32 <- c2.xxxx:s32
; CHECK-NEXT: 12: mov(158) r6.x___:s32 <- r2.xxxx:s32
; CHECK-NEXT: 13: mov(158) r7.xy__:s32 <- c1.xyxy:s32
; CHECK-NEXT: 14: label(143) <- lbl1.xxxx
; CHECK-NEXT: 15: if(148) <- r5.xxxx:s32
; CHECK-NEXT: 16: else(120)
; CHECK-NEXT: 17: br(142) <- lbl2.xxxx
; CHECK-NEXT: 18: endif(121)
; CHECK-NEXT: 19: load(186) r8.x___:s8 <- r7.yyyy:s32, r7.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 20: and(62) mem0@q1[idx6*1].x___ <- r8.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 21: add.addr(1) r7.x___:s32, r7._y__:s32 <- r7.xxxx:s32, r7.yyyy:s32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 22: add(0) r6.x___:s32 <- r6.xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT: 23: sub(3) r5.x___:s32 <- r5.xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT: 24: br(142) <- lbl1.xxxx
; CHECK-NEXT: 25: label(143) <- lbl2.xxxx
; CHECK-NEXT: 26: endif(121)
; CHECK-NEXT: 27: ret(124)
; CHECK-LABEL: kernel word_copy
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r1.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r2.x___:s32 <- r1.xxxx:u32
; CHECK-NEXT: 3: add(0) r1.x___:u32 <- r1.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: lshr(67) r0.x___ <- rt17_0.yyyy, imm(0x00000010).xxxx
; CHECK-NEXT: 5: and(62) rt17_0._y__ <- rt17_0.yyyy, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 6: label(143) <- lbl0.xyzw
; CHECK-NEXT: 7: mov(158) r3.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 8: or(66) r4.x___ <- rt17_0.xxxx, rt17_0.yyyy
; CHECK-NEXT: 9: if(148) <- r4.xxxx:u32
; CHECK-NEXT: 10: else(120)
; CHECK-NEXT: 11: load(186) mem0@q1[idx2*1].xyzw:s32 <- c1.yyyy:s32, c1.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000003).xxxx:u32
; CHECK-NEXT: 12: endif(121)
; CHECK-NEXT: 13: mov(158) r5.x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 14: or(66) r6.x___ <- rt17_0.xxxx, rt17_0.yyyy
; CHECK-NEXT: 15: if(148) <- r6.xxxx:u32
; CHECK-NEXT: 16: else(120)
; CHECK-NEXT: 17: add.addr(1) r7.x___:s32, r7._y__:s32 <- c2.xxxx:s32, c2.yyyy:s32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 18: store(187) <- r7.yyyy:s32, r7.xxxx:s32, imm(0x00000002).xxxx:u32, imm(0x00000003).xxxx:u32, mem0@q1[idx2*1].xyzw:s32
; CHECK-NEXT: 19: endif(121)
; CHECK-NEXT: 20: ret(124)
