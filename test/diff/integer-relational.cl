// Every integer built-in, and every relational one, at every width: one
// element type per kernel. Lane k of input element i of width W is
// a[W * i + k]; results go to slots of 16 * n elements, slot s at width
// index w holding result i at (s * 6 + w) * 16 * n + W * i. A grid-stride
// loop lets one work-item or many do the n elements.
//
// integer_T, slots of o: 0 abs, 1 abs_diff, 2 add_sat, 3 hadd, 4 rhadd,
// 5 clz, 6 ctz, 7 mad_hi, 8 mad_sat, 9 mul_hi, 10 rotate, 11 sub_sat,
// 12 popcount, 13 select by T, 14 select by unsigned T, 15 bitselect,
// 16 mul24, 17 mad24 (int and uint, operands cut to 24 bits), 18 min,
// 19 max, 20 clamp (between the smaller and the larger of y and z), then
// from slot 126 shuffle and from 142 shuffle2, 16 each, input width 2, 4,
// 8, 16 times mask width 2, 4, 8, 16. w holds upsample (slot s = w), r any and
// all (n ints a slot, slots 0-5 any, 6-11 all).
//
// relational_T (float, half), slots of r (int for float, short for half; a
// scalar test's 1 stored as is): 0 isequal, 1 isnotequal, 2 isgreater,
// 3 isgreaterequal, 4 isless, 5 islessequal, 6 islessgreater, 7 isfinite,
// 8 isinf, 9 isnan, 10 isnormal, 11 isordered, 12 isunordered, 13 signbit.
// Slots of o: 0 bitselect, 1 select by signed c, 2 select by unsigned c,
// then from slot 18 shuffle and from 34 shuffle2. The device has no half,
// so the half kernel is compared with its host reference.
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

// Widths 2, 4, 8 and 16 through vector pointers, 3 lane by lane.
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

#define VX_SLOT(p, s, w) ((p) + ((s)*6 + (w)) * S)

#define VX_NONE(...)
#define VX_SAME(...) __VA_ARGS__

// One width: W is the suffix ("" for scalars), K the width index.
#define VX_WIDTH(T, U, WT, W, K, SIGNED, INT32, WIDE)                          \
  {                                                                            \
    T##W x = VX_LD##W(T, a), y = VX_LD##W(T, b), z = VX_LD##W(T, c);           \
    U##W uz = VX_LD##W(U, (global const U *)c);                                \
    VX_ST##W(U, abs(x), VX_SLOT(o, 0, K));                                     \
    VX_ST##W(U, abs_diff(x, y), VX_SLOT(o, 1, K));                             \
    VX_ST##W(T, add_sat(x, y), VX_SLOT(o, 2, K));                              \
    VX_ST##W(T, hadd(x, y), VX_SLOT(o, 3, K));                                 \
    VX_ST##W(T, rhadd(x, y), VX_SLOT(o, 4, K));                                \
    VX_ST##W(T, clz(x), VX_SLOT(o, 5, K));                                     \
    VX_ST##W(T, ctz(x), VX_SLOT(o, 6, K));                                     \
    VX_ST##W(T, mad_hi(x, y, z), VX_SLOT(o, 7, K));                            \
    VX_ST##W(T, mad_sat(x, y, z), VX_SLOT(o, 8, K));                           \
    VX_ST##W(T, mul_hi(x, y), VX_SLOT(o, 9, K));                               \
    VX_ST##W(T, rotate(x, y), VX_SLOT(o, 10, K));                              \
    VX_ST##W(T, sub_sat(x, y), VX_SLOT(o, 11, K));                             \
    VX_ST##W(T, popcount(x), VX_SLOT(o, 12, K));                               \
    VX_ST##W(T, select(x, y, z), VX_SLOT(o, 13, K));                           \
    VX_ST##W(T, select(x, y, uz), VX_SLOT(o, 14, K));                          \
    VX_ST##W(T, bitselect(x, y, z), VX_SLOT(o, 15, K));                        \
    INT32(T##W x24 = VX_CUT24_##T(x), y24 = VX_CUT24_##T(y),                   \
          z24 = VX_CUT24_##T(z);                                               \
          VX_ST##W(T, mul24(x24, y24), VX_SLOT(o, 16, K));                     \
          VX_ST##W(T, mad24(x24, y24, z24), VX_SLOT(o, 17, K));)               \
    VX_ST##W(T, min(x, y), VX_SLOT(o, 18, K));                                 \
    VX_ST##W(T, max(x, y), VX_SLOT(o, 19, K));                                 \
    VX_ST##W(T, clamp(x, min(y, z), max(y, z)), VX_SLOT(o, 20, K));            \
    WIDE(VX_ST##W(WT, upsample(x, uz), VX_SLOT(w, 0, K));)                     \
    SIGNED(r[K * n + i] = any(x); r[(6 + K) * n + i] = all(x);)                \
  }

// Shuffles of input width N by masks of width M; J = N index, L = M index,
// B the first shuffle slot (then shuffle2 from B + 16).
#define VX_SHUFFLE(T, U, N, J, M, L, B)                                        \
  {                                                                            \
    T##N x = VX_LD##N(T, a), y = VX_LD##N(T, b);                               \
    U##M m = VX_LD##M(U, (global const U *)c);                                 \
    VX_ST##M(T, shuffle(x, m), o + (B + J * 4 + L) * S);                       \
    VX_ST##M(T, shuffle2(x, y, m), o + (B + 16 + J * 4 + L) * S);              \
  }
#define VX_SHUFFLES_BY(T, U, N, J, B)                                          \
  VX_SHUFFLE(T, U, N, J, 2, 0, B)                                              \
  VX_SHUFFLE(T, U, N, J, 4, 1, B)                                              \
  VX_SHUFFLE(T, U, N, J, 8, 2, B)                                              \
  VX_SHUFFLE(T, U, N, J, 16, 3, B)
#define VX_SHUFFLES(T, U, B)                                                   \
  VX_SHUFFLES_BY(T, U, 2, 0, B)                                                \
  VX_SHUFFLES_BY(T, U, 4, 1, B)                                                \
  VX_SHUFFLES_BY(T, U, 8, 2, B)                                                \
  VX_SHUFFLES_BY(T, U, 16, 3, B)

#define VX_KERNEL(T, U, WT, SIGNED, INT32, WIDE)                               \
  kernel void integer_##T(global const T *a, global const T *b,                \
                          global const T *c, global T *o, global WT *w,        \
                          global int *r, uint n) {                             \
    size_t S = 16 * (size_t)n;                                                 \
    for (uint i = get_global_id(0); i < n; i += get_global_size(0)) {          \
      VX_WIDTH(T, U, WT, , 0, SIGNED, INT32, WIDE)                             \
      VX_WIDTH(T, U, WT, 2, 1, SIGNED, INT32, WIDE)                            \
      VX_WIDTH(T, U, WT, 3, 2, SIGNED, INT32, WIDE)                            \
      VX_WIDTH(T, U, WT, 4, 3, SIGNED, INT32, WIDE)                            \
      VX_WIDTH(T, U, WT, 8, 4, SIGNED, INT32, WIDE)                            \
      VX_WIDTH(T, U, WT, 16, 5, SIGNED, INT32, WIDE)                           \
      VX_SHUFFLES(T, U, 126)                                                   \
    }                                                                          \
  }

// mul24 and mad24 are defined for 24-bit operands only: signed ones are
// sign-extended from bit 23, unsigned ones cut to 24 bits.
#define VX_CUT24_int(v) ((((v)&0xFFFFFF) ^ 0x800000) - 0x800000)
#define VX_CUT24_uint(v) ((v)&0xFFFFFFu)

// One width: T the floating type, I and U the signed and unsigned integers
// of its size, W the suffix ("" for scalars), K the width index.
#define VX_REL_WIDTH(T, I, U, W, K)                                            \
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

#define VX_REL_KERNEL(T, I, U)                                                 \
  kernel void relational_##T(global const T *a, global const T *b,             \
                             global const U *c, global T *o, global I *r,      \
                             uint n) {                                         \
    size_t S = 16 * (size_t)n;                                                 \
    for (uint i = get_global_id(0); i < n; i += get_global_size(0)) {          \
      VX_REL_WIDTH(T, I, U, , 0)                                               \
      VX_REL_WIDTH(T, I, U, 2, 1)                                              \
      VX_REL_WIDTH(T, I, U, 3, 2)                                              \
      VX_REL_WIDTH(T, I, U, 4, 3)                                              \
      VX_REL_WIDTH(T, I, U, 8, 4)                                              \
      VX_REL_WIDTH(T, I, U, 16, 5)                                             \
      VX_SHUFFLES(T, U, 18)                                                    \
    }                                                                          \
  }

// The compiler may build one kernel alone (-DVX_ONLY_char and so on); the
// device builds them all.
#if defined(VX_ONLY_char) || defined(VX_ONLY_uchar) ||                         \
    defined(VX_ONLY_short) || defined(VX_ONLY_ushort) ||                       \
    defined(VX_ONLY_int) || defined(VX_ONLY_uint) || defined(VX_ONLY_long) ||  \
    defined(VX_ONLY_ulong) || defined(VX_ONLY_float) || defined(VX_ONLY_half)
#define VX_ONE
#endif
#if !defined(VX_ONE) || defined(VX_ONLY_char)
VX_KERNEL(char, uchar, short, VX_SAME, VX_NONE, VX_SAME)
#endif
#if !defined(VX_ONE) || defined(VX_ONLY_uchar)
VX_KERNEL(uchar, uchar, ushort, VX_NONE, VX_NONE, VX_SAME)
#endif
#if !defined(VX_ONE) || defined(VX_ONLY_short)
VX_KERNEL(short, ushort, int, VX_SAME, VX_NONE, VX_SAME)
#endif
#if !defined(VX_ONE) || defined(VX_ONLY_ushort)
VX_KERNEL(ushort, ushort, uint, VX_NONE, VX_NONE, VX_SAME)
#endif
#if !defined(VX_ONE) || defined(VX_ONLY_int)
VX_KERNEL(int, uint, long, VX_SAME, VX_SAME, VX_SAME)
#endif
#if !defined(VX_ONE) || defined(VX_ONLY_uint)
VX_KERNEL(uint, uint, ulong, VX_NONE, VX_SAME, VX_SAME)
#endif
#if !defined(VX_ONE) || defined(VX_ONLY_long)
VX_KERNEL(long, ulong, long, VX_SAME, VX_NONE, VX_NONE)
#endif
#if !defined(VX_ONE) || defined(VX_ONLY_ulong)
VX_KERNEL(ulong, ulong, ulong, VX_NONE, VX_NONE, VX_NONE)
#endif
#if !defined(VX_ONE) || defined(VX_ONLY_float)
VX_REL_KERNEL(float, int, uint)
#endif
#if defined(cl_khr_fp16) && (!defined(VX_ONE) || defined(VX_ONLY_half))
VX_REL_KERNEL(half, short, ushort)
#endif
