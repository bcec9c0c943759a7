// A private array with an initialiser, written and read at indices only
// known at run time.
__kernel void lookup(__global const int *in, __global int *out, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  int tab[12] = {3, -1, 4, 1, -5, 9, 2, -6, 5, 3, -5, 8};
  int v = in[i];
  uint j = (uint)(v & 0x7fffffff) % 12;
  tab[(j + 5) % 12] += v;
  int s = 0;
  for (uint q = 0; q <= j; ++q)
    s += tab[(q * 7 + i) % 12] * (int)(q + 1);
  out[2 * i] = tab[j];
  out[2 * i + 1] = s;
}
