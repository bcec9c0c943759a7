// One kernel: images sharing a sampler argument, a constant sampler, a read
// without a sampler on an image array, and a helper that is not a kernel.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -mem2reg -duplicate-sampler-objects -S %t.ll | FileCheck %s

__constant sampler_t cs = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;

// CHECK-LABEL: define {{.*}} @helper(
// CHECK-NOT: DuplicateSampler
// CHECK: ret
__attribute__((noinline)) float4 helper(read_only image2d_t a, sampler_t s) {
  return read_imagef(a, s, (float2)(0.5f, 0.5f)) + read_imagef(a, (int2)(1, 1));
}

// The first image keeps the sampler argument; the second reads through one
// copy of it. The constant sampler, used with one image of the only kernel,
// stays. The array's read without a sampler takes the constant 16.
// CHECK-LABEL: define {{.*}}spir_kernel void @k(
// CHECK-NEXT: entry:
// CHECK-NEXT: %DuplicateSampler = call i32 @__DuplicateSampler(i32 %s)
// CHECK-NOT: DuplicateSampler
// CHECK: call {{.*}} @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f({{.*}} %a, i32 %s,
// CHECK: call {{.*}} @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f({{.*}} %b, i32 %DuplicateSampler,
// CHECK: call {{.*}} @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i({{.*}} %b, i32 %DuplicateSampler,
// CHECK: call {{.*}} @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i({{.*}} %a, i32 20,
// CHECK: %call{{[0-9]*}} = call spir_func <4 x float> @_Z11read_imagef19ocl_image2d_array_t11ocl_sampleri({{.*}} %arr, i32 16, <4 x i32>
// CHECK: ret void
kernel void k(read_only image2d_t a, read_only image2d_t b, sampler_t s,
              read_only image2d_array_t arr, global float4 *o) {
  o[0] = read_imagef(a, s, (float2)(0.5f, 0.5f));
  o[1] = read_imagef(b, s, (float2)(0.5f, 0.5f));
  o[2] = read_imagef(b, s, (int2)(1, 2));
  o[3] = read_imagef(a, cs, (int2)(3, 4));
  o[4] = read_imagef(arr, (int4)(1, 2, 0, 0));
  o[5] = helper(a, s);
}

// The rebuilt declaration takes the image, the sampler and the coordinates.
// CHECK: declare spir_func <4 x float> @_Z11read_imagef19ocl_image2d_array_t11ocl_sampleri(%opencl.image2d_array_t addrspace(1)*, i32{{.*}}, <4 x i32>{{.*}})
