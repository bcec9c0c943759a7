// Narrow values computed in registers, where they are held extended by
// their sign: logical shifts, indexes into tables, vector compares turned
// into 0 or 1.
__kernel void narrow(__global const uchar *a, __global const int *tab,
                     __global const int4 *v, __global int *o,
                     __global ushort *s, __global int4 *w, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  uchar m = a[i] * a[i];
  ushort u = (ushort)(a[i] * 700);
  short h = (short)(a[i] * 300);
  char c = (char)(a[i] * 3);
  o[5 * i] = tab[u];
  o[5 * i + 1] = (tab + 32768)[h];
  o[5 * i + 2] = (tab + 128)[c];
  o[5 * i + 3] = tab[m];
  o[5 * i + 4] = (char)(a[i] + m) < 0;
  s[2 * i] = (ushort)(u * u) >> 4;
  s[2 * i + 1] = (ushort)(m >> 3) | (ushort)((uchar)(c * c) >> 5) << 8;
  int4 x = v[i];
  w[2 * i] = x == (int4)0 ? (int4)1 : x;
  w[2 * i + 1] = -(x < (int4)(3)) + ((x & 7) > (int4)4);
}
