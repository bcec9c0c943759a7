// 64-bit arithmetic on long and ulong: products, sums, shifts, quotients and
// remainders, compares. x spans all 64 bits; y, the divisor, 32. Wrapping
// results are computed on ulong, where they are defined.
__kernel void int64(__global const long *a, __global const long *b,
                    __global long *out, __global ulong *uout, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  ulong ux = ((ulong)a[i] << 32) ^ (ulong)b[i];
  long x = (long)ux, y = b[i];
  ulong uy = (ulong)y;
  uint s = (uint)a[i] & 63;
  bool plain = y != 0 && !(x == LONG_MIN && y == -1);
  __global long *o = out + 8 * i;
  o[0] = (long)(ux * uy);
  o[1] = plain ? x / y : 0;
  o[2] = plain ? x % y : 0;
  o[3] = x >> s;
  o[4] = (long)(ux + uy * 3);
  o[5] = (long)(ux - (ulong)a[i]);
  o[6] = (x < y) | (x <= y) << 1 | (x > (long)uy) << 2 | (x == y) << 3 |
         (ux < uy) << 4 | (ux >= uy) << 5 | (ux != uy) << 6;
  o[7] = (long)((ulong)(x > y ? x : y) - (ulong)((x < y ? x : y) / 2));
  __global ulong *u = uout + 4 * i;
  u[0] = ux >> s;
  u[1] = ux << s;
  u[2] = ux / (uy | 1);
  u[3] = ux % (uy | 1);
}
