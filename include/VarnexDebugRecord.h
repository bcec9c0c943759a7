//===- VarnexDebugRecord.h - The shader compiler library's debug records --===//
//
// A kernel's debug information reaches the shader compiler library as a
// chain of malloc'd entry records, each with its DWARF tag, the identifiers
// of its entry and of its parent entry, and a list of attribute records
// holding strings, numbers, references or register locations. Wire format:
// little-endian, 64-bit pointers. Plain C so that the library side can
// include it.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_VARNEXDEBUGRECORD_H
#define VX_INCLUDE_VARNEXDEBUGRECORD_H

#include "VarnexInputInst.h"

#include <stddef.h>
#include <stdint.h>

// What an attribute's value holds.
enum VarnexDieValueKind {
  VX_DIE_STRING = 0,
  VX_DIE_NUMBER = 1,
  VX_DIE_REFERENCE = 2,
  VX_DIE_REGISTER = 3,
  // A register location chosen for an operand that holds an address.
  VX_DIE_ADDRESS_REGISTER = 4,
  VX_DIE_REGISTER_AND_MEMORY = 5,
};

typedef struct _VARNEX_DIE_ATTRIBUTE_ {
  struct _VARNEX_DIE_ATTRIBUTE_ *Next; // 0: null in the last
  uint32_t Code;                       // 8: DWARF attribute code
  uint32_t ValueKind;                  // 12: VarnexDieValueKind
  uint32_t LocationFlag;               // 16: register kinds only
  uint32_t Reserved20;                 // 20
  union {                              // 24
    char *String;                      // strndup'd text
    uint32_t Number;
    uint32_t Reference; // identifier of the referenced entry, or 0
    struct {
      VarnexInputOperand Register; // 24
      uint32_t ChannelCount;       // 68
    } Location;
    struct {
      VarnexInputOperand Register; // 24
      VarnexInputOperand Memory;   // 68
      uint32_t ChannelCount;       // 112
    } RegisterAndMemory;
  } Value;
} VARNEX_DIE_ATTRIBUTE;

typedef struct _VARNEX_DIE_ {
  struct _VARNEX_DIE_ *Next;                 // 0: the kernel's chain
  uint32_t Id;                               // 8: the entry's identifier
  uint32_t ParentId;                         // 12: 0 for the compile unit
  uint32_t Tag;                              // 16: DWARF tag
  uint32_t Reserved20;                       // 20
  struct _VARNEX_DIE_ATTRIBUTE_ *Attributes; // 24: null when none
} VARNEX_DIE;

VX_STATIC_ASSERT(sizeof(VARNEX_DIE) == 32, "debug record size");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE, Id) == 8, "Id");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE, ParentId) == 12, "ParentId");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE, Tag) == 16, "Tag");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE, Attributes) == 24, "Attributes");
VX_STATIC_ASSERT(sizeof(VARNEX_DIE_ATTRIBUTE) == 120, "attribute size");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE_ATTRIBUTE, Code) == 8, "Code");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE_ATTRIBUTE, ValueKind) == 12, "ValueKind");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE_ATTRIBUTE, LocationFlag) == 16,
                 "LocationFlag");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE_ATTRIBUTE, Value) == 24, "Value");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE_ATTRIBUTE, Value.Location.ChannelCount) ==
                     68,
                 "Location.ChannelCount");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE_ATTRIBUTE,
                          Value.RegisterAndMemory.Memory) == 68,
                 "RegisterAndMemory.Memory");
VX_STATIC_ASSERT(offsetof(VARNEX_DIE_ATTRIBUTE,
                          Value.RegisterAndMemory.ChannelCount) == 112,
                 "RegisterAndMemory.ChannelCount");

#endif
