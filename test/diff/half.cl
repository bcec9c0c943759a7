// Half arithmetic: a select between a negated product and a sum, a
// loop-carried sum, half4 vectors with a swizzle, a helper taking and
// returning halves, and conversions to float. Contraction is off, so every
// operation rounds to half on both sides.
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
#pragma OPENCL FP_CONTRACT OFF

__attribute__((noinline)) half blend(half a, half b) { return a * b - a; }

__kernel void halfmath(__global const half *a, __global const half *b,
                       __global half4 *v, __global half *o,
                       __global float *f, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  half x = a[i], y = b[i];
  half s = x > y ? -x * y : x + y;
  half acc = 0.0h;
  for (int k = 0; k < 4; ++k)
    acc += (k & 1) ? -s : s * (half)k;
  o[2 * i] = acc - y;
  o[2 * i + 1] = blend(x, s);
  half4 w = v[i];
  v[i] = w.wzyx * (half4)(x) + w;
  f[i] = (float)s * 2.0f;
}
