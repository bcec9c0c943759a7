// A device reads whatever private or local memory held before: a kernel
// that uses elements it never wrote stops on the emulator with the record,
// the component and the work-item, unless told to warn. Copies carry the
// unwritten state, so the run stops where the value is used: here, the
// store to the output.
// RUN: %not %vxc --run %S/Inputs/unwritten-private.run %s 2>&1 | FileCheck %s --check-prefix=PRIVATE
// PRIVATE: vxc: kernel 'private_hole': work-item (1, 0, 0): record {{[0-9]+}} (opcode 187) reads r{{[0-9]+}}.{{[xyzw]}}, which nothing wrote
// RUN: %vxc --warn-unwritten --run %S/Inputs/unwritten-private.run %s 2>&1 | FileCheck %s --check-prefix=WARN
// WARN: vxc: kernel 'private_hole': warning: work-item (1, 0, 0): record {{[0-9]+}} (opcode 187) reads r
// WARN: buffer 0 int 4
// WARN-NEXT: 7
// WARN-NEXT: 0
// RUN: %not %vxc --run %S/Inputs/unwritten-local.run %s 2>&1 | FileCheck %s --check-prefix=LOCAL
// LOCAL: vxc: kernel 'local_hole': work-item (4, 0, 0): record {{[0-9]+}} (opcode 187) reads r{{[0-9]+}}.{{[xyzw]}}, which nothing wrote

__kernel void private_hole(__global int *o) {
  int t[4];
  size_t k = get_global_id(0);
  t[0] = 7;
  o[k] = t[k % 4];
}

// Work-item 0 leaves its element unwritten; work-item 4 reads it.
__kernel void local_hole(__global int *o, __local int *l) {
  size_t k = get_local_id(0);
  if (k != 0)
    l[k] = (int)k;
  o[k] = l[(k + 4) % 8];
}
