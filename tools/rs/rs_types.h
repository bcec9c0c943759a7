/* rs_types.h - the scalar and vector types a script sees, the same on the
   GPU (rs_device.h) and on the host (rs_host.h). No system header: scripts
   are compiled with -nostdinc for the GPU. */

#ifndef VX_RS_TYPES_H
#define VX_RS_TYPES_H

typedef signed char int8_t;
typedef short int16_t;
typedef int int32_t;
typedef long long int64_t;
typedef unsigned char uint8_t;
typedef unsigned short uint16_t;
typedef unsigned int uint32_t;
typedef unsigned long long uint64_t;
typedef uint8_t uchar;
typedef uint16_t ushort;
typedef uint32_t uint;
typedef uint64_t ulong;
/* Arithmetic on half is done in float; a value is rounded to half where it
   is converted or stored. */
typedef __fp16 half;
typedef __SIZE_TYPE__ size_t;
typedef _Bool bool;
#define true 1
#define false 0
#define NULL ((void *)0)

#define RS_VECTORS(T)                                                          \
  typedef T T##2 __attribute__((ext_vector_type(2)));                         \
  typedef T T##3 __attribute__((ext_vector_type(3)));                         \
  typedef T T##4 __attribute__((ext_vector_type(4)));
RS_VECTORS(float)
RS_VECTORS(half)
RS_VECTORS(char)
RS_VECTORS(uchar)
RS_VECTORS(short)
RS_VECTORS(ushort)
RS_VECTORS(int)
RS_VECTORS(uint)
RS_VECTORS(long)
RS_VECTORS(ulong)
#undef RS_VECTORS

#endif
