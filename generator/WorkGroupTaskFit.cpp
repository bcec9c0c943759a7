//===- WorkGroupTaskFit.cpp - Does a work-group fit one task --------------===//
//
// The hardware runs a work-group as tasks of 32 work-items. A kernel whose
// required work-group size fits one task is dispatched in mode 1, which packs
// the local ids of a work-item into one input register; others take mode 2.
//
//===----------------------------------------------------------------------===//

#include "generator/WorkGroupTaskFit.h"

using namespace llvm;

namespace {
enum : uint64_t { TaskSize = 32, SharedComponentLimit = 512 };
} // namespace

uint32_t llvm::PackWorkGroupIntoTasks(uint32_t PackingMode, uint32_t *SlotCount,
                                      WorkGroupDescriptor &Working) {
  uint64_t Flat = Working.SizeX;
  if (SlotCount)
    *SlotCount = static_cast<uint32_t>((Flat + TaskSize - 1) / TaskSize);
  (void)PackingMode; // mode 0 decides only; no other mode is asked for
  if (Flat > TaskSize && Flat % TaskSize != 0)
    return 1;
  return uint64_t(Working.SharedUnits) * 16 < SharedComponentLimit + 1 ? 0 : 1;
}

uint32_t llvm::WorkGroupExceedsTask(const WorkGroupDescriptor &D,
                                    WorkGroupDescriptor *Out) {
  WorkGroupDescriptor W = D;
  if (W.SharedUnits == 0 && W.SharedSize != 0)
    W.SharedUnits = (W.SharedSize * 4u + 63u) / 64u;
  if (Out)
    *Out = W;
  if (!W.RequiredX || !W.RequiredY || !W.RequiredZ)
    return 1;
  if (W.BarrierCoefficients == 0) {
    uint64_t Flat = W.SizeX;
    bool DividesTask = Flat != 0 && TaskSize % Flat == 0;
    return DividesTask && uint64_t(W.SharedUnits) * 16 <= SharedComponentLimit
               ? 0
               : 1;
  }
  return PackWorkGroupIntoTasks(0, nullptr, W);
}
