// Constant-mask shuffles become shufflevector; OpenCL reads only the low
// bits of each mask element, so out-of-range elements select lane k mod n
// (shuffle) or k mod 2n (shuffle2). A run-time mask stays a call.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -mem2reg -lower-shuffle -S %t.ll | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @k(
// CHECK: shufflevector <4 x float> %{{.*}}, <4 x float> undef, <8 x i32> <i32 1, i32 1, i32 2, i32 3, i32 0, i32 3, i32 2, i32 1>
// CHECK: shufflevector <4 x i32> %{{.*}}, <4 x i32> %{{.*}}, <4 x i32> <i32 7, i32 0, i32 1, i32 6>
// CHECK: shufflevector <2 x i8> %{{.*}}, <2 x i8> undef, <4 x i32> zeroinitializer
// CHECK: call spir_func <4 x float> @_Z7shuffleDv4_fDv4_j(
// CHECK-NOT: @_Z7shuffle
// CHECK-NOT: @_Z8shuffle2
// CHECK: ret void

kernel void k(global float8 *f8, global float4 *f4, global int4 *i4,
              global char4 *c4, global uint4 *m) {
  float4 x = f4[0];
  f8[0] = shuffle(x, (uint8)(5, 1, 6, 3, 4, 7, 0xFFFFFFFE, 0x80000001));
  int4 a = i4[0], b = i4[1];
  i4[2] = shuffle2(a, b, (uint4)(15, 8, 1, 0x7FFFFFFE));
  c4[0] = shuffle(c4[1].xy, (uchar4)(0));
  f4[1] = shuffle(x, m[0]);
}
