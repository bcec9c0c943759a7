// Generic pointers: one helper called with global, local and private
// memory, and a private array of generic pointers into the three.
__attribute__((noinline)) int bump(int *p, size_t i, int by) {
  p[i] += by;
  return p[i] * 2;
}

__kernel void generics(__global int *g, __global int *out) {
  __local int l[64];
  int priv[4];
  size_t lid = get_local_id(0), i = get_global_id(0);
  l[lid] = (int)i * 10;
  for (int k = 0; k < 4; ++k)
    priv[k] = (int)i + k * 100;
  barrier(CLK_LOCAL_MEM_FENCE);
  int a = bump(g, i, 3);
  int b = bump(l, lid, 5);
  int c = bump(priv, i % 4, 7);
  int *ptrs[3] = {g + i, l + lid, priv + i % 4};
  int s = 0;
  for (int k = 0; k < 3; ++k)
    s += *ptrs[(k + i) % 3] * (k + 1);
  out[i * 4] = a;
  out[i * 4 + 1] = b;
  out[i * 4 + 2] = c;
  out[i * 4 + 3] = s;
}
