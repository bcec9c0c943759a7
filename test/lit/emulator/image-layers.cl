// The layer of an image array is its coordinate rounded to nearest even and
// clamped to the layers, whatever the sampler: normalised coordinates scale
// the other axes only, repeat and mirrored repeat wrap them only, and linear
// filtering blends within the layer. Every texel of layer L holds L; each
// result packs the four reads' layers as decimal digits.
// RUN: printf 'kernel layers\nglobal 11\narg 0 image1d_array float4 2 3 values 0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 2 2 2 2 2 2 2 2\narg 1 image2d_array float4 1 2 3 values 0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 2 2 2 2 2 2 2 2\narg 2 buffer float 11 values -0.75 -0.25 0.25 0.5 0.75 1.25 1.5 1.75 2.25 2.5 2.75\narg 3 buffer int 11 zero\nprint 3\n' > %t.run
// RUN: %vxc --run %t.run %s | FileCheck %s
// A run file's image of another shape than the kernel's is refused.
// RUN: sed 's/image1d_array float4 2 3/image2d float4 2 3/' %t.run > %t.shape
// RUN: %not %vxc --run %t.shape %s 2>&1 | FileCheck %s --check-prefix=SHAPE
// SHAPE: line 3: argument 0 is image1d_array_t but the run file gives image2d_t

__constant sampler_t NormRepeat =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_NEAREST;
__constant sampler_t NormMirrorLinear =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_MIRRORED_REPEAT | CLK_FILTER_LINEAR;
__constant sampler_t NormEdge =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
__constant sampler_t Linear =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_LINEAR;

__kernel void layers(__read_only image1d_array_t a,
                     __read_only image2d_array_t b, __global const float *t,
                     __global int *o) {
  int x = get_global_id(0);
  float l = t[x];
  o[x] = (int)read_imagef(a, NormRepeat, (float2)(0.75f, l)).x +
         10 * (int)read_imagef(a, NormMirrorLinear, (float2)(0.5f, l)).y +
         100 * (int)read_imagef(b, NormEdge, (float4)(0.5f, 0.5f, l, 0)).z +
         1000 * (int)read_imagef(b, Linear, (float4)(0.5f, 1.0f, l, 0)).w;
}

// CHECK:      buffer 3 int 11
// CHECK-NEXT: 0
// CHECK-NEXT: 0
// CHECK-NEXT: 0
// CHECK-NEXT: 0
// CHECK-NEXT: 1111
// CHECK-NEXT: 1111
// CHECK-NEXT: 2222
// CHECK-NEXT: 2222
// CHECK-NEXT: 2222
// CHECK-NEXT: 2222
// CHECK-NEXT: 2222
// CHECK-NOT:  {{.}}
