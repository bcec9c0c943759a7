// read_imageh gives halves, rounded to nearest even from the texels, and
// write_imageh stores them as floats; both run on the emulator alone, since
// the OpenCL CPU device has no halves.
// RUN: printf 'kernel halves\nglobal 3\narg 0 image3d float4 3 1 2 values 1 2 3 4 5 6 7 8 9 10 11 12 0.5 0.25 -1 -2 100 200 300 400 -0.125 1e-3 65504 70000\narg 1 image1d_array float4 3 2 zero\narg 2 buffer half 12 zero\nprint 1 2\n' > %t.run
// RUN: %vxc --run %t.run %s | FileCheck %s
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

__constant sampler_t Edge =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

__kernel void halves(__read_only image3d_t a, __write_only image1d_array_t b,
                     __global half4 *o) {
  int x = get_global_id(0);
  half4 c = read_imageh(a, Edge, (float4)(x, 0, 1, 0));
  o[x] = c;
  write_imageh(b, (int2)(x, 1), c * (half)2);
}

// Layer 0 stays zero; layer 1 holds twice the second slice, the largest
// half doubled to infinity.
// CHECK:      buffer 1 float 24
// CHECK-COUNT-12: 0x0p+0
// CHECK-NEXT: 0x1p+0
// CHECK-NEXT: 0x1p-1
// CHECK-NEXT: -0x1p+1
// CHECK-NEXT: -0x1p+2
// CHECK-NEXT: 0x1.9p+7
// CHECK-NEXT: 0x1.9p+8
// CHECK-NEXT: 0x1.2cp+9
// CHECK-NEXT: 0x1.9p+9
// CHECK-NEXT: -0x1p-2
// CHECK-NEXT: 0x1.064p-9
// CHECK-NEXT: inf
// CHECK-NEXT: inf
// 1e-3 rounds to the half 0x1.064p-10, 70000 to infinity.
// CHECK-NEXT: buffer 2 half 12
// CHECK-NEXT: 0x1p-1
// CHECK-NEXT: 0x1p-2
// CHECK-NEXT: -0x1p+0
// CHECK-NEXT: -0x1p+1
// CHECK-NEXT: 0x1.9p+6
// CHECK-NEXT: 0x1.9p+7
// CHECK-NEXT: 0x1.2cp+8
// CHECK-NEXT: 0x1.9p+8
// CHECK-NEXT: -0x1p-3
// CHECK-NEXT: 0x1.064p-10
// CHECK-NEXT: 0x1.ffcp+15
// CHECK-NEXT: inf
// CHECK-NOT:  {{.}}
