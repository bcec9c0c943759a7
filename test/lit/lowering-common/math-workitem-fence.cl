// native_ and half_ math without a body, the work-item queries and the fences.
// RUN: %vxc %s | FileCheck %s

__kernel void k(__global float *p, __global uint *q) {
  float x = p[0];
  p[1] = native_sin(x);
  p[2] = half_cos(x);
  p[3] = half_divide(x, p[4]);
  p[5] = native_log10(x);
  q[0] = get_work_dim();
  mem_fence(CLK_GLOBAL_MEM_FENCE | CLK_LOCAL_MEM_FENCE);
  write_mem_fence(CLK_LOCAL_MEM_FENCE);
  q[1] = get_num_groups(1);
  q[2] = get_num_groups(q[3]);
}

// CHECK: kernel k
// native_sin: the sine is the first destination of the pair.
// CHECK: sincos(30) [[S:r[0-9]+]].x___, r{{[0-9]+}}.x___ <- [[X:r[0-9]+]].xxxx
// CHECK: cos.half(34) [[C:r[0-9]+]].x___ <- [[X]].xxxx
// p[1] and p[2] leave in one burst of two words.
// CHECK: mov(158) [[B:r[0-9]+]].x___:f32 <- [[S]].xxxx:f32
// CHECK-NEXT: mov(158) [[B]]._y__:f32 <- [[C]].xxxx:f32
// CHECK: store(187) {{.*}}, imm(0x00000002).xxxx:u32, imm(0x00000003).xxxx:u32, [[B]].xyzw:f32
// half_divide: the scaled division.
// CHECK: rcp(10)
// CHECK: div(58) {{.*}} <- imm(0x7F7FFFFF).xxxx:f32
// native_log10: log2, then the division by log2 10.
// CHECK: log2(13) [[L:r[0-9]+]].x___:f32 <- [[X]].xxxx:f32
// CHECK-NEXT: div(58) [[L]].x___:f32 <- [[L]].xxxx:f32, imm(0x40549A78).xxxx:f32
// get_work_dim reads work-group constant 0.
// CHECK: mov(158) [[D:r[0-9]+]].x___:u32 <- c0@q1.xxxx:u32
// CHECK: fence.global(199)
// CHECK-NEXT: fence.local(197)
// CHECK-NEXT: fence.local(197)
// A constant dimension: the high word of size_t is 0, one copy of constant 11.
// CHECK-NEXT: mov(158) [[G:r[0-9]+]]._y__:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT: mov(158) [[G]].x___:u32 <- c2@q1.wwww:u32
// A variable dimension: the switch, dimension 2 as the default.
// CHECK: switch(149)
// CHECK-NEXT: case(150) <- imm(0x00000000).xxxx
// CHECK-NEXT: mov(158) [[V:r[0-9]+]].x___:u32 <- c2@q1.zzzz:u32
// CHECK-NEXT: break(130)
// CHECK-NEXT: case(150) <- imm(0x00000001).xxxx
// CHECK-NEXT: mov(158) [[V]].x___:u32 <- c2@q1.wwww:u32
// CHECK-NEXT: break(130)
// CHECK-NEXT: default(151)
// CHECK-NEXT: mov(158) [[V]].x___:u32 <- c3@q1.xxxx:u32
// CHECK-NEXT: break(130)
// CHECK-NEXT: endswitch(152)
// CHECK: result: success
