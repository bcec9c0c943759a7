// OpenCL C 3.0 reaches the library with the optional features it compiles
// (program-scope globals, the generic address space, atomic scopes, pipes,
// device-side enqueue) and without those it does not (doubles, sub-groups).
// RUN: %vxc -cl-std=CL3.0 %s | FileCheck %s
// RUN: %vxc -cl-std=CL3.0 --print-input %s | FileCheck %s --check-prefix=INPUT

#if !defined(__opencl_c_generic_address_space) ||                              \
    !defined(__opencl_c_program_scope_global_variables) ||                     \
    !defined(__opencl_c_atomic_scope_device) ||                                \
    !defined(__opencl_c_pipes) || !defined(__opencl_c_device_enqueue)
#error a supported feature is missing
#endif
#if defined(__opencl_c_fp64) || defined(cl_khr_fp64) ||                        \
    defined(__opencl_c_subgroups) || defined(cl_khr_subgroups)
#error an unsupported feature is offered
#endif

global int G = 5;

__kernel void k30(__global int *o) {
  generic int *p = o + 1;
  *p = G;
}

// CHECK: kernels: 1
// CHECK: hand-off k30: result 0
// CHECK: result: success

// INPUT: !opencl.ocl.version = !{![[VER:[0-9]+]]}
// INPUT: ![[VER]] = !{i32 3, i32 0}
