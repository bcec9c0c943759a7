// Vector add on the emulator: groups of 4 over 10 work-items (the last group
// short), and a buffer longer than the range keeps its tail.
// RUN: %vxc --run %S/Inputs/vadd.run %s | FileCheck %s
// A range that is a multiple of the group, with a global offset.
// RUN: %vxc --run %S/Inputs/vadd-offset.run %s | FileCheck %s --check-prefix=OFF

__kernel void vadd(__global const float *a, __global const float *b,
                   __global float *c, uint n) {
  size_t i = get_global_id(0);
  if (i < n)
    c[i] = a[i] + b[i];
}

// c[i] = 0.5 i + (1 + 2 i) = 1 + 2.5 i.
// CHECK:      buffer 2 float 12
// CHECK-NEXT: 0x1p+0
// CHECK-NEXT: 0x1.cp+1
// CHECK-NEXT: 0x1.8p+2
// CHECK-NEXT: 0x1.1p+3
// CHECK-NEXT: 0x1.6p+3
// CHECK-NEXT: 0x1.bp+3
// CHECK-NEXT: 0x1p+4
// CHECK-NEXT: 0x1.28p+4
// CHECK-NEXT: 0x1.5p+4
// CHECK-NEXT: 0x1.78p+4
// CHECK-NEXT: -0x1p+0
// CHECK-NEXT: -0x1p+0
// CHECK-NOT:  {{.}}

// Work-items 2 to 5 (offset 2, 4 of them); n = 5 cuts off the last.
// OFF:      buffer 2 float 6
// OFF-NEXT: 0x0p+0
// OFF-NEXT: 0x0p+0
// OFF-NEXT: 0x1.8p+3
// OFF-NEXT: 0x1.2p+4
// OFF-NEXT: 0x1.8p+4
// OFF-NEXT: 0x0p+0
// OFF-NOT:  {{.}}
