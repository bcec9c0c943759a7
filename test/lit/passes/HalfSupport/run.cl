// Half kernels compile whole and run on the emulator: a select between a
// negated product and a sum, and a loop over half4 vectors.
// RUN: %vxc -O0 --run %S/Inputs/bits.run %s | FileCheck %s --check-prefixes=CHECK,VEC
// RUN: %vxc --run %S/Inputs/bits.run %s | FileCheck %s --check-prefixes=CHECK,VEC

#pragma OPENCL EXTENSION cl_khr_fp16 : enable

// 1 2 -> 3; 2 1 -> -2; -2 0.5 -> -1.5; 0.5 0.5 -> 1.
// CHECK: buffer 0 ushort 4
// CHECK-NEXT: 16896
// CHECK-NEXT: 49152
// CHECK-NEXT: 48640
// CHECK-NEXT: 15360
kernel void bits(global ushort *o, global const ushort *a,
                 global const ushort *b, global ushort *v) {
  size_t i = get_global_id(0);
  half x = as_half(a[i]), y = as_half(b[i]);
  o[i] = as_ushort(x > y ? -x * y : x + y);
  if (i == 0) {
    // acc = sum of v[k] * v[k + 1] over k = 0, 1, 2 for half4 vectors.
    global half4 *h = (global half4 *)v;
    half4 acc = (half4)(0.0h);
    // (-4, 7, 9.25, 6), negated.
    // VEC: buffer 3 ushort 16
    // VEC-NEXT: 17408
    // VEC-NEXT: 50944
    // VEC-NEXT: 51360
    // VEC-NEXT: 50688
    for (int k = 0; k < 3; ++k)
      acc += h[k] * h[k + 1];
    h[0] = -acc;
  }
}
