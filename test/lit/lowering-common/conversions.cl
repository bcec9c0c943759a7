// convert_ built-ins: saturation, rounding suffixes and the 64-bit paths.
// RUN: %vxc %s | FileCheck %s

__kernel void k(__global float4 *f, __global uchar4 *c, __global uint *u,
                __global int *i, __global long *l, __global float *o) {
  c[0] = convert_uchar4_sat(f[0]);
  o[0] = convert_float_rtp(u[0]);
  i[0] = convert_int_rtn(o[1]);
  l[0] = convert_long(o[2]);
  o[3] = convert_float(i[1]);
  o[4] = convert_float_rtn(u[1]);
}

// CHECK: kernel k
// Float to saturated uchar4: zeroed, then one saturating truncation.
// CHECK: mov(158) [[C:r[0-9]+]].xyzw:u8 <- imm(0x00000000).xxxx:u8
// CHECK-NEXT: mov(158) [[C]].xyzw:u8{m=0x03} <- r{{[0-9]+}}.xyzw:f32
// uint to float rounding up: exact below 2^24 + 1, else built by hand.
// CHECK: lt(54) [[SMALL:r[0-9]+]].x___:u32 <- [[U:r[0-9]+]].xxxx:u32, imm(0x01000001).xxxx:u32
// CHECK-NEXT: if(148) <- [[SMALL]].xxxx:u32
// CHECK-NEXT: mov.rne(159) [[D:r[0-9]+]].x___:f32 <- r{{[0-9]+}}.xxxx:u32
// CHECK-NEXT: else(120)
// CHECK-NEXT: lshr(67) {{.*}} <- [[U]].xxxx, imm(0x00000010).xxxx
// CHECK: log2(13)
// CHECK-NEXT: floor(17)
// CHECK-NEXT: add(0) {{.*}} <- imm(0x430F0000).xxxx:f32
// CHECK: if(148)
// CHECK-NEXT: add(0) [[D]].x___:u32 <- [[D]].xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK-NEXT: endif(121)
// CHECK-NEXT: endif(121)
// Float to int rounding down: floor, zeroing copy, truncation.
// CHECK: floor(17) [[FL:r[0-9]+]].x___:f32 <- r{{[0-9]+}}.xxxx:f32
// CHECK-NEXT: mov(158) [[I:r[0-9]+]].x___:s32 <- imm(0x00000000).xxxx:s32
// CHECK-NEXT: mov(158) [[I]].x___:s32 <- [[FL]].xxxx:f32
// Float to long: the two-word conversion, then both words copied.
// CHECK: shl64(248)
// CHECK: mov(158) [[LL:r[0-9]+]].x___:s32 <- [[T:r[0-9]+]].xxxx:s32
// CHECK-NEXT: mov(158) [[LL]]._y__:s32 <- [[T]].yyyy:s32
// int to float by default rounds to nearest even.
// CHECK: mov.rne(159) {{.*}}:f32 <- r{{[0-9]+}}.xxxx:s32
// uint to float rounding down is a truncation.
// CHECK: mov(158) {{.*}}:f32 <- r{{[0-9]+}}.xxxx:u32
// CHECK: result: success
