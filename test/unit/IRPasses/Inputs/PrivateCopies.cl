// An initialised private array (a copy from a constant), a zeroed one (a
// fill) and structure copies in and out of global memory.
typedef struct {
  int a;
  float b;
  short c[3];
} S;

kernel void copies(global int *out, global S *sout, global const S *sin,
                   int n) {
  int table[8] = {3, 1, 4, 1, 5, 9, 2, 6};
  int zeros[16] = {0};
  size_t i = get_global_id(0);
  zeros[i & 15] = n;
  S s = sin[i];
  s.a += table[(i + n) & 7];
  s.c[1] = (short)zeros[(i + 1) & 15];
  sout[i] = s;
  out[i] = table[i & 7] * 100 + zeros[i & 15] + s.c[2];
}
