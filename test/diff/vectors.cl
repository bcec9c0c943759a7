// char4 and short2 loads and stores, with element-wise arithmetic that
// wraps in the element's width.
__kernel void vectors(__global const char4 *a, __global char4 *b,
                      __global const short2 *s, __global short2 *t, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  char4 v = a[i];
  b[i] = v.wzyx + (char4)(100, -100, 27, (char)i);
  short2 p = s[i];
  t[i] = (short2)(p.y - p.x, (short)(p.x * 5)) * (short2)(3, -2);
}
