// Every integer built-in, and the relational ones that take integers, on
// one element type per kernel at every width. Lane k of input element i of
// width W is a[W * i + k] (vloadW); results go to slots of 16 * n elements,
// slot s at width index w holding result i at (s * 6 + w) * 16 * n + W * i.
// Slots of o: 0 abs, 1 abs_diff, 2 add_sat, 3 hadd, 4 rhadd, 5 clz, 6 ctz,
// 7 mad_hi, 8 mad_sat, 9 mul_hi, 10 rotate, 11 sub_sat, 12 popcount,
// 13 select by T, 14 select by unsigned T, 15 bitselect, 16 mul24,
// 17 mad24 (int and uint, operands cut to 24 bits), then from slot 108
// shuffle and from 124 shuffle2, 16 each, input width 2, 4, 8, 16 times
// mask width 2, 4, 8, 16. w holds upsample (slot s = w), r any and all
// (n ints a slot, slots 0-5 any, 6-11 all). A grid-stride loop lets one
// work-item or many do the n elements.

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
    WIDE(VX_ST##W(WT, upsample(x, uz), VX_SLOT(w, 0, K));)                     \
    SIGNED(r[K * n + i] = any(x); r[(6 + K) * n + i] = all(x);)                \
  }

// Shuffles of input width N by masks of width M; J = N index, L = M index.
#define VX_SHUFFLE(T, U, N, J, M, L)                                           \
  {                                                                            \
    T##N x = VX_LD##N(T, a), y = VX_LD##N(T, b);                               \
    U##M m = VX_LD##M(U, (global const U *)c);                                 \
    VX_ST##M(T, shuffle(x, m), o + (108 + J * 4 + L) * S);                     \
    VX_ST##M(T, shuffle2(x, y, m), o + (124 + J * 4 + L) * S);                 \
  }
#define VX_SHUFFLES_BY(T, U, N, J)                                             \
  VX_SHUFFLE(T, U, N, J, 2, 0)                                                 \
  VX_SHUFFLE(T, U, N, J, 4, 1)                                                 \
  VX_SHUFFLE(T, U, N, J, 8, 2)                                                 \
  VX_SHUFFLE(T, U, N, J, 16, 3)
#define VX_SHUFFLES(T, U)                                                      \
  VX_SHUFFLES_BY(T, U, 2, 0)                                                   \
  VX_SHUFFLES_BY(T, U, 4, 1)                                                   \
  VX_SHUFFLES_BY(T, U, 8, 2)                                                   \
  VX_SHUFFLES_BY(T, U, 16, 3)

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
      VX_SHUFFLES(T, U)                                                        \
    }                                                                          \
  }

// mul24 and mad24 are defined for 24-bit operands only: signed ones are
// sign-extended from bit 23, unsigned ones cut to 24 bits.
#define VX_CUT24_int(v) ((((v)&0xFFFFFF) ^ 0x800000) - 0x800000)
#define VX_CUT24_uint(v) ((v)&0xFFFFFFu)

// The compiler may build one kernel alone (-DVX_ONLY_char and so on); the
// device builds them all.
#if defined(VX_ONLY_char) || defined(VX_ONLY_uchar) ||                        \
    defined(VX_ONLY_short) || defined(VX_ONLY_ushort) ||                       \
    defined(VX_ONLY_int) || defined(VX_ONLY_uint) || defined(VX_ONLY_long) ||  \
    defined(VX_ONLY_ulong)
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
