// All, any, broadcast and reduce back to back alternate the halves of the
// shared area, and all and any keep their flag in the phase's entry, so
// that no collective overwrites a value a slow slot has still to read.
// RUN: %vxc -cl-std=CL2.0 %s | FileCheck %s

__kernel __attribute__((reqd_work_group_size(64, 1, 1))) void
sequence(__global int *p) {
  size_t g = get_global_id(0);
  int v = p[g];
  int a = work_group_all(v > 0);
  int b = work_group_any(v > 4);
  int c = work_group_broadcast(v, 3);
  int d = work_group_reduce_add(v);
  p[g] = a + b + c + d;
}

// CHECK-LABEL: kernel sequence
// CHECK:       mov(158) [[PHASE:r[0-9]+]].x___:s32 <- imm(0x00000000).xxxx:s32
// CHECK-NEXT:  mov(158) [[COEFF:r[0-9]+]].x___:s32 <- imm(0x00000000).xxxx:s32

// work_group_all: flag 1, cleared by any work-item whose predicate is false.
// CHECK:       mul(4) r[[I0:[0-9]+]].x___:u32 <- imm(0x00000001).xxxx:u32, [[PHASE]].xxxx:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I0]]*1].x___:u32 <- imm(0x00000001).xxxx:u32
// CHECK-NEXT:  barrier.coeff(196)
// CHECK-NEXT:  select(56) [[COEFF]].x___
// CHECK-NEXT:  if(148) <- r{{[0-9]+}}.xxxx:u32
// CHECK-NEXT:  else(120)
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I0]]*1].x___:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  barrier.coeff(196)
// CHECK-NEXT:  select(56) [[COEFF]].x___
// CHECK-NEXT:  mov(158) [[A:r[0-9]+]].x___:s32 <- mem0@q2[idx[[I0]]*1].xxxx:u32
// CHECK-NEXT:  select(56) [[PHASE]].x___:s32 <- [[PHASE]].xxxx:s32, imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32

// work_group_any: flag 0, set by any work-item whose predicate holds.
// CHECK:       mul(4) r[[I1:[0-9]+]].x___:u32 <- imm(0x00000001).xxxx:u32, [[PHASE]].xxxx:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I1]]*1].x___:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  barrier.coeff(196)
// CHECK-NEXT:  select(56) [[COEFF]].x___
// CHECK-NEXT:  if(148) <- r{{[0-9]+}}.xxxx:u32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I1]]*1].x___:u32 <- imm(0x00000001).xxxx:u32
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  barrier.coeff(196)
// CHECK-NEXT:  select(56) [[COEFF]].x___
// CHECK-NEXT:  mov(158) [[B:r[0-9]+]].x___:s32 <- mem0@q2[idx[[I1]]*1].xxxx:u32
// CHECK-NEXT:  select(56) [[PHASE]].x___:s32 <- [[PHASE]].xxxx:s32, imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32

// work_group_broadcast from local id 3: only local id X is compared.
// CHECK-NEXT:  mul(4) r[[I2:[0-9]+]].x___:u32 <- imm(0x00000001).xxxx:u32, [[PHASE]].xxxx:s32
// CHECK-NEXT:  eq(52) [[P:r[0-9]+]].x___:u32 <- rt17_0.xxxx:u32, {{.*}}
// CHECK-NEXT:  if(148) <- [[P]].xxxx:u32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I2]]*1].x___:s32 <- [[V:r[0-9]+]].xxxx:s32
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  barrier.coeff(196)
// CHECK-NEXT:  select(56) [[COEFF]].x___
// CHECK-NEXT:  mov(158) [[C:r[0-9]+]].x___:s32 <- mem0@q2[idx[[I2]]*1].xxxx:s32
// CHECK-NEXT:  select(56) [[PHASE]].x___

// work_group_reduce_add over 64 work-items takes mutex 0.
// CHECK-NEXT:  mul(4) r[[I3:[0-9]+]].x___:u32 <- imm(0x00000001).xxxx:u32, [[PHASE]].xxxx:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I3]]*1].x___:u32 <- imm(0x00000000).xxxx:u32
// CHECK-NEXT:  barrier.coeff(196)
// CHECK-NEXT:  select(56) [[COEFF]].x___
// CHECK-NEXT:  mutex.lock(192) <- imm(0x00000000).xxxx
// CHECK-NEXT:  latomic.add(210) r{{[0-9]+}}.x___:s32 <- mem0@q2[idx[[I3]]*1].xxxx:s32, [[V]].xxxx:s32
// CHECK-NEXT:  mutex.release(193) <- imm(0x00000000).xxxx
// CHECK-NEXT:  barrier.coeff(196)
// CHECK-NEXT:  select(56) [[COEFF]].x___
// CHECK-NEXT:  mov(158) [[D:r[0-9]+]].x___:s32 <- mem0@q2[idx[[I3]]*1].xxxx:s32
// CHECK-NEXT:  select(56) [[PHASE]].x___
// CHECK:       result: success
