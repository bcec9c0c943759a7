// Constant tables of padded structs and three-element vectors that stay in
// memory (a pointer picks one, or a function takes it): the kernel reads
// them at their layout's offsets, padding included.
typedef struct {
  char a;
  int b;
  short c;
} P;
__constant P T[3] = {{1, 0x11111111, -1}, {2, 0x22222222, -2}, {3, 7, 9}};
__constant P U[3] = {{4, 0x33333333, 5}, {5, 0x44444444, -6}, {6, 8, 10}};
__constant int3 V[4] = {(int3)(1, 2, 3), (int3)(4, 5, 6), (int3)(7, 8, 9),
                        (int3)(10, 11, 12)};

__attribute__((noinline)) int third(__constant int3 *v, uint k) {
  return v[k].y * 100 + v[k].z;
}

__kernel void padded(__global const uint *in, __global int *o, uint n) {
  uint g = get_global_id(0);
  if (g >= n)
    return;
  uint x = in[g];
  __constant P *p = (x & 4) ? T : U;
  P e = p[x % 3];
  o[2 * g] = e.a + e.b + e.c * 1000;
  o[2 * g + 1] = third(V, x % 4);
}
