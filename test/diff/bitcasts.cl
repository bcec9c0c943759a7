// Reinterpretations between vectors of narrow lanes and wider scalars or
// vectors: the lanes' bytes, whatever their sign, make up the wider value.
__kernel void bitcasts(__global const uchar4 *a, __global const short2 *s,
                       __global const char8 *c, __global uint *u,
                       __global float *f, __global ulong *l,
                       __global int2 *v, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  uchar4 x = a[i] + (uchar4)(1, 2, 3, 4);
  u[2 * i] = as_uint(x.wzyx);
  u[2 * i + 1] = as_uint((uchar4)(0, x.y, 0, x.w));
  f[i] = as_float(s[i] & (short2)(0x7fff, (short)0xbfff));
  l[i] = as_ulong(c[i] ^ (char8)(-128));
  v[i] = as_int2(convert_short4(x) - (short4)(100));
}
