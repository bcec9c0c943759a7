; Work-item queries: a constant dimension binds the call to the operand of
; that dimension (3 and above: the third), a variable one selects it in a
; switch. The global id is local size x group id + local id + offset.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @constant_dims(i32 addrspace(1)* %o) {
  %l0 = call i32 @llvm.zrc.ugetlocalid(i32 0)
  %l5 = call i32 @llvm.zrc.ugetlocalid(i32 5)
  %g1 = call i32 @llvm.zrc.ugetgroupid(i32 1)
  %off7 = call i32 @llvm.zrc.ugetglobaloffset(i32 7)
  %gs0 = call i32 @llvm.zrc.ugetglobalsize(i32 0)
  %ls2 = call i32 @llvm.zrc.ugetlocalsize(i32 2)
  %id1 = call i32 @llvm.zrc.ugetglobalid(i32 1)
  %s0 = add i32 %l0, %l5
  %s1 = add i32 %s0, %g1
  %s2 = add i32 %s1, %off7
  %s3 = add i32 %s2, %gs0
  %s4 = add i32 %s3, %ls2
  %s5 = add i32 %s4, %id1
  store i32 %s5, i32 addrspace(1)* %o
  ret void
}

define void @variable_dims(i32 addrspace(1)* %o, i32 %d) {
  %lid = call i32 @llvm.zrc.ugetlocalid(i32 %d)
  %gid = call i32 @llvm.zrc.ugetglobalid(i32 %d)
  %s = add i32 %lid, %gid
  store i32 %s, i32 addrspace(1)* %o
  ret void
}

define void @required_size(i32 addrspace(1)* %o) {
  %id = call i32 @llvm.zrc.ugetglobalid(i32 0)
  %ls = call i32 @llvm.zrc.ugetlocalsize(i32 0)
  %s = add i32 %id, %ls
  store i32 %s, i32 addrspace(1)* %o
  ret void
}

declare i32 @llvm.zrc.ugetlocalid(i32)
declare i32 @llvm.zrc.ugetgroupid(i32)
declare i32 @llvm.zrc.ugetglobaloffset(i32)
declare i32 @llvm.zrc.ugetglobalsize(i32)
declare i32 @llvm.zrc.ugetlocalsize(i32)
declare i32 @llvm.zrc.ugetglobalid(i32)

!opencl.kernels = !{!0, !1, !2}
!opencl.ocl.version = !{!7}
!0 = !{void (i32 addrspace(1)*)* @constant_dims}
!1 = !{void (i32 addrspace(1)*, i32)* @variable_dims}
!2 = !{void (i32 addrspace(1)*)* @required_size, !8}
!7 = !{i32 1, i32 2}
!8 = !{!"reqd_work_group_size", i32 64, i32 1, i32 1}
; CHECK-LABEL: kernel constant_dims
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mad(5) r0.x___:u32 <- c1@q1.yyyy:u32, mem0.xxxx:u32, rt17_0.yyyy:u32
; CHECK-NEXT: 2: add(0) r0.x___:u32 <- r0.xxxx:u32, c4@q1.yyyy:u32
; CHECK-NEXT: 3: label(143) <- lbl0.xyzw
; CHECK-NEXT: 4: add(0) r1.x___:s32 <- rt17_0.xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 5: add(0) r2.x___:s32 <- r1.xxxx:s32, mem0.xxxx:u32
; CHECK-NEXT: 6: add(0) r3.x___:s32 <- r2.xxxx:s32, c4@q1.zzzz:u32
; CHECK-NEXT: 7: add(0) r4.x___:s32 <- r3.xxxx:s32, c0@q1.yyyy:u32
; CHECK-NEXT: 8: add(0) r5.x___:s32 <- r4.xxxx:s32, c1@q1.zzzz:u32
; CHECK-NEXT: 9: add(0) r6.x___:s32 <- r5.xxxx:s32, r0.xxxx:u32
; CHECK-NEXT: 10: store(187) <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xxxx:s32
; CHECK-NEXT: 11: ret(124)
; CHECK-LABEL: kernel required_size
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: mad(5) r0.x___:u32 <- imm(0x00000040).xxxx:u32, mem0.xxxx:u32, rt17_0.xxxx:u32
; CHECK-NEXT: 2: add(0) r0.x___:u32 <- r0.xxxx:u32, c4@q1.xxxx:u32
; CHECK-NEXT: 3: label(143) <- lbl0.xyzw
; CHECK-NEXT: 4: add(0) r1.x___:s32 <- r0.xxxx:u32, imm(0x00000040).xxxx:u32
; CHECK-NEXT: 5: store(187) <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xxxx:s32
; CHECK-NEXT: 6: ret(124)
; CHECK-LABEL: kernel variable_dims
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: lshr(67) r0.x___ <- rt17_0.yyyy, imm(0x00000010).xxxx
; CHECK-NEXT: 2: and(62) rt17_0._y__ <- rt17_0.yyyy, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 3: mad(5) r1.x___:u32 <- c1@q1.xxxx:u32, mem0.xxxx:u32, rt17_0.xxxx:u32
; CHECK-NEXT: 4: add(0) r1.x___:u32 <- r1.xxxx:u32, c4@q1.xxxx:u32
; CHECK-NEXT: 5: mad(5) r2.x___:u32 <- c1@q1.yyyy:u32, mem0.yyyy:u32, rt17_0.yyyy:u32
; CHECK-NEXT: 6: add(0) r2.x___:u32 <- r2.xxxx:u32, c4@q1.yyyy:u32
; CHECK-NEXT: 7: mad(5) r3.x___:u32 <- c1@q1.zzzz:u32, mem0.zzzz:u32, r0.xxxx:u32
; CHECK-NEXT: 8: add(0) r3.x___:u32 <- r3.xxxx:u32, c4@q1.zzzz:u32
; CHECK-NEXT: 9: label(143) <- lbl0.xyzw
; CHECK-NEXT: 10: switch(149) <- c1.xxxx
; CHECK-NEXT: 11: case(150) <- imm(0x00000000).xxxx
; CHECK-NEXT: 12: mov(158) r4.x___:u32 <- rt17_0.xxxx:u32
; CHECK-NEXT: 13: break(130)
; CHECK-NEXT: 14: case(150) <- imm(0x00000001).xxxx
; CHECK-NEXT: 15: mov(158) r4.x___:u32 <- rt17_0.yyyy:u32
; CHECK-NEXT: 16: break(130)
; CHECK-NEXT: 17: default(151)
; CHECK-NEXT: 18: mov(158) r4.x___:u32 <- r0.xxxx:u32
; CHECK-NEXT: 19: break(130)
; CHECK-NEXT: 20: endswitch(152)
; CHECK-NEXT: 21: switch(149) <- c1.xxxx
; CHECK-NEXT: 22: case(150) <- imm(0x00000000).xxxx
; CHECK-NEXT: 23: mov(158) r5.x___:u32 <- r1.xxxx:u32
; CHECK-NEXT: 24: break(130)
; CHECK-NEXT: 25: case(150) <- imm(0x00000001).xxxx
; CHECK-NEXT: 26: mov(158) r5.x___:u32 <- r2.xxxx:u32
; CHECK-NEXT: 27: break(130)
; CHECK-NEXT: 28: default(151)
; CHECK-NEXT: 29: mov(158) r5.x___:u32 <- r3.xxxx:u32
; CHECK-NEXT: 30: break(130)
; CHECK-NEXT: 31: endswitch(152)
; CHECK-NEXT: 32: add(0) r6.x___:s32 <- r4.xxxx:u32, r5.xxxx:u32
; CHECK-NEXT: 33: store(187) <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r6.xxxx:s32
; CHECK-NEXT: 34: ret(124)
