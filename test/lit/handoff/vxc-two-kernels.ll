; RUN: %vxc %s | FileCheck %s
; Every kernel record of the program is compiled on its own, with its own
; constant table: the second kernel's scalar argument is its argument 1.
target triple = "spir64-unknown-unknown"

; CHECK: kernels: 2
; CHECK: hand-off {{scale|fill}}: result 0
; CHECK-NEXT: hardware code:
; CHECK-NEXT: constant table: 3 register entries, 0 memory entries
; CHECK: kind 1 (argument) a=1 b=0 c=0
; CHECK: hand-off {{scale|fill}}: result 0
; CHECK-NEXT: hardware code:
; CHECK-NEXT: constant table: 3 register entries, 0 memory entries
; CHECK: kind 1 (argument) a=1 b=0 c=0
; CHECK: result: success

define void @scale(float addrspace(1)* %p, float %f) {
entry:
  %x = load float, float addrspace(1)* %p, align 4
  %y = fmul float %x, %f
  store float %y, float addrspace(1)* %p, align 4
  ret void
}

define void @fill(i32 addrspace(1)* %p, i32 %v) {
entry:
  %q = getelementptr inbounds i32, i32 addrspace(1)* %p, i32 %v
  store i32 %v, i32 addrspace(1)* %q, align 4
  ret void
}

!opencl.kernels = !{!0, !7}
!opencl.ocl.version = !{!14}
!opencl.spir.version = !{!14}
!0 = !{void (float addrspace(1)*, float)* @scale, !1, !2, !3, !4, !5, !6}
!1 = !{!"kernel_arg_addr_space", i32 1, i32 0}
!2 = !{!"kernel_arg_access_qual", !"none", !"none"}
!3 = !{!"kernel_arg_type", !"float*", !"float"}
!4 = !{!"kernel_arg_type_qual", !"", !""}
!5 = !{!"kernel_arg_name", !"p", !"f"}
!6 = !{!"kernel_arg_base_type", !"float*", !"float"}
!7 = !{void (i32 addrspace(1)*, i32)* @fill, !8, !9, !10, !11, !12, !13}
!8 = !{!"kernel_arg_addr_space", i32 1, i32 0}
!9 = !{!"kernel_arg_access_qual", !"none", !"none"}
!10 = !{!"kernel_arg_type", !"int*", !"int"}
!11 = !{!"kernel_arg_type_qual", !"", !""}
!12 = !{!"kernel_arg_name", !"p", !"v"}
!13 = !{!"kernel_arg_base_type", !"int*", !"int"}
!14 = !{i32 1, i32 2}
