// The math built-ins of the hardware opcodes and tgamma and lgamma, within
// their bounds of the device's results (a float tolerance for both sides).
__kernel void mathulp(__global const float *x, __global float *o) {
  size_t i = get_global_id(0);
  float a = x[i], p = fabs(a), c;
  __global float *r = o + 16 * i;
  r[0] = sqrt(p);
  r[1] = rsqrt(p);
  r[2] = exp2(a * 0.125f);
  r[3] = log2(p);
  r[4] = atan(a);
  r[5] = sincos(a, &c);
  r[6] = c;
  r[7] = tgamma(a * 0.03f + 0.7f);
  r[8] = tgamma(-fabs(a) * 0.02f - 0.05f);
  r[9] = lgamma(p * 0.03f + 3.5f);
  r[10] = lgamma(p * 1e6f + 40.0f);
  float4 v = (float4)(p, p + 1.0f, 2.0f * p, p * 0.5f);
  vstore4(sqrt(v) + rsqrt(v + 1.0f), 0, r + 11);
  r[15] = tgamma(v).y + lgamma(v + 3.0f).z;
}
