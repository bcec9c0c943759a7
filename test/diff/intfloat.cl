// Integers to float rounded up and down, both signed and unsigned; i holds
// values beyond float's 24 bits, where the rounding shows.
__kernel void intfloat(__global const int *i, __global float *o, uint n) {
  size_t k = get_global_id(0);
  if (k >= n)
    return;
  int v = i[k];
  o[4 * k] = convert_float_rtp(v);
  o[4 * k + 1] = convert_float_rtn(v);
  o[4 * k + 2] = convert_float_rtp((uint)v);
  o[4 * k + 3] = convert_float_rtn((uint)v);
}
