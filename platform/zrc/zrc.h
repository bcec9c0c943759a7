/*===- zrc.h - The shader compiler library's entry points -----------------===*
 *
 * The library turns a kernel's Varnex input-instruction stream into hardware
 * code. Its records live in include/VarnexInputInst.h and
 * include/VarnexCompile.h (one definition each, with their layout checks);
 * this header adds the entry points, the opcode descriptors and the test
 * knobs of our stand-in. README.md beside it describes the hardware-code
 * format and the Varnex semantics every component has to agree on.
 *
 *===----------------------------------------------------------------------===*/

#ifndef VX_PLATFORM_ZRC_ZRC_H
#define VX_PLATFORM_ZRC_ZRC_H

#include "VarnexCompile.h"
#include "VarnexInputInst.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library exports its entry points and nothing else. */
#define ZRC_EXPORT __attribute__((visibility("default")))

typedef struct VarnexContext VarnexContext;

/* Callbacks of a context. The first argument of the allocation and free
 * callbacks is unused; allocations must come back zeroed. */
typedef void *(*VarnexAllocFn)(void *Unused, uint32_t Size);
typedef void (*VarnexFreeFn)(void *Unused, void *Ptr);
typedef void (*VarnexPrintFn)(void *UserData, const char *Format, ...);

/* Result codes of DXMVarnexCompileToHw. Callers tell only 0 and
 * ZRC_RESULT_OUT_OF_RESOURCES apart; the others say what was wrong. */
enum ZrcResult {
  ZRC_RESULT_OK = 0,
  ZRC_RESULT_INVALID_ARGUMENT = 1, /* null context, options or output */
  ZRC_RESULT_EMPTY_PROGRAM = 2,    /* no first record */
  ZRC_RESULT_BROKEN_LIST = 3,      /* links inconsistent or not terminated */
  ZRC_RESULT_UNKNOWN_OPCODE = 4,
  ZRC_RESULT_BAD_DESTINATION = 5,  /* destination missing or not allowed */
  ZRC_RESULT_BAD_SOURCES = 6,      /* wrong source count or a gap */
  ZRC_RESULT_BAD_STRUCTURE = 7,    /* functions or blocks not well formed */
  ZRC_RESULT_UNDEFINED_TARGET = 8, /* branch or call to nothing */
  ZRC_RESULT_BAD_FORMAT = 9,       /* format on an untyped opcode, or an
                                      unsigned start offset of a load */
  ZRC_RESULT_OUT_OF_MEMORY = 10,
  ZRC_RESULT_FORCED_FAILURE = 11,  /* test knob */
  ZRC_RESULT_OUT_OF_RESOURCES = 13, /* the program does not fit the hardware */
  ZRC_RESULT_BAD_DEBUG_INFO = 14    /* a malformed debug-record chain */
};

/* Descriptor flags. */
#define ZRC_DESC_DEST_OPTIONAL 0x1u /* emitted with and without destination */
#define ZRC_DESC_SECOND_DEST 0x2u   /* may carry a second destination */
#define ZRC_DESC_TYPED 0x4u         /* operand entries carry a data format */

/* What the library knows about one opcode. The first two words are the
 * interface every caller relies on. */
typedef struct VarnexInputInstDesc {
  uint32_t HasDest;     /* 0: non-zero when the opcode writes a destination */
  uint32_t SourceCount; /* 4 */
  uint32_t Opcode;      /* 8 */
  uint32_t Flags;       /* 12: ZRC_DESC_* */
  const char *Name;     /* 16: stable name for printing */
} VarnexInputInstDesc;

ZRC_EXPORT VarnexContext *
DXMVarnexCreateContext(void *Reserved, VarnexAllocFn Alloc, VarnexFreeFn Free,
                       void *UserData, VarnexPrintFn Print, void *Reserved1,
                       void *Reserved2, void *Reserved3, void *Reserved4,
                       void *Reserved5);
ZRC_EXPORT uint32_t DXMVarnexCompileToHw(
    VarnexContext *Context, const VarnexInputInst *First,
    const VarnexStaticConstants *StaticConstants,
    const VarnexCompileOptions *Options, VarnexHwOutput *Output);
ZRC_EXPORT void DXMVarnexDestroyContext(VarnexContext *Context);
/* Context may be null: the output remembers how to release itself. */
ZRC_EXPORT void DXMCleanupVarnexHw(VarnexContext *Context,
                                   VarnexHwOutput *Output);
/* Size of the hardware code in bytes; copies it when Buffer is not null. */
ZRC_EXPORT uint32_t DXMVarnexWriteHWBinary(void *Buffer,
                                           const VarnexHwOutput *Output);
ZRC_EXPORT void DXMVarnexUnpackImageStateConstantOffset(uint32_t StateWord,
                                                        uint16_t Offset,
                                                        uint32_t *Type,
                                                        uint32_t *Slot,
                                                        uint32_t *WordIndex);
ZRC_EXPORT void DXMVarnexUnpackSampleStateConstantOffset(uint32_t StateWord,
                                                         uint16_t Offset,
                                                         uint32_t *Type,
                                                         uint32_t *Slot,
                                                         uint32_t *WordIndex);
ZRC_EXPORT void DXMVarnexInitImageParameters(VarnexImageParameters *Params);
ZRC_EXPORT void DXMVarnexInitSamplerParameters(VarnexSamplerParameters *Params);
/* Null for an opcode the library does not know. */
ZRC_EXPORT const VarnexInputInstDesc *
DXMVarnexGetInputInstDesc(uint32_t Opcode);

/* Stand-in extensions. */

/* The name of an opcode, or null when it is unknown. */
ZRC_EXPORT const char *DXMVarnexGetOpcodeName(uint32_t Opcode);
/* The whole descriptor table, ascending by opcode. */
ZRC_EXPORT const VarnexInputInstDesc *zrcStandInDescriptors(uint32_t *Count);

/* Failure knobs for tests; they stay in force until reset with NONE. */
enum ZrcStandInFailure {
  ZRC_STANDIN_NONE = 0,
  ZRC_STANDIN_FAIL_RESOURCES = 1, /* every compile returns 13 */
  ZRC_STANDIN_FAIL_OTHER = 2,     /* every compile returns 11 */
  ZRC_STANDIN_NO_CONTEXT = 3      /* DXMVarnexCreateContext returns null */
};
ZRC_EXPORT void zrcStandInSetFailure(int Mode);

/* Contexts not yet destroyed and outputs not yet cleaned up. */
ZRC_EXPORT int zrcStandInLiveContexts(void);
ZRC_EXPORT int zrcStandInLiveOutputs(void);
/* Copies the options of the last compile into Out; 0 when none was made. */
ZRC_EXPORT int zrcStandInLastOptions(VarnexCompileOptions *Out);

/* Hardware-code constants (README.md). */
#define ZRC_HW_MAGIC 0x4843525Au /* "ZRCH" */
#define ZRC_HW_VERSION 1u
#define ZRC_IMAGE_STATE_WORDS 4u
#define ZRC_SAMPLER_STATE_WORDS 2u
#define ZRC_STATE_TYPE_IMAGE 1u
#define ZRC_STATE_TYPE_SAMPLER 2u

#ifdef __cplusplus
}
#endif

#endif
