// A dot product sums its products in float from -0: products that are all
// -0 give -0, as their float sum does, and +0 with -0 gives +0.
// RUN: %vxc --run %S/Inputs/dot-signed-zero.run %s | FileCheck %s
// RUN: %vxc -O0 --run %S/Inputs/dot-signed-zero.run %s | FileCheck %s

__kernel void dots(__global const float *in, __global float *o) {
  float n = in[0], p = in[1], z = in[2];
  o[0] = dot((float2)(n, p), (float2)(z, -z));
  o[1] = dot((float3)(n, p, n), (float3)(z, -z, z));
  o[2] = dot((float4)(n, p, n, p), (float4)(z, -z, z, -z));
  o[3] = dot((float2)(n, n), (float2)(z, -z));
  o[4] = dot((float4)(p, p, p, p), (float4)(z, z, z, z));
  o[5] = dot((float2)(n, p), (float2)(p, p));
}

// CHECK:      buffer 1 float 6
// CHECK-NEXT: -0x0p+0
// CHECK-NEXT: -0x0p+0
// CHECK-NEXT: -0x0p+0
// CHECK-NEXT: 0x0p+0
// CHECK-NEXT: 0x0p+0
// CHECK-NEXT: 0x1.29p+6
