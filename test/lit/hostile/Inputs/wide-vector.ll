; A few bytes naming a vector of 2^28 lanes: refused before any pass holds
; its lanes.
target triple = "spir64-unknown-unknown"
define spir_kernel void @k(<268435456 x i32> addrspace(1)* %a) {
  %x = load <268435456 x i32>, <268435456 x i32> addrspace(1)* %a
  %m = mul <268435456 x i32> %x, %x
  store <268435456 x i32> %m, <268435456 x i32> addrspace(1)* %a
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (<268435456 x i32> addrspace(1)*)* @k}
!opencl.ocl.version = !{!1}
!opencl.spir.version = !{!1}
!1 = !{i32 1, i32 2}
