// A by-value struct that a kernel writes, or whose address it hands to a
// function, gets a private copy at the kernel's entry; one that is only
// read stays where the launch put it. With optimisation on the memory
// optimisations have copied every by-value struct already, and nothing is
// left to copy.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O0 %s -o %t.ll
// RUN: %vx-opt --adapt -copy-written-byval-arguments -S %t.ll | FileCheck %s
// RUN: %vx-opt --adapt -memory-optimisations -copy-written-byval-arguments -S %t.ll | FileCheck %s --check-prefix=OPT
// RUN: %vxc -O0 %s | FileCheck %s --check-prefix=COMPILE

struct Pair {
  int a, b;
};

// CHECK-LABEL: define {{.*}}spir_kernel void @writes(
// CHECK-NEXT: entry:
// CHECK-NEXT: %ByValArgAlloca = alloca %struct.Pair,
// CHECK-NEXT: %ArgLoad = load %struct.Pair, %struct.Pair* %s
// CHECK-NEXT: store %struct.Pair %ArgLoad, %struct.Pair* %ByValArgAlloca
// CHECK-NOT: %struct.Pair* %s,
// CHECK: ret void
__kernel void writes(__global int *o, struct Pair s) {
  s.a += (int)get_global_id(0);
  o[get_global_id(0)] = s.a + s.b;
}

// CHECK-LABEL: define {{.*}}spir_kernel void @reads(
// CHECK-NOT: ByValArgAlloca
// CHECK: getelementptr inbounds %struct.Pair, %struct.Pair* %s,
// CHECK: ret void
__kernel void reads(__global int *o, struct Pair s) {
  o[get_global_id(0)] = s.a * s.b;
}

__attribute__((noinline)) void grow(struct Pair *p, int k) { p->b += k; }

// Only the second struct leaves the kernel; the first is read in place.
// CHECK-LABEL: define {{.*}}spir_kernel void @escapes(
// CHECK-NEXT: entry:
// CHECK-NEXT: %ByValArgAlloca = alloca %struct.Pair,
// CHECK-NEXT: %ArgLoad = load %struct.Pair, %struct.Pair* %t
// CHECK-NEXT: store %struct.Pair %ArgLoad, %struct.Pair* %ByValArgAlloca
// CHECK-NOT: ByValArgAlloca{{[0-9]}}
// CHECK: call spir_func void @grow(%struct.Pair* {{.*}}%ByValArgAlloca,
// CHECK: getelementptr inbounds %struct.Pair, %struct.Pair* %s,
// CHECK: ret void
__kernel void escapes(__global int *o, struct Pair s, struct Pair t) {
  grow(&t, (int)get_global_id(0));
  o[get_global_id(0)] = s.a + t.b;
}

// A second copy would be filled from the first.
// OPT-LABEL: define {{.*}}spir_kernel void @writes(
// OPT-NEXT: entry:
// OPT-NEXT: %ByValArgAlloca = alloca %struct.Pair,
// OPT-NEXT: %ArgLoad = load %struct.Pair, %struct.Pair* %s
// OPT-NOT: load %struct.Pair, %struct.Pair* %ByValArgAlloca
// OPT-LABEL: define {{.*}}spir_kernel void @escapes(
// OPT-NOT: load %struct.Pair, %struct.Pair* %ByValArgAlloca
// OPT: ret void

// COMPILE-DAG: kernel writes
// COMPILE-DAG: kernel reads
// COMPILE-DAG: kernel escapes
// COMPILE-NOT: failed kernel
// COMPILE: result: success
