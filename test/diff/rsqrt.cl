// native_rsqrt and half_rsqrt give the hardware reciprocal square root.
__kernel void rsqrt_native(__global const float *in, __global float *o) {
  size_t i = get_global_id(0);
  o[2 * i] = native_rsqrt(in[i]);
  o[2 * i + 1] = half_rsqrt(in[i]);
}
