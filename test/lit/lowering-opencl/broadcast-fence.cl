// A broadcast from a 3-D local id ands three compares; 64-bit values take
// both words of the entry. The work-item fence of OpenCL C 2.0 maps its
// flags to fences.
// RUN: %vxc -cl-std=CL2.0 %s | FileCheck %s

__kernel __attribute__((reqd_work_group_size(4, 4, 2))) void
from3d(__global long *p) {
  size_t g = get_global_id(0);
  p[g] = work_group_broadcast(p[g], 1, 2, 1) + get_local_id(1) +
         get_local_id(2);
}

__kernel void fence(__global int *p) {
  p[0] = 1;
  atomic_work_item_fence(CLK_GLOBAL_MEM_FENCE | CLK_LOCAL_MEM_FENCE,
                         memory_order_release, memory_scope_work_group);
  p[1] = 2;
}

// CHECK-LABEL: kernel fence
// CHECK:       store(187)
// CHECK-NEXT:  fence.global(199) type=
// CHECK-NEXT:  fence.local(197) type=
// CHECK-NOT:   fence
// CHECK:       store(187)

// CHECK-LABEL: kernel from3d
// CHECK:       mul(4) r[[I:[0-9]+]].x___:u32 <- imm(0x00000002).xxxx:u32, [[PHASE:r[0-9]+]].xxxx:s32
// CHECK-NEXT:  eq(52) [[T0:r[0-9]+]].x___:u32 <- rt17_0.xxxx:u32, {{.*}}
// CHECK-NEXT:  eq(52) [[T1:r[0-9]+]].x___:u32 <- [[LY:r[0-9a-z_]+]].{{[xyzw]+}}:u32, {{.*}}
// CHECK-NEXT:  and(62) [[T0]].x___ <- [[T0]].xxxx, [[T1]].xxxx
// CHECK-NEXT:  eq(52) [[T2:r[0-9]+]].x___:u32 <- [[LZ:r[0-9a-z_]+]].{{[xyzw]+}}:u32, {{.*}}
// CHECK-NEXT:  and(62) [[T0]].x___ <- [[T0]].xxxx, [[T2]].xxxx
// CHECK-NEXT:  if(148) <- [[T0]].xxxx:u32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I]]*1].x___:s32 <- [[V:r[0-9]+]].xxxx:s32
// CHECK-NEXT:  mov(158) mem0@q2[idx[[I]]*1]._y__:s32 <- [[V]].yyyy:s32
// CHECK-NEXT:  endif(121)
// CHECK-NEXT:  fence.global(199)
// CHECK-NEXT:  mov(158) [[R:r[0-9]+]].x___:s32 <- mem0@q2[idx[[I]]*1].xxxx:s32
// CHECK-NEXT:  mov(158) [[R]]._y__:s32 <- mem0@q2[idx[[I]]*1].yyyy:s32
// CHECK-NEXT:  select(56) [[PHASE]].x___:s32 <- [[PHASE]].xxxx:s32, imm(0x00000000).xxxx:u32, imm(0x00000001).xxxx:u32
// CHECK:       result: success
