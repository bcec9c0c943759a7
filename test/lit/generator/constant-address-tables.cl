// Constant data that holds addresses lives in the program's global data with
// the constants it names: each address slot holds the named constant's
// offset and is listed for relocation, and the kernel reads the table and
// the entry it names through the global-data base. A constant named only by
// a global variable's initialiser is laid out there too.
// RUN: %vxc %s | FileCheck %s --check-prefixes=CHECK,WIDE,MERGED
// RUN: %vxc --ptr32 %s | FileCheck %s --check-prefixes=CHECK,NARROW
// RUN: %vxc -O0 %s | FileCheck %s --check-prefixes=CHECK,WIDE,APART
// RUN: %vxc -cl-std=CL2.0 %s | FileCheck %s --check-prefix=GLOBAL

__constant int a[4] = {1, 2, 3, 4};
__constant int b[4] = {5, 6, 7, 8};
__constant int *__constant tbl[2] = {a, b + 1};

// CHECK-NOT:   error:
// CHECK-LABEL: kernel bytes_of_table
// WIDE:        add.addr(1) [[BASE:r[0-9]+]].x___:s32, [[BASE]]._y__:s32 <- c0@q2.xxxx:s32, c0@q2.yyyy:s32, imm(0x00000000).xxxx:s32
// NARROW:      add(0) [[BASE:r[0-9]+]].x___:s32 <- c0@q2.xyyy:s32, imm(0x00000000).xxxx:s32
// CHECK:       load(186) r{{[0-9]+}}.x___:s8 <- {{.*}}, imm(0x00000001).xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK:       hand-off bytes_of_table: result 0
__kernel void bytes_of_table(__global uchar *o) {
  __constant uchar *p = (__constant uchar *)tbl;
  o[get_global_id(0)] = p[get_global_id(0) % sizeof(tbl)];
}

// The entry's address is loaded whole (two words, or one with 32-bit
// pointers) and the element is loaded through it.
// CHECK-LABEL: kernel k
// WIDE:        load(186) [[ENTRY:r[0-9]+]].xy__:s32 <- {{.*}}, imm(0x00000001).xxxx:u32, imm(0x00000002).xxxx:u32
// WIDE:        mad.addr(6) [[AT:r[0-9]+]].x___:s32, [[AT]]._y__:s32 <- {{.*}}, imm(0x00000004).xxxx:s32, [[ENTRY]].xxxx:s32, [[ENTRY]].yyyy:s32
// WIDE-NEXT:   load(186) r{{[0-9]+}}.x___:s32 <- [[AT]].yyyy:s32, [[AT]].xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000001).xxxx:u32
// NARROW:      load(186) [[ENTRY:r[0-9]+]].x___:s32 <- {{.*}}, imm(0x00000001).xxxx:u32, imm(0x00000001).xxxx:u32
// NARROW:      load(186) r{{[0-9]+}}.x___:s32 <- imm(0x00000000).xxxx:u32, {{.*}}, imm(0x00000001).xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK:       hand-off k: result 0
// CHECK:       kind 15 (global data address)
__kernel void k(__global int *out, int s) {
  size_t i = get_global_id(0);
  out[i] = tbl[s & 1][i & 3];
}

// Optimised, the three constants are merged into one before the layout;
// the table's slots name a (at 32, 24 with 32-bit pointers) and b + 1 (at
// 16 + 4). Unoptimised they stay apart, a at 16 and b at 32.
// APART:       global tbl: offset 0, size 16, align 8
// APART-NEXT:  global a: offset 16, size 16, align 4
// APART-NEXT:  global b: offset 32, size 16, align 4
// APART-NEXT:  global data: 10000000 00000000 24000000 00000000 01000000 02000000 03000000 04000000 05000000 06000000 07000000 08000000
// APART-NEXT:  relocations: 0 8
// MERGED:      global data: 20000000 00000000 14000000 00000000 05000000 06000000 07000000 08000000 01000000 02000000 03000000 04000000
// MERGED-NEXT: relocations: 0 8
// NARROW:      global data: 18000000 0c000000 05000000 06000000 07000000 08000000 01000000 02000000 03000000 04000000
// NARROW-NEXT: relocations: 0 4
// CHECK-NEXT:  result: success

#if __OPENCL_C_VERSION__ >= 200
// A constant named by a global variable has an address in the global data,
// and a constant-space address read from memory is loaded through.
__constant int c[2] = {9, 10};
__constant int *__global gp = c + 1;
__kernel void through_global(__global int *o) {
  o[get_global_id(0)] = *gp;
  gp = c;
}
// GLOBAL-LABEL: kernel through_global
// GLOBAL:       load(186) [[P:r[0-9]+]].xy__:s32 <- {{.*}}, imm(0x00000003).xxxx:u32, imm(0x00000002).xxxx:u32
// GLOBAL-NEXT:  load(186) r{{[0-9]+}}.x___:s32 <- [[P]].yyyy:s32, [[P]].xxxx:s32, imm(0x00000000).xxxx:s32, imm(0x00000001).xxxx:u32, imm(0x00000001).xxxx:u32
// GLOBAL:       global gp: offset 0, size 8, align 8
// GLOBAL:       global data: 0c000000 00000000 09000000 0a000000
// GLOBAL-NEXT:  relocations: 0 16 24
// GLOBAL-NEXT:  result: success
#endif
