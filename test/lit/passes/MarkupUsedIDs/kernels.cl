// Each "uses_*" node lists the kernels that reach its query, in the kernel
// list's order (by name); clang's get_work_dim carries the empty parameter
// list code.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -markup-used-ids -S %t.ll | FileCheck %s

// CHECK-NOT: !uses_local_id
// CHECK-DAG: !uses_global_id = !{![[B_ONLY:[0-9]+]]}
// CHECK-DAG: !uses_local_size = !{![[BOTH:[0-9]+]]}
// CHECK-DAG: !uses_work_dim = !{![[A_ONLY:[0-9]+]]}
// CHECK-DAG: !uses_work_id = !{![[B_ONLY]]}
// CHECK-DAG: ![[B_ONLY]] = !{void (i32 addrspace(1)*)* @b}
// CHECK-DAG: ![[BOTH]] = !{void (i32 addrspace(1)*)* @a, void (i32 addrspace(1)*)* @b}
// CHECK-DAG: ![[A_ONLY]] = !{void (i32 addrspace(1)*)* @a}
// CHECK-NOT: !uses_local_id
// CHECK-NOT: !uses_global_size
// CHECK-NOT: !uses_global_offset

int helper(void) { return get_global_id(0) + get_group_id(0); }

// Declared but never called: no node.
int unused(void) { return get_local_id(0); }

kernel void b(global int *out) { out[0] = helper() + get_local_size(0); }

kernel void a(global int *out) { out[0] = get_work_dim() + get_local_size(1); }
