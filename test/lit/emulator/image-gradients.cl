// A read with gradients samples the image's one level as a plain read does.
// RUN: printf 'kernel grad\nglobal 1\narg 0 image2d float4 2 1 values 1 2 3 4 0.5 0.25 0 -1\narg 1 buffer float 8 zero\nprint 1\n' > %t.run
// RUN: %vxc -D cl_khr_mipmap_image -cl-std=CL2.0 %s | FileCheck %s --check-prefix=SHAPE
// SHAPE: sample.grad(88)
// RUN: %vxc -D cl_khr_mipmap_image -cl-std=CL2.0 --run %t.run %s | FileCheck %s
// CHECK:      buffer 1 float 8
// CHECK-NEXT: 0x1p-1
// CHECK-NEXT: 0x1p-2
// CHECK-NEXT: 0x0p+0
// CHECK-NEXT: -0x1p+0
// CHECK-NEXT: 0x1p+0
// CHECK-NEXT: 0x1p+1
// CHECK-NEXT: 0x1.8p+1
// CHECK-NEXT: 0x1p+2

__constant sampler_t Edge =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

__kernel void grad(__read_only image2d_t src, __global float4 *o) {
  o[0] = read_imagef(src, Edge, (float2)(5.0f, 0.5f), (float2)(1, 0),
                     (float2)(0, 1));
  o[1] = read_imagef(src, Edge, (float2)(-3.0f, 0.5f), (float2)(0.5f, 0),
                     (float2)(0, 0.5f));
}
