; Stores to consecutive words of one base become one burst store where the
; last of them was; a word written twice keeps only the later store.
; RUN: %vx-opt -memory-optimisations -S %s | FileCheck %s

; CHECK-LABEL: define void @four(
; CHECK-NOT: store float
; CHECK: %BurstPack = insertelement <16 x float> undef, float %x, i32 0
; CHECK: %BurstPack3 = insertelement <16 x float> %BurstPack2, float %x, i32 3
; CHECK-NEXT: call void @llvm.zrc.burststore.p1f32.v16f32(float addrspace(1)* %p, i32 4, i32 0, <16 x float> %BurstPack3)
; CHECK-NEXT: ret void
define void @four(float addrspace(1)* %p, float %x) {
  store float %x, float addrspace(1)* %p, align 4
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 1
  store float 2.0, float addrspace(1)* %a1, align 4
  %a2 = getelementptr inbounds float, float addrspace(1)* %p, i64 2
  store float 3.0, float addrspace(1)* %a2, align 4
  %a3 = getelementptr inbounds float, float addrspace(1)* %p, i64 3
  store float %x, float addrspace(1)* %a3, align 4
  ret void
}

; CHECK-LABEL: define void @twice(
; CHECK-NOT: store
; CHECK: call void @llvm.zrc.burststore.p1f32.v16f32(float addrspace(1)* %p, i32 2, i32 0, <16 x float> <float 5.000000e+00, float 2.000000e+00,
define void @twice(float addrspace(1)* %p) {
  store float 1.0, float addrspace(1)* %p, align 4
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 1
  store float 2.0, float addrspace(1)* %a1, align 4
  store float 5.0, float addrspace(1)* %p, align 4
  ret void
}

; CHECK-LABEL: define void @apart(
; CHECK-NOT: burststore
; CHECK: store float 1.000000e+00
; CHECK: store float 2.000000e+00
define void @apart(float addrspace(1)* %p) {
  store float 1.0, float addrspace(1)* %p, align 4
  %a2 = getelementptr inbounds float, float addrspace(1)* %p, i64 2
  store float 2.0, float addrspace(1)* %a2, align 4
  ret void
}

; An int word after a float word: the burst is of floats.
; CHECK-LABEL: define void @mixed(
; CHECK: [[C:%.*]] = bitcast i32 %i to float
; CHECK: insertelement <16 x float> %BurstPack, float [[C]], i32 1
; CHECK: call void @llvm.zrc.burststore.p1f32.v16f32(float addrspace(1)* %p, i32 2, i32 0,
define void @mixed(float addrspace(1)* %p, i32 %i, float %f) {
  %a1 = getelementptr inbounds float, float addrspace(1)* %p, i64 1
  %c = bitcast float addrspace(1)* %a1 to i32 addrspace(1)*
  store i32 %i, i32 addrspace(1)* %c, align 4
  store float %f, float addrspace(1)* %p, align 4
  ret void
}

; Words of a structure: the burst's pointer is the base cast to the word
; type.
%triple = type { i32, i32, i32 }
; CHECK-LABEL: define void @fields(
; CHECK: %BurstStoreBitcast = bitcast %triple addrspace(1)* %s to i32 addrspace(1)*
; CHECK: call void @llvm.zrc.burststore.p1i32.v16i32(i32 addrspace(1)* %BurstStoreBitcast, i32 2, i32 4,
define void @fields(%triple addrspace(1)* %s) {
  %a = getelementptr inbounds %triple, %triple addrspace(1)* %s, i64 1, i32 1
  %b = getelementptr inbounds %triple, %triple addrspace(1)* %s, i64 1, i32 2
  store i32 1, i32 addrspace(1)* %a, align 4
  store i32 2, i32 addrspace(1)* %b, align 4
  ret void
}

; A three-byte vector is stored byte by byte; four bytes stay one store.
; CHECK-LABEL: define void @narrow(
; CHECK: [[P:%.*]] = bitcast <3 x i8> addrspace(1)* %p to i8 addrspace(1)*
; CHECK: getelementptr i8, i8 addrspace(1)* [[P]], i32 0
; CHECK: store i8
; CHECK: getelementptr i8, i8 addrspace(1)* [[P]], i32 2
; CHECK: store i8
; CHECK-NOT: store <3 x i8>
; CHECK: store <4 x i8> %w, <4 x i8> addrspace(1)* %q
define void @narrow(<3 x i8> addrspace(1)* %p, <3 x i8> %v, <4 x i8> addrspace(1)* %q, <4 x i8> %w) {
  store <3 x i8> %v, <3 x i8> addrspace(1)* %p, align 4
  store <4 x i8> %w, <4 x i8> addrspace(1)* %q, align 4
  ret void
}

; Stores of blocks that every path runs through merge across them; a
; store in one arm merges within its block.
; CHECK-LABEL: define void @straight(
; CHECK: entry:
; CHECK-NOT: store
; CHECK: then:
; CHECK: call void @llvm.zrc.burststore.p1i32.v16i32(i32 addrspace(1)* %t0, i32 2, i32 0,
; CHECK: join:
; CHECK-NOT: store
; CHECK: call void @llvm.zrc.burststore.p1i32.v16i32(i32 addrspace(1)* %p, i32 2, i32 0,
define void @straight(i32 addrspace(1)* noalias %p, i32 addrspace(1)* noalias %t0, i1 %c) {
entry:
  store i32 1, i32 addrspace(1)* %p, align 4
  br i1 %c, label %then, label %join
then:
  store i32 3, i32 addrspace(1)* %t0, align 4
  %t1 = getelementptr inbounds i32, i32 addrspace(1)* %t0, i64 1
  store i32 4, i32 addrspace(1)* %t1, align 4
  br label %join
join:
  %p1 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1
  store i32 2, i32 addrspace(1)* %p1, align 4
  ret void
}

; Pending stores of other bases: one that cannot be the same memory leaves
; the burst whole around it, one that may be ends the burst before it.
; CHECK-LABEL: define void @bases(
; CHECK: call void @llvm.zrc.burststore.p1i32.v16i32(i32 addrspace(1)* %p, i32 4, i32 0,
; CHECK-NOT: burststore
; CHECK-LABEL: define void @overlapping(
; CHECK: call void @llvm.zrc.burststore.p1i32.v16i32(i32 addrspace(1)* %p, i32 2, i32 0,
; CHECK-NEXT: store i32 9, i32 addrspace(1)* %q
; CHECK: call void @llvm.zrc.burststore.p1i32.v16i32(i32 addrspace(1)* %p, i32 2, i32 2,
define void @bases(i32 addrspace(1)* noalias %p, i32 addrspace(1)* noalias %q) {
  store i32 1, i32 addrspace(1)* %p, align 4
  %p1 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1
  store i32 2, i32 addrspace(1)* %p1, align 4
  store i32 9, i32 addrspace(1)* %q, align 4
  %p2 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 2
  store i32 3, i32 addrspace(1)* %p2, align 4
  %p3 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 3
  store i32 4, i32 addrspace(1)* %p3, align 4
  ret void
}
define void @overlapping(i32 addrspace(1)* %p, i32 addrspace(1)* %q) {
  store i32 1, i32 addrspace(1)* %p, align 4
  %p1 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1
  store i32 2, i32 addrspace(1)* %p1, align 4
  store i32 9, i32 addrspace(1)* %q, align 4
  %p2 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 2
  store i32 3, i32 addrspace(1)* %p2, align 4
  %p3 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 3
  store i32 4, i32 addrspace(1)* %p3, align 4
  ret void
}

!opencl.kernels = !{}
!opencl.ocl.version = !{!0}
!0 = !{i32 1, i32 2}
