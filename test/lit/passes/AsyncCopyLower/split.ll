; A constant-length work-group copy that the required size divides is split
; into per-work-item slices when its pointers are not aligned for the
; generator's own copy; every other copy stays a call.
; RUN: %vx-opt -async-copy-lower -S %s | FileCheck %s

declare i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)*, float addrspace(1)*, i32)

; (16, 1, 1), 64 floats, local pointer 16-byte aligned: 4 elements each.
; CHECK-LABEL: define void @k16(
; CHECK-NEXT: %l = getelementptr float, float addrspace(3)* %tmp, i32 4
; CHECK-NEXT: %g = getelementptr float, float addrspace(1)* %in, i32 1
; CHECK-NEXT: %lid0 = call i32 @llvm.zrc.ugetlocalid(i32 0)
; CHECK-NEXT: %InstancePtrOffset = mul i32 %lid0, 4
; CHECK-NEXT: %[[O0:[0-9]+]] = add i32 %InstancePtrOffset, 0
; CHECK-NEXT: %[[S0:[0-9]+]] = getelementptr float, float addrspace(1)* %g, i32 %[[O0]]
; CHECK-NEXT: %[[D0:[0-9]+]] = getelementptr float, float addrspace(3)* %l, i32 %[[O0]]
; CHECK-NEXT: %[[V0:[0-9]+]] = load float, float addrspace(1)* %[[S0]]
; CHECK-NEXT: store float %[[V0]], float addrspace(3)* %[[D0]]
; CHECK-COUNT-3: add i32 %InstancePtrOffset,
; CHECK-NOT: asynccopy
; CHECK: store volatile i32 0, i32* %ev
define void @k16(float addrspace(1)* %in, float addrspace(3)* %tmp, i32* %ev) {
  %l = getelementptr float, float addrspace(3)* %tmp, i32 4
  %g = getelementptr float, float addrspace(1)* %in, i32 1
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %g, i32 64)
  store volatile i32 %e, i32* %ev
  ret void
}

; (8, 2, 1): index lid0 * 2 + lid1.
; CHECK-LABEL: define void @k82(
; CHECK: %lid0 = call i32 @llvm.zrc.ugetlocalid(i32 0)
; CHECK-NEXT: %[[M:[0-9]+]] = mul nuw i32 %lid0, 2
; CHECK-NEXT: %lid1 = call i32 @llvm.zrc.ugetlocalid(i32 1)
; CHECK-NEXT: %[[I:[0-9]+]] = add nuw i32 %lid1, %[[M]]
; CHECK-NEXT: %InstancePtrOffset = mul i32 %[[I]], 2
; CHECK-NOT: lid2
; CHECK: ret void
define void @k82(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %l = getelementptr float, float addrspace(3)* %tmp, i32 4
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %in, i32 32)
  ret void
}

; (2, 4, 2): lid0 * 4 * 2 + lid1 * 2 + lid2.
; CHECK-LABEL: define void @k242(
; CHECK: %lid0 = call i32 @llvm.zrc.ugetlocalid(i32 0)
; CHECK-NEXT: %[[A:[0-9]+]] = mul nuw i32 %lid0, 4
; CHECK-NEXT: %lid1 = call i32 @llvm.zrc.ugetlocalid(i32 1)
; CHECK-NEXT: %[[B:[0-9]+]] = mul nuw i32 %[[A]], 2
; CHECK-NEXT: %[[C:[0-9]+]] = mul nuw i32 %lid1, 2
; CHECK-NEXT: %lid2 = call i32 @llvm.zrc.ugetlocalid(i32 2)
; CHECK-NEXT: %[[D:[0-9]+]] = add nuw i32 %[[C]], %[[B]]
; CHECK-NEXT: %[[E:[0-9]+]] = add nuw i32 %lid2, %[[D]]
; CHECK-NEXT: %InstancePtrOffset = mul i32 %[[E]], 1
define void @k242(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %l = getelementptr float, float addrspace(3)* %tmp, i32 4
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %in, i32 16)
  ret void
}

; Left: both pointers kernel arguments (aligned); a group of 8; a remainder;
; fewer elements than work-items; a variable count; no required size.
; CHECK-LABEL: define void @aligned(
; CHECK: call i32 @llvm.zrc.asynccopy
define void @aligned(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %tmp, float addrspace(1)* %in, i32 64)
  ret void
}
; CHECK-LABEL: define void @small(
; CHECK: call i32 @llvm.zrc.asynccopy
define void @small(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %l = getelementptr float, float addrspace(3)* %tmp, i32 4
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %in, i32 64)
  ret void
}
; CHECK-LABEL: define void @remainder(
; CHECK-COUNT-2: call i32 @llvm.zrc.asynccopy
define void @remainder(float addrspace(1)* %in, float addrspace(3)* %tmp, i32 %n) {
  %l = getelementptr float, float addrspace(3)* %tmp, i32 4
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %in, i32 48)
  %f = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %in, i32 16)
  %g = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %in, i32 %n)
  ret void
}
; CHECK-LABEL: define void @free(
; CHECK: call i32 @llvm.zrc.asynccopy
define void @free(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %l = getelementptr float, float addrspace(3)* %tmp, i32 4
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %in, i32 64)
  ret void
}

; A helper reached by @k16b (16, 1, 1) and @k32 (32, 1, 1) keeps its copy;
; one reached only by (16, 1, 1) kernels is split.
; CHECK-LABEL: define void @shared_mixed(
; CHECK: call i32 @llvm.zrc.asynccopy
define void @shared_mixed(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %l = getelementptr float, float addrspace(3)* %tmp, i32 4
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %in, i32 64)
  ret void
}
; CHECK-LABEL: define void @shared_same(
; CHECK-NOT: asynccopy
; CHECK: ret void
define void @shared_same(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  %l = getelementptr float, float addrspace(3)* %tmp, i32 4
  %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %in, i32 64)
  ret void
}
define void @k16b(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  call void @shared_mixed(float addrspace(1)* %in, float addrspace(3)* %tmp)
  call void @shared_same(float addrspace(1)* %in, float addrspace(3)* %tmp)
  ret void
}
define void @k32(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  call void @shared_mixed(float addrspace(1)* %in, float addrspace(3)* %tmp)
  ret void
}
define void @k16c(float addrspace(1)* %in, float addrspace(3)* %tmp) {
  call void @shared_same(float addrspace(1)* %in, float addrspace(3)* %tmp)
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9}
!0 = !{void (float addrspace(1)*, float addrspace(3)*, i32*)* @k16, !20}
!1 = !{void (float addrspace(1)*, float addrspace(3)*)* @k82, !21}
!2 = !{void (float addrspace(1)*, float addrspace(3)*)* @k242, !22}
!3 = !{void (float addrspace(1)*, float addrspace(3)*)* @aligned, !20}
!4 = !{void (float addrspace(1)*, float addrspace(3)*)* @small, !23}
!5 = !{void (float addrspace(1)*, float addrspace(3)*, i32)* @remainder, !24}
!6 = !{void (float addrspace(1)*, float addrspace(3)*)* @free}
!7 = !{void (float addrspace(1)*, float addrspace(3)*)* @k16b, !20}
!8 = !{void (float addrspace(1)*, float addrspace(3)*)* @k32, !24}
!9 = !{void (float addrspace(1)*, float addrspace(3)*)* @k16c, !20}
!20 = !{!"reqd_work_group_size", i32 16, i32 1, i32 1}
!21 = !{!"reqd_work_group_size", i32 8, i32 2, i32 1}
!22 = !{!"reqd_work_group_size", i32 2, i32 4, i32 2}
!23 = !{!"reqd_work_group_size", i32 4, i32 2, i32 1}
!24 = !{!"reqd_work_group_size", i32 32, i32 1, i32 1}
