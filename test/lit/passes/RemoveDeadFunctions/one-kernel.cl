// One kernel: a helper it calls once is inlined, one it calls twice stays,
// and whatever it cannot reach goes. Program-scope variables become
// internal.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL2.0 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -function-call-inlining -always-inline -remove-dead-functions -S %t.ll | FileCheck %s

// CHECK: @counter = internal addrspace(1) global i32 0
// CHECK-NOT: define
// CHECK: define {{.*}} @twice(
// CHECK-NOT: define
// CHECK: define {{.*}}spir_kernel void @k(
// CHECK-NOT: call {{.*}} @once
// CHECK: call spir_func i32 @twice(
// CHECK: call spir_func i32 @twice(
// CHECK-NOT: define
// CHECK-NOT: declare {{.*}}@_Z

global int counter = 0;

int once(int x) { return x * 5; }
int twice(int x) { return x + counter; }
int unused(int x) { return (int)get_local_id(0) + x; }
int unused_caller(int x) { return unused(x) * 2; }

kernel void k(global int *p) {
  p[0] = once(p[1]) + twice(p[2]) + twice(p[3]);
}
