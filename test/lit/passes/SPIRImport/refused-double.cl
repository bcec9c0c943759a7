// A kernel the target cannot compile fails with the reason, and the compile
// reports failure instead of an empty success.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=+cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %not %vxc --adapt %t.ll 2>&1 | FileCheck %s

// CHECK: E/: SPIR import: unsupported type double in kernel d
// CHECK: failed kernel: k
// CHECK: failed kernel: d
// CHECK: error: SPIR import: unsupported type double in kernel d
// CHECK: result: failure
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
kernel void k(global float *o, float x) { o[0] = x; }
kernel void d(global float *o, double x) { o[0] = (float)x; }
