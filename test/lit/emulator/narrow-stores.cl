// char4 and short2 loads and stores and scalar char stores side by side on
// the emulator: each store writes only its own bytes, so neighbours that
// other work-items (or nobody) write keep theirs.
// RUN: %vxc --run %S/Inputs/narrow-stores.run %s | FileCheck %s

__kernel void bytes(__global char4 *a, __global uchar *b, __global short2 *s) {
  size_t i = get_global_id(0);
  char4 v = a[i];
  a[i] = (char4)(v.w, v.z, v.y, (char)(v.x + 1));
  b[i] = (uchar)(i * 3);
  short2 t = s[i];
  s[i] = (short2)(t.y, (short)(t.x * -2));
}

// a = -6 .. 5 as three char4; each becomes (w, z, y, x + 1).
// CHECK:      buffer 0 char 12
// CHECK-NEXT: -3
// CHECK-NEXT: -4
// CHECK-NEXT: -5
// CHECK-NEXT: -5
// CHECK-NEXT: 1
// CHECK-NEXT: 0
// CHECK-NEXT: -1
// CHECK-NEXT: -1
// CHECK-NEXT: 5
// CHECK-NEXT: 4
// CHECK-NEXT: 3
// CHECK-NEXT: 3
// The last two bytes are past the range and keep their 9.
// CHECK-NEXT: buffer 1 uchar 5
// CHECK-NEXT: 0
// CHECK-NEXT: 3
// CHECK-NEXT: 6
// CHECK-NEXT: 9
// CHECK-NEXT: 9
// (y, -2x), -60000 wrapping to 5536.
// CHECK-NEXT: buffer 2 short 6
// CHECK-NEXT: 2
// CHECK-NEXT: -2
// CHECK-NEXT: -4
// CHECK-NEXT: -6
// CHECK-NEXT: 6
// CHECK-NEXT: 5536
// CHECK-NOT:  {{.}}
