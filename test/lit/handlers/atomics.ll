; Atomics: local and global opcode sets, each record carrying its memory
; order (monotonic 0 to seq_cst 4) and scope ("KVT::MemoryScope", default 2)
; in its type bits. Local atomics in a work-group that may exceed 32
; work-items are bracketed by a mutex.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @local_rmw(i32 addrspace(3)* %l, i32 %v, i32 addrspace(1)* %o) {
  %lxchg = atomicrmw xchg i32 addrspace(3)* %l, i32 %v monotonic
  store i32 %lxchg, i32 addrspace(1)* %o
  %ladd = atomicrmw add i32 addrspace(3)* %l, i32 %v acquire
  store i32 %ladd, i32 addrspace(1)* %o
  %lsub = atomicrmw sub i32 addrspace(3)* %l, i32 %v release
  store i32 %lsub, i32 addrspace(1)* %o
  %land = atomicrmw and i32 addrspace(3)* %l, i32 %v acq_rel
  store i32 %land, i32 addrspace(1)* %o
  %lor = atomicrmw or i32 addrspace(3)* %l, i32 %v seq_cst
  store i32 %lor, i32 addrspace(1)* %o
  %lxor = atomicrmw xor i32 addrspace(3)* %l, i32 %v monotonic
  store i32 %lxor, i32 addrspace(1)* %o
  %lmax = atomicrmw max i32 addrspace(3)* %l, i32 %v acquire
  store i32 %lmax, i32 addrspace(1)* %o
  %lmin = atomicrmw min i32 addrspace(3)* %l, i32 %v release
  store i32 %lmin, i32 addrspace(1)* %o
  %lumax = atomicrmw umax i32 addrspace(3)* %l, i32 %v acq_rel
  store i32 %lumax, i32 addrspace(1)* %o
  %lumin = atomicrmw umin i32 addrspace(3)* %l, i32 %v seq_cst
  store i32 %lumin, i32 addrspace(1)* %o
  %unused = atomicrmw or i32 addrspace(3)* %l, i32 %v monotonic
  ret void
}

define void @local_sized(i32 addrspace(3)* %l, i32 %v, i32 addrspace(1)* %o) {
  %a = atomicrmw add i32 addrspace(3)* %l, i32 %v seq_cst
  store i32 %a, i32 addrspace(1)* %o
  ret void
}

define void @global_rmw(i32 addrspace(1)* %g, i32 %v, i32 addrspace(1)* %o) {
  %gxchg = atomicrmw xchg i32 addrspace(1)* %g, i32 %v monotonic, !KVT\3A\3AMemoryScope !9
  store i32 %gxchg, i32 addrspace(1)* %o
  %gadd = atomicrmw add i32 addrspace(1)* %g, i32 %v acquire, !KVT\3A\3AMemoryScope !9
  store i32 %gadd, i32 addrspace(1)* %o
  %gsub = atomicrmw sub i32 addrspace(1)* %g, i32 %v release, !KVT\3A\3AMemoryScope !9
  store i32 %gsub, i32 addrspace(1)* %o
  %gand = atomicrmw and i32 addrspace(1)* %g, i32 %v acq_rel, !KVT\3A\3AMemoryScope !9
  store i32 %gand, i32 addrspace(1)* %o
  %gor = atomicrmw or i32 addrspace(1)* %g, i32 %v seq_cst, !KVT\3A\3AMemoryScope !9
  store i32 %gor, i32 addrspace(1)* %o
  %gxor = atomicrmw xor i32 addrspace(1)* %g, i32 %v monotonic, !KVT\3A\3AMemoryScope !9
  store i32 %gxor, i32 addrspace(1)* %o
  %gmax = atomicrmw max i32 addrspace(1)* %g, i32 %v acquire, !KVT\3A\3AMemoryScope !9
  store i32 %gmax, i32 addrspace(1)* %o
  %gmin = atomicrmw min i32 addrspace(1)* %g, i32 %v release, !KVT\3A\3AMemoryScope !9
  store i32 %gmin, i32 addrspace(1)* %o
  %gumax = atomicrmw umax i32 addrspace(1)* %g, i32 %v acq_rel, !KVT\3A\3AMemoryScope !9
  store i32 %gumax, i32 addrspace(1)* %o
  %gumin = atomicrmw umin i32 addrspace(1)* %g, i32 %v seq_cst, !KVT\3A\3AMemoryScope !9
  store i32 %gumin, i32 addrspace(1)* %o
  ret void
}

define void @cmpxchg(i32 addrspace(1)* %g, i32 addrspace(3)* %l, i32 %c, i32 %n,
                     i32 addrspace(1)* %o) {
  %gr = cmpxchg i32 addrspace(1)* %g, i32 %c, i32 %n acq_rel monotonic
  %gold = extractvalue { i32, i1 } %gr, 0
  %gok = extractvalue { i32, i1 } %gr, 1
  %gz = zext i1 %gok to i32
  store i32 %gold, i32 addrspace(1)* %o
  store i32 %gz, i32 addrspace(1)* %o
  %lr = cmpxchg i32 addrspace(3)* %l, i32 %c, i32 %n seq_cst seq_cst
  %lold = extractvalue { i32, i1 } %lr, 0
  %lok = extractvalue { i32, i1 } %lr, 1
  %lz = zext i1 %lok to i32
  store i32 %lold, i32 addrspace(1)* %o
  store i32 %lz, i32 addrspace(1)* %o
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3}
!opencl.ocl.version = !{!4}
!0 = !{void (i32 addrspace(3)*, i32, i32 addrspace(1)*)* @local_rmw}
!1 = !{void (i32 addrspace(3)*, i32, i32 addrspace(1)*)* @local_sized, !5}
!2 = !{void (i32 addrspace(1)*, i32, i32 addrspace(1)*)* @global_rmw}
!3 = !{void (i32 addrspace(1)*, i32 addrspace(3)*, i32, i32, i32 addrspace(1)*)* @cmpxchg}
!4 = !{i32 1, i32 2}
!5 = !{!"reqd_work_group_size", i32 8, i32 4, i32 1}
!9 = !{i32 1}

; CHECK-LABEL: kernel cmpxchg
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- r0.xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c1.xxxx:s32
; CHECK-NEXT: 4: label(143) <- lbl0.xyzw
; CHECK-NEXT: 5: atomic.cmpxchg(209) r2.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, c2.xxxx:s32, c3.xxxx:s32 type=0x8400
; CHECK-NEXT: 6: eq(52) r2._y__:s32 <- r2.xxxx:s32, c2.xxxx:s32
; CHECK-NEXT: 7: select(56) r2._y__:s32 <- r2.yyyy:s32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 8: mov(158) r3.x___:s32 <- r2.xxxx:s32
; CHECK-NEXT: 9: mov(158) r4.x___:s32 <- r2.yyyy:s32
; CHECK-NEXT: 10: mov(158) r5.x___:u32 <- r4.xxxx:u32
; CHECK-NEXT: 11: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xxxx:s32
; CHECK-NEXT: 12: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r5.xxxx:u32
; CHECK-NEXT: 13: mutex.lock(192) <- imm(0x00000000).xxxx
; CHECK-NEXT: 14: latomic.cmpxchg(221) r6.x___:s32 <- mem0@q1[idx1*1].xxxx:s32, c2.xxxx:s32, c3.xxxx:s32
; CHECK-NEXT: 15: mutex.release(193) <- imm(0x00000000).xxxx
; CHECK-NEXT: 16: eq(52) r6._y__:s32 <- r6.xxxx:s32, c2.xxxx:s32
; CHECK-NEXT: 17: select(56) r6._y__:s32 <- r6.yyyy:s32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 18: mov(158) r7.x___:s32 <- r6.xxxx:s32
; CHECK-NEXT: 19: mov(158) r8.x___:s32 <- r6.yyyy:s32
; CHECK-NEXT: 20: mov(158) r9.x___:u32 <- r8.xxxx:u32
; CHECK-NEXT: 21: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r7.xxxx:s32
; CHECK-NEXT: 22: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r9.xxxx:u32
; CHECK-NEXT: 23: ret(124)
; CHECK-LABEL: kernel global_rmw
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: atomic.xchg(203) r0.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, c1.xxxx:s32 type=0x4080
; CHECK-NEXT: 3: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xxxx:s32
; CHECK-NEXT: 4: atomic.add(200) r1.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, c1.xxxx:s32 type=0x4100
; CHECK-NEXT: 5: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xxxx:s32
; CHECK-NEXT: 6: atomic.sub(201) r2.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, c1.xxxx:s32 type=0x4200
; CHECK-NEXT: 7: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r2.xxxx:s32
; CHECK-NEXT: 8: atomic.and(206) r3.x___ <- c0.yyyy, c0.xxxx, c1.xxxx type=0x4400
; CHECK-NEXT: 9: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xxxx:s32
; CHECK-NEXT: 10: atomic.or(207) r4.x___ <- c0.yyyy, c0.xxxx, c1.xxxx type=0x4800
; CHECK-NEXT: 11: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r4.xxxx:s32
; CHECK-NEXT: 12: atomic.xor(208) r5.x___ <- c0.yyyy, c0.xxxx, c1.xxxx type=0x4080
; CHECK-NEXT: 13: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r5.xxxx:s32
; CHECK-NEXT: 14: atomic.max(205) r6.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, c1.xxxx:s32 type=0x4100
; CHECK-NEXT: 15: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xxxx:s32
; CHECK-NEXT: 16: atomic.min(204) r7.x___:s32 <- c0.yyyy:s32, c0.xxxx:s32, c1.xxxx:s32 type=0x4200
; CHECK-NEXT: 17: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r7.xxxx:s32
; CHECK-NEXT: 18: atomic.max(205) r8.x___:u32 <- c0.yyyy:s32, c0.xxxx:s32, c1.xxxx:u32 type=0x4400
; CHECK-NEXT: 19: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r8.xxxx:u32
; CHECK-NEXT: 20: atomic.min(204) r9.x___:u32 <- c0.yyyy:s32, c0.xxxx:s32, c1.xxxx:u32 type=0x4800
; CHECK-NEXT: 21: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r9.xxxx:u32
; CHECK-NEXT: 22: ret(124)
; CHECK-LABEL: kernel local_rmw
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- r0.xxxx:u32
; CHECK-NEXT: 3: add(0) r0.x___:u32 <- r0.xxxx:u32, c0.xxxx:s32
; CHECK-NEXT: 4: label(143) <- lbl0.xyzw
; CHECK-NEXT: 5: mutex.lock(192) <- imm(0x00000000).xxxx
; CHECK-NEXT: 6: latomic.xchg(212) r2.x___:s32 <- mem0@q1[idx1*1].xxxx:s32, c1.xxxx:s32 type=0x8080
; CHECK-NEXT: 7: mutex.release(193) <- imm(0x00000000).xxxx
; CHECK-NEXT: 8: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r2.xxxx:s32
; CHECK-NEXT: 9: mutex.lock(192) <- imm(0x00000000).xxxx
; CHECK-NEXT: 10: latomic.add(210) r3.x___:s32 <- mem0@q1[idx1*1].xxxx:s32, c1.xxxx:s32 type=0x8100
; CHECK-NEXT: 11: mutex.release(193) <- imm(0x00000000).xxxx
; CHECK-NEXT: 12: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xxxx:s32
; CHECK-NEXT: 13: mutex.lock(192) <- imm(0x00000000).xxxx
; CHECK-NEXT: 14: latomic.sub(211) r4.x___:s32 <- mem0@q1[idx1*1].xxxx:s32, c1.xxxx:s32 type=0x8200
; CHECK-NEXT: 15: mutex.release(193) <- imm(0x00000000).xxxx
; CHECK-NEXT: 16: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r4.xxxx:s32
; CHECK-NEXT: 17: latomic.and(215) r5.x___ <- mem0@q1[idx1*1].xxxx, c1.xxxx type=0x8400
; CHECK-NEXT: 18: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r5.xxxx:s32
; CHECK-NEXT: 19: latomic.or(216) r6.x___ <- mem0@q1[idx1*1].xxxx, c1.xxxx type=0x8800
; CHECK-NEXT: 20: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xxxx:s32
; CHECK-NEXT: 21: latomic.xor(217) r7.x___ <- mem0@q1[idx1*1].xxxx, c1.xxxx type=0x8080
; CHECK-NEXT: 22: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r7.xxxx:s32
; CHECK-NEXT: 23: mutex.lock(192) <- imm(0x00000000).xxxx
; CHECK-NEXT: 24: latomic.max(214) r8.x___:s32 <- mem0@q1[idx1*1].xxxx:s32, c1.xxxx:s32 type=0x8100
; CHECK-NEXT: 25: mutex.release(193) <- imm(0x00000000).xxxx
; CHECK-NEXT: 26: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r8.xxxx:s32
; CHECK-NEXT: 27: mutex.lock(192) <- imm(0x00000000).xxxx
; CHECK-NEXT: 28: latomic.min(213) r9.x___:s32 <- mem0@q1[idx1*1].xxxx:s32, c1.xxxx:s32 type=0x8200
; CHECK-NEXT: 29: mutex.release(193) <- imm(0x00000000).xxxx
; CHECK-NEXT: 30: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r9.xxxx:s32
; CHECK-NEXT: 31: mutex.lock(192) <- imm(0x00000000).xxxx
; CHECK-NEXT: 32: latomic.max(214) r10.x___:u32 <- mem0@q1[idx1*1].xxxx:u32, c1.xxxx:u32 type=0x8400
; CHECK-NEXT: 33: mutex.release(193) <- imm(0x00000000).xxxx
; CHECK-NEXT: 34: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r10.xxxx:u32
; CHECK-NEXT: 35: mutex.lock(192) <- imm(0x00000000).xxxx
; CHECK-NEXT: 36: latomic.min(213) r11.x___:u32 <- mem0@q1[idx1*1].xxxx:u32, c1.xxxx:u32 type=0x8800
; CHECK-NEXT: 37: mutex.release(193) <- imm(0x00000000).xxxx
; CHECK-NEXT: 38: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r11.xxxx:u32
; CHECK-NEXT: 39: mutex.lock(192) <- imm(0x00000000).xxxx
; CHECK-NEXT: 40: latomic.or.noret(219) <- mem0@q1[idx1*1].xxxx, c1.xxxx type=0x8080
; CHECK-NEXT: 41: mutex.release(193) <- imm(0x00000000).xxxx
; CHECK-NEXT: 42: ret(124)
; CHECK-LABEL: kernel local_sized
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mov(158) r0.x___:u32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: 2: mov(158) r1.x___:s32 <- r0.xxxx:u32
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
; CHECK-NEXT: 15: latomic.add(210) r6.x___:s32 <- mem0@q1[idx1*1].xxxx:s32, c1.xxxx:s32 type=0x8800
; CHECK-NEXT: 16: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xxxx:s32
; CHECK-NEXT: 17: ret(124)
