// __local arguments on the emulator: two local buffers of a group stay
// apart, and their sizes come in bytes from the run file.
// RUN: %vxc --run %S/Inputs/local-copy.run %s | FileCheck %s --check-prefix=COPY
// A kernel that meets at barriers runs while every group is one work-item;
// larger groups need lockstep slots and are refused, not run wrongly.
// RUN: %vxc --run %S/Inputs/reduce-1.run %s | FileCheck %s --check-prefix=ONE
// RUN: sed 's/^local 1$/local 4/' %S/Inputs/reduce-1.run > %t.run
// RUN: %not %vxc --run %t.run %s 2>&1 | FileCheck %s --check-prefix=REFUSED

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

// REFUSED: vxc: kernel 'reduce': the kernel meets at barriers
