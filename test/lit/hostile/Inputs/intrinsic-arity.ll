; An intrinsic called with one argument too few.
target triple = "spir64-unknown-unknown"
declare float @llvm.fma.f32(float, float, float)
define spir_kernel void @k(i32 addrspace(1)* %p) {
  %v = load i32, i32 addrspace(1)* %p
  %f = bitcast i32 %v to float
  %r = call float bitcast (float (float, float, float)* @llvm.fma.f32 to float (float, float)*)(float %f, float %f)
  %i = bitcast float %r to i32
  store i32 %i, i32 addrspace(1)* %p
  ret void
}
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!4}
!opencl.spir.version = !{!4}
!4 = !{i32 1, i32 2}
!0 = !{void (i32 addrspace(1)*)* @k}
