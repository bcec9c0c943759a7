// Variadic promotion widens float printf arguments to double: they are
// printed as the floats they were, a double constant as the nearest float.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=+cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -spir-import -S %t.ll | FileCheck %s

// CHECK: target triple = "zrc64"
// CHECK-LABEL: define {{.*}}spir_kernel void @k(
// CHECK-NOT: fpext
// CHECK: call spir_func i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr {{.*}}, float %{{[0-9a-z.]+}}, float 1.500000e+00, float 0x3FB99999A0000000, <4 x float> %{{.*}})
// CHECK-NOT: double
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
kernel void k(global float *o, float x, float4 v) {
  printf("%f %f %f %v4f\n", x, 1.5f, 0.1, v);
  o[0] = x;
}
