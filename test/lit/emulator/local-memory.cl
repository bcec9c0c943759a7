// __local arguments on the emulator: two local buffers of a group stay
// apart, and their sizes come in bytes from the run file.
// RUN: %vxc --run %S/Inputs/local-copy.run %s | FileCheck %s --check-prefix=COPY
// A tree reduction that meets at barriers: groups of one work-item, of four
// (one slot), and of 64 and 33 (two slots that meet at the coefficient
// barrier; 33 leaves the last work-item out of the tree).
// RUN: %vxc --run %S/Inputs/reduce-1.run %s | FileCheck %s --check-prefix=ONE
// RUN: sed 's/^local 1$/local 4/' %S/Inputs/reduce-1.run > %t.run
// RUN: %vxc --run %t.run %s | FileCheck %s --check-prefix=FOUR
// RUN: %vxc --run %S/Inputs/reduce-64.run %s | FileCheck %s --check-prefix=SIXTYFOUR
// RUN: sed 's/^local 64$/local 33/; s/^global 128$/global 66/' %S/Inputs/reduce-64.run > %t33.run
// RUN: %vxc --run %t33.run %s | FileCheck %s --check-prefix=THIRTYTHREE

__kernel void lcopy(__global const int *in, __global int *out,
                    __local int *a, __local int *b) {
  size_t l = get_local_id(0), g = get_global_id(0);
  a[l] = in[g];
  b[l] = in[g] * 2;
  out[g] = a[l] + b[l];
}

__kernel void reduce(__global const int *in, __global int *out,
                     __local int *tmp) {
  size_t l = get_local_id(0), n = get_local_size(0);
  tmp[l] = in[get_global_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
  for (size_t s = n / 2; s > 0; s /= 2) {
    if (l < s)
      tmp[l] += tmp[l + s];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  if (l == 0)
    out[get_group_id(0)] = tmp[0];
}

// COPY:      buffer 1 int 6
// COPY-NEXT: 3
// COPY-NEXT: 6
// COPY-NEXT: 9
// COPY-NEXT: 12
// COPY-NEXT: 15
// COPY-NEXT: 18
// COPY-NOT:  {{.}}

// ONE:      buffer 1 int 4
// ONE-NEXT: 1
// ONE-NEXT: 2
// ONE-NEXT: 3
// ONE-NEXT: 4
// ONE-NOT:  {{.}}

// FOUR:      buffer 1 int 4
// FOUR-NEXT: 10
// FOUR-NEXT: 0
// FOUR-NEXT: 0
// FOUR-NEXT: 0
// FOUR-NOT:  {{.}}

// 1 + ... + 64 and 65 + ... + 128.
// SIXTYFOUR:      buffer 1 int 2
// SIXTYFOUR-NEXT: 2080
// SIXTYFOUR-NEXT: 6176
// SIXTYFOUR-NOT:  {{.}}

// 1 + ... + 32 and 34 + ... + 65.
// THIRTYTHREE:      buffer 1 int 2
// THIRTYTHREE-NEXT: 528
// THIRTYTHREE-NEXT: 1584
// THIRTYTHREE-NOT:  {{.}}
