// Real front-end output that puns types in private and local memory (the
// differential suite's kernels): after the optimisers, no cast between
// element widths is left there, and the punning accesses read whole words.
// A private array handed to a function that is not inlined keeps its cast,
// and the module verifies.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %S/../../../diff/punning.cl -o %t.diff.ll
// RUN: %vx-opt --adapt -sroa -instcombine -zrc-intrinsics-lowering -break-constant-expressions -lower-pointer-casts -S %t.diff.ll | FileCheck %s --check-prefix=PUN
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -sroa -instcombine -zrc-intrinsics-lowering -break-constant-expressions -lower-pointer-casts -S %t.ll | FileCheck %s

// PUN-LABEL: spir_kernel void @punlocal(
// PUN-NOT: bitcast {{.*}} addrspace(3)* {{.*}} to <4 x i8> addrspace(3)*
// PUN-NOT: bitcast {{.*}} addrspace(3)* {{.*}} to i8 addrspace(3)*
// PUN: load i32, i32 addrspace(3)*
// PUN: atomicrmw and i32 addrspace(3)*
// PUN: atomicrmw or i32 addrspace(3)*
// PUN-LABEL: spir_kernel void @punprivate(
// PUN-NOT: bitcast {{.*}}i32]* {{.*}} to i8*
// PUN-NOT: bitcast i32* {{.*}} to i8*
// PUN: lshr i32
// PUN-LABEL: spir_kernel void @char3loop(

// CHECK-LABEL: spir_kernel void @escapes(
// CHECK: bitcast [4 x i32]* %{{.*}} to i8*
// CHECK: call spir_func void @fill(i8*
void fill(uchar *p);
__kernel void escapes(__global uint *out) {
  uint a[4];
  fill((uchar *)a);
  ((uchar *)a)[1] = 7;
  out[get_global_id(0)] = a[get_global_id(0) & 3];
}
