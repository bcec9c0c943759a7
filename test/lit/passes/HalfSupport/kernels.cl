// clang-14 half kernels: negation, vectors, a loop, selects, and a helper
// that takes and returns halves. Every output verifies.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -sroa -instcombine -simplifycfg -half-support -S %t.ll | FileCheck %s

#pragma OPENCL EXTENSION cl_khr_fp16 : enable

// The helper's argument and result are fake: no conversion inside.
// CHECK-LABEL: define {{.*}}half @scale(
// CHECK-NOT: __Get
// CHECK: fneg half %x
// CHECK-NOT: __Get
// CHECK: ret half
__attribute__((noinline)) half scale(half x, half s) { return -x * s; }

// CHECK-LABEL: define {{.*}}spir_kernel void @negate(
// CHECK: [[X:%[0-9a-z.]+]] = load half
// CHECK-NEXT: [[XF:%[0-9]+]] = call half @__GetFakeHalf1(half [[X]])
// CHECK: call {{.*}}half @scale(half noundef [[XF]], half
// CHECK: call half @__GetTrueHalf1(
// CHECK: ret void
kernel void negate(global half *o, global const half *a, half s) {
  size_t i = get_global_id(0);
  o[i] = scale(a[i], s) - a[i];
}

// CHECK-LABEL: define {{.*}}spir_kernel void @vectors(
// CHECK: call <4 x half> @__GetFakeHalf4(
// CHECK: call <4 x half> @__GetTrueHalf4(
// CHECK: ret void
kernel void vectors(global half4 *o, global const half4 *a) {
  size_t i = get_global_id(0);
  half4 v = a[i];
  o[i] = v * v + (half4)(1.0h, 2.0h, 3.0h, 4.0h);
}

// A loop-carried sum that starts from a constant: its PHI is kept true with
// a fake twin that the addition reads; the negation reads a fake value.
// CHECK-LABEL: define {{.*}}spir_kernel void @sum(
// CHECK: %acc.0 = phi half [ 0xH0000, %entry ], [ [[T:%[0-9]+]], %for.inc ]
// CHECK-NEXT: [[F:%[0-9]+]] = phi half [ {{%[0-9]+}}, %entry ], [ %add, %for.inc ]
// CHECK: fneg half %{{[0-9]+}}
// CHECK: %add = fadd half [[F]],
// CHECK-NEXT: [[T]] = call half @__GetTrueHalf1(half %add)
// CHECK: ret void
kernel void sum(global half *o, global const half *a, int n) {
  half acc = 0.0h;
  for (int k = 0; k < n; ++k)
    acc += a[k] > 0.0h ? a[k] : -a[k];
  o[get_global_id(0)] = acc;
}
