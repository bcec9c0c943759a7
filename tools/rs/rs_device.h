/* rs_device.h - what a script sees of the runtime when it is compiled for
   the GPU back end with clang-14 (C99, -ffreestanding -nostdinc).

   Objects are named structs: on a 32-bit target one pointer, which the ARM
   ABI passes as [1 x i32]; on a 64-bit target a struct over 16 bytes, which
   the AArch64 ABI passes as a pointer to a copy. Markers are clang
   annotations that the front-end adapter turns into the export lists. */

#ifndef VX_RS_DEVICE_H
#define VX_RS_DEVICE_H

#include "rs_types.h"

#if defined(__LP64__)
#define RS_OBJECT(NAME)                                                        \
  typedef struct NAME {                                                        \
    const long long *const p;                                                  \
    const long long *const r;                                                  \
    const long long *const v1;                                                 \
    const long long *const v2;                                                 \
  } NAME;
#else
#define RS_OBJECT(NAME)                                                        \
  typedef struct NAME {                                                        \
    const int *const p;                                                        \
  } NAME;
#endif
RS_OBJECT(rs_allocation)
RS_OBJECT(rs_sampler)
RS_OBJECT(rs_element)
RS_OBJECT(rs_script)
#undef RS_OBJECT

typedef struct rs_matrix2x2 { float m[4]; } rs_matrix2x2;
typedef struct rs_matrix3x3 { float m[9]; } rs_matrix3x3;
typedef struct rs_matrix4x4 { float m[16]; } rs_matrix4x4;

/* Markers: a kernel that takes its inputs by value and returns its output
   (RS_KERNEL), one that takes pointers (RS_FOREACH), an invokable function
   and an exported variable. */
#define RS_KERNEL __attribute__((annotate("rs_kernel")))
#define RS_FOREACH __attribute__((annotate("rs_foreach")))
#define RS_INVOKABLE __attribute__((annotate("rs_invokable")))
#define RS_EXPORT __attribute__((annotate("rs_export")))

#define RS_OVERLOAD __attribute__((overloadable))

uint32_t RS_OVERLOAD get_global_id(uint32_t dim);

const void *RS_OVERLOAD rsGetElementAt(rs_allocation a, uint32_t x);
const void *RS_OVERLOAD rsGetElementAt(rs_allocation a, uint32_t x,
                                       uint32_t y);
const void *RS_OVERLOAD rsGetElementAt(rs_allocation a, uint32_t x, uint32_t y,
                                       uint32_t z);
void RS_OVERLOAD rsSetElementAt(rs_allocation a, void *ptr, uint32_t x);
void RS_OVERLOAD rsSetElementAt(rs_allocation a, void *ptr, uint32_t x,
                                uint32_t y);
void RS_OVERLOAD rsSetElementAt(rs_allocation a, void *ptr, uint32_t x,
                                uint32_t y, uint32_t z);
uint32_t RS_OVERLOAD rsAllocationGetDimX(rs_allocation a);
uint32_t RS_OVERLOAD rsAllocationGetDimY(rs_allocation a);
uint32_t RS_OVERLOAD rsAllocationGetDimZ(rs_allocation a);
float4 RS_OVERLOAD rsSample(rs_allocation a, rs_sampler s, float location);
float4 RS_OVERLOAD rsSample(rs_allocation a, rs_sampler s, float2 location);
int RS_OVERLOAD rsRand(int max_value);
int RS_OVERLOAD rsRand(int min_value, int max_value);
float RS_OVERLOAD rsRand(float max_value);
float RS_OVERLOAD rsRand(float min_value, float max_value);
/* rsDebug (text[, value]) leaves a debug record of the call's line as its
   id, the text and the value's words, which the driver prints after the
   run. The text must be a string literal. Three-lane vectors are passed as
   four words on the ARM ABIs, so they have no form here. */
#define rsDebug(...) __rsDebug(__LINE__, __VA_ARGS__)
void RS_OVERLOAD __rsDebug(int id, const char *text);
#define RS_DEBUG_FORMS(T)                                                      \
  void RS_OVERLOAD __rsDebug(int id, const char *text, T value);              \
  void RS_OVERLOAD __rsDebug(int id, const char *text, T##2 value);           \
  void RS_OVERLOAD __rsDebug(int id, const char *text, T##4 value);
RS_DEBUG_FORMS(float)
RS_DEBUG_FORMS(int)
RS_DEBUG_FORMS(uint)
#undef RS_DEBUG_FORMS
/* Formatted by the driver after the run; float arguments reach the device
   as floats (the adapter narrows C's promotion to double). */
int printf(const char *format, ...);
/* Not overloaded: the local memory pass knows the call by its raw name. */
void *__rsGetLocalBuffer(uint32_t bytes);

void RS_OVERLOAD rsMatrixMultiply(rs_matrix2x2 *m, const rs_matrix2x2 *rhs);
void RS_OVERLOAD rsMatrixMultiply(rs_matrix3x3 *m, const rs_matrix3x3 *rhs);
void RS_OVERLOAD rsMatrixMultiply(rs_matrix4x4 *m, const rs_matrix4x4 *rhs);
// A shorter vector is extended with 0, and 1 in lane 3.
float2 RS_OVERLOAD rsMatrixMultiply(const rs_matrix2x2 *m, float2 in);
float3 RS_OVERLOAD rsMatrixMultiply(const rs_matrix3x3 *m, float2 in);
float3 RS_OVERLOAD rsMatrixMultiply(const rs_matrix3x3 *m, float3 in);
float4 RS_OVERLOAD rsMatrixMultiply(const rs_matrix4x4 *m, float2 in);
float4 RS_OVERLOAD rsMatrixMultiply(const rs_matrix4x4 *m, float3 in);
float4 RS_OVERLOAD rsMatrixMultiply(const rs_matrix4x4 *m, float4 in);

#define RS_DECLARE1(NAME, T) T RS_OVERLOAD NAME(T v);
#define RS_DECLARE2(NAME, T) T RS_OVERLOAD NAME(T a, T b);
#define RS_DECLARE3(NAME, T) T RS_OVERLOAD NAME(T a, T b, T c);
#define RS_F1(NAME, HOST)                                                      \
  RS_DECLARE1(NAME, float)                                                     \
  RS_DECLARE1(NAME, float2) RS_DECLARE1(NAME, float3) RS_DECLARE1(NAME, float4)
#define RS_F2(NAME, HOST)                                                      \
  RS_DECLARE2(NAME, float)                                                     \
  RS_DECLARE2(NAME, float2) RS_DECLARE2(NAME, float3) RS_DECLARE2(NAME, float4)
#define RS_F3(NAME, HOST)                                                      \
  RS_DECLARE3(NAME, float)                                                     \
  RS_DECLARE3(NAME, float2) RS_DECLARE3(NAME, float3) RS_DECLARE3(NAME, float4)
#include "rs_math.def"
#undef RS_F1
#undef RS_F2
#undef RS_F3


#define RS_GEOMETRY(T)                                                         \
  float RS_OVERLOAD dot(T a, T b);                                             \
  float RS_OVERLOAD length(T v);                                               \
  float RS_OVERLOAD distance(T a, T b);                                        \
  T RS_OVERLOAD normalize(T v);                                                \
  float RS_OVERLOAD fast_length(T v);                                          \
  float RS_OVERLOAD fast_distance(T a, T b);                                   \
  T RS_OVERLOAD fast_normalize(T v);                                           \
  float RS_OVERLOAD native_length(T v);                                        \
  float RS_OVERLOAD native_distance(T a, T b);                                 \
  T RS_OVERLOAD native_normalize(T v);
RS_GEOMETRY(float)
RS_GEOMETRY(float2)
RS_GEOMETRY(float3)
RS_GEOMETRY(float4)
#undef RS_GEOMETRY
float3 RS_OVERLOAD cross(float3 a, float3 b);
float4 RS_OVERLOAD cross(float4 a, float4 b);

int RS_OVERLOAD abs(int v);
int RS_OVERLOAD clz(int v);
uint RS_OVERLOAD clz(uint v);
int RS_OVERLOAD min(int a, int b);
int RS_OVERLOAD max(int a, int b);
uint RS_OVERLOAD min(uint a, uint b);
uint RS_OVERLOAD max(uint a, uint b);
int RS_OVERLOAD clamp(int v, int lo, int hi);
float RS_OVERLOAD frexp(float v, int *e);
int RS_OVERLOAD ilogb(float v);
float RS_OVERLOAD ldexp(float v, int e);
float RS_OVERLOAD modf(float v, float *i);
float RS_OVERLOAD nan(uint payload);
float RS_OVERLOAD pown(float v, int n);
float RS_OVERLOAD rootn(float v, int n);
float RS_OVERLOAD remquo(float a, float b, int *q);
float RS_OVERLOAD sincos(float v, float *c);
float RS_OVERLOAD native_rootn(float v, int n);
float RS_OVERLOAD native_sincos(float v, float *c);

#endif
