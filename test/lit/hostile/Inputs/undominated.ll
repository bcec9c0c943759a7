; A use that its definition does not dominate.
target triple = "spir64-unknown-unknown"
define spir_kernel void @k(i32 addrspace(1)* %p) {
entry:
  %c = icmp eq i32 addrspace(1)* %p, null
  br i1 %c, label %a, label %b
a:
  %x = load i32, i32 addrspace(1)* %p
  br label %b
b:
  store i32 %x, i32 addrspace(1)* %p
  ret void
}
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!4}
!opencl.spir.version = !{!4}
!4 = !{i32 1, i32 2}
!0 = !{void (i32 addrspace(1)*)* @k}
