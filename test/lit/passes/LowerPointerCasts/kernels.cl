// Real front-end output that puns types in private and local memory: after
// the optimisers, no cast between element widths is left there, and the
// type-punning accesses read whole words.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -sroa -instcombine -zrc-intrinsics-lowering -break-constant-expressions -lower-pointer-casts -S %t.ll | FileCheck %s

// CHECK-LABEL: spir_kernel void @local_words(
// CHECK-NOT: bitcast i32 addrspace(3)* {{.*}} to <4 x i8> addrspace(3)*
// CHECK-NOT: bitcast i32 addrspace(3)* {{.*}} to i8 addrspace(3)*
// CHECK: load i32, i32 addrspace(3)*
// CHECK: atomicrmw and i32 addrspace(3)*
// CHECK: atomicrmw or i32 addrspace(3)*
__kernel void local_words(__global const uint *in, __global uchar4 *o,
                          __global uint *out) {
  __local uint buf[64];
  size_t l = get_local_id(0), g = get_global_id(0);
  buf[l] = in[g];
  barrier(CLK_LOCAL_MEM_FENCE);
  o[g] = ((__local uchar4 *)buf)[(l + 1) & 63];
  ((__local uchar *)buf)[l] = (uchar)g;
  barrier(CLK_LOCAL_MEM_FENCE);
  out[g] = buf[l];
}

// CHECK-LABEL: spir_kernel void @private_words(
// CHECK-NOT: bitcast [4 x i32]* {{.*}} to i8*
// CHECK-NOT: bitcast i32* {{.*}} to i8*
// CHECK: lshr i32
__kernel void private_words(__global const int *in, __global uchar *out) {
  size_t g = get_global_id(0);
  int a[4];
  for (int j = 0; j < 4; j++)
    a[j] = in[4 * g + j];
  uchar *p = (uchar *)a;
  for (int j = 0; j < 16; j++)
    out[16 * g + j] = p[(j * 7 + g) % 16];
}

// A private array handed to a function that is not inlined keeps its cast,
// and the module verifies.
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
