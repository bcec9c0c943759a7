; Burst loads and stores, values read at an address (a load alias outside
; local memory reads at the call), address additions and the products.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @bursts(i32 addrspace(1)* %p, <16 x i32> %v) {
  %l = call <16 x i32> @llvm.zrc.burstload.v16i32.p1i32(i32 addrspace(1)* %p, i32 4, i32 2)
  call void @llvm.zrc.burststore.p1i32.v16i32(i32 addrspace(1)* %p, i32 4, i32 0, <16 x i32> %l)
  call void @llvm.zrc.burststore.p1i32.v16i32(i32 addrspace(1)* %p, i32 8, i32 3, <16 x i32> %v)
  ret void
}

define void @addresses(float addrspace(1)* %p, i32 %n, float addrspace(1)* %o) {
  %q = call float addrspace(2)* @llvm.zrc.ptradd.p2f32.p1f32(float addrspace(1)* %p, i32 %n)
  %v = call float @llvm.zrc.loadalias.f32.p2f32(float addrspace(2)* %q)
  store float %v, float addrspace(1)* %o
  ret void
}

define void @products(<4 x float> %a, <4 x float> %b, <2 x float> %c, <3 x float> %d, float %f) {
  %cross = call <4 x float> @llvm.zrc.cross.v4f32(<4 x float> %a, <4 x float> %b)
  %dot4 = call float @llvm.zrc.dot.v4f32(<4 x float> %a, <4 x float> %b)
  %dot3 = call float @llvm.zrc.dot.v3f32(<3 x float> %d, <3 x float> %d)
  %dot2 = call float @llvm.zrc.dot.v2f32(<2 x float> %c, <2 x float> %c)
  %dot1 = call float @llvm.zrc.dot.f32(float %f, float %f)
  ret void
}

define void @packing(<4 x float> %v, i32 %w) {
  %p = call i32 @llvm.zrc.packsi.i32.v4f32(<4 x float> %v, i32 8)
  %u = call <4 x float> @llvm.zrc.unpackui.v4f32.i32(i32 %w, i32 8)
  %h = call <2 x float> @llvm.zrc.unpacksnorm.v2f32.i32(i32 %w, i32 16)
  ret void
}

; Fewer than four lanes: the record still reads four, so the tail repeats
; lanes that were written.
define void @packtail(<2 x float> %v) {
  %p = call i32 @llvm.zrc.packui.i32.v2f32(<2 x float> %v, i32 16)
  ret void
}

define void @words(i32 %a, i32 %b, i32 %c, i32 %d) {
  %x77 = call i32 @llvm.zrc.vxop77.i32(i32 %a, i32 %b, i32 %c, i32 %d)
  %x81 = call i32 @llvm.zrc.vxop81.i32(i32 %a, i32 %b, i32 %c)
  ret void
}

declare <16 x i32> @llvm.zrc.burstload.v16i32.p1i32(i32 addrspace(1)*, i32, i32)
declare void @llvm.zrc.burststore.p1i32.v16i32(i32 addrspace(1)*, i32, i32, <16 x i32>)
declare float addrspace(2)* @llvm.zrc.ptradd.p2f32.p1f32(float addrspace(1)*, i32)
declare float @llvm.zrc.loadalias.f32.p2f32(float addrspace(2)*)
declare <4 x float> @llvm.zrc.cross.v4f32(<4 x float>, <4 x float>)
declare float @llvm.zrc.dot.v4f32(<4 x float>, <4 x float>)
declare float @llvm.zrc.dot.v3f32(<3 x float>, <3 x float>)
declare float @llvm.zrc.dot.v2f32(<2 x float>, <2 x float>)
declare float @llvm.zrc.dot.f32(float, float)
declare i32 @llvm.zrc.packsi.i32.v4f32(<4 x float>, i32)
declare <4 x float> @llvm.zrc.unpackui.v4f32.i32(i32, i32)
declare <2 x float> @llvm.zrc.unpacksnorm.v2f32.i32(i32, i32)
declare i32 @llvm.zrc.packui.i32.v2f32(<2 x float>, i32)
declare i32 @llvm.zrc.vxop77.i32(i32, i32, i32, i32)
declare i32 @llvm.zrc.vxop81.i32(i32, i32, i32)

!opencl.kernels = !{!0, !1, !2, !3, !4, !5}
!opencl.ocl.version = !{!7}
!0 = !{void (i32 addrspace(1)*, <16 x i32>)* @bursts}
!1 = !{void (float addrspace(1)*, i32, float addrspace(1)*)* @addresses}
!2 = !{void (<4 x float>, <4 x float>, <2 x float>, <3 x float>, float)* @products}
!3 = !{void (<4 x float>, i32)* @packing}
!4 = !{void (i32, i32, i32, i32)* @words}
!5 = !{void (<2 x float>)* @packtail}
!7 = !{i32 1, i32 2}
; CHECK-LABEL: kernel addresses
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: add.addr(1) r0.x___:s32, r0._y__:s32 <- c0.xxxx:s32, c0.yyyy:s32, c1.xxxx:s32
; CHECK-NEXT: 3: load(186) r1.x___:f32 <- r0.yyyy:s32, r0.xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000001).xxxx:u32
; CHECK-NEXT: 4: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xxxx:f32
; CHECK-NEXT: 5: ret(124)
; CHECK-LABEL: kernel bursts
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: load(186) r0.xyzw:s32 <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000002).xxxx:s32, imm(0x00000003).xxxx:u32, imm(0x00000004).xxxx:u32
; CHECK-NEXT: 3: store(187) <- c0.yyyy:s32, c0.xxxx:s32, imm(0x00000004).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xyzw:s32
; CHECK-NEXT: 4: add.addr(1) r4.x___:s32, r4._y__:s32 <- c0.xxxx:s32, c0.yyyy:s32, imm(0x0000000C).xxxx:s32
; CHECK-NEXT: 5: store(187) <- r4.yyyy:s32, r4.xxxx:s32, imm(0x00000008).xxxx:u32, imm(0x00000003).xxxx:u32, c1.xyzw:s32
; CHECK-NEXT: 6: ret(124)
; CHECK-LABEL: kernel packing
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: pack(168) r1.xyzw:s32 <- c0.xyzw:f32, imm(0x00000001).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:f32
; CHECK-NEXT: 3: mov(158) r0.x___:s32 <- r1.xxxx:s32
; CHECK-NEXT: 4: mov(158) r4.xyzw:u32 <- c1.xxxx:u32
; CHECK-NEXT: 5: unpack(166) r3.xyzw:f32 <- r4.xyzw:u32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:f32
; CHECK-NEXT: 6: mov(158) r7.xyzw:s32 <- c1.xxxx:s32
; CHECK-NEXT: 7: unpack(166) r6.xyzw:f32 <- r7.xyzw:s32, imm(0x00000004).xxxx:f32, imm(0x00000001).xxxx:f32, imm(0x00000000).xxxx:f32
; CHECK-NEXT: 8: ret(124)
; CHECK-LABEL: kernel packtail
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: pack(168) r1.xyzw:u32 <- c0.xyxy:f32, imm(0x00000003).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:f32
; CHECK-NEXT: 3: mov(158) r0.x___:u32 <- r1.xxxx:u32
; CHECK-NEXT: 4: ret(124)
; CHECK-LABEL: kernel products
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.___w:f32 <- imm(0x00000000).xxxx:f32
; CHECK-NEXT: 3: cross(26) r0.xyz_ <- c0.xyzw, c1.xyzw
; CHECK-NEXT: 4: dp4(9) r1.x___:f32 <- c0.xyzw:f32, c1.xyzw:f32
; CHECK-NEXT: 5: dp3(8) r2.x___:f32 <- c3.xyzw:f32, c3.xyzw:f32
; CHECK-NEXT: 6: dp2(7) r3.x___:f32 <- c2.xyxy:f32, c2.xyxy:f32, imm(0x80000000).xxxx:f32
; CHECK-NEXT: 7: mul(4) r4.x___:f32 <- c4.xxxx:f32, c4.xxxx:f32
; CHECK-NEXT: 8: ret(124)
; CHECK-LABEL: kernel words
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: op77(77) r0.x___ <- c3.xxxx, c2.xxxx, c1.xxxx, c0.xxxx
; CHECK-NEXT: 3: op81(81) r1.x___ <- c2.xxxx, c1.xxxx, c0.xxxx
; CHECK-NEXT: 4: ret(124)
