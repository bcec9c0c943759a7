; A function with a body in the reserved "llvm." name space.
target triple = "spir64-unknown-unknown"
define i32 @llvm.k(i32 %x) {
  ret i32 %x
}
define spir_kernel void @k(i32 addrspace(1)* %p) {
  %v = load i32, i32 addrspace(1)* %p
  %r = call i32 @llvm.k(i32 %v)
  store i32 %r, i32 addrspace(1)* %p
  ret void
}
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!4}
!opencl.spir.version = !{!4}
!4 = !{i32 1, i32 2}
!0 = !{void (i32 addrspace(1)*)* @k}
