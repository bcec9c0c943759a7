// A kernel that another kernel calls hands the call to an ordinary copy;
// after inlining and dead-function removal only the two kernels are left.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -duplicate-kernels -S %t.ll | FileCheck %s --check-prefix=COPY
// RUN: %vx-opt --adapt -duplicate-kernels -function-call-inlining -always-inline -remove-dead-functions -S %t.ll | FileCheck %s --check-prefix=LEFT

// COPY-LABEL: define {{.*}}spir_kernel void @inner(
// COPY-LABEL: define {{.*}}spir_kernel void @outer(
// COPY: call spir_kernel void @inner_duplicate(
// COPY: define {{.*}}spir_kernel void @inner_duplicate(
// COPY: !opencl.kernels = !{![[K1:[0-9]+]], ![[K2:[0-9]+]]}
// COPY: ![[K1]] = !{void (i32 addrspace(1)*)* @inner,
// COPY: ![[K2]] = !{void (i32 addrspace(1)*)* @outer,

// LEFT-NOT: define
// LEFT: define {{.*}}spir_kernel void @inner(
// LEFT-NOT: define
// LEFT: define {{.*}}spir_kernel void @outer(
// LEFT-NOT: call {{.*}}@inner
// LEFT-NOT: define

kernel void inner(global int *p) { p[get_global_id(0)] += 3; }

kernel void outer(global int *p) {
  inner(p);
  p[0] *= 2;
}
