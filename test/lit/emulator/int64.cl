// 64-bit integer arithmetic on the emulator: multiply, arithmetic shift,
// subtract, unsigned divide and a shift across the word boundary.
// RUN: %vxc --run %S/Inputs/int64.run %s | FileCheck %s

__kernel void wide(__global long *a, __global ulong *b) {
  size_t i = get_global_id(0);
  long x = a[i];
  a[i] = x * 3 - (x >> 2);
  b[i] = b[i] / 7 + ((ulong)x << 33);
}

// 3x - (x >> 2): -27 + 3, 3e12 - 2.5e11, 21 - 1.
// CHECK:      buffer 0 long 3
// CHECK-NEXT: -24
// CHECK-NEXT: 2750000000000
// CHECK-NEXT: 20
// b / 7 + (x << 33) modulo 2^64: 10 + 2^64 - 9 * 2^33;
// (2^64 - 1) / 7 + (1e12 * 2^33 mod 2^64); 0 + 7 * 2^33.
// CHECK-NEXT: buffer 1 ulong 3
// CHECK-NEXT: 18446743996400140298
// CHECK-NEXT: 14833846878445577362
// CHECK-NEXT: 60129542144
// CHECK-NOT:  {{.}}
