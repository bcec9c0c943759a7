// Real clang-14 kernels that enqueue children compile whole: every child
// is a kernel record of its own, generated first and handed off once; the
// output is the same on every run. An enqueue that waits on an event, and a
// marker, fail their kernels by name, and only those.
// RUN: %not %vxc -cl-std=CL2.0 %s > %t.1 2>/dev/null
// RUN: %not %vxc -cl-std=CL2.0 %s > %t.2 2>/dev/null
// RUN: cmp %t.1 %t.2
// RUN: FileCheck %s < %t.1
// RUN: grep -c "^hand-off" %t.1 | FileCheck %s --check-prefix=ONCE
// RUN: %not %vxc -cl-std=CL2.0 -O0 %s 2>&1 | FileCheck %s --check-prefix=O0
// RUN: FileCheck %s --check-prefix=TABLES < %t.1

kernel void parent(global int *out, int n) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                 ndrange_1D(100, 32),
                 ^{ out[get_global_id(0)] = n + (int)get_global_id(0); });
}

kernel void scratch(global int *out, int n) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL,
                 ndrange_1D(64, 64),
                 ^(local void *p) {
                   ((local int *)p)[get_local_id(0)] = n;
                   barrier(CLK_LOCAL_MEM_FENCE);
                   out[get_global_id(0)] = ((local int *)p)[63 - get_local_id(0)];
                 },
                 256u);
}

kernel void waits(global int *out, clk_event_t e) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                 ndrange_1D(8), 1, &e, 0, ^{ out[0] = 1; });
}

kernel void marker(global int *out, clk_event_t e) {
  clk_event_t m;
  out[0] = enqueue_marker(get_default_queue(), 1, &e, &m);
}

// CHECK: kernels: 6
// CHECK-NEXT: module kernels: 4 (parent, scratch, waits, marker)
// CHECK: kernel ::KVT::EnqueuedKernel{{$}}
// CHECK: hand-off ::KVT::EnqueuedKernel: result 0
// CHECK: kernel ::KVT::EnqueuedKernel.1
// CHECK: hand-off ::KVT::EnqueuedKernel.1: result 0
// CHECK: kernel parent
// CHECK: hand-off parent: result 0
// CHECK: kernel scratch
// CHECK: hand-off scratch: result 0
// CHECK: failed kernel: waits
// CHECK-NEXT: failed kernel: marker
// CHECK-DAG: error: Events are not built: the enqueue_kernel call ({{.*}}) in waits has a wait list or asks for an event
// CHECK-DAG: error: Events are not built: the enqueue_marker call in marker would neither wait nor set its event
// CHECK-NOT: hand-off
// CHECK: result: failure

// Two children and two parents, each handed off once.
// ONCE: {{^}}4{{$}}

// O0: hand-off parent: result 0
// O0: hand-off scratch: result 0
// O0: failed kernel: waits
// O0: failed kernel: marker

// Each parent reads its own child's row of every per-child table, both
// words of each address: the constant table names child, table and word.
// TABLES-LABEL: kernel parent
// TABLES:      mov(158) [[E:r[0-9]+]].x___:s32 <- c0@q3*2.xxxx:s32
// TABLES-NEXT: mov(158) [[E]]._y__:s32 <- c0@q3*2.yyyy:s32
// TABLES:      hand-off parent: result 0
// TABLES:      kind 14 (child range) a=0 b=0 c=0
// TABLES-NEXT: kind 14 (child range) a=0 b=0 c=1
// TABLES-NEXT: kind 14 (child range) a=0 b=1 c=0
// TABLES-NEXT: kind 14 (child range) a=0 b=1 c=1
// TABLES-NEXT: kind 14 (child range) a=0 b=2 c=0
// TABLES-NEXT: kind 14 (child range) a=0 b=2 c=1
// TABLES-NEXT: kind 14 (child range) a=0 b=3 c=0
// TABLES-NEXT: kind 14 (child range) a=0 b=4 c=0
// TABLES-NEXT: kind 14 (child range) a=0 b=5 c=0
// TABLES-NEXT: kind 14 (child range) a=0 b=6 c=0
// TABLES-LABEL: kernel scratch
// TABLES:      mov(158) [[F:r[0-9]+]].x___:s32 <- c0@q3*2.zzzz:s32
// TABLES-NEXT: mov(158) [[F]]._y__:s32 <- c0@q3*2.wwww:s32
// TABLES:      hand-off scratch: result 0
// TABLES:      kind 14 (child range) a=1 b=0 c=0
// TABLES-NEXT: kind 14 (child range) a=1 b=0 c=1
// TABLES:      kind 14 (child range) a=1 b=6 c=0
