// A kernel that enqueues a child runs on the emulator as far as the
// compiled record lets the launcher play the driver: the queue's buffers and
// constants are placed, and a per-child table the record gives no register
// ranges for stops the run with a message instead of wrong results.
// RUN: printf 'kernel parent\nglobal 2\narg 0 buffer int 8 zero\narg 1 buffer int 2 const 7\nprint 1\n' > %t.run
// RUN: %not %vxc -cl-std=CL2.0 --run %t.run %s 2>&1 | FileCheck %s
// RUN: %not %vxc -cl-std=CL3.0 --run %t.run %s 2>&1 | FileCheck %s
// CHECK: vxc: kernel 'parent': constant-table entry of a per-child table, but the kernel record gives no register ranges of the enqueue tables
kernel void parent(global int *out, global int *res) {
  size_t i = get_global_id(0);
  res[i] = enqueue_kernel(
      get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(4),
      ^{ out[i * 4 + get_global_id(0)] = (int)(i * 10 + get_global_id(0)); });
}
