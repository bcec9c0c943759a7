; A target intrinsic whose number has no role fails its kernel too.
; RUN: %not %vxc --generator-only %s 2>&1 | FileCheck %s

; CHECK: failed kernel:
; CHECK: error: Unimplemented intrinsic llvm.zrc.reserved3501
; CHECK: result: failure

define void @reserved(i32 addrspace(1)* %o) {
  %r = call i32 @llvm.zrc.reserved3501(i32 1)
  store i32 %r, i32 addrspace(1)* %o
  ret void
}

declare i32 @llvm.zrc.reserved3501(i32)

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!7}
!0 = !{void (i32 addrspace(1)*)* @reserved}
!7 = !{i32 1, i32 2}
