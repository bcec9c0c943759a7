// A read of a multi-sample image takes a sample index where other reads take
// a sampler and coordinates; the target samples none, so the kernel fails
// with a message rather than reading the index as coordinates. Queries of
// such an image fail too; other kernels compile.
// RUN: %not %vxc -cl-std=CL2.0 %s | FileCheck %s
#pragma OPENCL EXTENSION cl_khr_gl_msaa_sharing : enable

// CHECK-NOT: kernel samples
// CHECK-NOT: kernel count
// CHECK: kernel fine
// CHECK: hand-off fine: result 0
// CHECK-DAG: failed kernel: samples
// CHECK-DAG: failed kernel: count
// CHECK-DAG: error: Multi-sample images are not supported
// CHECK: result: failure

__kernel void samples(__read_only image2d_array_msaa_t a, __global float4 *o) {
  int x = get_global_id(0);
  o[x] = read_imagef(a, (int4)(x, 0, 1, 0), 1);
}

__kernel void count(__read_only image2d_msaa_depth_t a, __global int *o) {
  o[0] = get_image_num_samples(a);
}

__kernel void fine(__read_only image2d_array_t a, __global float4 *o) {
  int x = get_global_id(0);
  o[x] = read_imagef(a, (int4)(x, 0, 1, 0));
}
