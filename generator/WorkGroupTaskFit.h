//===- WorkGroupTaskFit.h - Whether a work-group fits one task ------------===//
//
// The kernel set-up chooses the dispatch mode from these: a work-group that
// does not fit one task of 32 work-items spans tasks.
//
//===----------------------------------------------------------------------===//

#ifndef VX_GENERATOR_WORKGROUPTASKFIT_H
#define VX_GENERATOR_WORKGROUPTASKFIT_H

#include <cstdint>

namespace llvm {

// What the kernel set-up knows of a work-group with a required size.
struct WorkGroupDescriptor {
  uint64_t SizeX = 0, SizeY = 0, SizeZ = 0; // flat size in X
  uint32_t RequiredX = 0, RequiredY = 0, RequiredZ = 0;
  uint32_t SharedUnits = 0;
  uint32_t SharedSize = 0;                    // components
  uint32_t BarrierCoefficients = 0xFFFFFFFFu; // 0 when they are needed
  uint32_t PackingMode = 0;
  uint32_t TaskLimit = 0;
};

// 1 when the work-group does not fit one task of 32 work-items, else 0.
// Out, when given, receives the descriptor with its shared units worked out.
uint32_t WorkGroupExceedsTask(const WorkGroupDescriptor &D,
                              WorkGroupDescriptor *Out = nullptr);
// The packing test used without barrier coefficients; with packing mode 0 it
// only decides and changes nothing.
uint32_t PackWorkGroupIntoTasks(uint32_t PackingMode, uint32_t *SlotCount,
                                WorkGroupDescriptor &Working);

} // namespace llvm

#endif
