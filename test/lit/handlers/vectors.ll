; Vector elements and aggregate members are components at known offsets:
; copies, or nothing when the result can name a component.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @extract(<4 x float> %v, <2 x i64> %x, float addrspace(1)* %o,
                     i64 addrspace(1)* %o64) {
  %e = extractelement <4 x float> %v, i32 2
  store float %e, float addrspace(1)* %o
  %w = extractelement <2 x i64> %x, i32 1
  store i64 %w, i64 addrspace(1)* %o64
  %c = extractelement <2 x float> <float 1.0, float 2.0>, i32 1
  store float %c, float addrspace(1)* %o
  ret void
}

define void @insert(<4 x float> %v, <4 x float> %w, float %f,
                    <4 x float> addrspace(1)* %o) {
  %into_argument = insertelement <4 x float> %v, float %f, i32 1
  store <4 x float> %into_argument, <4 x float> addrspace(1)* %o
  %s = fadd <4 x float> %v, %w
  %in_place = insertelement <4 x float> %s, float %f, i32 3
  store <4 x float> %in_place, <4 x float> addrspace(1)* %o
  %t = fmul <4 x float> %v, %w
  %copied = insertelement <4 x float> %t, float %f, i32 0
  store <4 x float> %copied, <4 x float> addrspace(1)* %o
  store <4 x float> %t, <4 x float> addrspace(1)* %o
  ret void
}

define void @shuffle(<4 x float> %v, <4 x float> %w, <2 x i64> %x,
                     <4 x float> addrspace(1)* %o, <2 x i64> addrspace(1)* %o64) {
  %s = shufflevector <4 x float> %v, <4 x float> %w, <4 x i32> <i32 0, i32 5, i32 undef, i32 3>
  store <4 x float> %s, <4 x float> addrspace(1)* %o
  %t = shufflevector <2 x i64> %x, <2 x i64> %x, <2 x i32> <i32 1, i32 2>
  store <2 x i64> %t, <2 x i64> addrspace(1)* %o64
  ret void
}

define void @aggregates(i64 %x, float %f, float addrspace(1)* %o) {
  %a = insertvalue { i64, float } undef, i64 %x, 0
  %b = insertvalue { i64, float } %a, float %f, 1
  %m = extractvalue { i64, float } %b, 1
  store float %m, float addrspace(1)* %o
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3}
!opencl.ocl.version = !{!4}
!0 = !{void (<4 x float>, <2 x i64>, float addrspace(1)*, i64 addrspace(1)*)* @extract}
!1 = !{void (<4 x float>, <4 x float>, float, <4 x float> addrspace(1)*)* @insert}
!2 = !{void (<4 x float>, <4 x float>, <2 x i64>, <4 x float> addrspace(1)*, <2 x i64> addrspace(1)*)* @shuffle}
!3 = !{void (i64, float, float addrspace(1)*)* @aggregates}
!4 = !{i32 1, i32 2}

; CHECK-LABEL: kernel aggregates
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.xyz_:f32 <- imm(0x00000000).xxxx:f32
; CHECK-NEXT: 3: mov(158) r0.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 4: mov(158) r0._y__:f32 <- c0.yyyy:f32
; CHECK-NEXT: 5: mov(158) r1.xyz_:f32 <- r0.xyzz:f32
; CHECK-NEXT: 6: mov(158) r1.__z_:f32 <- c1.xxxx:f32
; CHECK-NEXT: 7: mov(158) r2.x___:f32 <- r1.zzzz:f32
; CHECK-NEXT: 8: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r2.xxxx:f32
; CHECK-NEXT: 9: ret(124)
; CHECK-LABEL: kernel extract
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, c0.zzzz:f32
; CHECK-NEXT: 3: mov(158) r0.x___:s32 <- c1.zzzz:s32
; CHECK-NEXT: 4: mov(158) r0._y__:s32 <- c1.wwww:s32
; CHECK-NEXT: 5: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000002).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xyxy:s32
; CHECK-NEXT: 6: mov(158) r1.x___:f32 <- imm(0x40000000).xxxx:f32
; CHECK-NEXT: 7: store(187) <- c2.yyyy:s32, c2.xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xxxx:f32
; CHECK-NEXT: 8: ret(124)
; CHECK-LABEL: kernel insert
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.xyzw:f32 <- c0.xyzw:f32
; CHECK-NEXT: 3: mov(158) r0._y__:f32 <- c2.xxxx:f32
; CHECK-NEXT: 4: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000004).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xyzw:f32
; CHECK-NEXT: 5: add(0) r1.xyzw:f32 <- c0.xyzw:f32, c1.xyzw:f32
; CHECK-NEXT: 6: mov(158) r1.___w:f32 <- c2.xxxx:f32
; CHECK-NEXT: 7: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000004).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xyzw:f32
; CHECK-NEXT: 8: mul(4) r2.xyzw:f32 <- c0.xyzw:f32, c1.xyzw:f32
; CHECK-NEXT: 9: mov(158) r3.xyzw:f32 <- r2.xyzw:f32
; CHECK-NEXT: 10: mov(158) r3.x___:f32 <- c2.xxxx:f32
; CHECK-NEXT: 11: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000004).xxxx:u32, imm(0x00000003).xxxx:u32, r3.xyzw:f32
; CHECK-NEXT: 12: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000004).xxxx:u32, imm(0x00000003).xxxx:u32, r2.xyzw:f32
; CHECK-NEXT: 13: ret(124)
; CHECK-LABEL: kernel shuffle
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.xyzw:f32 <- imm(0x00000000).xxxx:f32
; CHECK-NEXT: 3: mov(158) r0.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 4: mov(158) r0._y__:f32 <- c1.yyyy:f32
; CHECK-NEXT: 5: mov(158) r0.__z_:f32 <- imm(0x00000000).xxxx:f32
; CHECK-NEXT: 6: mov(158) r0.___w:f32 <- c0.wwww:f32
; CHECK-NEXT: 7: store(187) <- c3.yyyy:s32, c3.xxxx:s32, imm(0x00000004).xxxx:u32, imm(0x00000003).xxxx:u32, r0.xyzw:f32
; CHECK-NEXT: 8: mov(158) r1.xyzw:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 9: mov(158) r1.x___:s32 <- c2.zzzz:s32
; CHECK-NEXT: 10: mov(158) r1._y__:s32 <- c2.wwww:s32
; CHECK-NEXT: 11: mov(158) r1.__z_:s32 <- c2.xxxx:s32
; CHECK-NEXT: 12: mov(158) r1.___w:s32 <- c2.yyyy:s32
; CHECK-NEXT: 13: store(187) <- c4.yyyy:s32, c4.xxxx:s32, imm(0x00000004).xxxx:u32, imm(0x00000003).xxxx:u32, r1.xyzw:s32
; CHECK-NEXT: 14: ret(124)
