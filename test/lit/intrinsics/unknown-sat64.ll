; Saturating add and subtract have no 64-bit form.
; RUN: %not %vxc --generator-only %s 2>&1 | FileCheck %s

; CHECK: failed kernel:
; CHECK: error: Unimplemented intrinsic llvm.zrc.addsat.i64
; CHECK: result: failure

define void @sat64(i64 %a, i64 %b) {
  %r = call i64 @llvm.zrc.addsat.i64(i64 %a, i64 %b)
  ret void
}

declare i64 @llvm.zrc.addsat.i64(i64, i64)

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!7}
!0 = !{void (i64, i64)* @sat64}
!7 = !{i32 1, i32 2}
