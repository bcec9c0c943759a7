// Generic pointers (OpenCL C 2.0) into local, private and global memory,
// moved by indexes inside a function that is not inlined: on-chip they name
// a component, globally a byte address, and the tag chooses.
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/generic-pointers.run %s | FileCheck %s
// RUN: %vxc -cl-std=CL2.0 -O0 --run %S/Inputs/generic-pointers.run %s | FileCheck %s

__attribute__((noinline)) int twice(int *p, int k) {
  p[k] *= 2;
  return p[k] + 1;
}

__kernel void k(__global int *a, __global int *o) {
  __local int t[8];
  int priv[4] = {1, 2, 3, 4};
  size_t l = get_local_id(0), g = get_global_id(0);
  t[l] = a[g];
  barrier(CLK_LOCAL_MEM_FENCE);
  int x = twice(t, (int)l);      // 2 * a[g] + 1
  int y = twice(priv, (int)l);   // 2 * priv[l] + 1
  int z = twice(a, (int)g);      // 2 * a[g] + 1, and a[g] doubles
  o[g] = x + y * 100 + z * 10000;
}

// a = 1 .. 4 doubles; o = (2a + 1) * 10001 + (2 * priv[l] + 1) * 100.
// CHECK:      buffer 0 int 4
// CHECK-NEXT: 2
// CHECK-NEXT: 4
// CHECK-NEXT: 6
// CHECK-NEXT: 8
// CHECK-NEXT: buffer 1 int 4
// CHECK-NEXT: 30303
// CHECK-NEXT: 50505
// CHECK-NEXT: 70707
// CHECK-NEXT: 90909
// CHECK-NOT:  {{.}}
