; An instruction that is its own operand, in a reachable block.
target triple = "spir64-unknown-unknown"
define spir_kernel void @k(i32 addrspace(1)* %p) {
entry:
  br label %loop
loop:
  %x = add i32 %x, 1
  store i32 %x, i32 addrspace(1)* %p
  %c = icmp eq i32 %x, 0
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!4}
!opencl.spir.version = !{!4}
!4 = !{i32 1, i32 2}
!0 = !{void (i32 addrspace(1)*)* @k}
