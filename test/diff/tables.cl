// Storage the compiler lays out in components: 64-bit and vector constant
// tables, narrow __local arguments next to wide ones, and a pointer that
// picks one of two private arrays.
__constant long wide[3] = {0x123456789abcL, -5L, 0x7fffffffffffffffL};
__constant ulong2 pairs[3] = {(ulong2)(1, 2), (ulong2)(0x123456789aUL, 4),
                              (ulong2)(5, 0xffffffffffffUL)};
__constant float3 points[3] = {(float3)(1.5f, 2, 3), (float3)(4, 5, 6),
                               (float3)(7, 8, 9.25f)};

__kernel void tables(__global const uint *in, __global long *q,
                     __global float *f, __global int *o, __local uchar *a,
                     __local short2 *b, __local int *c, uint n) {
  uint l = get_local_id(0), g = get_global_id(0);
  uint v = in[g];
  a[l] = (uchar)(v * 7);
  b[l] = (short2)((short)v, (short)-l);
  c[l] = -1;
  barrier(CLK_LOCAL_MEM_FENCE);
  if (g >= n)
    return;
  ulong2 p = pairs[(v + 1) % 3];
  q[3 * g] = wide[v % 3];
  q[3 * g + 1] = (long)p.x;
  q[3 * g + 2] = (long)p.y;
  float3 w = points[(v + 2) % 3];
  f[3 * g] = w.x;
  f[3 * g + 1] = w.y;
  f[3 * g + 2] = w.z;
  int x[2] = {1, 2}, y[2] = {3, 4};
  int *pick = (v & 2) ? x : y;
  pick[v & 1] = 100;
  o[2 * g] = x[0] + x[1] * 10 + y[0] * 1000 + y[1] * 10000;
  o[2 * g + 1] = a[l] + b[l].x * 1000 + b[l].y * 100000 + c[l];
}
