// A kernel that enqueues children runs on the emulator with its children:
// the launcher places the queue's buffers, constants and per-child tables,
// and after the parent runs every control-stream entry once, in the order
// the entries were reserved, each with the arguments and range its parent
// wrote. A child's constant table names each table, child and word.
// RUN: printf 'kernel parent\nglobal 2\narg 0 buffer int 8 zero\narg 1 buffer int 2 const 7\nprint 0 1\n' > %t.run
// RUN: %vxc -cl-std=CL2.0 --run %t.run %s | FileCheck %s
// RUN: %vxc -cl-std=CL3.0 --run %t.run %s | FileCheck %s
// RUN: printf 'kernel dims\nglobal 1\narg 0 buffer int 2 zero\nprint 0\n' > %t.dims
// RUN: %not %vxc -cl-std=CL2.0 --run %t.dims %s 2>&1 | FileCheck %s --check-prefix=DIMS
// DIMS: vxc: kernel 'dims': control-stream record 0 (child '::KVT::EnqueuedKernel.1'): the child reads its work dimension, which its launch does not carry
// RUN: printf 'kernel says\nglobal 1\narg 0 buffer int 2 zero\nprint 0\n' > %t.says
// RUN: %vxc -cl-std=CL2.0 --run %t.says %s | FileCheck %s --check-prefix=SAYS
// SAYS:      parent 7
// SAYS-NEXT: child 0 of two
// SAYS-NEXT: child 1 of two
// SAYS-NEXT: buffer 0 int 2
// CHECK:      buffer 0 int 8
// CHECK-NEXT: 0
// CHECK-NEXT: 1
// CHECK-NEXT: 2
// CHECK-NEXT: 3
// CHECK-NEXT: 10
// CHECK-NEXT: 11
// CHECK-NEXT: 12
// CHECK-NEXT: 13
// CHECK-NEXT: buffer 1 int 2
// CHECK-NEXT: 0
// CHECK-NEXT: 0
kernel void parent(global int *out, global int *res) {
  size_t i = get_global_id(0);
  res[i] = enqueue_kernel(
      get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(4),
      ^{ out[i * 4 + get_global_id(0)] = (int)(i * 10 + get_global_id(0)); });
}

// No control-stream entry carries the child's work dimension.
kernel void dims(global int *out) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(2),
                 ^{ out[get_global_id(0)] = (int)get_work_dim(); });
}

// A child's printf records name the child's own strings.
kernel void says(global int *out) {
  printf("parent %d\n", 7);
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(2),
                 ^{
                   printf("child %d of %s\n", (int)get_global_id(0), "two");
                   out[get_global_id(0)] = 1;
                 });
}
