// A work-group of one slot needs only the fence; a larger one counts slots
// on the barrier coefficients; without a required size the work-group
// constant 20 chooses at run time.
// RUN: %vxc %s | FileCheck %s

#define BODY                                                                   \
  __local int t[64];                                                           \
  size_t l = get_local_id(0);                                                  \
  t[l] = p[get_global_id(0)];                                                  \
  barrier(CLK_LOCAL_MEM_FENCE);                                                \
  p[get_global_id(0)] = t[get_local_size(0) - 1 - l];

__kernel __attribute__((reqd_work_group_size(32, 1, 1))) void
size32(__global int *p) {
  BODY
}

__kernel __attribute__((reqd_work_group_size(33, 1, 1))) void
size33(__global int *p) {
  BODY
}

__kernel void unsized(__global int *p) { BODY }

// CHECK-LABEL: kernel size32
// CHECK:       mov(158) mem0@q2[idx{{[0-9]+}}*1].x___:s32 <- r{{[0-9]+}}.xxxx:s32
// CHECK-NEXT:  fence.global(199)
// CHECK-NOT:   barrier.coeff(196)
// CHECK:       ret(124)

// The flip toggles the coefficient temporary that the prologue zeroed.
// CHECK-LABEL: kernel size33
// CHECK:       mov(158) [[COEFF:r[0-9]+]].x___:s32 <- imm(0x00000000).xxxx:s32
// CHECK:       mov(158) mem0@q2[idx{{[0-9]+}}*1].x___:s32 <- r{{[0-9]+}}.xxxx:s32
// CHECK-NEXT:  barrier.coeff(196) <- mem0.xxxx, c4@q1.wwww
// CHECK-NEXT:  select(56) [[COEFF]].x___:s32 <- [[COEFF]].xxxx:s32, imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK-NOT:   fence.global(199)
// CHECK:       ret(124)

// CHECK-LABEL: kernel unsized
// CHECK:       mov(158) [[COEFF:r[0-9]+]].x___:s32 <- imm(0x00000000).xxxx:s32
// CHECK:       mov(158) mem0@q2[idx{{[0-9]+}}*1].x___:s32 <- r{{[0-9]+}}.xxxx:s32
// CHECK-NEXT:  if(148) <- c5@q1.xxxx:u32
// CHECK-NEXT:  barrier.coeff(196) <- mem0.xxxx, c4@q1.wwww
// CHECK-NEXT:  select(56) [[COEFF]].x___:s32 <- [[COEFF]].xxxx:s32, imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK-NEXT:  else(120)
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  endif(121)
// CHECK:       result: success
