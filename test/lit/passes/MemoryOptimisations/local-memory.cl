// Local loads read at their uses ("LoadAlias") must not read after what
// changes the word: here a local store to it. The results equal those of
// the kernel without optimisation.
// RUN: %vxc --run %S/Inputs/local-memory.run %s > %t.opt
// RUN: %vxc -O0 --run %S/Inputs/local-memory.run %s > %t.plain
// RUN: diff %t.plain %t.opt
// RUN: FileCheck %s < %t.opt
// RUN: %vxc --print-module %s | FileCheck %s --check-prefix=IR

// Work-item i reads i + 1 before the store, and the next one's value.
// CHECK:      buffer 0 int 6
// CHECK-NEXT: 103
// CHECK-NEXT: 3
// CHECK-NEXT: 106
// CHECK-NEXT: 5
// CHECK-NEXT: 109
// CHECK-NEXT: 4

// The load read before the store stays a load; the one that nothing
// overwrites becomes an alias.
// IR-LABEL: define {{.*}} void @k(
// IR: [[X:%.*]] = load i32, i32 addrspace(3)*
// IR-NEXT: store i32 100, i32 addrspace(3)*
// IR-NEXT: mul nsw i32 [[X]], 3
// IR: call i32 @llvm.zrc.loadalias.i32.p3i32(

kernel void k(global int *out, local int *l, local int *m) {
  int i = get_local_id(0);
  int n = get_local_size(0);
  l[i] = i + 1;
  m[i] = i + 2;
  barrier(CLK_LOCAL_MEM_FENCE);
  int x = l[i];
  l[i] = 100;
  out[2 * i] = x * 3 + 100;
  out[2 * i + 1] = m[(i + 1) % n] + i;
}
