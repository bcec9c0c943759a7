target triple = "zrc64"

define spir_kernel void @global_alias(float addrspace(1)* %p, float addrspace(1)* %o) {
  %v = call float @llvm.zrc.loadalias.f32.p1f32(float addrspace(1)* %p)
  store float %v, float addrspace(1)* %o
  ret void
}

declare float @llvm.zrc.loadalias.f32.p1f32(float addrspace(1)*)

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!1}
!0 = !{void (float addrspace(1)*, float addrspace(1)*)* @global_alias}
!1 = !{i32 1, i32 2}
