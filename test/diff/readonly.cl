// Kernels whose read-only global pointers no written argument may alias
// (its element type differs, or the pointers are restrict). Each kernel
// reads its first read-only argument before anything else, so the entry
// block starts with a use that the first argument's rewrite replaces.
__kernel void ro2(__global const int *a, __global const int *b,
                  __global float *c) {
  int a0 = a[0];
  size_t i = get_global_id(0);
  c[i] = (float)(a0 + a[i] + b[i]);
}

__kernel void ro3(__global const int *restrict a,
                  __global const float *restrict b,
                  __global const short *restrict c,
                  __global float *restrict d) {
  int a0 = a[0];
  size_t i = get_global_id(0);
  d[i] = (float)(a[i] - a0) * b[i] - (float)c[(i * 7) % 64];
}

__kernel void ro8(__global const int *a0, __global const uint *a1,
                  __global const short *restrict a2,
                  __global const ushort *a3,
                  __global const char *restrict a4, __global const uchar *a5,
                  __global const float *restrict a6,
                  __global const int4 *a7, __global long *out) {
  long first = a0[0];
  size_t i = get_global_id(0);
  int4 v = a7[i % 16];
  long s = (long)a0[i] * 3 + a1[i] + a2[i] - a3[(i + 5) % 64] + a4[i] * a5[i];
  s += (long)a6[i] + v.x - v.y + v.z * v.w;
  out[i] = s - first;
}
