// Standard intrinsics that clang and LLVM's pipeline make from OpenCL C.
__kernel void roundings(__global const float *in, __global float *o) {
  size_t i = get_global_id(0);
  float x = in[i];
  __global float *r = o + 8 * i;
  r[0] = __builtin_truncf(x);
  r[1] = __builtin_roundf(x);
  r[2] = __builtin_rintf(x);
  r[3] = __builtin_nearbyintf(x);
  r[4] = __builtin_floorf(x);
  r[5] = __builtin_ceilf(x);
  r[6] = __builtin_copysignf(1.5f, x);
  r[7] = __builtin_fabsf(x);
}

__kernel void bits(__global const ulong *in, __global ulong *o) {
  size_t i = get_global_id(0);
  ulong x = in[i];
  __global ulong *r = o + 8 * i;
  r[0] = __builtin_bitreverse8((uchar)x);
  r[1] = __builtin_bitreverse16((ushort)x);
  r[2] = __builtin_bitreverse32((uint)x);
  r[3] = __builtin_bitreverse64(x);
  r[4] = __builtin_popcountl(x);
  r[5] = x ? __builtin_clzl(x) : 64;
  r[6] = x ? __builtin_ctzl(x) : 64;
  r[7] = __builtin_popcount((uint)x) + __builtin_popcount((ushort)x);
}

__kernel void vectors(__global const float4 *in, __global float4 *o,
                      __global const uint4 *u, __global uint4 *uo) {
  size_t i = get_global_id(0);
  float4 x = in[i];
  o[2 * i] = __builtin_elementwise_abs(x);
  o[2 * i + 1] = __builtin_elementwise_ceil(x) + __builtin_elementwise_floor(x) +
                 __builtin_elementwise_trunc(x) + __builtin_elementwise_roundeven(x);
  uint4 v = u[i];
  uo[3 * i] = (uint4)(__builtin_popcount(v.x), __builtin_popcount(v.y),
                      __builtin_popcount(v.z), __builtin_popcount(v.w));
  uo[3 * i + 1] = (uint4)(__builtin_clz(v.x | 1), __builtin_clz(v.y | 1),
                          __builtin_clz(v.z | 1), __builtin_clz(v.w | 1));
  uo[3 * i + 2] = (uint4)(__builtin_ctz(v.x | 8), __builtin_ctz(v.y | 4),
                          __builtin_ctz(v.z | 2), __builtin_ctz(v.w | 1));
}
