// Calls that pass constants to every argument some arithmetic of the callee
// takes move to one always-inline copy; other calls keep the callee. The
// front end reads its arguments through memory until promotion.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -mem2reg -user-function-inlining-analysis -S %t.ll | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @k(
// CHECK: call spir_func i32 @scale__inline_duplicate(i32 noundef 4, i32 noundef 3)
// CHECK: call spir_func i32 @scale(i32 noundef %{{.*}}, i32 noundef 3)
// CHECK: call spir_func i32 @scale__inline_duplicate(i32 noundef 7, i32 noundef 2)
// CHECK: define {{.*}} @scale__inline_duplicate({{.*}}) #[[A:[0-9]+]]
// CHECK-NOT: define
// CHECK: attributes #[[A]] = { alwaysinline

int scale(int x, int k) { return x * k; }

kernel void k(global int *p) {
  p[0] = scale(4, 3) + scale(p[1], 3) + scale(7, 2);
}
