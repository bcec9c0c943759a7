; "kernel_arg_*" lists with fewer entries than the kernel has arguments fail
; the kernel with a message (the entries past the list were read as null
; strings); lists of the full length still compile.
; RUN: %not %vxc --generator-only %s | FileCheck %s

; CHECK: kernel full
; CHECK: failed kernel: short
; CHECK: error: Kernel argument metadata has fewer entries than the kernel has arguments
; CHECK: result: failure

define void @full(i32 addrspace(1)* %o, i32 %n) {
  store i32 %n, i32 addrspace(1)* %o
  ret void
}

define void @short(i32 addrspace(1)* %o, i32 %n) {
  store i32 %n, i32 addrspace(1)* %o
  ret void
}

!opencl.kernels = !{!0, !1}
!opencl.ocl.version = !{!20}
!0 = !{void (i32 addrspace(1)*, i32)* @full, !2, !3, !4, !5, !6}
!1 = !{void (i32 addrspace(1)*, i32)* @short, !12, !13, !14, !15, !16}
!2 = !{!"kernel_arg_addr_space", i32 1, i32 0}
!3 = !{!"kernel_arg_access_qual", !"none", !"none"}
!4 = !{!"kernel_arg_type", !"int*", !"int"}
!5 = !{!"kernel_arg_type_qual", !"", !""}
!6 = !{!"kernel_arg_name", !"o", !"n"}
!12 = !{!"kernel_arg_addr_space", i32 1, i32 0}
!13 = !{!"kernel_arg_access_qual", !"none", !"none"}
!14 = !{!"kernel_arg_type", !"int*"}
!15 = !{!"kernel_arg_type_qual", !""}
!16 = !{!"kernel_arg_name", !"o"}
!20 = !{i32 1, i32 2}
