// Input that clang accepts but the library cannot compile fails its kernel
// with a message; the compile goes on and the process is not killed (`not`
// without --crash fails on a signal). A kernel that fails while its record
// is finished claims no record either.
// RUN: %not %vxc %s | FileCheck %s
// RUN: %not %vxc -O0 %s | FileCheck %s

// CHECK-NOT: kernel recurse
// CHECK-NOT: kernel bytes_of_table
// CHECK-NOT: kernel table_of_pointers
// CHECK: kernel fine
// CHECK: hand-off fine: result 0
// CHECK-DAG: failed kernel: recurse
// CHECK-DAG: failed kernel: bytes_of_table
// CHECK-DAG: error: Function recursion is not allowed in OpenCL
// CHECK-DAG: error: Addresses in constant data kept in memory are not supported
// CHECK-DAG: failed kernel: table_of_pointers
// CHECK-DAG: error: Addresses in constant data are not supported
// CHECK: result: failure

int depth(__global const int *p, int n) {
  if (n <= 0)
    return p[0];
  return depth(p, p[n] % n) + depth(p, n - 1);
}
__kernel void recurse(__global int *p, int n) { p[1] = depth(p, n); }

__constant int A[2] = {1, 2};
__constant int *__constant T[2] = {A, A + 1};
__kernel void bytes_of_table(__global uchar *o) {
  __constant uchar *b = (__constant uchar *)T;
  o[get_global_id(0)] = b[get_global_id(0) % 16];
}

// Addresses in constant data are not written yet: the kernel fails rather
// than read zeros as addresses.
__constant int B[2] = {5, 6};
__constant int C[2] = {7, 8};
__constant int *__constant U[2] = {B, C};
__kernel void table_of_pointers(__global int *o) {
  size_t i = get_global_id(0);
  o[i] = U[i & 1][(i >> 1) & 1];
}

__kernel void fine(__global int *o) { o[get_global_id(0)] = 3; }
