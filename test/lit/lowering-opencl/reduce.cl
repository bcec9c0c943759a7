// Reductions store the operation's identity, update the entry under a
// barrier (and mutex 0 unless the work-group fits one slot) and read it
// back. 64-bit values work on word pairs.
// RUN: %vxc -cl-std=CL2.0 %s | FileCheck %s

#define ONE_SLOT __attribute__((reqd_work_group_size(32, 1, 1)))

__kernel ONE_SLOT void add_int(__global int *p) {
  p[get_global_id(0)] = work_group_reduce_add(p[get_global_id(0)]);
}

__kernel ONE_SLOT void min_uint(__global uint *p) {
  p[get_global_id(0)] = work_group_reduce_min(p[get_global_id(0)]);
}

__kernel ONE_SLOT void max_int(__global int *p) {
  p[get_global_id(0)] = work_group_reduce_max(p[get_global_id(0)]);
}

__kernel void min_float(__global float *p) {
  p[get_global_id(0)] = work_group_reduce_min(p[get_global_id(0)]);
}

__kernel ONE_SLOT void add_long(__global long *p) {
  p[get_global_id(0)] = work_group_reduce_add(p[get_global_id(0)]);
}

__kernel ONE_SLOT void min_long(__global long *p) {
  p[get_global_id(0)] = work_group_reduce_min(p[get_global_id(0)]);
}

__kernel ONE_SLOT void max_ulong(__global ulong *p) {
  p[get_global_id(0)] = work_group_reduce_max(p[get_global_id(0)]);
}

// CHECK-LABEL: kernel add_int
// CHECK:       mul(4) r[[I:[0-9]+]].x___:u32 <- imm(0x00000001).xxxx:u32, [[PHASE:r[0-9]+]].xxxx:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I]]*1].x___:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  latomic.add(210) r{{[0-9]+}}.x___:s32 <- mem0@q2[idx[[I]]*1].xxxx:s32, [[V:r[0-9]+]].xxxx:s32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  mov(158) [[R:r[0-9]+]].x___:s32 <- mem0@q2[idx[[I]]*1].xxxx:s32
// CHECK-NEXT:  select(56) [[PHASE]].x___:s32 <- [[PHASE]].xxxx:s32, imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK-NEXT:  store(187) {{.*}}, [[R]].xxxx:s32
// CHECK-NOT:   mutex

// CHECK-LABEL: kernel add_long
// CHECK:       mul(4) r[[I:[0-9]+]].x___:u32 <- imm(0x00000002).xxxx:u32, [[PHASE:r[0-9]+]].xxxx:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I]]*1].x___:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I]]*1]._y__:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  latomic.add(210) [[OLD:r[0-9]+]].x___:u32 <- mem0@q2[idx[[I]]*1].xxxx:u32, [[V:r[0-9]+]].xxxx:u32
// CHECK-NEXT:  add.carry(190) [[SC:r[0-9]+]].x___:u32, [[SC]]._y__:u32 <- [[OLD]].xxxx:u32, [[V]].xxxx:u32
// CHECK-NEXT:  add(0) [[H:r[0-9]+]].x___:s32 <- [[SC]].yyyy:s32, [[V]].yyyy:s32
// CHECK-NEXT:  latomic.add(210) <- mem0@q2[idx[[I]]*1].yyyy:s32, [[H]].xxxx:s32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  mov(158) [[R:r[0-9]+]].x___:s32 <- mem0@q2[idx[[I]]*1].xxxx:s32
// CHECK-NEXT:  mov(158) [[R]]._y__:s32 <- mem0@q2[idx[[I]]*1].yyyy:s32
// CHECK-NEXT:  select(56) [[PHASE]].x___

// CHECK-LABEL: kernel max_int
// CHECK:       mov(158) mem0@q2[idx{{[0-9]+}}*1].x___:u32 <- imm(0x80000000).xxxx:u32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  latomic.max(214) r{{[0-9]+}}.x___:s32

// The high words settle first; the low words then order as unsigned
// numbers among the work-items that hold the winning high word.
// CHECK-LABEL: kernel max_ulong
// CHECK:       mul(4) r[[I:[0-9]+]].x___:u32 <- imm(0x00000002).xxxx:u32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I]]*1]._y__:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I]]*1].x___:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  latomic.max(214) r{{[0-9]+}}.x___:u32 <- mem0@q2[idx[[I]]*1].yyyy:u32, [[V:r[0-9]+]].yyyy:u32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  eq(52) [[P:r[0-9]+]].x___:u32 <- mem0@q2[idx[[I]]*1].yyyy:u32, [[V]].yyyy:u32
// CHECK-NEXT:  if(148) <- [[P]].xxxx:u32
// CHECK-NEXT:  latomic.max(214) r{{[0-9]+}}.x___:u32 <- mem0@q2[idx[[I]]*1].xxxx:u32, [[V]].xxxx:u32
// CHECK-NEXT:  else(120)
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  mov(158) [[R:r[0-9]+]].x___:u32 <- mem0@q2[idx[[I]]*1].xxxx:u32
// CHECK-NEXT:  mov(158) [[R]]._y__:u32 <- mem0@q2[idx[[I]]*1].yyyy:u32

// Without a required size the update takes mutex 0, and NaNs stay out.
// CHECK-LABEL: kernel min_float
// CHECK:       mov(158) mem0@q2[idx[[I:[0-9]+]]*1].x___:u32 <- imm(0x7FC00000).xxxx:u32
// CHECK-NEXT:  if(148) <- c5@q1.xxxx:u32
// CHECK:       endif(121)
// CHECK-NEXT:  mutex.lock(192) <- imm(0x00000000).xxxx
// CHECK-NEXT:  eq(52) [[P:r[0-9]+]].x___:u32 <- [[V:r[0-9]+]].xxxx:f32, [[V]].xxxx:f32
// CHECK-NEXT:  if(148) <- [[P]].xxxx:u32
// CHECK-NEXT:  latomic.min(213) r{{[0-9]+}}.x___:f32 <- mem0@q2[idx[[I]]*1].xxxx:f32, [[V]].xxxx:f32
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  mutex.release(193) <- imm(0x00000000).xxxx

// Signed: the high word compares signed, the low word unsigned.
// CHECK-LABEL: kernel min_long
// CHECK:       mov(158) mem0@q2[idx[[I:[0-9]+]]*1]._y__:u32 <- imm(0x7FFFFFFF).xxxx:u32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I]]*1].x___:u32 <- imm(0xFFFFFFFF).xxxx:u32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  latomic.min(213) r{{[0-9]+}}.x___:s32 <- mem0@q2[idx[[I]]*1].yyyy:s32, [[V:r[0-9]+]].yyyy:s32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  eq(52) [[P:r[0-9]+]].x___:u32 <- mem0@q2[idx[[I]]*1].yyyy:s32, [[V]].yyyy:s32
// CHECK-NEXT:  if(148) <- [[P]].xxxx:u32
// CHECK-NEXT:  latomic.min(213) r{{[0-9]+}}.x___:u32 <- mem0@q2[idx[[I]]*1].xxxx:u32, [[V]].xxxx:u32

// CHECK-LABEL: kernel min_uint
// CHECK:       mov(158) mem0@q2[idx{{[0-9]+}}*1].x___:u32 <- imm(0xFFFFFFFF).xxxx:u32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  latomic.min(213) r{{[0-9]+}}.x___:u32
// CHECK:       result: success
