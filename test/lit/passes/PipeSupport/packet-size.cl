// clang's packet size stays with each read and write and picks the packet
// pointer among the casts: an int packet written through a char buffer
// cast to int copies 4 bytes. Where no cast has the packet's size (here
// clang's size edited to 8), the kernel fails with a message instead of
// copying the wrong number of bytes.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL2.0 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -pipe-support -verify -S %t.ll | FileCheck %s
// CHECK-DAG: declare {{.*}}i32 @_Z10write_pipe{{.*}}(%opencl.pipe addrspace(1)*, i32 addrspace(1)*)
// CHECK-LABEL: define {{.*}}spir_kernel void @bytes(
// CHECK: [[P:%.*]] = bitcast i8 addrspace(1)* %{{.*}} to i32 addrspace(1)*
// CHECK: call spir_func i32 @_Z10write_pipe{{.*}}(%opencl.pipe addrspace(1)* %{{.*}}, i32 addrspace(1)* [[P]]), !vx.pipe.packet_size ![[SIZE:[0-9]+]]
// CHECK-NOT: vx-invalid
// CHECK: ![[SIZE]] = !{i32 4}
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/bytes.run %s | FileCheck %s --check-prefix=EMU
// EMU:      pipe 0 int 1
// EMU-NEXT: 67305985
// RUN: sed 's/@__write_pipe_2(\(.*\), i32 4, i32 4)/@__write_pipe_2(\1, i32 8, i32 8)/' %t.ll > %t.bad.ll
// RUN: %vx-opt --adapt -pipe-support -verify -S %t.bad.ll | FileCheck %s --check-prefix=MARK
// MARK: "vx-invalid"="write_pipe moves packets of 8 bytes, but its packet pointer points to 1-byte data"
// RUN: %not %vxc %t.bad.ll 2>&1 | FileCheck %s --check-prefix=FAIL
// FAIL-DAG: failed kernel: bytes
// FAIL-DAG: error: write_pipe moves packets of 8 bytes, but its packet pointer points to 1-byte data
// FAIL: result: failure

kernel void bytes(__write_only pipe int p, global char *b) {
  write_pipe(p, (global int *)b);
}
