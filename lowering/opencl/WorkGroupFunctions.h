//===- WorkGroupFunctions.h - Barrier and work-group collectives ----------===//
//
// The OpenCL lowering hands "barrier" and the "work_group_" functions here;
// the mutex emitters go the other way, since the reductions of large
// work-groups take mutex 0.
//
//===----------------------------------------------------------------------===//

#ifndef VX_LOWERING_OPENCL_WORKGROUPFUNCTIONS_H
#define VX_LOWERING_OPENCL_WORKGROUPFUNCTIONS_H

#include "VarnexABI.h"

#include <cstdint>

struct VarnexOperand;

namespace llvm {
class CallInst;
class StringRef;
class VarnexGenerator;

void EmitMutexLock(VarnexGenerator &G, VarnexLock Lock);
void EmitMutexRelease(VarnexGenerator &G, VarnexLock Lock);

void EmitBarrier(VarnexGenerator &G);
void EmitCoefficientBarrier(VarnexGenerator &G);
VarnexOperand *GetSlotsPerWorkGroupOperand(VarnexGenerator &G);
// The operand of the work-item's instance number within its slot.
VarnexOperand *GetInstanceNumberOperand(VarnexGenerator &G);

void EmitWorkGroupAllAny(VarnexGenerator &G, const CallInst &I);
void EmitWorkGroupBroadcast(VarnexGenerator &G, const CallInst &I);
// Operation 0 add, 1 min, 2 max.
void EmitWorkGroupReduce(VarnexGenerator &G, const CallInst &I,
                         unsigned Operation, bool Signed);
void EmitWorkGroupScan(VarnexGenerator &G, const CallInst &I,
                       unsigned Operation, bool Signed, bool Inclusive);
// Kind VXOP_MIN, VXOP_MAX, anything else add, of the word pairs a and b.
void EmitCombine64(VarnexGenerator &G, VarnexOpcode Kind, VarnexOperand *DLo,
                   VarnexOperand *DHi, VarnexOperand *ALo, VarnexOperand *AHi,
                   VarnexOperand *BLo, VarnexOperand *BHi);

// The "::KVT:Get" queries of device-side enqueue; false, with nothing
// emitted, for any other name.
bool EmitEnqueueQuery(VarnexGenerator &G, const CallInst &I, StringRef Name);

} // namespace llvm

#endif
