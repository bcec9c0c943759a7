// printf: the record is sized at compile time, reserved with an atomic add,
// stored when it fits; a record that does not fit gives nothing back.
// RUN: %vxc %s 2>&1 | FileCheck %s
// RUN: %vxc --ptr32 %s 2>&1 | FileCheck %s --check-prefix=PTR32

__kernel void k(__global int *p, __global float4 *f) {
  printf("%d %f %s\n", p[0], f[0].x, "hi");
  printf("%v4f\n", f[1]);
  printf("plain\n");
}

// CHECK: kernel k
// Format number, 4 and the int, the float, the string's number: 20 bytes.
// CHECK: mov(158) [[SIZE:r[0-9]+]].x___:u32 <- imm(0x00000014).xxxx:u32
// CHECK-NEXT: atomic.add(200) [[OLD:r[0-9]+]].x___:u32 <- [[HI:c[0-9]+@q1.[xyzw]+]]:u32, [[LO:c[0-9]+@q1.[xyzw]+]]:u32, [[SIZE]].xxxx:u32
// CHECK-NEXT: add.addr(1) [[A:r[0-9]+]].x___:u32, [[A]]._y__:u32 <- [[LO]]:u32, [[HI]]:u32, [[OLD]].xxxx:u32
// CHECK-NEXT: add(0) [[END:r[0-9]+]].x___:u32 <- [[OLD]].xxxx:u32, [[SIZE]].xxxx:u32
// CHECK-NEXT: ge(53) [[OK:r[0-9]+]].x___:u32 <- [[SZ:c[0-9]+@q1.[xyzw]+]]:u32, [[END]].xxxx:u32
// An end that wrapped past 2^32 does not fit either.
// CHECK-NEXT: lt(54) [[NOWRAP:r[0-9]+]].x___:u32 <- [[OLD]].xxxx:u32, [[END]].xxxx:u32
// CHECK-NEXT: and(62) [[OK]].x___ <- [[OK]].xxxx, [[NOWRAP]].xxxx
// CHECK-NEXT: if(148) <- [[OK]].xxxx:u32
// CHECK-NEXT: mov(158) [[REC:r[0-9]+]].x___:u32 <- imm(0x00000001).xxxx:u32
// CHECK-NEXT: mov(158) [[REC]]._y__:u32 <- imm(0x00000004).xxxx:u32
// CHECK-NEXT: mov(158) [[REC]].__z_:u32 <- {{r[0-9]+}}.xxxx:u32
// CHECK-NEXT: mov(158) [[REC]].___w:u32 <- {{r[0-9]+}}.xxxx:u32
// CHECK-NEXT: mov(158) {{r[0-9]+}}.x___:u32 <- imm(0x00000002).xxxx:u32
// CHECK-NEXT: store(187) <- [[A]].yyyy:u32, [[A]].xxxx:u32, imm(0x00000005).xxxx:u32, imm(0x00000003).xxxx:u32, [[REC]].xyzw:u32
// CHECK-NEXT: mov(158) [[RES:r[0-9]+]].x___:s32 <- imm(0x00000000).xxxx:s32
// CHECK-NEXT: else(120)
// CHECK-NEXT: mov(158) [[RES]].x___:s32 <- imm(0xFFFFFFFF).xxxx:s32
// CHECK-NEXT: endif(121)
// A float4 adds four words and no size word: 20 bytes.
// CHECK: mov(158) {{r[0-9]+}}.x___:u32 <- imm(0x00000014).xxxx:u32
// CHECK: mov(158) [[V:r[0-9]+]].x___:u32 <- imm(0x00000003).xxxx:u32
// CHECK-NEXT: mov(158) [[V]]._y__:u32 <- {{r[0-9]+}}.xxxx:u32
// Only the format: 4 bytes.
// CHECK: mov(158) {{r[0-9]+}}.x___:u32 <- imm(0x00000004).xxxx:u32
// CHECK-NOT: (201)
// CHECK: result: success

// With 32-bit pointers the record still goes to the reserved 64-bit address.
// PTR32: add.addr(1) [[A:r[0-9]+]].x___:u32, [[A]]._y__:u32 <- {{.*}}
// PTR32: store(187) <- [[A]].yyyy:u32, [[A]].xxxx:u32, imm(0x00000005).xxxx:u32
