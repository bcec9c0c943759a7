// The exact math built-ins, scalar and float4, bit for bit against the
// device (a subnormal result may come back flushed). The results whose
// zeros may differ in sign go to z: maxmag and minmag of +0 and -0 are
// fmax and fmin of them, which leave the sign open, and the device's fract
// of -0 and -inf is +0 where OpenCL asks for -0.
__kernel void mathexact(__global const float *x, __global const float *y,
                        __global const int *n, __global float *o,
                        __global int *q, __global float *z) {
  size_t i = get_global_id(0), g = get_global_size(0);
  float a = x[i], b = y[i], c = x[(i + 1) % g];
  float ip;
  int e, quo;
  __global float *r = o + 32 * i;
  __global int *s = q + 4 * i;
  r[0] = ceil(a);
  r[1] = floor(a);
  r[2] = trunc(a);
  r[3] = rint(a);
  r[4] = round(a);
  r[5] = fabs(a);
  r[6] = copysign(a, b);
  r[7] = fdim(a, b);
  r[8] = fma(a, b, c);
  r[9] = fmod(a, b);
  z[3 * i] = fract(a, &ip);
  r[11] = ip;
  r[12] = frexp(a, &e);
  s[0] = e;
  r[13] = ldexp(a, n[i]);
  z[3 * i + 1] = maxmag(a, b);
  z[3 * i + 2] = minmag(a, b);
  r[16] = modf(a, &ip);
  r[17] = ip;
  r[18] = nextafter(a, b);
  r[19] = remquo(a, b, &quo);
  s[1] = quo % 128;
  r[20] = nan((uint)n[i] & 0x3fffffu);
  float4 v = (float4)(a, b, -0.5f * a, c);
  float4 w = (float4)(b, a, b, -a);
  vstore4(rint(v), 0, r + 21);
  vstore4(fmod(v, w), 0, r + 25);
  int4 ev;
  float4 m = frexp(v, &ev);
  r[29] = m.x + m.y + m.z + m.w;
  s[2] = ev.x + 3 * ev.y + 5 * ev.z + 7 * ev.w;
  r[30] = ldexp(v, n[i]).w;
  r[31] = round(v).z;
  s[3] = 0;
}
