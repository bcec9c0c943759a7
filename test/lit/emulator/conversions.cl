// Conversions on the emulator: round to nearest even, and saturation with
// the default rounding toward zero.
// RUN: %vxc --run %S/Inputs/conversions.run %s | FileCheck %s

__kernel void conv(__global const float *f, __global int *i,
                   __global uchar *u) {
  size_t k = get_global_id(0);
  i[k] = convert_int_rte(f[k]);
  u[k] = convert_uchar_sat(f[k]);
}

// f = 2.5, 3.5, -1.5, 300.7 and -1e10 (out of range: the low limit).
// CHECK:      buffer 1 int 5
// CHECK-NEXT: 2
// CHECK-NEXT: 4
// CHECK-NEXT: -2
// CHECK-NEXT: 301
// CHECK-NEXT: -2147483648
// CHECK-NEXT: buffer 2 uchar 5
// CHECK-NEXT: 2
// CHECK-NEXT: 3
// CHECK-NEXT: 0
// CHECK-NEXT: 255
// CHECK-NEXT: 0
// CHECK-NOT:  {{.}}
