// vxc compiles OpenCL C with clang-14, adapts the module and runs the driver;
// -D, -I and -cl-std= reach clang.
// RUN: %vxc -cl-std=CL2.0 -DN=4 -I %S/Inputs --print-input %s | FileCheck %s
// RUN: %vxc --ptr32 -cl-std=CL2.0 -D N=4 -I%S/Inputs --print-input %s | FileCheck %s --check-prefix=PTR32
// RUN: %not %vxc -DN=4 -I %S/Inputs %s 2>&1 | FileCheck %s --check-prefix=CL12
// RUN: %not %vxc -cl-std=CL2.0 -I %S/Inputs %s 2>&1 | FileCheck %s --check-prefix=NODEF

#include "scale.h"

#if __OPENCL_C_VERSION__ < 200
#error needs OpenCL C 2.0
#endif

__kernel void scale(__global int *p, __global atomic_int *a) {
  p[get_global_id(0)] = SCALE(p[get_global_id(0)]);
  atomic_store_explicit(a, 1, memory_order_release);
}

// CHECK: target triple = "spir64-unknown-unknown"
// CHECK: mul nsw i32 %{{.*}}, 4
// CHECK: call spir_func void @_Z21atomic_store_explicit{{.*}}, i32 noundef 1, i32 noundef 2)
// CHECK: !opencl.ocl.version = !{![[VER:[0-9]+]]}
// CHECK: !opencl.spir.version = !{![[VER]]}
// CHECK: !opencl.kernels = !{![[K:[0-9]+]]}
// CHECK: ![[VER]] = !{i32 2, i32 0}
// CHECK: ![[K]] = !{void (i32 addrspace(1)*, i32 addrspace(1)*)* @scale,

// PTR32: target triple = "spir-unknown-unknown"

// CL12: error: needs OpenCL C 2.0
// CL12: vxc: clang failed on

// NODEF: use of undeclared identifier 'N'
// NODEF: vxc: clang failed on
