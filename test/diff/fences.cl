// get_fence and the to_ conversions of generic pointers into each address
// space: the answers come from where the pointer points.
__kernel void fences(__global int *out, __global int *g, __local int *l,
                     uint n) {
  size_t i = get_global_id(0), li = get_local_id(0);
  if (i >= n)
    return;
  // The first work-item of a group points at the first element of local
  // memory, and every work-item at the first of its private memory.
  int p[2];
  p[0] = (int)i * 7;
  g[i] = (int)i * 3;
  l[li] = (int)i * 5;
  for (int k = 0; k < 3; ++k) {
    size_t space = (k + i) % 3;
    int *q = space == 0 ? (int *)(g + i) : space == 1 ? (int *)(l + li) : p;
    __global int *G = to_global(q);
    __local int *L = to_local(q);
    __private int *P = to_private(q);
    __global int *o = out + (i * 3 + k) * 6;
    o[0] = get_fence(q);
    o[1] = get_fence((const int *)q);
    o[2] = G ? *G : -1;
    o[3] = L ? *L : -1;
    o[4] = P ? *P : -1;
    o[5] = (G != 0) + 2 * (L != 0) + 4 * (P != 0);
  }
}

// Conversions of generic pointers whose address space the optimiser can
// see: into their own space they give the pointer, into another one NULL.
__global int *globalOf(int *q) { return to_global(q); }
__local int *localOf(int *q) { return to_local(q); }
__private int *privateOf(int *q) { return to_private(q); }

#define CONVERSIONS(o, q)                                                      \
  do {                                                                         \
    __global int *G = globalOf(q);                                             \
    __local int *L = localOf(q);                                               \
    __private int *P = privateOf(q);                                           \
    (o)[0] = G ? *G : -1;                                                      \
    (o)[1] = L ? *L : -1;                                                      \
    (o)[2] = P ? *P : -1;                                                      \
  } while (0)

__kernel void fences_seen(__global int *out, __global int *g, __local int *l,
                          uint n) {
  size_t i = get_global_id(0), li = get_local_id(0);
  if (i >= n)
    return;
  int p[2];
  p[0] = (int)i * 7;
  g[i] = (int)i * 3;
  l[li] = (int)i * 5;
  __global int *o = out + i * 9;
  CONVERSIONS(o, (int *)(g + i));
  CONVERSIONS(o + 3, (int *)(l + li));
  CONVERSIONS(o + 6, p);
}
