; Loads of nearby words of one base become one burst load: at most 16
; words, at most 7 of them unused, and no word past the 15th position once
; the unused ones are counted.
; RUN: %vx-opt -memory-optimisations -S %s | FileCheck %s

; CHECK-LABEL: define float @four(
; CHECK: %BurstLoad = call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %p, i32 4, i32 0)
; CHECK-NEXT: %l0 = extractelement <16 x float> %BurstLoad, i32 0
; CHECK: %l1 = extractelement <16 x float> %BurstLoad, i32 1
; CHECK: %l2 = extractelement <16 x float> %BurstLoad, i32 2
; CHECK: %l3 = extractelement <16 x float> %BurstLoad, i32 3
; CHECK-NOT: load float

; CHECK-LABEL: define float @holes(
; CHECK: call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %p, i32 6, i32 0)
; CHECK: %l5 = extractelement <16 x float> %BurstLoad{{.*}}, i32 5
; CHECK-NOT: load float

; CHECK-LABEL: define float @toofar(
; CHECK-NOT: burstload
; CHECK: %l0 = load float
; CHECK: %l9 = load float

; CHECK-LABEL: define float @twenty(
; CHECK: call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %p, i32 16, i32 0)
; CHECK: call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %p, i32 4, i32 16)
; CHECK-NOT: load float

; Word 12 would bring the unused words to 8.
; CHECK-LABEL: define float @threes(
; CHECK: call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %p, i32 10, i32 0)
; CHECK: call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %p, i32 4, i32 12)
; CHECK-NOT: load float

; Word 15 would give 3 unused + 14 + 1 = 18 positions; alone it stays a load.
; CHECK-LABEL: define float @span(
; CHECK: call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %p, i32 14, i32 0)
; CHECK: %l13 = extractelement
; CHECK: %l15 = load float
; CHECK-NOT: burstload

define float @four(float addrspace(1)* %p) {
  %l0 = load float, float addrspace(1)* %p, align 4
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 1
  %l1 = load float, float addrspace(1)* %a1, align 4
  %s1 = fadd float %l0, %l1
  %a2 = getelementptr inbounds float, float addrspace(1)* %p, i64 2
  %l2 = load float, float addrspace(1)* %a2, align 4
  %s2 = fadd float %s1, %l2
  %a3 = getelementptr inbounds float, float addrspace(1)* %p, i64 3
  %l3 = load float, float addrspace(1)* %a3, align 4
  %s3 = fadd float %s2, %l3
  ret float %s3
}

define float @holes(float addrspace(1)* %p) {
  %l0 = load float, float addrspace(1)* %p, align 4
  %a5 = getelementptr inbounds float, float addrspace(1)* %p, i64 5
  %l5 = load float, float addrspace(1)* %a5, align 4
  %s5 = fadd float %l0, %l5
  ret float %s5
}

define float @toofar(float addrspace(1)* %p) {
  %l0 = load float, float addrspace(1)* %p, align 4
  %a9 = getelementptr inbounds float, float addrspace(1)* %p, i64 9
  %l9 = load float, float addrspace(1)* %a9, align 4
  %s9 = fadd float %l0, %l9
  ret float %s9
}

define float @twenty(float addrspace(1)* %p) {
  %l0 = load float, float addrspace(1)* %p, align 4
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 1
  %l1 = load float, float addrspace(1)* %a1, align 4
  %s1 = fadd float %l0, %l1
  %a2 = getelementptr inbounds float, float addrspace(1)* %p, i64 2
  %l2 = load float, float addrspace(1)* %a2, align 4
  %s2 = fadd float %s1, %l2
  %a3 = getelementptr inbounds float, float addrspace(1)* %p, i64 3
  %l3 = load float, float addrspace(1)* %a3, align 4
  %s3 = fadd float %s2, %l3
  %a4 = getelementptr inbounds float, float addrspace(1)* %p, i64 4
  %l4 = load float, float addrspace(1)* %a4, align 4
  %s4 = fadd float %s3, %l4
  %a5 = getelementptr inbounds float, float addrspace(1)* %p, i64 5
  %l5 = load float, float addrspace(1)* %a5, align 4
  %s5 = fadd float %s4, %l5
  %a6 = getelementptr inbounds float, float addrspace(1)* %p, i64 6
  %l6 = load float, float addrspace(1)* %a6, align 4
  %s6 = fadd float %s5, %l6
  %a7 = getelementptr inbounds float, float addrspace(1)* %p, i64 7
  %l7 = load float, float addrspace(1)* %a7, align 4
  %s7 = fadd float %s6, %l7
  %a8 = getelementptr inbounds float, float addrspace(1)* %p, i64 8
  %l8 = load float, float addrspace(1)* %a8, align 4
  %s8 = fadd float %s7, %l8
  %a9 = getelementptr inbounds float, float addrspace(1)* %p, i64 9
  %l9 = load float, float addrspace(1)* %a9, align 4
  %s9 = fadd float %s8, %l9
  %a10 = getelementptr inbounds float, float addrspace(1)* %p, i64 10
  %l10 = load float, float addrspace(1)* %a10, align 4
  %s10 = fadd float %s9, %l10
  %a11 = getelementptr inbounds float, float addrspace(1)* %p, i64 11
  %l11 = load float, float addrspace(1)* %a11, align 4
  %s11 = fadd float %s10, %l11
  %a12 = getelementptr inbounds float, float addrspace(1)* %p, i64 12
  %l12 = load float, float addrspace(1)* %a12, align 4
  %s12 = fadd float %s11, %l12
  %a13 = getelementptr inbounds float, float addrspace(1)* %p, i64 13
  %l13 = load float, float addrspace(1)* %a13, align 4
  %s13 = fadd float %s12, %l13
  %a14 = getelementptr inbounds float, float addrspace(1)* %p, i64 14
  %l14 = load float, float addrspace(1)* %a14, align 4
  %s14 = fadd float %s13, %l14
  %a15 = getelementptr inbounds float, float addrspace(1)* %p, i64 15
  %l15 = load float, float addrspace(1)* %a15, align 4
  %s15 = fadd float %s14, %l15
  %a16 = getelementptr inbounds float, float addrspace(1)* %p, i64 16
  %l16 = load float, float addrspace(1)* %a16, align 4
  %s16 = fadd float %s15, %l16
  %a17 = getelementptr inbounds float, float addrspace(1)* %p, i64 17
  %l17 = load float, float addrspace(1)* %a17, align 4
  %s17 = fadd float %s16, %l17
  %a18 = getelementptr inbounds float, float addrspace(1)* %p, i64 18
  %l18 = load float, float addrspace(1)* %a18, align 4
  %s18 = fadd float %s17, %l18
  %a19 = getelementptr inbounds float, float addrspace(1)* %p, i64 19
  %l19 = load float, float addrspace(1)* %a19, align 4
  %s19 = fadd float %s18, %l19
  ret float %s19
}

define float @threes(float addrspace(1)* %p) {
  %l0 = load float, float addrspace(1)* %p, align 4
  %a3 = getelementptr inbounds float, float addrspace(1)* %p, i64 3
  %l3 = load float, float addrspace(1)* %a3, align 4
  %s3 = fadd float %l0, %l3
  %a6 = getelementptr inbounds float, float addrspace(1)* %p, i64 6
  %l6 = load float, float addrspace(1)* %a6, align 4
  %s6 = fadd float %s3, %l6
  %a9 = getelementptr inbounds float, float addrspace(1)* %p, i64 9
  %l9 = load float, float addrspace(1)* %a9, align 4
  %s9 = fadd float %s6, %l9
  %a12 = getelementptr inbounds float, float addrspace(1)* %p, i64 12
  %l12 = load float, float addrspace(1)* %a12, align 4
  %s12 = fadd float %s9, %l12
  %a15 = getelementptr inbounds float, float addrspace(1)* %p, i64 15
  %l15 = load float, float addrspace(1)* %a15, align 4
  %s15 = fadd float %s12, %l15
  ret float %s15
}

define float @span(float addrspace(1)* %p) {
  %l0 = load float, float addrspace(1)* %p, align 4
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 1
  %l1 = load float, float addrspace(1)* %a1, align 4
  %s1 = fadd float %l0, %l1
  %a2 = getelementptr inbounds float, float addrspace(1)* %p, i64 2
  %l2 = load float, float addrspace(1)* %a2, align 4
  %s2 = fadd float %s1, %l2
  %a3 = getelementptr inbounds float, float addrspace(1)* %p, i64 3
  %l3 = load float, float addrspace(1)* %a3, align 4
  %s3 = fadd float %s2, %l3
  %a4 = getelementptr inbounds float, float addrspace(1)* %p, i64 4
  %l4 = load float, float addrspace(1)* %a4, align 4
  %s4 = fadd float %s3, %l4
  %a5 = getelementptr inbounds float, float addrspace(1)* %p, i64 5
  %l5 = load float, float addrspace(1)* %a5, align 4
  %s5 = fadd float %s4, %l5
  %a6 = getelementptr inbounds float, float addrspace(1)* %p, i64 6
  %l6 = load float, float addrspace(1)* %a6, align 4
  %s6 = fadd float %s5, %l6
  %a7 = getelementptr inbounds float, float addrspace(1)* %p, i64 7
  %l7 = load float, float addrspace(1)* %a7, align 4
  %s7 = fadd float %s6, %l7
  %a8 = getelementptr inbounds float, float addrspace(1)* %p, i64 8
  %l8 = load float, float addrspace(1)* %a8, align 4
  %s8 = fadd float %s7, %l8
  %a9 = getelementptr inbounds float, float addrspace(1)* %p, i64 9
  %l9 = load float, float addrspace(1)* %a9, align 4
  %s9 = fadd float %s8, %l9
  %a13 = getelementptr inbounds float, float addrspace(1)* %p, i64 13
  %l13 = load float, float addrspace(1)* %a13, align 4
  %s13 = fadd float %s9, %l13
  %a15 = getelementptr inbounds float, float addrspace(1)* %p, i64 15
  %l15 = load float, float addrspace(1)* %a15, align 4
  %s15 = fadd float %s13, %l15
  ret float %s15
}

; A float and an int of neighbouring words: one burst of floats, the int a
; bit cast of its element.
; CHECK-LABEL: define i32 @mixed(
; CHECK: %BurstLoad = call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %p, i32 2, i32 0)
; CHECK: [[E:%.*]] = extractelement <16 x float> %BurstLoad, i32 1
; CHECK-NEXT: %i = bitcast float [[E]] to i32
define i32 @mixed(float addrspace(1)* %p) {
  %f = load float, float addrspace(1)* %p, align 4
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 1
  %c = bitcast float addrspace(1)* %a1 to i32 addrspace(1)*
  %i = load i32, i32 addrspace(1)* %c, align 4
  %fi = fptosi float %f to i32
  %r = add i32 %fi, %i
  ret i32 %r
}

; p[i] and p[i + 1] share the base p[i]; two reads of one word are one load.
; CHECK-LABEL: define float @indexed(
; CHECK: %a0 = getelementptr inbounds float, float addrspace(1)* %p, i64 %i
; CHECK-NEXT: %BurstLoad = call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %a0, i32 2, i32 0)
; CHECK-NOT: load float
define float @indexed(float addrspace(1)* %p, i64 %i) {
  %a0 = getelementptr inbounds float, float addrspace(1)* %p, i64 %i
  %l0 = load float, float addrspace(1)* %a0, align 4
  %j = add nsw i64 %i, 1
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 %j
  %l1 = load float, float addrspace(1)* %a1, align 4
  %again = load float, float addrspace(1)* %a0, align 4
  %s = fadd float %l0, %l1
  %t = fadd float %s, %again
  ret float %t
}

; An or that only sets clear bits is an addition: 2i | 1 is the word after
; 2i.
; CHECK-LABEL: define float @disjoint_or(
; CHECK: call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %a0, i32 2, i32 0)
define float @disjoint_or(float addrspace(1)* %p, i64 %i) {
  %e = shl i64 %i, 1
  %a0 = getelementptr inbounds float, float addrspace(1)* %p, i64 %e
  %l0 = load float, float addrspace(1)* %a0, align 4
  %o = or i64 %e, 1
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 %o
  %l1 = load float, float addrspace(1)* %a1, align 4
  %s = fadd float %l0, %l1
  ret float %s
}

; Two reads of one word as float and as int: the int is a cast of the
; float read.
; CHECK-LABEL: define i32 @reread(
; CHECK: %f = load float, float addrspace(1)* %p
; CHECK: %DupLoadCoerce = bitcast float %f to i32
; CHECK-NOT: load i32
define i32 @reread(float addrspace(1)* %p) {
  %f = load float, float addrspace(1)* %p, align 4
  %c = bitcast float addrspace(1)* %p to i32 addrspace(1)*
  %i = load i32, i32 addrspace(1)* %c, align 4
  %fi = fptosi float %f to i32
  %r = add i32 %fi, %i
  ret i32 %r
}

; Neither block dominates the other: no burst between them.
; CHECK-LABEL: define float @siblings(
; CHECK-NOT: call {{.*}}burstload
; CHECK: ret float
define float @siblings(float addrspace(1)* %p, i1 %c) {
entry:
  br i1 %c, label %a, label %b
a:
  %l0 = load float, float addrspace(1)* %p, align 4
  br label %join
b:
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 1
  %l1 = load float, float addrspace(1)* %a1, align 4
  br label %join
join:
  %r = phi float [ %l0, %a ], [ %l1, %b ]
  ret float %r
}

; Fields of s[i]: the second and third are words 1 and 2 from s[i] seen as
; a float pointer, rebuilt once and shared.
%triple = type { float, float, float }
; CHECK-LABEL: define float @fields(
; CHECK: %BitCastBurstGep = bitcast %triple addrspace(1)* %{{.*}} to float addrspace(1)*
; CHECK-NOT: BitCastBurstGep
; CHECK: call <16 x float> @llvm.zrc.burstload.v16f32.p1f32(float addrspace(1)* %BitCastBurstGep, i32 2, i32 1)
define float @fields(%triple addrspace(1)* %s, i64 %i) {
  %a = getelementptr inbounds %triple, %triple addrspace(1)* %s, i64 %i, i32 1
  %b = getelementptr inbounds %triple, %triple addrspace(1)* %s, i64 %i, i32 2
  %x = load float, float addrspace(1)* %a, align 4
  %y = load float, float addrspace(1)* %b, align 4
  %r = fadd float %x, %y
  ret float %r
}

; Unaligned and 64-bit loads are no burst candidates.
; CHECK-LABEL: define i64 @others(
; CHECK-NOT: call {{.*}}burstload
; CHECK: ret i64
define i64 @others(i32 addrspace(1)* %p) {
  %w = load i32, i32 addrspace(1)* %p, align 2
  %a1 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1
  %c = bitcast i32 addrspace(1)* %a1 to i64 addrspace(1)*
  %d = load i64, i64 addrspace(1)* %c, align 4
  %z = zext i32 %w to i64
  %r = add i64 %z, %d
  ret i64 %r
}

!opencl.kernels = !{}
!opencl.ocl.version = !{!0}
!0 = !{i32 1, i32 2}
