// The trigonometric built-ins and their neighbours on x (and y for the
// two-argument ones), one output buffer per accuracy bound so that each run
// file compares one bound: o4 within 4 ulp, o6 within 5 or 6, o16 within 16,
// exact bit for bit. vxc builds the run's kernel alone (-DVX_ONLY_name).
#pragma OPENCL FP_CONTRACT OFF
#if !defined(VX_ONLY) || defined(VX_ONLY_trig)
__kernel void trig(__global const float *x, __global const float *y,
                   __global float *o4, __global float *o6,
                   __global float *o16, __global float *exact) {
  size_t i = get_global_id(0);
  float a = x[i], b = y[i];
  o4[9 * i] = sin(a);
  o4[9 * i + 1] = cos(a);
  o4[9 * i + 2] = sinpi(a);
  o4[9 * i + 3] = cospi(a);
  o4[9 * i + 4] = asin(a);
  o4[9 * i + 5] = acos(a);
  o4[9 * i + 6] = asinpi(a);
  o4[9 * i + 7] = acospi(a);
  o4[9 * i + 8] = hypot(a, b);
  o6[2 * i] = tan(a);
  o6[2 * i + 1] = tanpi(a);
  o16[i] = erf(a);
  exact[3 * i] = fmax(a, b);
  exact[3 * i + 1] = fmin(a, b);
  exact[3 * i + 2] = remainder(a, b);
}
#endif

// The forms built on atan, and lgamma_r's sign of gamma.
#if !defined(VX_ONLY) || defined(VX_ONLY_trig_atan)
__kernel void trig_atan(__global const float *x, __global const float *y,
                        __global float *o4, __global float *o6,
                        __global int *s) {
  size_t i = get_global_id(0);
  float a = x[i], b = y[i], c;
  o4[2 * i] = sincos(a, &c);
  o4[2 * i + 1] = c;
  o6[4 * i] = atan(a);
  o6[4 * i + 1] = atanpi(a);
  o6[4 * i + 2] = atan2(a, b);
  o6[4 * i + 3] = atan2pi(a, b);
  int sign;
  lgamma_r(a, &sign);
  s[i] = sign;
}
#endif

// The vector forms: each lane is the scalar function.
#if !defined(VX_ONLY) || defined(VX_ONLY_trig4)
__kernel void trig4(__global const float4 *x, __global const float4 *y,
                    __global float4 *o4, __global float4 *o6,
                    __global float4 *exact) {
  size_t i = get_global_id(0);
  float4 a = x[i], b = y[i];
  o4[2 * i] = sinpi(a);
  o4[2 * i + 1] = acos(a);
  o6[2 * i] = tan(a);
  o6[2 * i + 1] = tanpi(a);
  exact[2 * i] = fmax(a, b.x);
  exact[2 * i + 1] = remainder(a, b);
}
#endif
