//===- DebugRecordWriter.h - Making debug records and attributes ----------===//
//
// The allocation and attribute helpers that the record conversions, the
// variable locations and the chaining share.
//
//===----------------------------------------------------------------------===//

#ifndef VX_DEBUGINFO_DEBUGRECORDWRITER_H
#define VX_DEBUGINFO_DEBUGRECORDWRITER_H

#include "VarnexDebugRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct VarnexOperand;

// The memory a pointer type points into (user range of attribute codes).
enum : uint32_t { VX_DW_AT_memory_location = 0x2663 };

// Zeroed heap memory; stops the compile when there is none.
void *AllocateDebugRecord(size_t Size);
// A new attribute at the end of R's list.
VARNEX_DIE_ATTRIBUTE *AppendDebugAttribute(VARNEX_DIE *R, uint32_t Code,
                                           uint32_t Kind);
void AddStringAttribute(VARNEX_DIE *R, uint32_t Code, const std::string &S);
void AddNumberAttribute(VARNEX_DIE *R, uint32_t Code, uint32_t N);
// A location: one block (kinds 3 and 4, last word cleared) or a register
// and a memory block (kind 5).
void AddLocation(VARNEX_DIE *R, uint32_t Code, uint32_t Kind, uint32_t Flag,
                 const VarnexInputOperand &Register,
                 const VarnexInputOperand *Memory, uint32_t Channels);
VarnexInputOperand BuildOperandBlock(const VarnexOperand &O);
VarnexInputOperand BuildMemoryBlock(uint32_t RegisterType, uint32_t Number);

#endif
