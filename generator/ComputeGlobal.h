//===- ComputeGlobal.h - A placed RenderScript global ---------------------===//
//
// Under RenderScript the generator lays the script's globals out as these
// records, not in the program: the kernel stream carries them to the
// driver, which binds allocations and script values by the global's index.
// Every part of a record is a heap block, released with the record.
//
//===----------------------------------------------------------------------===//

#ifndef VX_GENERATOR_COMPUTEGLOBAL_H
#define VX_GENERATOR_COMPUTEGLOBAL_H

#include <cstdint>
#include <map>

namespace llvm {

constexpr uint32_t ComputeGlobalNone = 0xFFFFFFFFu;

struct ComputeGlobal {
  char *Name = nullptr;
  uint32_t Kind = 0;  // GetRSTypeKind of the value type
  uint32_t Index = 0; // the global's index in the script
  uint32_t ElementSize = 0;
  // Per kernel slot (the foreach index): the first and the last register
  // of the global's copy in registers, and the allocation slot of an
  // rs_allocation global; ComputeGlobalNone when none.
  uint32_t SlotCount = 0;
  uint32_t *FirstRegister = nullptr;
  uint32_t *LastRegister = nullptr;
  uint32_t *AllocationSlot = nullptr;
  uint32_t NeedsSpilling = 0;
  uint32_t ByteSize = 0;
  uint8_t *InitialData = nullptr; // ByteSize bytes, or null
  // From 1, when the global's text is a format string of printf or
  // __rsDebug; 0 otherwise.
  uint32_t StringNumber = 0;
};

// By index: the stream lists the globals in ascending index, so that a
// script gives the same stream on every run.
using ComputeGlobalMap = std::map<uint32_t, ComputeGlobal *>;

// Frees every record and its parts and empties the map.
void ReleaseComputeGlobals(ComputeGlobalMap &Globals);

} // namespace llvm

#endif
