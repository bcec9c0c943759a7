; An intrinsic without a translation fails its kernel with its name; the
; other kernels compile, and the process is not killed. A fence orders global
; and local memory, and one within a work-item nothing.
; RUN: %not %vxc --generator-only %s | FileCheck %s

; CHECK: kernel fine
; CHECK-NOT: fence
; CHECK: fence.global(199)
; CHECK-NEXT: fence.local(197)
; CHECK-NOT: fence
; CHECK: failed kernel: traps
; CHECK: error: Unimplemented intrinsic llvm.trap
; CHECK: result: failure

declare void @llvm.trap()

define void @fine(i32 addrspace(1)* %o) {
  fence syncscope("singlethread") seq_cst
  fence acq_rel
  store i32 1, i32 addrspace(1)* %o
  ret void
}

define void @traps(i32 addrspace(1)* %o) {
  call void @llvm.trap()
  ret void
}

!opencl.kernels = !{!0, !1}
!opencl.ocl.version = !{!2}
!0 = !{void (i32 addrspace(1)*)* @fine}
!1 = !{void (i32 addrspace(1)*)* @traps}
!2 = !{i32 1, i32 2}
