; Local sizes and the local ids of size-1 dimensions fold under a required
; work-group size; a variable dimension past the third answers 1. A helper
; folds only when every kernel reaching it requires the same size.
; RUN: %vx-opt -expand-work-group-size-queries -S %s | FileCheck %s

declare i32 @llvm.zrc.ugetlocalsize(i32) #0
declare i32 @llvm.zrc.ugetlocalid(i32) #0
declare spir_func i64 @_Z12get_local_idj(i32) #0

attributes #0 = { nounwind readnone willreturn }

; CHECK-LABEL: define void @k84(
; CHECK-NEXT: store volatile i32 4, i32* %p
; CHECK-NEXT: %GetLocalSize = extractelement <3 x i32> <i32 8, i32 4, i32 1>, i32 %d
; CHECK-NEXT: %[[IN:[0-9]+]] = icmp ult i32 %d, 3
; CHECK-NEXT: %v = select i1 %[[IN]], i32 %GetLocalSize, i32 1
; CHECK-NEXT: store volatile i32 %v, i32* %p
; CHECK-NEXT: store volatile i32 1, i32* %p
; CHECK-NEXT: store volatile i32 0, i32* %p
; CHECK-NEXT: %id0 = call i32 @llvm.zrc.ugetlocalid(i32 0)
; CHECK-NEXT: store volatile i32 %id0, i32* %p
; CHECK-NEXT: store volatile i64 0, i64* %q
; CHECK-NEXT: %cid1 = call spir_func i64 @_Z12get_local_idj(i32 1)
; CHECK-NEXT: store volatile i64 %cid1, i64* %q
; CHECK-NEXT: %vid = call i32 @llvm.zrc.ugetlocalid(i32 %d)
; CHECK-NEXT: store volatile i32 %vid, i32* %p
; CHECK-NEXT: store volatile i32 0, i32* %p
; CHECK-NEXT: call void @same(i32* %p)
; CHECK-NEXT: call void @mixed(i32* %p)
define void @k84(i32* %p, i64* %q, i32 %d) {
  %s1 = call i32 @llvm.zrc.ugetlocalsize(i32 1)
  store volatile i32 %s1, i32* %p
  %v = call i32 @llvm.zrc.ugetlocalsize(i32 %d)
  store volatile i32 %v, i32* %p
  %s5 = call i32 @llvm.zrc.ugetlocalsize(i32 5)
  store volatile i32 %s5, i32* %p
  %id2 = call i32 @llvm.zrc.ugetlocalid(i32 2)
  store volatile i32 %id2, i32* %p
  %id0 = call i32 @llvm.zrc.ugetlocalid(i32 0)
  store volatile i32 %id0, i32* %p
  %cid2 = call spir_func i64 @_Z12get_local_idj(i32 2)
  store volatile i64 %cid2, i64* %q
  %cid1 = call spir_func i64 @_Z12get_local_idj(i32 1)
  store volatile i64 %cid1, i64* %q
  %vid = call i32 @llvm.zrc.ugetlocalid(i32 %d)
  store volatile i32 %vid, i32* %p
  %id7 = call i32 @llvm.zrc.ugetlocalid(i32 7)
  store volatile i32 %id7, i32* %p
  call void @same(i32* %p)
  call void @mixed(i32* %p)
  ret void
}

; Reached by @k84 and @k84b, both (8, 4, 1).
; CHECK-LABEL: define void @same(
; CHECK-NEXT: store volatile i32 8, i32* %p
define void @same(i32* %p) {
  %s = call i32 @llvm.zrc.ugetlocalsize(i32 0)
  store volatile i32 %s, i32* %p
  ret void
}

; Reached by @k84 (8, 4, 1) and @k16 (16, 1, 1): the query stays.
; CHECK-LABEL: define void @mixed(
; CHECK-NEXT: %s = call i32 @llvm.zrc.ugetlocalsize(i32 0)
; CHECK-NEXT: store volatile i32 %s
; CHECK-NEXT: %id1 = call i32 @llvm.zrc.ugetlocalid(i32 1)
define void @mixed(i32* %p) {
  %s = call i32 @llvm.zrc.ugetlocalsize(i32 0)
  store volatile i32 %s, i32* %p
  %id1 = call i32 @llvm.zrc.ugetlocalid(i32 1)
  store volatile i32 %id1, i32* %p
  ret void
}

; CHECK-LABEL: define void @k84b(
define void @k84b(i32* %p) {
  call void @same(i32* %p)
  ret void
}

; CHECK-LABEL: define void @k16(
; CHECK-NEXT: store volatile i32 16, i32* %p
define void @k16(i32* %p) {
  %s = call i32 @llvm.zrc.ugetlocalsize(i32 0)
  store volatile i32 %s, i32* %p
  call void @mixed(i32* %p)
  ret void
}

; No required size: everything stays.
; CHECK-LABEL: define void @free(
; CHECK-NEXT: %s = call i32 @llvm.zrc.ugetlocalsize(i32 0)
; CHECK-NEXT: store volatile i32 %s
; CHECK-NEXT: %id = call i32 @llvm.zrc.ugetlocalid(i32 1)
define void @free(i32* %p) {
  %s = call i32 @llvm.zrc.ugetlocalsize(i32 0)
  store volatile i32 %s, i32* %p
  %id = call i32 @llvm.zrc.ugetlocalid(i32 1)
  store volatile i32 %id, i32* %p
  ret void
}

; Reached by no kernel: stays.
; CHECK-LABEL: define void @orphan(
; CHECK-NEXT: %s = call i32 @llvm.zrc.ugetlocalsize(i32 0)
define void @orphan(i32* %p) {
  %s = call i32 @llvm.zrc.ugetlocalsize(i32 0)
  store volatile i32 %s, i32* %p
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3}
!0 = !{void (i32*, i64*, i32)* @k84, !10}
!1 = !{void (i32*)* @k84b, !10}
!2 = !{void (i32*)* @k16, !11}
!3 = !{void (i32*)* @free}
!10 = !{!"reqd_work_group_size", i32 8, i32 4, i32 1}
!11 = !{!"reqd_work_group_size", i32 16, i32 1, i32 1}
