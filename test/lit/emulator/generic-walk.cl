// A generic pointer stepped in a loop over a local array (OpenCL C 2.0):
// after inlining, the loop's PHI and GEP cycle is known to address local
// memory only and walks the array directly.
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/generic-walk.run %s | FileCheck %s

uint sum_words(const uint *p, uint n) {
  uint s = 0;
  for (uint j = 0; j < n; j++)
    s += *p++ * (j + 1);
  return s;
}

__kernel void k(__global const uint *in, __global uint *out) {
  __local uint buf[64];
  size_t l = get_local_id(0), g = get_global_id(0), n = get_local_size(0);
  buf[l] = in[g];
  barrier(CLK_LOCAL_MEM_FENCE);
  uint k = (uint)(n - l < 4 ? n - l : 4);
  out[g] = sum_words(buf + l, k);
}

// CHECK: buffer 1 uint 8
// CHECK-NEXT: 30
// CHECK-NEXT: 20
// CHECK-NEXT: 11
// CHECK-NEXT: 4
// CHECK-NEXT: 70
// CHECK-NEXT: 44
// CHECK-NEXT: 23
// CHECK-NEXT: 8
