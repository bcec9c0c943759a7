; A vector add as the driver's front end hands it to the library:
; c[i] = a[i] + b[i] for the element i that the caller passes.
target triple = "spir64-unknown-unknown"
define void @vadd(float addrspace(1)* %a, float addrspace(1)* %b,
                  float addrspace(1)* %c, i32 %i) {
entry:
  %pa = getelementptr inbounds float, float addrspace(1)* %a, i32 %i
  %pb = getelementptr inbounds float, float addrspace(1)* %b, i32 %i
  %pc = getelementptr inbounds float, float addrspace(1)* %c, i32 %i
  %x = load float, float addrspace(1)* %pa, align 4
  %y = load float, float addrspace(1)* %pb, align 4
  %s = fadd float %x, %y
  store float %s, float addrspace(1)* %pc, align 4
  ret void
}

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!7}
!opencl.spir.version = !{!7}
!0 = !{void (float addrspace(1)*, float addrspace(1)*, float addrspace(1)*, i32)* @vadd, !1, !2, !3, !4, !5, !6}
!1 = !{!"kernel_arg_addr_space", i32 1, i32 1, i32 1, i32 0}
!2 = !{!"kernel_arg_access_qual", !"none", !"none", !"none", !"none"}
!3 = !{!"kernel_arg_type", !"float*", !"float*", !"float*", !"int"}
!4 = !{!"kernel_arg_type_qual", !"", !"", !"", !""}
!5 = !{!"kernel_arg_name", !"a", !"b", !"c", !"i"}
!6 = !{!"kernel_arg_base_type", !"float*", !"float*", !"float*", !"int"}
!7 = !{i32 1, i32 2}
