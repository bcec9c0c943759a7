// With two kernels a helper is inlined where each kernel calls it once; a
// kernel that calls it once gets an always-inline copy while a kernel that
// calls it more often keeps the helper itself.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -function-call-inlining -S %t.ll | FileCheck %s --check-prefix=MARK
// RUN: %vx-opt --adapt -function-call-inlining -always-inline -remove-dead-functions -S %t.ll | FileCheck %s --check-prefix=LEFT

// MARK: define {{.*}}spir_func i32 @once(i32 {{.*}}) #[[INLINE:[0-9]+]]
// MARK: define {{.*}}spir_func i32 @mixed(i32 {{.*}}) #[[PLAIN:[0-9]+]]
// MARK: define {{.*}}spir_func i32 @twice(i32 {{.*}}) #[[PLAIN]]
// MARK-LABEL: define {{.*}}spir_kernel void @a(
// MARK: call spir_func i32 @once(
// MARK: call spir_func i32 @mixed__inline_duplicate(
// MARK: call spir_func i32 @twice(
// MARK: call spir_func i32 @twice(
// MARK-LABEL: define {{.*}}spir_kernel void @b(
// MARK: call spir_func i32 @once(
// MARK: call spir_func i32 @mixed(
// MARK: call spir_func i32 @mixed(
// MARK: call spir_func i32 @twice(
// MARK: call spir_func i32 @twice(
// MARK: define {{.*}}spir_func i32 @mixed__inline_duplicate(i32 {{.*}}) #[[INLINE]]
// MARK: attributes #[[INLINE]] = { alwaysinline
// MARK-NOT: attributes #[[PLAIN]] = { alwaysinline

// LEFT-NOT: @once
// LEFT-NOT: @mixed__inline_duplicate
// LEFT-LABEL: define {{.*}} @mixed(
// LEFT-LABEL: define {{.*}} @twice(
// LEFT-LABEL: define {{.*}}spir_kernel void @a(
// LEFT-NOT: call spir_func i32 @mixed
// LEFT-COUNT-2: call spir_func i32 @twice(
// LEFT-NOT: call spir_func i32 @mixed
// LEFT-LABEL: define {{.*}}spir_kernel void @b(
// LEFT-COUNT-2: call spir_func i32 @mixed(
// LEFT-COUNT-2: call spir_func i32 @twice(
// LEFT-NOT: @once
// LEFT-NOT: @mixed__inline_duplicate

int once(int x) { return x + 1; }
int mixed(int x) { return x * 3; }
int twice(int x) { return x - 7; }

kernel void a(global int *p) {
  p[0] = once(p[1]) + mixed(p[2]) + twice(p[3]) + twice(p[4]);
}

kernel void b(global int *p) {
  p[0] = once(p[1]) + mixed(p[2]) + mixed(p[3]) + twice(p[5]) + twice(p[6]);
}
