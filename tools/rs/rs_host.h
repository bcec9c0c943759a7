/* rs_host.h - the runtime of a script compiled for the host, the reference
   the GPU compile is checked against. Allocations are host arrays with
   their dimensions and element size; the runtime functions are plain C.
   The markers mean nothing here: the launcher calls the kernels itself. */

#ifndef VX_RS_HOST_H
#define VX_RS_HOST_H

#include "rs_types.h"

/* What the launcher binds to an allocation global. */
struct vx_rs_allocation {
  /* Cells lie packed with x running fastest, then y, then z, and no padding between rows;
     rsGetElementAt computes addresses on that layout. */
  char *data;
  /* Counts of cells, not bytes. Coordinates given to the element functions must stay below them,
     as the address is computed without a check. dimZ takes no part in the address; it is only
     reported by rsAllocationGetDimZ. */
  uint32_t dimX, dimY, dimZ;
  /* Bytes per cell. rsSetElementAt copies exactly this many, so its source must hold at least that
     much. */
  uint32_t elementSize;
};
/* A handle passed by value: copies share one vx_rs_allocation, so a store through one copy is seen
   through the others. */
typedef struct rs_allocation {
  struct vx_rs_allocation *p;
} rs_allocation;
/* This header never reads p of the sampler, element and script handles. Wrapping each in its own
   struct keeps them distinct types, so that passing one for another fails to compile. */
typedef struct rs_sampler {
  void *p;
} rs_sampler;
typedef struct rs_element {
  void *p;
} rs_element;
typedef struct rs_script {
  void *p;
} rs_script;

#define RS_KERNEL
#define RS_FOREACH
#define RS_INVOKABLE
#define RS_EXPORT

/* Clang's attribute that lets C functions share a name and be picked by argument types, which the
   scalar and vector forms below depend on. */
#define RS_OVERLOAD __attribute__((overloadable))
#define RS_HOST static inline RS_OVERLOAD

/* The element the launcher is at. */
extern uint32_t vx_rs_global_id[3];
/* A dimension above 2 gives 0, as in OpenCL, and keeps the index inside the array. */
RS_HOST uint32_t get_global_id(uint32_t dim) {
  return dim < 3 ? vx_rs_global_id[dim] : 0;
}

/* Declared by hand because no system header is included. */
int printf(const char *format, ...);

/* The launch's cells, and the device's debug buffer as the launcher sizes
   it: records that pass its end are dropped and counted, as the device
   drops them. */
extern uint32_t vx_rs_global_size[3];
/* The fill counts the bytes asked for, not the bytes kept, so it can pass the size. */
extern uint32_t vx_rs_debug_fill, vx_rs_debug_size, vx_rs_debug_dropped;
/* One line per record, as the emulator's driver prints the device's: the
   work item's linear id, the id, the text and the value's words. */
static inline void vx_rs_debug(int id, const char *text, const void *value,
                               uint32_t words) {
  /* A record takes 12 bytes plus 4 per value word: 12 for text alone, 28 for a float4. With a size
     of 64, three float4 records move the fill to 28, 56 and 84; the third is dropped, and so is a
     text record after it, since the fill stays at 84. */
  uint32_t start = vx_rs_debug_fill, end = start + 12 + 4 * words;
  vx_rs_debug_fill = end;
  /* The second test catches an end that wrapped around 32 bits and would otherwise look small
     enough to fit. */
  if (end > vx_rs_debug_size || end <= start) {
    ++vx_rs_debug_dropped;
    return;
  }
  /* x runs fastest: with a global size of 4 by 3 by 2, the cell (1, 2, 1) has the id 1 + 4 * (2 +
     3 * 1) = 21. */
  uint32_t linear =
      vx_rs_global_id[0] +
      vx_rs_global_size[0] *
          (vx_rs_global_id[1] + vx_rs_global_size[1] * vx_rs_global_id[2]);
  printf("rsDebug %u: %d \"%s\"", linear, id, text);
  for (uint32_t w = 0; w < words; ++w) {
    uint32_t bits;
    /* Copying the bits works for float, int and uint alike without breaking the aliasing rules;
       1.0f prints as 0x3f800000. */
    __builtin_memcpy(&bits, (const char *)value + 4 * w, 4);
    printf(" 0x%08x", bits);
  }
  printf("\n");
}
/* This has to be a macro: __LINE__ then expands where the script makes the call, and that line
   number becomes the record's id. */
#define rsDebug(...) __rsDebug(__LINE__, __VA_ARGS__)
/* With zero words the loop in vx_rs_debug never runs, so the NULL value is not read. */
RS_HOST void __rsDebug(int id, const char *text) {
  vx_rs_debug(id, text, NULL, 0);
}
/* The last argument is the number of 4-byte words to read from value, so T must be a 4-byte type
   and the count must equal the lanes of that form. */
#define RS_DEBUG_FORMS(T)                                                      \
  RS_HOST void __rsDebug(int id, const char *text, T value) {                 \
    vx_rs_debug(id, text, &value, 1);                                          \
  }                                                                            \
  RS_HOST void __rsDebug(int id, const char *text, T##2 value) {              \
    vx_rs_debug(id, text, &value, 2);                                          \
  }                                                                            \
  RS_HOST void __rsDebug(int id, const char *text, T##4 value) {              \
    vx_rs_debug(id, text, &value, 4);                                          \
  }
RS_DEBUG_FORMS(float)
RS_DEBUG_FORMS(int)
RS_DEBUG_FORMS(uint)
#undef RS_DEBUG_FORMS

RS_HOST const void *rsGetElementAt(rs_allocation a, uint32_t x, uint32_t y,
                                   uint32_t z) {
  const struct vx_rs_allocation *A = a.p;
  /* Casting z first makes the whole computation run in size_t, so a large allocation does not wrap
     at 32 bits. With dimX 4, dimY 3 and 16-byte cells, (1, 2, 1) is at ((1 * 3 + 2) * 4 + 1) * 16
     = 336. */
  return A->data +
         (((size_t)z * A->dimY + y) * A->dimX + x) * (size_t)A->elementSize;
}
RS_HOST const void *rsGetElementAt(rs_allocation a, uint32_t x, uint32_t y) {
  return rsGetElementAt(a, x, y, 0);
}
RS_HOST const void *rsGetElementAt(rs_allocation a, uint32_t x) {
  return rsGetElementAt(a, x, 0, 0);
}
RS_HOST void rsSetElementAt(rs_allocation a, void *ptr, uint32_t x, uint32_t y,
                            uint32_t z) {
  /* The cast only removes the const that rsGetElementAt adds; data itself is writable. ptr must
     not overlap the cell, as memcpy requires. */
  __builtin_memcpy((void *)rsGetElementAt(a, x, y, z), ptr, a.p->elementSize);
}
RS_HOST void rsSetElementAt(rs_allocation a, void *ptr, uint32_t x,
                            uint32_t y) {
  rsSetElementAt(a, ptr, x, y, 0);
}
RS_HOST void rsSetElementAt(rs_allocation a, void *ptr, uint32_t x) {
  rsSetElementAt(a, ptr, x, 0, 0);
}
/* A work-group buffer. On the GPU each call gets its own zero-initialised
   array of the call's constant size in local memory, shared by the
   work-group; the launcher runs all cells one after another as one
   work-group, so a static array per call serves them all. A size that is no
   constant, which the GPU compile refuses, gets no buffer. */
#define VX_RS_CONSTANT_OR_1(n)                                                 \
  __builtin_choose_expr(__builtin_constant_p(n), (n), 1)
/* The statement expression gives each place of use its own static array, so two calls with the
   same size do not share memory. For a size that is not constant the array has length 1 merely to
   keep the declaration valid, and the value is NULL. */
#define __rsGetLocalBuffer(bytes)                                              \
  ({                                                                           \
    static char vx_rs_local[VX_RS_CONSTANT_OR_1(bytes)]                        \
        __attribute__((aligned(16)));                                          \
    __builtin_constant_p(bytes) ? (void *)vx_rs_local : NULL;                  \
  })

RS_HOST uint32_t rsAllocationGetDimX(rs_allocation a) { return a.p->dimX; }
RS_HOST uint32_t rsAllocationGetDimY(rs_allocation a) { return a.p->dimY; }
RS_HOST uint32_t rsAllocationGetDimZ(rs_allocation a) { return a.p->dimZ; }

/* The host's float functions, one lane each. */
float acosf(float), acoshf(float), asinf(float), asinhf(float), atanf(float),
    atanhf(float), cbrtf(float), ceilf(float), cosf(float), coshf(float),
    expf(float), exp2f(float), expm1f(float), fabsf(float), floorf(float),
    logf(float), log10f(float), log1pf(float), log2f(float), logbf(float),
    rintf(float), roundf(float), sinf(float), sinhf(float), sqrtf(float),
    tanf(float), tanhf(float), truncf(float), powf(float, float);
float atan2f(float, float), copysignf(float, float), fdimf(float, float),
    fmaxf(float, float), fminf(float, float), fmodf(float, float),
    hypotf(float, float), nextafterf(float, float), remainderf(float, float),
    fmaf(float, float, float);

/* The f suffix keeps the functions below in float arithmetic. Those ending in pi measure angles in
   units of pi: vx_acospi(-1.0f) is 1. */
#define VX_PI 3.14159265358979323846f
static inline float vx_acospi(float v) { return acosf(v) / VX_PI; }
static inline float vx_asinpi(float v) { return asinf(v) / VX_PI; }
static inline float vx_atanpi(float v) { return atanf(v) / VX_PI; }
static inline float vx_cospi(float v) { return cosf(v * VX_PI); }
static inline float vx_sinpi(float v) { return sinf(v * VX_PI); }
static inline float vx_tanpi(float v) { return tanf(v * VX_PI); }
static inline float vx_exp10(float v) { return powf(10.0f, v); }
static inline float vx_rsqrt(float v) { return 1.0f / sqrtf(v); }
static inline float vx_recip(float v) { return 1.0f / v; }
static inline float vx_degrees(float v) { return v * (180.0f / VX_PI); }
static inline float vx_radians(float v) { return v * (VX_PI / 180.0f); }
/* Both zeros and NaN fail the two comparisons and come back unchanged, so -0.0f keeps its sign. */
static inline float vx_sign(float v) {
  return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : v;
}
static inline float vx_fract(float v) {
  float f = v - floorf(v);
  /* The subtraction can round up to 1: for v = -1e-10f the floor is -1 and v + 1 rounds to 1.0f.
     The cap is the largest float below 1, which keeps the result under 1. */
  return f < 0x1.fffffep-1f ? f : 0x1.fffffep-1f;
}
static inline float vx_atan2pi(float a, float b) { return atan2f(a, b) / VX_PI; }
static inline float vx_step(float edge, float v) {
  return v < edge ? 0.0f : 1.0f;
}
static inline float vx_divide(float a, float b) { return a / b; }
/* The upper bound is applied last and wins if the bounds cross: (5, 3, 2) gives 2. A NaN v gives
   lo, because fmaxf returns its other operand. */
static inline float vx_clamp(float v, float lo, float hi) {
  return fminf(fmaxf(v, lo), hi);
}
static inline float vx_mad(float a, float b, float c) { return a * b + c; }
/* t is not limited to 0..1: a = 2, b = 6, t = 1.5 gives 8. */
static inline float vx_mix(float a, float b, float t) {
  return a + (b - a) * t;
}

/* This forms a whole function body. CALL is expanded inside the loop, so its arguments must name
   the lane as i, as in v[i]. */
#define RS_LANES(T, N, CALL)                                                   \
  T r;                                                                         \
  for (int i = 0; i < N; ++i)                                                  \
    r[i] = CALL;                                                               \
  return r;
/* HOST is a scalar function or macro applied to one lane at a time. These generators serve only
   the include below and are undefined after it. */
#define RS_F1(NAME, HOST)                                                      \
  RS_HOST float NAME(float v) { return HOST(v); }                              \
  RS_HOST float2 NAME(float2 v) { RS_LANES(float2, 2, HOST(v[i])) }            \
  RS_HOST float3 NAME(float3 v) { RS_LANES(float3, 3, HOST(v[i])) }            \
  RS_HOST float4 NAME(float4 v) { RS_LANES(float4, 4, HOST(v[i])) }
#define RS_F2(NAME, HOST)                                                      \
  RS_HOST float NAME(float a, float b) { return HOST(a, b); }                  \
  RS_HOST float2 NAME(float2 a, float2 b) {                                    \
    RS_LANES(float2, 2, HOST(a[i], b[i]))                                      \
  }                                                                            \
  RS_HOST float3 NAME(float3 a, float3 b) {                                    \
    RS_LANES(float3, 3, HOST(a[i], b[i]))                                      \
  }                                                                            \
  RS_HOST float4 NAME(float4 a, float4 b) {                                    \
    RS_LANES(float4, 4, HOST(a[i], b[i]))                                      \
  }
#define RS_F3(NAME, HOST)                                                      \
  RS_HOST float NAME(float a, float b, float c) { return HOST(a, b, c); }      \
  RS_HOST float2 NAME(float2 a, float2 b, float2 c) {                          \
    RS_LANES(float2, 2, HOST(a[i], b[i], c[i]))                                \
  }                                                                            \
  RS_HOST float3 NAME(float3 a, float3 b, float3 c) {                          \
    RS_LANES(float3, 3, HOST(a[i], b[i], c[i]))                                \
  }                                                                            \
  RS_HOST float4 NAME(float4 a, float4 b, float4 c) {                          \
    RS_LANES(float4, 4, HOST(a[i], b[i], c[i]))                                \
  }
#include "rs_math.def"
#undef RS_F1
#undef RS_F2
#undef RS_F3
#undef RS_LANES

/* Each function rests on the one before it, so their order matters. dot adds in lane order, which
   fixes the rounding; length of (3, 4) is sqrtf(25) = 5. normalize divides by the length, so a
   zero vector gives NaN lanes. */
#define RS_GEOMETRY(T, N)                                                      \
  RS_HOST float dot(T a, T b) {                                                \
    float s = 0.0f;                                                            \
    for (int i = 0; i < N; ++i)                                                \
      s += a[i] * b[i];                                                        \
    return s;                                                                  \
  }                                                                            \
  RS_HOST float length(T v) { return sqrtf(dot(v, v)); }                       \
  RS_HOST float distance(T a, T b) { return length(a - b); }                   \
  RS_HOST T normalize(T v) { return v / length(v); }
RS_HOST float dot(float a, float b) { return a * b; }
RS_HOST float length(float v) { return fabsf(v); }
RS_HOST float distance(float a, float b) { return fabsf(a - b); }
/* The scalar form does not divide: -2.5f gives -1 and 0 stays 0. */
RS_HOST float normalize(float v) { return vx_sign(v); }
RS_GEOMETRY(float2, 2)
RS_GEOMETRY(float3, 3)
RS_GEOMETRY(float4, 4)
#undef RS_GEOMETRY

RS_HOST int abs(int v) { return v < 0 ? -v : v; }
RS_HOST int min(int a, int b) { return a < b ? a : b; }
RS_HOST int max(int a, int b) { return a > b ? a : b; }
/* Separate unsigned forms keep the comparison unsigned: 0xFFFFFFFF is the largest value here,
   while as an int it would be -1. */
RS_HOST uint min(uint a, uint b) { return a < b ? a : b; }
RS_HOST uint max(uint a, uint b) { return a > b ? a : b; }
/* As in vx_clamp, the upper bound is applied last and wins if the bounds cross. */
RS_HOST int clamp(int v, int lo, int hi) { return min(max(v, lo), hi); }

#endif
