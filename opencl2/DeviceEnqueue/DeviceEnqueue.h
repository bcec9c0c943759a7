//===- DeviceEnqueue.h - Launch code for enqueue_kernel ----------*- C++
//-*-===//
//
// A child launch from the device is generated code over a small runtime
// interface: functions without a body that the Varnex generator lowers to
// reads of what the driver supplies (work-group constants and per-child
// tables). The enqueue lowering declares them in one fixed slot order, the
// control-buffer and launch writers call them through that table.
//
//===----------------------------------------------------------------------===//

#ifndef VX_OPENCL2_DEVICEENQUEUE_DEVICEENQUEUE_H
#define VX_OPENCL2_DEVICEENQUEUE_DEVICEENQUEUE_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace llvm {
class CallInst;
class Constant;
class Function;
class FunctionType;
class IntegerType;
class Module;
class StructType;
class Value;
} // namespace llvm

namespace enqueue {

// OpenCL's enqueue results (clang-14's header).
enum : int32_t {
  EnqueueSuccess = 0,
  OutOfResources = -5,    // CLK_OUT_OF_RESOURCES
  EnqueueFailure = -101,  // CLK_ENQUEUE_FAILURE
  InvalidNDRange = -160,  // CLK_INVALID_NDRANGE
  DeviceQueueFull = -161, // CLK_DEVICE_QUEUE_FULL
};

// The 64-bit device address space of the runtime interface.
constexpr unsigned DeviceAddressSpace = 5;

// Each write offset a reservation advances is followed, one word on, by the
// size of its buffer in bytes (the driver lays them out so).
constexpr unsigned BufferSizeWord = 1;

enum RuntimeSlot : unsigned {
  CbufGetBufferSpace,
  CbufWriteCtrlStream,
  GetCtrlStreamBase,
  GetPreGeneratedStream,
  GetLMXDataSegmentBase,
  GetLMXDataOffset,
  GetLMXDataSize,
  GetCtrlStreamSize,
  GetOriginalSharedsFor,
  GetOriginalLMXDataAddress,
  GetChildSharedSize,
  GetChildLMXSharedOffset,
  GetEventUpdateAddress,
  GetCtrlStreamCBUFReadOffset,
  GetCtrlStreamCBUFWriteOffset,
  GetMaxNumChildKernels,
  GetLMXDataCBUFWriteOffset,
  GetSharedsCBUFWriteOffset,
  GetArgSharedOffset,
  GetWGConstSharedOffset,
  GetSharedsBase,
  GetLowPart,
  GetHighPart,
  MutexLock,
  MutexRelease,
  NumRuntimeSlots
};

// One slot: its name and its signature, one letter a type, the result
// first: v void, i i32, p i32 AS5*, b i8 AS5*, e i32* (private), n
// "opencl.ndrange_t"*. ReadNone adds readnone to nounwind; NoAttributes
// gives none.
struct RuntimeFunctionRow {
  const char *Name;
  const char *Signature;
  enum Kind : uint8_t { NoUnwind, ReadNone, NoAttributes } Attributes;
};
llvm::ArrayRef<RuntimeFunctionRow> getRuntimeFunctionRows();

// The slots declared (or found) in a module.
class EnqueueRuntimeFunctions {
public:
  void fill(llvm::Module &M, llvm::StructType *NDRange);
  llvm::Function *operator[](RuntimeSlot S) const { return Slots[S]; }

private:
  llvm::Function *Slots[NumRuntimeSlots] = {};
};

// What the enqueue lowering keeps for one module, in creation order so that
// the output never depends on where things were allocated.
struct EnqueueLowering {
  llvm::ArrayRef<llvm::Function *> DispatchIDs;
  // (launch function, number of local-size operands)
  std::vector<std::pair<llvm::Function *, unsigned>> LaunchFunctions;
  // (invoke function, its child kernel)
  std::vector<std::pair<llvm::Function *, llvm::Function *>> Wrappers;
  // (child kernel type, its "::KVT:GetKernelID"), not yet in the module
  std::vector<std::pair<llvm::FunctionType *, llvm::Function *>> KernelIDs;
  EnqueueRuntimeFunctions Runtime;

  void clear() {
    LaunchFunctions.clear();
    Wrappers.clear();
    KernelIDs.clear();
    Runtime = EnqueueRuntimeFunctions();
  }
};

// The value that replaces the enqueue_kernel call, written in front of it;
// null when the call cannot be lowered (its function is marked invalid and
// the call stays).
llvm::Value *LowerEnqueueKernelCall(EnqueueLowering &S, llvm::CallInst *Call);

// Inserts the "::KVT:GetKernelID" functions with their bodies, lists the
// child kernels in "opencl.enqueued_kernels" and builds into each child the
// constants every launch passes it.
void FinishEnqueuedKernels(EnqueueLowering &S, llvm::Module &M);

// The ND-range before a built-in fills it: sizes and counts 1, offsets 0.
llvm::Constant *MakeDefaultNDRange(llvm::StructType *NDRange);

// The writers of the generated functions. Table and N as the lowering has
// them; Call the enqueue_kernel call that the launch code replaces.
void WriteCbufGetBufferSpace(llvm::Function *F,
                             const EnqueueRuntimeFunctions &Table);
void WriteCbufWriteCtrlStream(llvm::Function *F,
                              const EnqueueRuntimeFunctions &Table);
void WriteKernelEnqueue(llvm::Function *F, const EnqueueRuntimeFunctions &Table,
                        unsigned N);
llvm::Value *WriteEnqueueKernel(llvm::CallInst *Call, llvm::Function *Launch,
                                llvm::ArrayRef<llvm::Value *> LaunchArgs);

} // namespace enqueue

#endif
