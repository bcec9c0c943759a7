; Intrinsics that become exactly one instruction: the sources and the result
; carry the sign modes of their table row.
; RUN: %vxc --generator-only %s | FileCheck %s

define void @math(float %f, float %g, float %h, <2 x float> %v) {
  %atan = call float @llvm.zrc.atan.f32(float %f)
  %fabs = call float @llvm.fabs.f32(float %f)
  %ceil = call float @llvm.ceil.f32(float %f)
  %cos = call float @llvm.cos.f32(float %f)
  %exp2 = call float @llvm.exp2.f32(float %f)
  %floor = call float @llvm.floor.f32(float %f)
  %fma = call float @llvm.fma.f32(float %f, float %g, float %h)
  %fmuladd = call float @llvm.fmuladd.f32(float %f, float %g, float %h)
  %frac = call float @llvm.zrc.frac.f32(float %f)
  %log2 = call float @llvm.log2.f32(float %f)
  %max = call float @llvm.maxnum.f32(float %f, float %g)
  %min = call float @llvm.minnum.f32(float %f, float %g)
  %recip = call float @llvm.zrc.recip.f32(float %f)
  %rsqrt = call float @llvm.zrc.rsqrt.f32(float %f)
  %sin = call float @llvm.sin.f32(float %f)
  %sqrt = call <2 x float> @llvm.sqrt.v2f32(<2 x float> %v)
  %dsx = call float @llvm.zrc.dsx.f32(float %f)
  %dsy = call float @llvm.zrc.dsy.f32(float %f)
  ret void
}

define void @no_code(float addrspace(1)* %o) {
  %a = alloca [4 x float], align 4
  %p = bitcast [4 x float]* %a to i8*
  call void @llvm.lifetime.start.p0i8(i64 16, i8* %p)
  call void @llvm.lifetime.end.p0i8(i64 16, i8* %p)
  ret void
}

declare float @llvm.zrc.atan.f32(float)
declare float @llvm.fabs.f32(float)
declare float @llvm.ceil.f32(float)
declare float @llvm.cos.f32(float)
declare float @llvm.exp2.f32(float)
declare float @llvm.floor.f32(float)
declare float @llvm.fma.f32(float, float, float)
declare float @llvm.fmuladd.f32(float, float, float)
declare float @llvm.zrc.frac.f32(float)
declare float @llvm.log2.f32(float)
declare float @llvm.maxnum.f32(float, float)
declare float @llvm.minnum.f32(float, float)
declare float @llvm.zrc.recip.f32(float)
declare float @llvm.zrc.rsqrt.f32(float)
declare float @llvm.sin.f32(float)
declare <2 x float> @llvm.sqrt.v2f32(<2 x float>)
declare float @llvm.zrc.dsx.f32(float)
declare float @llvm.zrc.dsy.f32(float)
declare void @llvm.lifetime.start.p0i8(i64, i8*)
declare void @llvm.lifetime.end.p0i8(i64, i8*)

!opencl.kernels = !{!0, !1}
!opencl.ocl.version = !{!7}
!0 = !{void (float, float, float, <2 x float>)* @math}
!1 = !{void (float addrspace(1)*)* @no_code}
!7 = !{i32 1, i32 2}
; CHECK-LABEL: kernel math
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: atan(231) r0.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 3: abs(28) r1.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 4: ceil(21) r2.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 5: cos(36) r3.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 6: exp2(12) r4.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 7: floor(17) r5.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 8: mad(5) r6.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32, c2.xxxx:f32
; CHECK-NEXT: 9: mad(5) r7.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32, c2.xxxx:f32
; CHECK-NEXT: 10: frac(16) r8.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 11: log2.full(230) r9.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 12: max(25) r10.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 13: min(24) r11.x___:f32 <- c0.xxxx:f32, c1.xxxx:f32
; CHECK-NEXT: 14: rcp(10) r12.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 15: rsq(11) r13.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 16: sin(35) r14.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 17: sqrt(59) r15.xy__:f32 <- c3.xyxy:f32
; CHECK-NEXT: 18: dsx(42) r16.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 19: dsy(43) r17.x___:f32 <- c0.xxxx:f32
; CHECK-NEXT: 20: ret(124)
; CHECK-LABEL: kernel no_code
; CHECK-NEXT: 0: func(133) <- lbl-1.xyzw
; CHECK-NEXT: 1: label(143) <- lbl0.xyzw
; CHECK-NEXT: 2: mov(158) r0.x___:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT: 3: ret(124)
