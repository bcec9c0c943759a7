// clang-14 passes generic pointers at OpenCL C 2.0: the helper is cloned for
// global, local and private memory and each clone's accesses name its space.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL2.0 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -mem2reg -generic-address-space -verify -S %t.ll | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @k(
// CHECK: call spir_func i32 @bump_variant(i32 addrspace(1)*
// CHECK: call spir_func i32 @bump_variant.1(i32 addrspace(3)*
// CHECK: call spir_func i32 @bump_variant.2(i32*
// CHECK-LABEL: define internal spir_func i32 @bump_variant(i32 addrspace(1)* %p, i32 noundef %by)
// CHECK: store i32 %{{.*}}, i32 addrspace(1)* %p
// CHECK-LABEL: define internal spir_func i32 @bump_variant.1(i32 addrspace(3)* %p, i32 noundef %by)
// CHECK: store i32 %{{.*}}, i32 addrspace(3)* %p
// CHECK-LABEL: define internal spir_func i32 @bump_variant.2(i32* %p, i32 noundef %by)
// CHECK: store i32 %{{.*}}, i32* %p
static int bump(int *p, int by) {
  *p += by;
  return *p;
}

__kernel void k(__global int *g, __global int *out) {
  __local int l[4];
  int priv = out[1];
  l[0] = 0;
  out[0] = bump(g, 1) + bump(l, 2) + bump(&priv, 3);
}
