// Loops that LLVM's optimisers close into formulas over integers of widths
// the registers lack (i33 for a sum of squares of ints, i17 of shorts, i9
// of uchars): the formulas must give what the loops give, wrapping where
// unsigned sums wrap.

// As the debug-information fixture has it.
__kernel void phis(__global int *out, int n) {
  int acc = 0;
  for (int k = 0; k < n; ++k)
    acc += k * k;
  out[0] = acc;
}

__kernel void widths(__global const int *in, __global int *sq,
                     __global uint *tri, __global short *ssq,
                     __global int *steps, __global uint *cubes,
                     __global uchar *bytes) {
  size_t i = get_global_id(0);
  int m = in[i];
  int acc = 0;
  for (int k = 0; k < m; ++k)
    acc += k * k;
  sq[i] = acc;

  uint u = (uint)abs(m) * 97u, t = 0;
  for (uint k = 0; k < u; ++k)
    t += k * 3u + 1u;
  tri[i] = t;

  short s = 0;
  for (short k = 0; k < (short)(m / 8); ++k)
    s += k * k;
  ssq[i] = s;

  int st = 0;
  for (int k = m - 700; k < m; k += 3)
    st += k;
  steps[i] = st;

  uint c = 0;
  for (uint k = 0; k < (uint)abs(m); ++k)
    c += k * k * k;
  cubes[i] = c;

  uchar b = 0;
  for (uchar k = 0; k < (uchar)m; ++k)
    b += k;
  bytes[i] = b;
}
