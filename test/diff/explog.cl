// The exponential, logarithm and power built-ins on the same inputs, within
// their bounds of the device's results (a float tolerance for both sides).
__kernel void explog(__global const float *x, __global const float *y,
                     __global const int *n, __global float *o) {
  size_t i = get_global_id(0);
  float a = x[i], b = y[i], p = fabs(a);
  int k = n[i];
  __global float *r = o + 16 * i;
  r[0] = exp(a);
  r[1] = exp10(a * 0.4f);
  r[2] = log(p);
  r[3] = log10(p);
  r[4] = pow(a, b);
  r[5] = powr(p, b);
  r[6] = pown(a, k % 40);
  r[7] = rootn(a, k % 7);
  r[8] = cbrt(a);
  r[9] = log1p(a);
  r[10] = expm1(a);
  r[11] = logb(a);
  r[12] = (float)ilogb(a);
  float4 v = (float4)(a, b, p, a * 0.5f);
  float4 e = exp(v) + log1p(fabs(v));
  vstore2(e.xw, 0, r + 13);
  r[15] = pow(v, v.yxwz).z;
}
