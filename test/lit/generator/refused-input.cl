// Input that clang accepts but the library cannot compile fails its kernel
// with a message; the compile goes on and the process is not killed (`not`
// without --crash fails on a signal). A kernel that fails while its record
// is finished claims no record either.
// RUN: %not %vxc %s | FileCheck %s
// RUN: %not %vxc -O0 %s | FileCheck %s

// CHECK-NOT: kernel recurse
// CHECK: kernel fine
// CHECK: hand-off fine: result 0
// CHECK-DAG: failed kernel: recurse
// CHECK-DAG: error: Function recursion is not allowed in OpenCL
// CHECK: result: failure

int depth(__global const int *p, int n) {
  if (n <= 0)
    return p[0];
  return depth(p, p[n] % n) + depth(p, n - 1);
}
__kernel void recurse(__global int *p, int n) { p[1] = depth(p, n); }

__kernel void fine(__global int *o) { o[get_global_id(0)] = 3; }
