// clang-14's private array initialisers and structure copies reach the
// generator as loads and stores.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -zrc-intrinsics-lowering -S %t.ll | FileCheck %s

// CHECK-LABEL: spir_kernel void @k(
// CHECK-NOT: call void @llvm.mem
// CHECK: %CpyLoad{{[0-9]*}} = load [4 x i32], [4 x i32] addrspace(2)* @__const.k.t, align 4
// CHECK: store [4 x i32] %CpyLoad{{[0-9]*}}, [4 x i32]* %t, align 4
// CHECK: store i32 0, i32*
// CHECK: %CpyLoad{{[0-9]*}} = load %struct.P, %struct.P addrspace(1)*
// CHECK-NOT: call void @llvm.mem
// CHECK: ret void

typedef struct { int x, y; } P;

kernel void k(global int *out, global P *ps, int n) {
  int t[4] = {7, 8, 9, 10};
  int z[4] = {0};
  P p = ps[n];
  z[n & 3] = p.y;
  out[n] = t[n & 3] + z[(n + 1) & 3] + p.x;
}
