// NULL of local and private pointers is the all-ones offset, so that the
// first element of either is not NULL; a generic NULL has address words 0.
// RUN: %vxc -cl-std=CL2.0 %s | FileCheck %s

__local int *__global lp;

// A choice of NULL and its compare take the all-ones offset, and so does a
// stored one.
// CHECK-LABEL: kernel chosen
// CHECK: select(56) [[P:r[0-9]+]].x___:s32 <- {{r[0-9]+}}.xxxx:s32, imm(0xFFFFFFFF).xxxx:s32, {{r[0-9]+}}.xxxx:s32
// CHECK-NEXT: ne(55) {{r[0-9]+}}.x___:s32 <- [[P]].xxxx:s32, imm(0xFFFFFFFF).xxxx:s32
// CHECK: store(187) <- {{.*}}, [[P]].xxxx:s32
__kernel void chosen(__global int *out, __local int *la, uint k) {
  __local int *p = k & 1 ? la + k : 0;
  out[0] = p != 0;
  lp = p;
}

// A cast to a generic pointer maps NULL to address words 0; the generic
// compare with NULL reads both.
// CHECK-LABEL: kernel widened
// CHECK: eq(52) [[N:r[0-9]+]].x___:u32 <- [[L:r[0-9]+]].xxxx:s32, imm(0xFFFFFFFF).xxxx:u32
// CHECK-NEXT: select(56) [[G:r[0-9]+]].x___:s32 <- [[N]].xxxx:u32, imm(0x00000000).xxxx:u32, [[L]].xxxx:s32
// CHECK-NEXT: select(56) [[G]]._y__:s32 <- [[N]].xxxx:u32, imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK-NEXT: mov(158) [[G]].__z_:s32 <- imm(0x00000003).xxxx:u32
// CHECK: or(66) [[W:r[0-9]+]].x___ <- [[Q:r[0-9]+]].xxxx, [[Q]].yyyy
// CHECK-NEXT: eq(52) {{r[0-9]+}}.x___:s32 <- [[W]].xxxx:u32, imm(0x00000000).xxxx:u32
__attribute__((noinline)) int isNull(int *p) { return p == 0; }
__attribute__((noinline)) int *widen(__local int *p) { return p; }
__kernel void widened(__global int *out, __local int *la, uint k) {
  out[0] = isNull(widen(k & 1 ? la + k : 0));
}

// A zero-initialised local pointer in global memory holds NULL.
// CHECK: global lp: offset 0, size 8
// CHECK-NEXT: global data: ffffffff ffffffff
