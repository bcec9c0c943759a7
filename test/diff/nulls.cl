// NULL differs from the first element of every address space: pointers to
// element 0 or 1, chosen at run time, are tested against NULL, chosen
// against NULL and read through.
__constant int table[4] = {41, 42, 43, 44};

// Eight answers for a pointer P, and for P or NULL chosen by SEL.
#define PLAIN(o, p, sel)                                                       \
  do {                                                                         \
    (o)[0] = (p) != 0;                                                         \
    (o)[1] = (p) == 0;                                                         \
    (o)[2] = !(p);                                                             \
    TYPEOF_P n = (sel) ? (p) : 0;                                              \
    TYPEOF_P m = (sel) ? 0 : (p);                                              \
    (o)[3] = n != 0;                                                           \
    (o)[4] = n ? *n : -1;                                                      \
    (o)[5] = m == 0;                                                           \
    (o)[6] = m ? *m : -1;                                                      \
    (o)[7] = (p) == n;                                                         \
  } while (0)

#define PLAIN_SPACES(o, lp)                                                    \
  do {                                                                         \
    int priv[2];                                                               \
    priv[0] = (int)i * 7;                                                      \
    priv[1] = (int)i * 7 + 1;                                                  \
    uint j = i & 1, sel = (i >> 1) & 1;                                        \
    {                                                                          \
      typedef __global int *TYPEOF_P;                                          \
      PLAIN(o, g + j, sel);                                                    \
    }                                                                          \
    {                                                                          \
      typedef __constant int *TYPEOF_P;                                        \
      PLAIN(o + 8, c + j, sel);                                                \
      PLAIN(o + 16, table + j + k, sel);                                       \
    }                                                                          \
    {                                                                          \
      typedef __local int *TYPEOF_P;                                           \
      PLAIN(o + 24, (lp) + j + k, sel);                                        \
    }                                                                          \
    {                                                                          \
      typedef __private int *TYPEOF_P;                                         \
      PLAIN(o + 32, priv + j + k, sel);                                        \
    }                                                                          \
  } while (0)

// The local argument is the kernel's only local memory: it starts at 0.
__kernel void nulls_arg(__global int *out, __global int *g,
                        __constant int *c, __local int *la, uint k) {
  size_t i = get_global_id(0), li = get_local_id(0);
  la[li] = (int)i * 5;
  barrier(CLK_LOCAL_MEM_FENCE);
  __global int *o = out + i * 40;
  PLAIN_SPACES(o, la);
}

// A static local array at 0.
__kernel void nulls_static(__global int *out, __global int *g,
                           __constant int *c, uint k) {
  __local int l[64];
  size_t i = get_global_id(0), li = get_local_id(0);
  l[li] = (int)i * 5;
  barrier(CLK_LOCAL_MEM_FENCE);
  __global int *o = out + i * 40;
  PLAIN_SPACES(o, l);
}

#if __OPENCL_C_VERSION__ >= 200
__attribute__((noinline)) int same(int *a, int *b) { return a == b; }

// Twenty answers for a generic pointer Q made from P, a pointer of type T
// into the space that TO converts to, and for NULL or Q chosen by SEL.
#define GENERIC(o, T, TO, p, sel)                                              \
  do {                                                                         \
    int *q = (int *)(p);                                                       \
    (o)[0] = q != 0;                                                           \
    (o)[1] = q == 0;                                                           \
    (o)[2] = to_global(q) != 0;                                                \
    (o)[3] = to_local(q) != 0;                                                 \
    (o)[4] = to_private(q) != 0;                                               \
    (o)[5] = get_fence(q);                                                     \
    T back = (T)q;                                                             \
    (o)[6] = back != 0;                                                        \
    (o)[7] = *back;                                                            \
    int *n = (sel) ? q : 0;                                                    \
    (o)[8] = n != 0;                                                           \
    (o)[9] = n ? *n : -1;                                                      \
    (o)[10] = to_global(n) != 0;                                               \
    (o)[11] = to_local(n) != 0;                                                \
    (o)[12] = to_private(n) != 0;                                              \
    T pn = (sel) ? (p) : 0;                                                    \
    int *gn = (int *)pn;                                                       \
    (o)[13] = gn != 0;                                                         \
    (o)[14] = same(gn, q);                                                     \
    T nb = (T)n;                                                               \
    (o)[15] = nb != 0;                                                         \
    (o)[16] = nb ? *nb : -1;                                                   \
    T own = TO(q);                                                             \
    T ownn = TO(n);                                                            \
    (o)[17] = own ? *own : -1;                                                 \
    (o)[18] = ownn ? *ownn : -1;                                               \
    (o)[19] = (n == 0) + 2 * (gn == 0) + 4 * (gn == q) + 8 * (q != gn);        \
  } while (0)

#define GENERIC_SPACES(o, lp)                                                  \
  do {                                                                         \
    int priv[2];                                                               \
    priv[0] = (int)i * 7;                                                      \
    priv[1] = (int)i * 7 + 1;                                                  \
    uint j = i & 1, sel = (i >> 1) & 1;                                        \
    GENERIC(o, __global int *, to_global, g + j + k, sel);                     \
    GENERIC(o + 20, __local int *, to_local, (lp) + j + k, sel);               \
    GENERIC(o + 40, __private int *, to_private, priv + j + k, sel);           \
  } while (0)

__kernel void nulls_generic_arg(__global int *out, __global int *g,
                                __local int *la, uint k) {
  size_t i = get_global_id(0), li = get_local_id(0);
  la[li] = (int)i * 5;
  barrier(CLK_LOCAL_MEM_FENCE);
  __global int *o = out + i * 60;
  GENERIC_SPACES(o, la);
}

__kernel void nulls_generic_static(__global int *out, __global int *g,
                                   uint k) {
  __local int l[64];
  size_t i = get_global_id(0), li = get_local_id(0);
  l[li] = (int)i * 5;
  barrier(CLK_LOCAL_MEM_FENCE);
  __global int *o = out + i * 60;
  GENERIC_SPACES(o, l);
}
#endif
