// A function that receives a pipe is cloned once, kernels calling it share
// the clone, a recursive one calls its own clone, and the work-group
// reservations get the two shared globals.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL2.0 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O0 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -pipe-support -verify -S %t.ll | FileCheck %s

// CHECK-DAG: @"::KVT::LOCAL::WG_RESERVE" = internal addrspace(3) global [2 x i32] undef
// CHECK-DAG: @"::KVT::WG_RESERVE_INDEX" = internal global i32 0
// CHECK-DAG: declare {{.*}}i32 @_Z29work_group_reserve_write_pipe{{.*}}(%opencl.pipe addrspace(1)*, i32, [2 x i32] addrspace(3)*, i32*)

// CHECK-LABEL: define {{.*}}i32 @put(%opencl.pipe addrspace(1)* %p, i32 {{.*}}%n)
// CHECK: call spir_func i32 @put(%opencl.pipe addrspace(1)* %{{.*}}, i32
int put(__write_only pipe int p, int n) {
  if (n == 0)
    return 0;
  write_pipe(p, &n);
  return put(p, n - 1);
}

// CHECK-LABEL: define {{.*}}spir_kernel void @a(%opencl.pipe addrspace(1)* %p)
// CHECK: call spir_func i32 @put(%opencl.pipe addrspace(1)*
kernel void a(__write_only pipe int p) { put(p, 3); }

// CHECK-LABEL: define {{.*}}spir_kernel void @b(%opencl.pipe addrspace(1)* %p)
// CHECK: call spir_func i32 @put(%opencl.pipe addrspace(1)*
// CHECK: call spir_func i32 @_Z29work_group_reserve_write_pipe{{.*}}(%opencl.pipe addrspace(1)* %{{.*}}, i32 2, [2 x i32] addrspace(3)* @"::KVT::LOCAL::WG_RESERVE", i32* @"::KVT::WG_RESERVE_INDEX")
kernel void b(__write_only pipe int p) {
  put(p, 1);
  reserve_id_t r = work_group_reserve_write_pipe(p, 2);
  work_group_commit_write_pipe(p, r);
}
// CHECK-NOT: define {{.*}}@put.
