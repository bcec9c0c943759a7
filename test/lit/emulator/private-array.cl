// An initialised private array indexed dynamically, on the emulator; every
// work-item starts from the initial values again.
// RUN: %vxc --run %S/Inputs/private-array.run %s | FileCheck %s

__kernel void table(__global int *o) {
  int t[5] = {3, 1, 4, 1, 5};
  size_t k = get_global_id(0);
  t[k % 5] += 1;
  o[k] = t[k % 5] * 10 + t[(k + 2) % 5];
}

// (t[k % 5] + 1) * 10 + t[(k + 2) % 5].
// CHECK:      buffer 0 int 6
// CHECK-NEXT: 44
// CHECK-NEXT: 21
// CHECK-NEXT: 55
// CHECK-NEXT: 23
// CHECK-NEXT: 61
// CHECK-NEXT: 44
// CHECK-NOT:  {{.}}
