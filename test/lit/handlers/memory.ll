; Loads and stores: whole words through the memory instructions, narrow
; values packed into words (8- and 16-bit scalars keep their own format so
; that only their bytes change), on-chip storage through indexed operands,
; generic pointers dispatched over their tag, allocas on the stack or in
; arrays of their own.
; RUN: %vxc --generator-only %s | FileCheck %s
; RUN: %vxc --ptr32 --generator-only %s | FileCheck %s --check-prefix=P32

define void @narrow(i8 addrspace(1)* %pc, i16 addrspace(1)* %ph,
                    <4 x i8> addrspace(1)* %p4, <2 x i16> addrspace(1)* %p2,
                    <8 x i8> addrspace(1)* %p8) {
  %c = load i8, i8 addrspace(1)* %pc
  %c1 = add i8 %c, 1
  store i8 %c1, i8 addrspace(1)* %pc
  %h = load i16, i16 addrspace(1)* %ph
  store i16 %h, i16 addrspace(1)* %ph
  %v4 = load <4 x i8>, <4 x i8> addrspace(1)* %p4
  store <4 x i8> %v4, <4 x i8> addrspace(1)* %p4
  %v2 = load <2 x i16>, <2 x i16> addrspace(1)* %p2
  store <2 x i16> %v2, <2 x i16> addrspace(1)* %p2
  %v8 = load <8 x i8>, <8 x i8> addrspace(1)* %p8
  store <8 x i8> %v8, <8 x i8> addrspace(1)* %p8
  ret void
}

define void @vectors(<3 x float> addrspace(1)* %p3, <3 x i64> addrspace(1)* %q3,
                     <8 x float> addrspace(1)* %p8) {
  %f3 = load <3 x float>, <3 x float> addrspace(1)* %p3
  store <3 x float> %f3, <3 x float> addrspace(1)* %p3
  %l3 = load <3 x i64>, <3 x i64> addrspace(1)* %q3
  store <8 x float> <float 1.0, float 1.0, float 1.0, float 1.0, float 1.0, float 1.0, float 1.0, float 1.0>, <8 x float> addrspace(1)* %p8
  ret void
}

define void @local_and_generic(i32 addrspace(3)* %l, i32 addrspace(1)* %g,
                               i1 %t, i32 addrspace(1)* %o) {
  %v = load i32, i32 addrspace(3)* %l
  store i32 %v, i32 addrspace(3)* %l
  %gl = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  %gg = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  %p = select i1 %t, i32 addrspace(4)* %gl, i32 addrspace(4)* %gg
  %w = load i32, i32 addrspace(4)* %p
  store i32 %w, i32 addrspace(4)* %p
  ret void
}

define void @atomic_loads(i32 addrspace(1)* %g, i32 addrspace(3)* %l) {
  %a = load atomic i32, i32 addrspace(1)* %g acquire, align 4
  store atomic i32 %a, i32 addrspace(1)* %g release, align 4, !KVT\3A\3AMemoryScope !9
  %b = load atomic i32, i32 addrspace(3)* %l seq_cst, align 4
  store atomic i32 %b, i32 addrspace(3)* %l monotonic, align 4
  ret void
}

; Two escaping allocas of 4 and 8 components sit at 0 and 4 on the stack,
; which then advances by 12; an array of three floats takes 3 components.
define void @allocas(float addrspace(1)* %o) {
  %a = alloca <4 x float>
  %b = alloca <8 x float>
  %c = alloca float, i32 3
  %pa = bitcast <4 x float>* %a to float*
  %pb = bitcast <8 x float>* %b to float*
  call void @escape(float* %pa)
  call void @escape(float* %pb)
  call void @escape(float* %c)
  ret void
}

; Allocas that do not escape get indexable arrays of their own, numbered
; from 1; the pointer starts at offset 0 of its array.
define void @private_arrays(i32 %i, float addrspace(1)* %o) {
  %a = alloca [4 x float]
  %b = alloca [2 x float]
  %pa = getelementptr [4 x float], [4 x float]* %a, i32 0, i32 %i
  store float 1.0, float* %pa
  %pb = getelementptr [2 x float], [2 x float]* %b, i32 0, i32 1
  store float 2.0, float* %pb
  %va = load float, float* %pa
  %vb = load float, float* %pb
  %s = fadd float %va, %vb
  store float %s, float addrspace(1)* %o
  ret void
}

; With 32-bit pointers the high word is the immediate 0, except for the
; ordinary accesses through address space 5, whose pointers keep two words.
define void @two_word_space(i32 addrspace(5)* %w, i32 addrspace(1)* %g) {
  %v = load i32, i32 addrspace(5)* %w
  store i32 %v, i32 addrspace(1)* %g
  store atomic i32 %v, i32 addrspace(5)* %w seq_cst, align 4
  ret void
}

; A loop over global memory: the sum of n floats.
define void @sum_loop(float addrspace(1)* %in, float addrspace(1)* %out, i32 %n) {
entry:
  %empty = icmp eq i32 %n, 0
  br i1 %empty, label %done, label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %acc = phi float [ 0.0, %entry ], [ %sum, %loop ]
  %p = getelementptr float, float addrspace(1)* %in, i32 %i
  %v = load float, float addrspace(1)* %p
  %sum = fadd float %acc, %v
  %next = add i32 %i, 1
  %more = icmp ult i32 %next, %n
  br i1 %more, label %loop, label %done
done:
  %r = phi float [ 0.0, %entry ], [ %sum, %loop ]
  store float %r, float addrspace(1)* %out
  ret void
}

define void @escape(float* %p) {
  store float 1.0, float* %p
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3, !4, !5, !7, !8}
!opencl.ocl.version = !{!6}
!0 = !{void (i8 addrspace(1)*, i16 addrspace(1)*, <4 x i8> addrspace(1)*, <2 x i16> addrspace(1)*, <8 x i8> addrspace(1)*)* @narrow}
!1 = !{void (<3 x float> addrspace(1)*, <3 x i64> addrspace(1)*, <8 x float> addrspace(1)*)* @vectors}
!2 = !{void (i32 addrspace(3)*, i32 addrspace(1)*, i1, i32 addrspace(1)*)* @local_and_generic}
!3 = !{void (i32 addrspace(1)*, i32 addrspace(3)*)* @atomic_loads}
!4 = !{void (float addrspace(1)*)* @allocas}
!5 = !{void (float addrspace(1)*, float addrspace(1)*, i32)* @sum_loop}
!6 = !{i32 1, i32 2}
!7 = !{void (i32, float addrspace(1)*)* @private_arrays}
!8 = !{void (i32 addrspace(5)*, i32 addrspace(1)*)* @two_word_space}
!9 = !{i32 3}

; CHECK-LABEL: kernel allocas
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 2: label(143) <- lbl0.xyzw
; CHECK-NEXT: 3: mov(158) r1.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT: 4: add(0) r0.x___:s32 <- r0.xxxx:s32, imm(0x00000004).xxxx:s32
; CHECK-NEXT: 5: mov(158) r2.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT: 6: add(0) r0.x___:s32 <- r0.xxxx:s32, imm(0x00000008).xxxx:s32
; CHECK-NEXT: 7: mov(158) r3.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT: 8: add(0) r0.x___:s32 <- r0.xxxx:s32, imm(0x00000003).xxxx:s32
; CHECK-NEXT: 9: mov(158) r5.x___:s32 <- r1.xxxx:s32
; CHECK-NEXT: 10: mov(158) r4.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT: 11: call(122) <- lbl1.xyzw
; CHECK-NEXT: 12: mov(158) r5.x___:s32 <- r2.xxxx:s32
; CHECK-NEXT: 13: mov(158) r4.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT: 14: call(122) <- lbl1.xyzw
; CHECK-NEXT: 15: mov(158) r5.x___:s32 <- r3.xxxx:s32
; CHECK-NEXT: 16: mov(158) r4.x___:s32 <- r0.xxxx:s32
; CHECK-NEXT: 17: call(122) <- lbl1.xyzw
; CHECK-NEXT: 18: ret(124)
; CHECK-NEXT: 19: func(133) <- lbl1.xyzw
; CHECK-NEXT: 20: label(143) <- lbl2.xyzw
; CHECK-NEXT: 21: mov(158) arr0[idx5*1].x___:f32 <- imm(0x3F800000).xxxx:f32
; CHECK-NEXT: 22: ret(124)
; CHECK-LABEL: kernel atomic_loads
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- r0.xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c1.xxxx:s32
; CHECK-NEXT: 4: label(143) <- lbl0.xyzw
; CHECK-NEXT: 5: load(186) r2.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32 type=0x8100
; CHECK-NEXT: 6: store(187) <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r2.xxxx:s32 type=0x10200
; CHECK-NEXT: 7: latomic.load(222) r3.x___ <- mem0@q1[idx1*1].xxxx type=0x8800
; CHECK-NEXT: 8: latomic.store(223) mem0@q1[idx1*1].x___ <- r3.xxxx type=0x8080
; CHECK-NEXT: 9: ret(124)
; CHECK-LABEL: kernel local_and_generic
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- r0.xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: label(143) <- lbl0.xyzw
; CHECK-NEXT: 5: mov(158) r2.x___:s32 <- mem0@q1[idx1*1].xxxx:s32
; CHECK-NEXT: 6: mov(158) mem0@q1[idx1*1].x___:s32 <- r2.xxxx:s32
; CHECK-NEXT: 7: mov(158) r3.x___:s32 <- r1.xxxx:s32
; CHECK-NEXT: 8: mov(158) r3._y__:s32 <- imm(0x00000001).xxxx:u32
; CHECK-NEXT: 9: mov(158) r3.__z_:s32 <- imm(0x00000003).xxxx:u32
; CHECK-NEXT: 10: mov(158) r4.x___:s32 <- c1.xxxx:s32
; CHECK-NEXT: 11: mov(158) r4._y__:s32 <- c1.yyyy:s32
; CHECK-NEXT: 12: mov(158) r4.__z_:s32 <- imm(0x00000001).xxxx:u32
; CHECK-NEXT: 13: select(56) r5.xyz_:s32 <- c2.xxxx:s32, r3.xyzz:s32, r4.xyzz:s32
; CHECK-NEXT: 14: mul(4) r7.x___:u32 <- r5.xxxx:s32, r5.yyyy:s32
; CHECK-NEXT: 15: switch(149) <- r5.zzzz
; CHECK-NEXT: 16: case(150) <- imm(0x00000003).xxxx
; CHECK-NEXT: 17: mov(158) r6.x___:s32 <- mem0@q1[idx7*1].xxxx:s32
; CHECK-NEXT: 18: break(130)
; CHECK-NEXT: 19: default(151)
; CHECK-NEXT: 20: break(130)
; CHECK-NEXT: 21: endswitch(152)
; CHECK-NEXT: 22: eq(52) r8.x___:u32 <- r5.zzzz:s32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 23: if(148) <- r8.xxxx:u32
; CHECK-NEXT: 24: load(186) r6.x___:s32 <- r5.yyyy:s32, r5.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 25: endif(121)
; CHECK-NEXT: 26: mul(4) r9.x___:u32 <- r5.xxxx:s32, r5.yyyy:s32
; CHECK-NEXT: 27: switch(149) <- r5.zzzz
; CHECK-NEXT: 28: case(150) <- imm(0x00000003).xxxx
; CHECK-NEXT: 29: mov(158) mem0@q1[idx9*1].x___:s32 <- r6.xxxx:s32
; CHECK-NEXT: 30: break(130)
; CHECK-NEXT: 31: default(151)
; CHECK-NEXT: 32: break(130)
; CHECK-NEXT: 33: endswitch(152)
; CHECK-NEXT: 34: eq(52) r10.x___:u32 <- r5.zzzz:s32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 35: if(148) <- r10.xxxx:u32
; CHECK-NEXT: 36: store(187) <- r5.yyyy:s32, r5.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xxxx:s32
; CHECK-NEXT: 37: endif(121)
; CHECK-NEXT: 38: ret(124)
; CHECK-LABEL: kernel narrow
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: load(186) r1.x___:s8 <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 3: and(62) r0.x___ <- r1.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 4: add(0) r2.x___:s8 <- r0.xxxx:s8, imm(0x00000001).xxxx:s8
; CHECK-NEXT: 5: store(187) <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r2.xxxx:s8
; CHECK-NEXT: 6: load(186) r4.x___:s16 <- c1.yyyy:s32, c1.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 7: and(62) r3.x___ <- r4.xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 8: store(187) <- c1.yyyy:s32, c1.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xxxx:s16
; CHECK-NEXT: 9: load(186) r6.x___:u32 <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 10: lshr(67) r5.x___ <- r6.xxxx, imm(0x00000000).xxxx
; CHECK-NEXT: 11: and(62) r5.x___ <- r5.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 12: lshr(67) r5._y__ <- r6.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 13: and(62) r5._y__ <- r5.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 14: lshr(67) r5.__z_ <- r6.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 15: and(62) r5.__z_ <- r5.zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 16: lshr(67) r5.___w <- r6.xxxx, imm(0x00000018).xxxx
; CHECK-NEXT: 17: and(62) r7.x___ <- r5.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 18: and(62) r8.x___ <- r5.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 19: shl(63) r8.x___ <- r8.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 20: or(66) r7.x___ <- r7.xxxx, r8.xxxx
; CHECK-NEXT: 21: and(62) r8.x___ <- r5.zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 22: shl(63) r8.x___ <- r8.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 23: or(66) r7.x___ <- r7.xxxx, r8.xxxx
; CHECK-NEXT: 24: and(62) r8.x___ <- r5.wwww, imm(0x000000FF).xxxx
; CHECK-NEXT: 25: shl(63) r8.x___ <- r8.xxxx, imm(0x00000018).xxxx
; CHECK-NEXT: 26: or(66) r7.x___ <- r7.xxxx, r8.xxxx
; CHECK-NEXT: 27: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r7.xxxx:u32
; CHECK-NEXT: 28: load(186) r10.x___:u32 <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 29: lshr(67) r9.x___ <- r10.xxxx, imm(0x00000000).xxxx
; CHECK-NEXT: 30: and(62) r9.x___ <- r9.xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 31: lshr(67) r9._y__ <- r10.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 32: and(62) r11.x___ <- r9.xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 33: and(62) r12.x___ <- r9.yyyy, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 34: shl(63) r12.x___ <- r12.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 35: or(66) r11.x___ <- r11.xxxx, r12.xxxx
; CHECK-NEXT: 36: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r11.xxxx:u32
; CHECK-NEXT: 37: load(186) r15.xy__:u32 <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000002).xxxx:u32
; CHECK-NEXT: 38: lshr(67) r13.x___ <- r15.xxxx, imm(0x00000000).xxxx
; CHECK-NEXT: 39: and(62) r13.x___ <- r13.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 40: lshr(67) r13._y__ <- r15.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 41: and(62) r13._y__ <- r13.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 42: lshr(67) r13.__z_ <- r15.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 43: and(62) r13.__z_ <- r13.zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 44: lshr(67) r13.___w <- r15.xxxx, imm(0x00000018).xxxx
; CHECK-NEXT: 45: lshr(67) r14.x___ <- r15.yyyy, imm(0x00000000).xxxx
; CHECK-NEXT: 46: and(62) r14.x___ <- r14.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 47: lshr(67) r14._y__ <- r15.yyyy, imm(0x00000008).xxxx
; CHECK-NEXT: 48: and(62) r14._y__ <- r14.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 49: lshr(67) r14.__z_ <- r15.yyyy, imm(0x00000010).xxxx
; CHECK-NEXT: 50: and(62) r14.__z_ <- r14.zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 51: lshr(67) r14.___w <- r15.yyyy, imm(0x00000018).xxxx
; CHECK-NEXT: 52: and(62) r16.x___ <- r13.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 53: and(62) r17.x___ <- r13.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 54: shl(63) r17.x___ <- r17.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 55: or(66) r16.x___ <- r16.xxxx, r17.xxxx
; CHECK-NEXT: 56: and(62) r17.x___ <- r13.zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 57: shl(63) r17.x___ <- r17.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 58: or(66) r16.x___ <- r16.xxxx, r17.xxxx
; CHECK-NEXT: 59: and(62) r17.x___ <- r13.wwww, imm(0x000000FF).xxxx
; CHECK-NEXT: 60: shl(63) r17.x___ <- r17.xxxx, imm(0x00000018).xxxx
; CHECK-NEXT: 61: or(66) r16.x___ <- r16.xxxx, r17.xxxx
; CHECK-NEXT: 62: and(62) r16._y__ <- r14.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 63: and(62) r17.x___ <- r14.yyyy, imm(0x000000FF).xxxx
; CHECK-NEXT: 64: shl(63) r17.x___ <- r17.xxxx, imm(0x00000008).xxxx
; CHECK-NEXT: 65: or(66) r16._y__ <- r16.yyyy, r17.xxxx
; CHECK-NEXT: 66: and(62) r17.x___ <- r14.zzzz, imm(0x000000FF).xxxx
; CHECK-NEXT: 67: shl(63) r17.x___ <- r17.xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: 68: or(66) r16._y__ <- r16.yyyy, r17.xxxx
; CHECK-NEXT: 69: and(62) r17.x___ <- r14.wwww, imm(0x000000FF).xxxx
; CHECK-NEXT: 70: shl(63) r17.x___ <- r17.xxxx, imm(0x00000018).xxxx
; CHECK-NEXT: 71: or(66) r16._y__ <- r16.yyyy, r17.xxxx
; CHECK-NEXT: 72: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000002).xxxx:u32, imm(0x00000003).xxxx:u32, r16.xyxy:u32
; CHECK-NEXT: 73: ret(124)
; CHECK-LABEL: kernel private_arrays
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.x___:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 3: mov(158) r1.x___:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 4: mad(5) r2.x___:s32 <- imm(0x00000001).xxxx:s32, c0.xxxx:s32, r0.xxxx:s32
; CHECK-NEXT: 5: mov(158) arr0@q1[idx2*1].x___:f32 <- imm(0x3F800000).xxxx:f32
; CHECK-NEXT: 6: add(0) r3.x___:s32 <- r1.xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT: 7: mov(158) arr0@q2[idx3*1].x___:f32 <- imm(0x40000000).xxxx:f32
; CHECK-NEXT: 8: mov(158) r4.x___:f32 <- arr0@q1[idx2*1].xxxx:f32
; CHECK-NEXT: 9: mov(158) r5.x___:f32 <- arr0@q2[idx3*1].xxxx:f32
; CHECK-NEXT: 10: add(0) r6.x___:f32 <- r4.xxxx:f32, r5.xxxx:f32
; CHECK-NEXT: 11: store(187) <- c1.yyyy:s32, c1.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xxxx:f32
; CHECK-NEXT: 12: ret(124)
; CHECK-LABEL: kernel sum_loop
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: eq(52) r0.x___:s32 <- c2.xxxx:s32, imm(0x00000000).xxxx:s32
; CHECK-NEXT: 3: if(148) <- c2.xxxx:s32
; CHECK-NEXT: 4: mov(158) r2.x___:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 5: mov(158) r4.x___:f32 <- imm(0x00000000).xxxx:f32
; CHECK-NEXT: 6: mov(158) r3.x___:f32 <- r4.xxxx:f32
; CHECK-NEXT: 7: mov(158) r1.x___:s32 <- r2.xxxx:s32
; CHECK-NEXT: 8: br(142) <- lbl1.xyzw
; CHECK-NEXT: 9: else(120)
; CHECK-NEXT: 10: mov(158) r6.x___:f32 <- imm(0x00000000).xxxx:f32
; CHECK-NEXT: 11: mov(158) r5.x___:f32 <- r6.xxxx:f32
; CHECK-NEXT: 12: br(142) <- lbl2.xyzw
; CHECK-NEXT: 13: endif(121)
; CHECK-NEXT: 14: label(143) <- lbl1.xyzw
; CHECK-NEXT: 15: mad.addr(6) r7.x___:s32, r7._y__:s32 <- r1.xxxx:s32, imm(0x00000004).xxxx:s32, c0.xxxx:s32, c0.yyyy:s32
; CHECK-NEXT: 16: load(186) r8.x___:f32 <- r7.yyyy:s32, r7.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 17: add(0) r9.x___:f32 <- r3.xxxx:f32, r8.xxxx:f32
; CHECK-NEXT: 18: add(0) r10.x___:s32 <- r1.xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT: 19: lt(54) r11.x___:u32 <- r10.xxxx:u32, c2.xxxx:u32
; CHECK-NEXT: 20: if(148) <- r11.xxxx:s32
; CHECK-NEXT: 21: mov(158) r12.x___:s32 <- r10.xxxx:s32
; CHECK-NEXT: 22: mov(158) r13.x___:f32 <- r9.xxxx:f32
; CHECK-NEXT: 23: mov(158) r3.x___:f32 <- r13.xxxx:f32
; CHECK-NEXT: 24: mov(158) r1.x___:s32 <- r12.xxxx:s32
; CHECK-NEXT: 25: br(142) <- lbl1.xyzw
; CHECK-NEXT: 26: else(120)
; CHECK-NEXT: 27: mov(158) r14.x___:f32 <- r9.xxxx:f32
; CHECK-NEXT: 28: mov(158) r5.x___:f32 <- r14.xxxx:f32
; CHECK-NEXT: 29: br(142) <- lbl2.xyzw
; CHECK-NEXT: 30: endif(121)
; CHECK-NEXT: 31: label(143) <- lbl2.xyzw
; CHECK-NEXT: 32: store(187) <- c1.yyyy:s32, c1.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r5.xxxx:f32
; CHECK-NEXT: 33: ret(124)
; CHECK-LABEL: kernel two_word_space
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: load(186) r0.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 3: store(187) <- c1.yyyy:s32, c1.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xxxx:s32
; CHECK-NEXT: 4: store(187) <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xxxx:s32 type=0x8800
; CHECK-NEXT: 5: ret(124)
; CHECK-LABEL: kernel vectors
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: load(186) r0.xyzw:f32 <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000003).xxxx:u32
; CHECK-NEXT: 3: store(187) <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xyzw:f32
; CHECK-NEXT: 4: load(186) r1.xyzw:s32 <- c1.yyyy:s32, c1.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000006).xxxx:u32
; CHECK-NEXT: 5: mov(158) r3.xyzw:f32 <- imm(0x3F800000).xxxx:f32
; CHECK-NEXT: 6: mov(158) r4.xyzw:f32 <- imm(0x3F800000).xxxx:f32
; CHECK-NEXT: 7: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000008).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xyzw:f32
; CHECK-NEXT: 8: ret(124)

; P32-LABEL: kernel two_word_space
; P32-NEXT: 0: func(133) <- lbl-1.xyzw
; P32-NEXT: 1: label(143) <- lbl0.xyzw
; P32-NEXT: 2: load(186) r0.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000001).xxxx:u32
; P32-NEXT: 3: store(187) <- imm(0x00000000).xxxx:u32, c1.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xxxx:s32
; P32-NEXT: 4: store(187) <- imm(0x00000000).xxxx:u32, c0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xxxx:s32 type=0x8800
; P32-NEXT: 5: ret(124)
