// A loop with an early exit and a switch, on the emulator: work-items take
// different trip counts and cases, in groups of 2 over 9 work-items.
// RUN: %vxc --run %S/Inputs/loop-switch.run %s | FileCheck %s

__kernel void classify(__global const int *in, __global int *out, int limit) {
  size_t i = get_global_id(0);
  int v = in[i], acc = 0;
  for (int k = 0; k < v; ++k) {
    if (acc > limit)
      break;
    acc += k;
  }
  switch (v & 3) {
  case 0:
    acc += 1000;
    break;
  case 1:
    acc = -acc;
    break;
  case 2:
    acc *= 3;
    break;
  default:
    break;
  }
  out[i] = acc;
}

// acc = 0 + 1 + ... + (v - 1) until it passes 20 (100 stops at 21), then
// by v mod 4: +1000, negated, tripled, kept. -7 runs no iteration and
// takes case 1 (-7 & 3 = 1).
// CHECK:      buffer 1 int 10
// CHECK-NEXT: 1000
// CHECK-NEXT: 0
// CHECK-NEXT: 3
// CHECK-NEXT: 3
// CHECK-NEXT: 1006
// CHECK-NEXT: -10
// CHECK-NEXT: 45
// CHECK-NEXT: 21
// CHECK-NEXT: 1021
// CHECK-NEXT: 0
// CHECK-NOT:  {{.}}
