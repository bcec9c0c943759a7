// Every relational built-in on float and on half at every width, laid out
// as in integer.cl: lane k of input element i of width W is a[W * i + k],
// slot s at width index w holds result i at (s * 6 + w) * 16 * n + W * i.
// Slots of r (int for float, short for half; a scalar test's 1 stored as
// is): 0 isequal, 1 isnotequal, 2 isgreater, 3 isgreaterequal, 4 isless,
// 5 islessequal, 6 islessgreater, 7 isfinite, 8 isinf, 9 isnan,
// 10 isnormal, 11 isordered, 12 isunordered, 13 signbit. Slots of o:
// 0 bitselect, 1 select by signed c, 2 select by unsigned c, then from
// slot 18 shuffle and from 34 shuffle2, input width 2, 4, 8, 16 times mask
// width 2, 4, 8, 16. The device has no half, so the half kernel is
// compared with its host reference.
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

#define VX_LD(T, p) (p)[i]
#define VX_LD2(T, p) ((global T##2 *)(p))[i]
#define VX_LD3(T, p) ((T##3)((p)[3 * i], (p)[3 * i + 1], (p)[3 * i + 2]))
#define VX_LD4(T, p) ((global T##4 *)(p))[i]
#define VX_LD8(T, p) ((global T##8 *)(p))[i]
#define VX_LD16(T, p) ((global T##16 *)(p))[i]
#define VX_ST(T, v, p) ((p)[i] = (v))
#define VX_ST2(T, v, p) (((global T##2 *)(p))[i] = (v))
#define VX_ST3(T, v, p)                                                        \
  {                                                                            \
    T##3 t3 = (v);                                                             \
    global T *p3 = (global T *)(p) + 3 * i;                                    \
    p3[0] = t3.x;                                                              \
    p3[1] = t3.y;                                                              \
    p3[2] = t3.z;                                                              \
  }
#define VX_ST4(T, v, p) (((global T##4 *)(p))[i] = (v))
#define VX_ST8(T, v, p) (((global T##8 *)(p))[i] = (v))
#define VX_ST16(T, v, p) (((global T##16 *)(p))[i] = (v))

#define VX_SLOT(p, s, w) ((p) + ((s) * 6 + (w)) * S)

// One width: T the floating type, I and U the signed and unsigned integers
// of its size, W the suffix ("" for scalars), K the width index.
#define VX_WIDTH(T, I, U, W, K)                                                \
  {                                                                            \
    T##W x = VX_LD##W(T, a), y = VX_LD##W(T, b);                               \
    I##W sc = VX_LD##W(I, (global const I *)c);                                \
    U##W uc = VX_LD##W(U, c);                                                  \
    VX_ST##W(I, isequal(x, y), VX_SLOT(r, 0, K));                              \
    VX_ST##W(I, isnotequal(x, y), VX_SLOT(r, 1, K));                           \
    VX_ST##W(I, isgreater(x, y), VX_SLOT(r, 2, K));                            \
    VX_ST##W(I, isgreaterequal(x, y), VX_SLOT(r, 3, K));                       \
    VX_ST##W(I, isless(x, y), VX_SLOT(r, 4, K));                               \
    VX_ST##W(I, islessequal(x, y), VX_SLOT(r, 5, K));                          \
    VX_ST##W(I, islessgreater(x, y), VX_SLOT(r, 6, K));                        \
    VX_ST##W(I, isfinite(x), VX_SLOT(r, 7, K));                                \
    VX_ST##W(I, isinf(x), VX_SLOT(r, 8, K));                                   \
    VX_ST##W(I, isnan(x), VX_SLOT(r, 9, K));                                   \
    VX_ST##W(I, isnormal(x), VX_SLOT(r, 10, K));                               \
    VX_ST##W(I, isordered(x, y), VX_SLOT(r, 11, K));                           \
    VX_ST##W(I, isunordered(x, y), VX_SLOT(r, 12, K));                         \
    VX_ST##W(I, signbit(x), VX_SLOT(r, 13, K));                                \
    VX_ST##W(T, bitselect(x, y, VX_LD##W(T, (global const T *)c)),             \
             VX_SLOT(o, 0, K));                                                \
    VX_ST##W(T, select(x, y, sc), VX_SLOT(o, 1, K));                           \
    VX_ST##W(T, select(x, y, uc), VX_SLOT(o, 2, K));                           \
  }

#define VX_SHUFFLE(T, U, N, J, M, L)                                           \
  {                                                                            \
    T##N x = VX_LD##N(T, a), y = VX_LD##N(T, b);                               \
    U##M m = VX_LD##M(U, c);                                                   \
    VX_ST##M(T, shuffle(x, m), o + (18 + J * 4 + L) * S);                      \
    VX_ST##M(T, shuffle2(x, y, m), o + (34 + J * 4 + L) * S);                  \
  }
#define VX_SHUFFLES_BY(T, U, N, J)                                             \
  VX_SHUFFLE(T, U, N, J, 2, 0)                                                 \
  VX_SHUFFLE(T, U, N, J, 4, 1)                                                 \
  VX_SHUFFLE(T, U, N, J, 8, 2)                                                 \
  VX_SHUFFLE(T, U, N, J, 16, 3)

#define VX_KERNEL(T, I, U)                                                     \
  kernel void relational_##T(global const T *a, global const T *b,             \
                             global const U *c, global T *o, global I *r,      \
                             uint n) {                                         \
    size_t S = 16 * (size_t)n;                                                 \
    for (uint i = get_global_id(0); i < n; i += get_global_size(0)) {          \
      VX_WIDTH(T, I, U, , 0)                                                   \
      VX_WIDTH(T, I, U, 2, 1)                                                  \
      VX_WIDTH(T, I, U, 3, 2)                                                  \
      VX_WIDTH(T, I, U, 4, 3)                                                  \
      VX_WIDTH(T, I, U, 8, 4)                                                  \
      VX_WIDTH(T, I, U, 16, 5)                                                 \
      VX_SHUFFLES_BY(T, U, 2, 0)                                               \
      VX_SHUFFLES_BY(T, U, 4, 1)                                               \
      VX_SHUFFLES_BY(T, U, 8, 2)                                               \
      VX_SHUFFLES_BY(T, U, 16, 3)                                              \
    }                                                                          \
  }

VX_KERNEL(float, int, uint)
#ifdef cl_khr_fp16
VX_KERNEL(half, short, ushort)
#endif
