// Device-side enqueue written for OpenCL C 3.0 compiles as it does under 2.0:
// blocks capturing pointers and scalars, blocks with local-memory arguments,
// 1-, 2- and 3-D ranges, a block that enqueues another, one block enqueued
// twice, and clang's kernel queries of a block, which the library answers
// with 32.
// RUN: %vxc -cl-std=CL3.0 %s > %t.30
// RUN: %vxc -cl-std=CL2.0 %s > %t.20
// RUN: FileCheck %s < %t.30
// RUN: diff %t.20 %t.30
// RUN: %vxc -cl-std=CL3.0 --print-input %s | FileCheck %s --check-prefix=INPUT

#if !defined(__opencl_c_device_enqueue) ||                                     \
    !defined(__opencl_c_generic_address_space) ||                              \
    !defined(__opencl_c_program_scope_global_variables)
#error device-side enqueue is not offered
#endif

kernel void captures(global int *out, int a, float b) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                 ndrange_1D(64, 32),
                 ^{ out[get_global_id(0)] = a + (int)b; });
}

kernel void locals(global int *out, int n) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL,
                 ndrange_1D(32),
                 ^(local void *p, local void *q) {
                   ((local int *)p)[get_local_id(0)] = n;
                   ((local int *)q)[0] = 1;
                   barrier(CLK_LOCAL_MEM_FENCE);
                   out[get_global_id(0)] = ((local int *)p)[0];
                 },
                 128u, 4u);
}

kernel void ranges(global int *out) {
  size_t g2[2] = {8, 4}, l2[2] = {4, 2};
  size_t g3[3] = {4, 4, 2}, l3[3] = {2, 2, 2}, o3[3] = {0, 1, 0};
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_WORK_GROUP,
                 ndrange_2D(g2, l2),
                 ^{ out[get_global_id(1) * 8 + get_global_id(0)] = 2; });
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                 ndrange_3D(o3, g3, l3),
                 ^{ out[64 + get_global_linear_id()] = 3; });
}

kernel void nested(global int *out) {
  queue_t q = get_default_queue();
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1), ^{
    enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                   ndrange_1D(4), ^{ out[get_global_id(0)] = 9; });
  });
}

// One block enqueued twice and queried twice: clang's kernel for it goes
// once.
kernel void twice(global int *out) {
  void (^b)(void) = ^{ out[get_global_id(0)] += 1; };
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                 ndrange_1D(8), b);
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL,
                 ndrange_1D(8), b);
  out[100] = get_kernel_work_group_size(b);
}

kernel void queries(global uint *out) {
  void (^b)(void) = ^{ out[3] = 1; };
  out[0] = get_kernel_work_group_size(b);
  out[1] = get_kernel_preferred_work_group_size_multiple(b);
  out[2] = get_kernel_work_group_size(^(local void *p) {
    ((local int *)p)[0] = 1;
  });
}

// CHECK-NOT: error:
// CHECK: result: success

// INPUT-NOT: __get_kernel_
// INPUT: call spir_func i32 @_Z26get_kernel_work_group_sizeU13block_pointerFvvE(
// INPUT: call spir_func i32 @_Z45get_kernel_preferred_work_group_size_multipleU13block_pointerFvvE(
// INPUT: call spir_func i32 @_Z26get_kernel_work_group_sizeU13block_pointerFvPU3AS3vzE(
