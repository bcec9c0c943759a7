// saxpy on the emulator, with every work-item its own group and with groups
// of 3 over 7 work-items: the buffers must come out the same.
// RUN: %vxc --run %S/Inputs/saxpy.run %s | FileCheck %s
// RUN: sed 's/^local 1$/local 3/' %S/Inputs/saxpy.run > %t.run
// RUN: %vxc --run %t.run %s | FileCheck %s

__kernel void saxpy(float a, __global const float *x, __global float *y) {
  size_t i = get_global_id(0);
  y[i] = a * x[i] + y[i];
}

// y = 2.5 * (1, 2, ..., 7) + (0, 1, 2, 3, 4, -5.5, 0.25); x stays as it was.
// CHECK:      buffer 2 float 7
// CHECK-NEXT: 0x1.4p+1
// CHECK-NEXT: 0x1.8p+2
// CHECK-NEXT: 0x1.3p+3
// CHECK-NEXT: 0x1.ap+3
// CHECK-NEXT: 0x1.08p+4
// CHECK-NEXT: 0x1.3p+3
// CHECK-NEXT: 0x1.1cp+4
// CHECK-NEXT: buffer 1 float 7
// CHECK-NEXT: 0x1p+0
// CHECK-NEXT: 0x1p+1
// CHECK-NEXT: 0x1.8p+1
// CHECK-NEXT: 0x1p+2
// CHECK-NEXT: 0x1.4p+2
// CHECK-NEXT: 0x1.8p+2
// CHECK-NEXT: 0x1.cp+2
// CHECK-NOT:  {{.}}
