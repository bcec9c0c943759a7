// Conversions with saturation and explicit rounding. f holds values near
// zero (rounding matters), g large ones (saturation matters), i integers
// beyond float's 24 bits. intfloat.cl rounds integers up and down.
__kernel void convert(__global const float *f, __global const float *g,
                      __global const int *i, __global int *oi,
                      __global uchar *ouc, __global float *of,
                      __global short *os, __global char *oc, uint n) {
  size_t k = get_global_id(0);
  if (k >= n)
    return;
  oi[4 * k] = convert_int_sat_rtn(f[k]);
  oi[4 * k + 1] = convert_int_sat_rtn(g[k]);
  oi[4 * k + 2] = convert_int_sat_rtp(g[k]);
  oi[4 * k + 3] = convert_int_rte(f[k]);
  ouc[2 * k] = convert_uchar_sat(i[k] >> 22);
  ouc[2 * k + 1] = convert_uchar_sat_rte(f[k]);
  of[3 * k] = convert_float_rtz(i[k]);
  of[3 * k + 1] = convert_float_rtz((uint)i[k]);
  of[3 * k + 2] = convert_float_rtn((uint)i[k]);
  os[2 * k] = convert_short_sat(f[k] * 1000.0f);
  os[2 * k + 1] = convert_short_sat(g[k]);
  oc[k] = convert_char_sat_rtz(f[k]);
}
