; Bit counts, byte swap, sign copy and the target's one-operand intrinsics.
; A 64-bit population count adds the counts of both words; a narrow trailing
; zero count sets a stop bit above the value so that zero counts its width;
; a constant bit reversal is folded; a 64-bit top-bit index is -1 in both
; words for zero.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @standard(i32 %a, i16 %h, float %f, float %g, i64 %w) {
  %bswap = call i32 @llvm.bswap.i32(i32 %a)
  %sign = call float @llvm.copysign.f32(float %f, float %g)
  %clz = call i32 @llvm.ctlz.i32(i32 %a, i1 false)
  %pop = call i32 @llvm.ctpop.i32(i32 %a)
  %pop16 = call i16 @llvm.ctpop.i16(i16 %h)
  %pop64 = call i64 @llvm.ctpop.i64(i64 %w)
  ret void
}

define void @trailing(i8 %c, i16 %h, i32 %a, i64 %w) {
  %t8 = call i8 @llvm.cttz.i8(i8 %c, i1 false)
  %t16 = call i16 @llvm.cttz.i16(i16 %h, i1 false)
  %t32 = call i32 @llvm.cttz.i32(i32 %a, i1 true)
  %t64 = call i64 @llvm.cttz.i64(i64 %w, i1 false)
  ret void
}

define void @target(i32 %a, i8 %c, i64 %w, <2 x float> %v, float %f) {
  %rev1 = call i32 @llvm.zrc.bitrev(i32 1)
  %revff = call i32 @llvm.zrc.bitrev(i32 255)
  %revmix = call i32 @llvm.bitreverse.i32(i32 305419896)
  %rev = call i32 @llvm.zrc.bitrev(i32 %a)
  %clzs = call i32 @llvm.zrc.ctlzs.i32(i32 %a)
  %ftb = call i32 @llvm.zrc.ftb.i32(i32 %a)
  %ftb8 = call i8 @llvm.zrc.ftb.i8(i8 %c)
  %ftb64 = call i64 @llvm.zrc.ftb.i64(i64 %w)
  %nan = call <2 x i32> @llvm.zrc.isnan.v2i32.v2f32(<2 x float> %v)
  %neg = call float @llvm.zrc.neg.f32(float %f)
  ret void
}

declare i32 @llvm.bswap.i32(i32)
declare float @llvm.copysign.f32(float, float)
declare i32 @llvm.ctlz.i32(i32, i1)
declare i32 @llvm.ctpop.i32(i32)
declare i16 @llvm.ctpop.i16(i16)
declare i64 @llvm.ctpop.i64(i64)
declare i8 @llvm.cttz.i8(i8, i1)
declare i16 @llvm.cttz.i16(i16, i1)
declare i32 @llvm.cttz.i32(i32, i1)
declare i64 @llvm.cttz.i64(i64, i1)
declare i32 @llvm.zrc.bitrev(i32)
declare i32 @llvm.bitreverse.i32(i32)
declare i32 @llvm.zrc.ctlzs.i32(i32)
declare i32 @llvm.zrc.ftb.i32(i32)
declare i8 @llvm.zrc.ftb.i8(i8)
declare i64 @llvm.zrc.ftb.i64(i64)
declare <2 x i32> @llvm.zrc.isnan.v2i32.v2f32(<2 x float>)
declare float @llvm.zrc.neg.f32(float)

!opencl.kernels = !{!0, !1, !2}
!opencl.ocl.version = !{!7}
!0 = !{void (i32, i16, float, float, i64)* @standard}
!1 = !{void (i8, i16, i32, i64)* @trailing}
!2 = !{void (i32, i8, i64, <2 x float>, float)* @target}
!7 = !{i32 1, i32 2}
; CHECK-LABEL: kernel standard
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: bswap(263) r0.x___ <- c0.xxxx
; CHECK-NEXT: 3: and(62) r2.x___ <- c2.xxxx, imm(0x7FFFFFFF).xxxx
; CHECK-NEXT: 4: and(62) r1.x___ <- c3.xxxx, imm(0x80000000).xxxx
; CHECK-NEXT: 5: or(66) r1.x___ <- r2.xxxx, r1.xxxx
; CHECK-NEXT: 6: clz(73) r3.x___ <- c0.xxxx
; CHECK-NEXT: 7: mov(158) r4.x___:s32 <- c0.xxxx:s32
; CHECK-NEXT: 8: popcnt(75) r4.x___ <- r4.xxxx
; CHECK-NEXT: 9: and(62) r5.x___ <- c1.xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: 10: popcnt(75) r5.x___ <- r5.xxxx
; CHECK-NEXT: 11: popcnt(75) r7.x___ <- c4.xxxx
; CHECK-NEXT: 12: popcnt(75) r8.x___ <- c4.yyyy
; CHECK-NEXT: 13: add(0) r6.x___:s32 <- r7.xxxx:s32, r8.xxxx:s32
; CHECK-NEXT: 14: mov(158) r6._y__:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 15: ret(124)
; CHECK-LABEL: kernel target
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.x___:s32 <- imm(0x80000000).xxxx:s32
; CHECK-NEXT: 3: mov(158) r1.x___:s32 <- imm(0xFF000000).xxxx:s32
; CHECK-NEXT: 4: mov(158) r2.x___:s32 <- imm(0x1E6A2C48).xxxx:s32
; CHECK-NEXT: 5: bitrev(76) r3.x___ <- c0.xxxx
; CHECK-NEXT: 6: cls(74) r4.x___ <- c0.xxxx
; CHECK-NEXT: 7: mov(158) r5.x___:s32 <- c0.xxxx:s32
; CHECK-NEXT: 8: ftb(70) r5.x___ <- r5.xxxx
; CHECK-NEXT: 9: and(62) r6.x___ <- c1.xxxx, imm(0x000000FF).xxxx
; CHECK-NEXT: 10: ftb(70) r6.x___ <- r6.xxxx
; CHECK-NEXT: 11: ftb64(253) r7.x___ <- c2.xxxx, c2.yyyy
; CHECK-NEXT: 12: ashr(64) r7._y__ <- r7.xxxx, imm(0x0000001F).xxxx
; CHECK-NEXT: 13: ne(55) r9.xy__:f32 <- c3.xyxy:f32, c3.xyxy:f32
; CHECK-NEXT: 14: select(56) r8.xy__:s32 <- r9.xyxy:f32, imm(0x00000001).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: 15: mov(158) r10.x___:f32 <- c4.xxxx:f32{m=0x08}
; CHECK-NEXT: 16: ret(124)
; CHECK-LABEL: kernel trailing
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: or(66) r1.x___ <- c0.xxxx, imm(0xFFFFFF00).xxxx
; CHECK-NEXT: 3: ctz(71) r0.x___ <- r1.xxxx
; CHECK-NEXT: 4: or(66) r3.x___ <- c1.xxxx, imm(0xFFFF0000).xxxx
; CHECK-NEXT: 5: ctz(71) r2.x___ <- r3.xxxx
; CHECK-NEXT: 6: ctz(71) r4.x___ <- c2.xxxx
; CHECK-NEXT: 7: mov(158) r5._y__:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 8: if(148) <- c3.xxxx:s32
; CHECK-NEXT: 9: ctz(71) r5.x___ <- c3.xxxx
; CHECK-NEXT: 10: else(120)
; CHECK-NEXT: 11: ctz(71) r5.x___ <- c3.yyyy
; CHECK-NEXT: 12: add(0) r5.x___:s32 <- r5.xxxx:s32, imm(0x00000020).xxxx:s32
; CHECK-NEXT: 13: endif(121)
; CHECK-NEXT: 14: ret(124)
