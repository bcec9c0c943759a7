// Shapes the IR clean-ups rewrite: masked shift counts, compare-and-select
// minima and maxima of every width, a switch on one bit, sign extension by
// shifts, narrow division, conversions back and forth, constant shuffles
// with out-of-range mask elements, lane accesses at a variable index and
// invariant lanes inserted in a loop.
__kernel void shapes(__global const int *a, __global const int *b,
                     __global int *out, __global long *lout, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  int x = a[i], y = b[i];
  uint ux = (uint)x, uy = (uint)y;
  __global int *o = out + 16 * i;
  o[0] = x << y;
  o[1] = (int)(ux >> uy);
  o[2] = x > y ? y : x;
  o[3] = (int)(ux < uy ? uy : ux);
  short sx = (short)x, sy = (short)y;
  o[4] = sx < sy ? sy : sx;
  uchar cx = (uchar)x, cy = (uchar)y;
  o[5] = cx > cy ? cy : cx;
  switch (x & 1) {
  case 0:
    o[6] = y + 1;
    break;
  case 1:
    o[6] = y - 1;
    break;
  default:
    o[6] = 77;
  }
  o[7] = (x << 16) >> 16;
  o[8] = (x << 8) >> 8;
  short d = (short)(sy | 1);
  o[9] = (short)(sx / d);
  o[10] = convert_uchar_sat(convert_int((char)x));
  o[11] = (int)convert_uint(convert_int_sat(ux));
  o[12] = convert_short(convert_float(sx));
  int4 v = (int4)(x, y, x ^ y, x + y);
  int4 s = shuffle(v, (uint4)(5, 0xFFFFFFFF, 2, 12));
  int4 t = shuffle2(v, s, (uint4)(9, 30, 7, 0x80000000));
  o[13] = s.x + 3 * s.y + 5 * s.z + 7 * s.w + 11 * t.x + 13 * t.y +
          17 * t.z + 19 * t.w;
  o[14] = v[y & 3];
  int2 acc = (int2)(0, 0);
  for (int k = 0; k < (x & 7); ++k) {
    int2 w = (int2)(k, y * 3);
    acc += w;
  }
  o[15] = acc.x * 1000 + acc.y;
  long lx = ((long)x << 32) ^ (long)(uint)y;
  ulong ulx = (ulong)lx;
  __global long *l = lout + 4 * i;
  l[0] = lx << y;
  l[1] = (long)(ulx >> uy);
  l[2] = lx > (long)y ? (long)y : lx;
  l[3] = (long)(ulx < (ulong)uy ? (ulong)uy : ulx);
}
