; An intrinsic without a translation fails its kernel with its name; the
; process goes on.
; RUN: %not %vxc --generator-only %s 2>&1 | FileCheck %s

; CHECK: failed kernel:
; CHECK: error: Unimplemented intrinsic llvm.memcpy.p0i8.p0i8.i64
; CHECK: result: failure

define void @copies(i8* %d, i8* %s) {
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %d, i8* %s, i64 8, i1 false)
  ret void
}

declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!7}
!0 = !{void (i8*, i8*)* @copies}
!7 = !{i32 1, i32 2}
