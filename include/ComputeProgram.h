//===- ComputeProgram.h - The caller's program and kernel records ---------===//
//
// These records cross the library boundary: the caller owns them, reads the
// results and frees every pointer stored in them with free(). They are wire
// formats (little-endian, 64-bit pointers, fixed offsets); bytes that carry no
// named field are reserved and stay zero.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_COMPUTEPROGRAM_H
#define VX_INCLUDE_COMPUTEPROGRAM_H

#include <cstddef>
#include <cstdint>

struct VarnexInputInst;

// One compiled entry point of a program.
struct VarnexKernelRecord {
  char *Name;                          // 0: demangled kernel name
  uint8_t Reserved8[3728 - 8];         // filled by the generator and hand-off
  VarnexInputInst *InputInstructions;  // 3728: null when the kernel has none
  uint8_t Reserved3736[5336 - 3736];
};

static_assert(sizeof(VarnexKernelRecord) == 5336, "kernel record size");
static_assert(offsetof(VarnexKernelRecord, Name) == 0, "name");
static_assert(offsetof(VarnexKernelRecord, InputInstructions) == 3728,
              "input instructions");

// The program a compile fills.
struct ComputeProgram {
  uint32_t Reserved0;
  uint32_t KernelCount;        // 4: expected 0 on entry
  VarnexKernelRecord *Kernels; // 8: calloc'd array of KernelCount records
  uint8_t Reserved16[96 - 16];
};

static_assert(offsetof(ComputeProgram, KernelCount) == 4, "kernel count");
static_assert(offsetof(ComputeProgram, Kernels) == 8, "kernel array");

#endif
