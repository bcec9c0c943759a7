; A shared sampler that an instruction computes is copied right after it,
; where the copy dominates every read; at the top of the entry block it
; would not.
; RUN: %vx-opt -duplicate-sampler-objects -S %s | FileCheck %s

%opencl.image2d_ro_t = type opaque

declare <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)*, i32, <2 x float>)

; CHECK-LABEL: define void @k(
; CHECK: next:
; CHECK-NEXT: %s = select i1 %c, i32 %s0, i32 %s1
; CHECK-NEXT: %DuplicateSampler = call i32 @__DuplicateSampler(i32 %s)
; CHECK-NEXT: %ra = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)* %a, i32 %s,
; CHECK-NEXT: %rb = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)* %b, i32 %DuplicateSampler,
define void @k(%opencl.image2d_ro_t addrspace(1)* %a, %opencl.image2d_ro_t addrspace(1)* %b, i32 %s0, i32 %s1, i1 %c, <4 x float> addrspace(1)* %o) {
entry:
  br label %next
next:
  %s = select i1 %c, i32 %s0, i32 %s1
  %ra = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)* %a, i32 %s, <2 x float> zeroinitializer)
  %rb = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)* %b, i32 %s, <2 x float> zeroinitializer)
  %sum = fadd <4 x float> %ra, %rb
  store <4 x float> %sum, <4 x float> addrspace(1)* %o
  ret void
}

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!1}
!0 = !{void (%opencl.image2d_ro_t addrspace(1)*, %opencl.image2d_ro_t addrspace(1)*, i32, i32, i1, <4 x float> addrspace(1)*)* @k}
!1 = !{i32 1, i32 2}
