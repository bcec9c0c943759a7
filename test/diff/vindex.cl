// Vector elements read and written at a computed index.
__kernel void vindex(__global const float4 *in, __global float4 *o,
                     __global const int8 *iv, __global int *io) {
  size_t i = get_global_id(0);
  float4 v = in[i];
  uint k = (uint)i * 5 + 1;
  v[k & 3] = (float)i;
  float picked = v[(k >> 2) & 3];
  v[(k + 1) & 3] += picked;
  o[i] = v;
  int8 w = iv[i];
  w[(k >> 1) & 7] = -1;
  io[2 * i] = w[k & 7] + w[(k + 3) & 7];
  io[2 * i + 1] = w.s0 + w.s7;
}

// 64-bit lanes take two components each.
__kernel void vindex64(__global const long4 *in, __global long *o) {
  size_t i = get_global_id(0);
  long4 v = in[i];
  uint k = (uint)i * 3 + 2;
  v[k & 3] = -(long)i * 0x100000001l;
  o[2 * i] = v[(k >> 1) & 3];
  o[2 * i + 1] = v.x + v.y + v.z + v.w;
}
