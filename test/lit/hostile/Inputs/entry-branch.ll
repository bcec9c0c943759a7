; A branch back to the entry block.
target triple = "spir64-unknown-unknown"
define spir_kernel void @k(i32 addrspace(1)* %p) {
entry:
  %v = load i32, i32 addrspace(1)* %p
  %c = icmp sgt i32 %v, 0
  %d = sub i32 %v, 1
  store i32 %d, i32 addrspace(1)* %p
  br i1 %c, label %entry, label %exit
exit:
  ret void
}
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!4}
!opencl.spir.version = !{!4}
!4 = !{i32 1, i32 2}
!0 = !{void (i32 addrspace(1)*)* @k}
