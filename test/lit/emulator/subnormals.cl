// The emulator's float opcodes flush subnormal operands and results to a
// zero of the same sign; copies keep the bits, and half conversions never
// flush.
// RUN: %vxc --run %S/Inputs/subnormals.run %s | FileCheck %s

__kernel void flush(__global const float *in, __global float *o,
                    __global int *eq, __global half *h) {
  float s = in[0], tiny = in[1], scale = in[2], h20 = in[3];
  o[0] = s * (1.0f / scale); // a subnormal operand is a zero
  o[1] = tiny * scale;       // 2^-130: a subnormal result is a zero
  o[2] = -tiny * scale;      // of its sign
  o[3] = floor(-s);          // -0, not -1
  o[4] = s + tiny;           // 2^-100: the subnormal adds nothing
  o[5] = s;                  // a copy keeps the bits
  eq[0] = s == 0.0f;
  vstore_half(h20, 0, h);    // 2^-20 is a half subnormal
  o[6] = vload_half(0, h);
}

// CHECK:      buffer 1 float 7
// CHECK-NEXT: 0x0p+0
// CHECK-NEXT: 0x0p+0
// CHECK-NEXT: -0x0p+0
// CHECK-NEXT: -0x0p+0
// CHECK-NEXT: 0x1p-100
// CHECK-NEXT: 0x1.16c2p-133
// CHECK-NEXT: 0x1p-20
// CHECK-NEXT: buffer 2 int 1
// CHECK-NEXT: 1
// CHECK-NEXT: buffer 3 half 1
// CHECK-NEXT: 0x1p-20
// CHECK-NOT:  {{.}}
