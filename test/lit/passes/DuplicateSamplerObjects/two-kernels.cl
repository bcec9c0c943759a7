// Two kernels: a constant sampler is copied for its image at the first use;
// two images read without a sampler take 16 and a copy of 16.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -mem2reg -duplicate-sampler-objects -S %t.ll | FileCheck %s

__constant sampler_t cs = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;

// CHECK-LABEL: define {{.*}}spir_kernel void @constant_sampler(
// CHECK-NEXT: entry:
// CHECK-NEXT: %DuplicateSampler = call i32 @__DuplicateSampler(i32 20)
// CHECK: @_Z11read_imagei14ocl_image2d_ro11ocl_samplerDv2_i({{.*}} %a, i32 %DuplicateSampler,
// CHECK: @_Z11read_imagei14ocl_image2d_ro11ocl_samplerDv2_i({{.*}} %a, i32 %DuplicateSampler,
kernel void constant_sampler(read_only image2d_t a, global int4 *o) {
  o[0] = read_imagei(a, cs, (int2)(3, 4));
  o[1] = read_imagei(a, cs, (int2)(5, 6));
}

// CHECK-LABEL: define {{.*}}spir_kernel void @samplerless(
// CHECK-NEXT: entry:
// CHECK-NEXT: %DuplicateSampler = call i32 @__DuplicateSampler(i32 16)
// CHECK: call {{.*}} @_Z12read_imageui11ocl_image3d11ocl_sampleri({{.*}} %a, i32 16, <4 x i32>
// CHECK: call {{.*}} @_Z11read_imagef11ocl_image1d11ocl_sampleri({{.*}} %b, i32 %DuplicateSampler, i32
kernel void samplerless(read_only image3d_t a, read_only image1d_t b,
                        global uint4 *o, global float4 *f) {
  o[0] = read_imageui(a, (int4)(1, 2, 3, 0));
  f[0] = read_imagef(b, 7);
}
