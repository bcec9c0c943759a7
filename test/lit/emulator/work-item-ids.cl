// Work-item built-ins on the emulator over a 3-D range with a global offset
// and short last groups, in both dispatch modes: mode 1 packs local ids Y
// and Z in one input, mode 2 decodes them from the flat local index.
// RUN: %vxc --run %S/Inputs/work-item-ids.run %s | FileCheck %s
// RUN: %vxc --span-tasks --run %S/Inputs/work-item-ids.run %s | FileCheck %s

__kernel void ids3(__global uint *out) {
  uint x = get_global_id(0) - get_global_offset(0), y = get_global_id(1),
       z = get_global_id(2) - get_global_offset(2);
  out[(z * get_global_size(1) + y) * get_global_size(0) + x] =
      get_local_id(2) * 100 + get_local_id(1) * 10 + get_local_id(0) +
      get_group_id(2) * 100000 + get_num_groups(1) * 1000000 +
      get_work_dim() * 10000000 + get_local_size(1) * 1000 +
      get_group_id(0) * 100000000;
}

// global (3, 3, 2), local (2, 2, 1): two groups in X and Y, the second of
// each one work-item wide. Value: 1e8 gx + 3e7 (work dim) + 2e6 (groups Y)
// + 2e3 (local size Y) + 1e5 gz + 100 lz + 10 ly + lx.
// CHECK:      buffer 0 uint 18
// CHECK-NEXT: 32002000
// CHECK-NEXT: 32002001
// CHECK-NEXT: 132002000
// CHECK-NEXT: 32002010
// CHECK-NEXT: 32002011
// CHECK-NEXT: 132002010
// CHECK-NEXT: 32002000
// CHECK-NEXT: 32002001
// CHECK-NEXT: 132002000
// CHECK-NEXT: 32102000
// CHECK-NEXT: 32102001
// CHECK-NEXT: 132102000
// CHECK-NEXT: 32102010
// CHECK-NEXT: 32102011
// CHECK-NEXT: 132102010
// CHECK-NEXT: 32102000
// CHECK-NEXT: 32102001
// CHECK-NEXT: 132102000
// CHECK-NOT:  {{.}}
