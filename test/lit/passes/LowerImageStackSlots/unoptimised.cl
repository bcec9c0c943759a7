// Without optimisation the image and sampler arguments and a local sampler
// reach the built-ins through stack slots; the calls get the values back.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O0 %s -o %t.ll
// RUN: %vx-opt --adapt -lower-image-stack-slots -S %t.ll | FileCheck %s
// RUN: %vxc -O0 %s | FileCheck %s --check-prefix=COMPILE

// CHECK-LABEL: define {{.*}}spir_kernel void @k(
// CHECK-NOT: = load %opencl.image2d_t
// CHECK-NOT: = load i32, i32* %s.addr
// CHECK: call {{.*}} @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)* %a, i32 %s,
// CHECK: call {{.*}} @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i(%opencl.image2d_t addrspace(1)* %a, i32 20,
// CHECK: call {{.*}} @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_t addrspace(1)* %a)
// CHECK: call {{.*}} @_Z12write_imagef14ocl_image2d_woDv2_iDv4_f(%opencl.image2d_t addrspace(1)* %w,
// CHECK: ret void
// COMPILE: result: success
kernel void k(read_only image2d_t a, write_only image2d_t w, sampler_t s,
              global float4 *o) {
  sampler_t local_sampler =
      CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;
  float4 v = read_imagef(a, s, (float2)(0.5f, 0.5f));
  v += read_imagef(a, local_sampler, (int2)(1, 2));
  v.x += get_image_width(a);
  write_imagef(w, (int2)(0, 0), v);
  o[0] = v;
}
