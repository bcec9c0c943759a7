// A generic pointer that may point into local or private memory cannot be
// moved: its on-chip offset counts components while the arithmetic counts
// bytes. The kernel fails with a message instead of reading the wrong
// element; the same function on global pointers only, or without an index,
// compiles.
// RUN: %not %vxc -cl-std=CL2.0 -DLOCAL %s 2>&1 | FileCheck %s --check-prefix=REFUSED
// RUN: %vxc -cl-std=CL2.0 %s | FileCheck %s --check-prefix=GLOBAL

__attribute__((noinline)) int twice(int *p, int k) {
  p[k] *= 2;
  return p[0];
}

__kernel void k(__global int *a, __global int *o) {
  size_t g = get_global_id(0);
#ifdef LOCAL
  __local int t[64];
  t[get_local_id(0)] = a[g];
  barrier(CLK_LOCAL_MEM_FENCE);
  o[g] = twice(t, (int)get_local_id(0));
#else
  o[g] = twice(a, (int)g);
#endif
}

// REFUSED: error: Indexing a generic pointer into local or private memory is not supported
// GLOBAL: result: success
