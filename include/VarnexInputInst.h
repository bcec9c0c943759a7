//===- VarnexInputInst.h - The shader compiler library's input records ----===//
//
// The shader compiler library reads a kernel's Varnex program as one flat,
// calloc'd array of fixed-size records, doubly linked in program order. The
// generator writes them, the library and the program printer read them.
// Wire format: little-endian, 64-bit pointers, every byte that carries no
// named field is zero. Plain C so that the library side can include it.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_VARNEXINPUTINST_H
#define VX_INCLUDE_VARNEXINPUTINST_H

#include "VarnexABI.h"

#include <stddef.h>
#include <stdint.h>

#ifndef VX_STATIC_ASSERT
#ifdef __cplusplus
#define VX_STATIC_ASSERT(Cond, Msg) static_assert(Cond, Msg)
#else
#define VX_STATIC_ASSERT(Cond, Msg) _Static_assert(Cond, Msg)
#endif
#endif

// Sources per record; a null source ends the list early.
#define VX_INPUT_MAX_SOURCES 8

// Register type written into an operand entry's index field when the operand
// is addressed relative to an index register.
#define VX_INPUT_INDEX_REGISTER_TYPE 6

// Bits of source entry 0's modifier byte.
#define VX_INPUT_SRC_NEGATE 0x08   // the instruction's flag byte was set
#define VX_INPUT_SRC_MODIFIED 0x40 // the instruction had a modifier word

// One operand entry: a destination or a source of an input record.
typedef struct VarnexInputOperand {
  uint32_t Register;     // 0: stepped per record for wide operands
  uint32_t RegisterType; // 4: VarnexRegisterType
  uint32_t Format;       // 8: agVX_REGFORMAT, only for typed opcodes
  union {
    uint16_t Swizzle;  // 12: sources keep the full swizzle
    uint8_t WriteMask; // 12: destinations: swizzleToMask(swizzle); byte 13
                       //     keeps the swizzle's high byte
  };
  uint8_t Modifiers;          // 14
  uint8_t Reserved15;         // 15
  uint32_t IndexRegisterType; // 16: VX_INPUT_INDEX_REGISTER_TYPE when indexed
  uint32_t Reserved20;        // 20
  uint32_t IndexRegister;     // 24: register of the index operand, or 0
  uint8_t Byte28;             // 28: always 0
  uint8_t Reserved29[3];      // 29
  uint32_t Qualifier;         // 32: the operand's qualifier, zero-extended
  uint32_t ElementWidth;      // 36: components per indexed element
  uint32_t ExtraFlag;         // 40: first destination entry only
} VarnexInputOperand;

// One input record. A Varnex instruction whose destination is wider than one
// register becomes several consecutive records.
typedef struct VarnexInputInst {
  uint32_t Opcode;                              // 0
  VarnexInputOperand Dest;                      // 4
  VarnexInputOperand Dest2;                     // 48
  VarnexInputOperand Src[VX_INPUT_MAX_SOURCES]; // 92: source k at 92 + 44k
  uint32_t Reserved444;                         // 444
  struct VarnexInputInst *Next;                 // 448: null in the last
  struct VarnexInputInst *Prev;                 // 456: null in the first
  uint32_t TypeBits;                            // 464
  uint32_t Line;                                // 468
  uint32_t DebugInfoId;                         // 472: set by debug info
  uint32_t Reserved476;                         // 476
  const void *Scope;                            // 480: LLVM scope metadata
  const void *InlinedAt;                        // 488: LLVM inlined-at
} VarnexInputInst;

VX_STATIC_ASSERT(sizeof(VarnexInputOperand) == 44, "operand entry size");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, Register) == 0, "register");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, RegisterType) == 4, "reg type");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, Format) == 8, "format");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, Swizzle) == 12, "swizzle");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, WriteMask) == 12, "write mask");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, Modifiers) == 14, "modifiers");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, IndexRegisterType) == 16,
                 "index register type");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, IndexRegister) == 24,
                 "index register");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, Byte28) == 28, "byte 28");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, Qualifier) == 32, "qualifier");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, ElementWidth) == 36,
                 "element width");
VX_STATIC_ASSERT(offsetof(VarnexInputOperand, ExtraFlag) == 40, "extra flag");

VX_STATIC_ASSERT(sizeof(VarnexInputInst) == 496, "input record size");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Opcode) == 0, "opcode");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Dest) == 4, "destination");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Dest2) == 48, "second destination");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Src) == 92, "sources");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Src) + 7 * 44 == 400, "source 7");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Dest) + 40 == 44,
                 "extra flag word at 44");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Next) == 448, "next");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Prev) == 456, "previous");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, TypeBits) == 464, "type bits");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Line) == 468, "line");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, DebugInfoId) == 472, "debug id");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, Scope) == 480, "scope");
VX_STATIC_ASSERT(offsetof(VarnexInputInst, InlinedAt) == 488, "inlined-at");

#endif
