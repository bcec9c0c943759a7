// vx-opt --adapt rewrites clang-14's output into the driver's layout before
// any pass runs, and the result verifies.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -mem2reg -S %t.ll | FileCheck %s
// RUN: %vx-opt -S %t.ll | FileCheck %s --check-prefix=RAW

__kernel __attribute__((reqd_work_group_size(16, 1, 1)))
void copy(read_only image2d_t src, write_only image2d_t dst, sampler_t s,
          __global float *out) {
  const sampler_t fixed =
      CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_LINEAR;
  int2 p = (int2)(get_global_id(0), 0);
  float4 v = read_imagef(src, s, p) + read_imagef(src, fixed, (float2)(0.5f));
  write_imagef(dst, p, v);
  out[0] = v.x;
}

// CHECK-NOT: opencl.sampler_t
// CHECK-NOT: __translate_sampler_initializer
// CHECK: %opencl.image2d_t = type opaque
// CHECK-NOT: image2d_ro_t
// CHECK-NOT: image2d_wo_t
// CHECK: define {{.*}}spir_kernel void @copy(%opencl.image2d_t addrspace(1)* %src, %opencl.image2d_t addrspace(1)* %dst, i32 %s, float addrspace(1)* {{.*}}%out) {{[^!]*}}{
// CHECK: call spir_func <4 x float> @_Z11read_imagef{{.*}}(%opencl.image2d_t addrspace(1)* %src, i32 %s, <2 x i32>
// CHECK: call spir_func <4 x float> @_Z11read_imagef{{.*}}(%opencl.image2d_t addrspace(1)* %src, i32 39, <2 x float>
// CHECK: !opencl.kernels = !{![[K:[0-9]+]]}
// CHECK: ![[K]] = !{void (%opencl.image2d_t addrspace(1)*, %opencl.image2d_t addrspace(1)*, i32, float addrspace(1)*)* @copy, ![[AS:[0-9]+]], ![[AQ:[0-9]+]], ![[TY:[0-9]+]], ![[TQ:[0-9]+]], ![[NM:[0-9]+]], ![[BT:[0-9]+]], ![[WG:[0-9]+]]}
// CHECK: ![[AS]] = !{!"kernel_arg_addr_space", i32 1, i32 1, i32 0, i32 1}
// CHECK: ![[AQ]] = !{!"kernel_arg_access_qual", !"read_only", !"write_only", !"none", !"none"}
// CHECK: ![[TY]] = !{!"kernel_arg_type", !"image2d_t", !"image2d_t", !"sampler_t", !"float*"}
// CHECK: ![[TQ]] = !{!"kernel_arg_type_qual", !"", !"", !"", !""}
// CHECK: ![[NM]] = !{!"kernel_arg_name", !"src", !"dst", !"s", !"out"}
// CHECK: ![[BT]] = !{!"kernel_arg_base_type", !"image2d_t", !"image2d_t", !"sampler_t", !"float*"}
// CHECK: ![[WG]] = !{!"reqd_work_group_size", i32 16, i32 1, i32 1}

// RAW: %opencl.sampler_t = type opaque
// RAW-NOT: !opencl.kernels
