// Generic pointers kept in a private array and loaded back keep their tags:
// each load dispatches on the space the loaded pointer names (before, the
// loaded pointers were read as global addresses).
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/generic-pointer-array.run %s | FileCheck %s
// RUN: %vxc -cl-std=CL2.0 -O0 --run %S/Inputs/generic-pointer-array.run %s | FileCheck %s

// CHECK: buffer 1 int 4
// CHECK-NEXT: 12312
// CHECK-NEXT: 23123
// CHECK-NEXT: 31231
// CHECK-NEXT: 12312
__kernel void k(__global int *a, __global int *o) {
  __local int l[4];
  int priv = 3;
  size_t i = get_global_id(0);
  l[i] = 2;
  barrier(CLK_LOCAL_MEM_FENCE);
  a[i] = 1;
  int *ptrs[3] = {a + i, l + i, &priv};
  int s = 0;
  for (int k = 0; k < 5; ++k)
    s = s * 10 + *ptrs[(k + i) % 3];
  o[i] = s;
}
