// A kernel that calls a built-in the target does not offer fails, and vxc
// names the kernel and the built-in as the source wrote it, with the reason,
// after the log's own lines; the other kernels compile.
// RUN: %not %vxc -cl-std=CL2.0 %s 2>&1 | FileCheck %s
// CHECK-DAG: failed kernel: sg
// CHECK-DAG: failed kernel: reduce
// CHECK: error: No lowering for _Z18get_sub_group_sizev
// CHECK: error: kernel 'sg': get_sub_group_size() is not supported (sub-groups are not offered by this target)
// CHECK: error: kernel 'reduce': sub_group_reduce_add(uint) is not supported (sub-groups are not offered by this target)
// CHECK-NOT: kernel 'fine'
// CHECK: result: failure

// Declared here as well: the tables declare sub-group built-ins only where
// the standard offers them, the whole header everywhere.
uint __attribute__((overloadable)) get_sub_group_size(void);
uint __attribute__((overloadable)) sub_group_reduce_add(uint);

__kernel void sg(__global uint *o) { o[get_global_id(0)] = get_sub_group_size(); }

__kernel void reduce(__global uint *o) {
  o[get_global_id(0)] = sub_group_reduce_add(o[get_global_id(0)]);
}

__kernel void fine(__global uint *o) { o[get_global_id(0)] = 1; }
