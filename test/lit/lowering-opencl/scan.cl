// Scans combine serially within each slot of 32 instances, then add the
// totals of the earlier slots. An exclusive scan of the first work-item
// yields the operation's identity.
// RUN: %vxc -cl-std=CL2.0 %s | FileCheck %s

__kernel __attribute__((reqd_work_group_size(64, 1, 1))) void
inclusive_add_int(__global int *p) {
  p[get_global_id(0)] = work_group_scan_inclusive_add(p[get_global_id(0)]);
}

__kernel void exclusive_max_float(__global float *p) {
  p[get_global_id(0)] = work_group_scan_exclusive_max(p[get_global_id(0)]);
}

__kernel void exclusive_min_uint(__global uint *p) {
  p[get_global_id(0)] = work_group_scan_exclusive_min(p[get_global_id(0)]);
}

__kernel void exclusive_min_long(__global long *p) {
  p[get_global_id(0)] = work_group_scan_exclusive_min(p[get_global_id(0)]);
}

__kernel void inclusive_add_ulong(__global ulong *p) {
  p[get_global_id(0)] = work_group_scan_inclusive_add(p[get_global_id(0)]);
}

// Exclusive: the running entry is read before it takes the work-item's
// value; float max starts from -infinity.
// CHECK-LABEL: kernel exclusive_max_float
// CHECK:       mul(4) [[OFF:r[0-9]+]].x___:u32 <- imm(0x00000020).xxxx:u32, [[PHASE:r[0-9]+]].xxxx:s32
// CHECK:       div(58) [[QF:r[0-9]+]].x___:f32 <- r{{[0-9]+}}.xxxx:f32, r{{[0-9]+}}.xxxx:f32
// CHECK-NEXT:  mov(158) [[SLOT:r[0-9]+]].x___:u32 <- [[QF]].xxxx:f32
// CHECK-NEXT:  add(0) r[[E:[0-9]+]].x___:u32 <- [[SLOT]].xxxx:u32, [[OFF]].xxxx:u32
// CHECK-NEXT:  mov(158) [[R:r[0-9]+]].x___:f32 <- imm(0x00000000).xxxx:f32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[E]]*1].x___:u32 <- imm(0xFF800000).xxxx:u32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  mov(158) [[I:r[0-9]+]].x___:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  mov(158) [[LIMIT:r[0-9]+]].x___:s32 <- imm(0x00000020).xxxx:s32
// CHECK-NEXT:  label(143) <- [[L1:lbl[0-9]+]].xxxx
// CHECK-NEXT:  eq(52) [[P:r[0-9]+]].x___:u32 <- [[I]].xxxx:u32, rt11_10.xxxx:s32
// CHECK-NEXT:  if(148) <- [[P]].xxxx:u32
// CHECK-NEXT:  mov(158) [[R]].x___:f32 <- mem0@q2[idx[[E]]*1].xxxx:f32
// CHECK-NEXT:  max(25) [[T:r[0-9]+]].x___:f32 <- mem0@q2[idx[[E]]*1].xxxx:f32, [[V:r[0-9]+]].xxxx:f32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[E]]*1].x___:f32 <- [[T]].xxxx:f32
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  lt(54) [[M:r[0-9]+]].x___:u32 <- [[I]].xxxx:u32, [[LIMIT]].xxxx:s32
// CHECK-NEXT:  if(148) <- [[M]].xxxx:u32
// CHECK-NEXT:  add(0) [[I]].x___:u32 <- [[I]].xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK-NEXT:  br(142) <- [[L1]].xxxx
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  if(148) <- c5@q1.xxxx:u32
// CHECK:       endif(121)
// CHECK-NEXT:  mov(158) [[J:r[0-9]+]].x___:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  label(143) <- [[L2:lbl[0-9]+]].xxxx
// CHECK-NEXT:  mov(158) r[[E2:[0-9]+]].x___:u32 <- [[J]].xxxx:u32
// CHECK-NEXT:  add(0) r[[E2]].x___:u32 <- r[[E2]].xxxx:u32, [[OFF]].xxxx:u32
// CHECK-NEXT:  lt(54) [[B:r[0-9]+]].x___:u32 <- [[J]].xxxx:u32, [[SLOT]].xxxx:u32
// CHECK-NEXT:  if(148) <- [[B]].xxxx:u32
// CHECK-NEXT:  max(25) [[R]].x___:f32 <- [[R]].xxxx:f32, mem0@q2[idx[[E2]]*1].xxxx:f32
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  lt(54) [[N:r[0-9]+]].x___:u32 <- [[J]].xxxx:u32, c4@q1.wwww:u32
// CHECK-NEXT:  if(148) <- [[N]].xxxx:u32
// CHECK-NEXT:  add(0) [[J]].x___:u32 <- [[J]].xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK-NEXT:  br(142) <- [[L2]].xxxx
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  select(56) [[PHASE]].x___:s32 <- [[PHASE]].xxxx:s32, imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32

// 64-bit entries take two words; the phase's half starts 32 entries on.
// CHECK-LABEL: kernel exclusive_min_long
// CHECK:       mul(4) {{r[0-9]+}}.x___:u32 <- imm(0x00000020).xxxx:u32
// CHECK:       mov(158) [[R:r[0-9]+]].xy__:s32 <- imm(0x00000000).xxxx:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[E:[0-9]+]]*2]._y__:u32 <- imm(0x7FFFFFFF).xxxx:u32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[E]]*2].x___:u32 <- imm(0xFFFFFFFF).xxxx:u32
// CHECK:       if(148)
// CHECK-NEXT:  mov(158) [[R]].x___:s32 <- mem0@q2[idx[[E]]*2].xxxx:s32
// CHECK-NEXT:  mov(158) [[R]]._y__:s32 <- mem0@q2[idx[[E]]*2].yyyy:s32
// CHECK-NEXT:  lt64(260) [[LT:r[0-9]+]].x___:s32 <- mem0@q2[idx[[E]]*2].xxxx:s32, mem0@q2[idx[[E]]*2].yyyy:s32, [[V:r[0-9]+]].xxxx:s32, [[V]].yyyy:s32
// CHECK-NEXT:  select(56) [[T:r[0-9]+]].x___:s32 <- [[LT]].xxxx:s32, mem0@q2[idx[[E]]*2].xxxx:s32, [[V]].xxxx:s32
// CHECK-NEXT:  select(56) [[T]]._y__:s32 <- [[LT]].xxxx:s32, mem0@q2[idx[[E]]*2].yyyy:s32, [[V]].yyyy:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[E]]*2].x___:s32 <- [[T]].xxxx:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[E]]*2]._y__:s32 <- [[T]].yyyy:s32
// CHECK:       lt64(260) [[LT2:r[0-9]+]].x___:s32 <- [[R]].xxxx:s32, [[R]].yyyy:s32, mem0@q2[idx[[E2:[0-9]+]]*2].xxxx:s32, mem0@q2[idx[[E2]]*2].yyyy:s32
// CHECK-NEXT:  select(56) [[R]].x___:s32 <- [[LT2]].xxxx:s32, [[R]].xxxx:s32, mem0@q2[idx[[E2]]*2].xxxx:s32
// CHECK-NEXT:  select(56) [[R]]._y__:s32 <- [[LT2]].xxxx:s32, [[R]].yyyy:s32, mem0@q2[idx[[E2]]*2].yyyy:s32

// CHECK-LABEL: kernel exclusive_min_uint
// CHECK:       mov(158) mem0@q2[idx{{[0-9]+}}*1].x___:u32 <- imm(0xFFFFFFFF).xxxx:u32
// CHECK:       min(24) r{{[0-9]+}}.x___:u32

// Inclusive: the combined value goes to the entry and to the result. With
// 64 work-items the scan area holds two slots per half.
// CHECK-LABEL: kernel inclusive_add_int
// CHECK:       mul(4) {{r[0-9]+}}.x___:u32 <- imm(0x00000002).xxxx:u32
// CHECK:       mov(158) mem0@q2[idx[[E:[0-9]+]]*1].x___:u32 <- imm(0x00000000).xxxx:u32
// CHECK:       if(148)
// CHECK-NEXT:  add(0) [[T:r[0-9]+]].x___:s32 <- mem0@q2[idx[[E]]*1].xxxx:s32, [[V:r[0-9]+]].xxxx:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[E]]*1].x___:s32 <- [[T]].xxxx:s32
// CHECK-NEXT:  mov(158) [[R:r[0-9]+]].x___:s32 <- [[T]].xxxx:s32
// CHECK-NEXT:  fence.global(199)
// CHECK:       barrier.coeff(196)
// CHECK:       add(0) [[R]].x___:s32 <- [[R]].xxxx:s32, mem0@q2[idx{{[0-9]+}}*1].xxxx:s32

// CHECK-LABEL: kernel inclusive_add_ulong
// CHECK:       add64(2) [[T:r[0-9]+]].x___:u32, [[T]]._y__:u32 <- mem0@q2[idx[[E:[0-9]+]]*2].xxxx:u32, mem0@q2[idx[[E]]*2].yyyy:u32, [[V:r[0-9]+]].xxxx:u32, [[V]].yyyy:u32
// CHECK:       add64(2) [[R:r[0-9]+]].x___:u32, [[R]]._y__:u32 <- [[R]].xxxx:u32, [[R]].yyyy:u32, mem0@q2[idx{{[0-9]+}}*2].xxxx:u32
// CHECK:       result: success
