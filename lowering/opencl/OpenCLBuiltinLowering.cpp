//===- OpenCLBuiltinLowering.cpp - Built-ins of OpenCL and HSA kernels ----===//
//
// The last word on a call of a body-less built-in in an OpenCL or HSA
// kernel: the name decides, in a fixed order, and a name nobody knows fails
// the kernel.
//
//===----------------------------------------------------------------------===//

#include "lowering/LoweringTables.h"
#include "lowering/opencl/WorkGroupFunctions.h"

#include "ComputeInfo.h"
#include "LogMessage.h"
#include "generator/VarnexGenerator.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

// Lowers calls of built-ins by looking up the demangled callee name in OpenCLRows and running the
// handler found there. Handlers write their result to the operand of the call and return true once
// they have recognised it, even if they had to invalidate the kernel over a bad argument. A false
// result from the lookup ends in failUnknown, which logs the name and invalidates the kernel. HSA
// kernels take the same path after the fbarrier table has had its turn.
const ConstantInt *constantArg(const CallInst &I, unsigned N) {
  return N < I.arg_size() ? dyn_cast<ConstantInt>(I.getArgOperand(N)) : nullptr;
}

// The constant argument N, or false with the kernel failed.
bool readConstantArg(VarnexGenerator &G, const CallInst &I, unsigned N,
                     uint64_t &Value) {
  // On failure Value is left unwritten, so callers must return before using it.
  const ConstantInt *C = constantArg(I, N);
  if (!C) {
    G.InvalidateKernel("Built-in argument must be a constant");
    return false;
  }
  Value = C->getZExtValue();
  return true;
}

void emitDeviceLockAddress(VarnexGenerator &G, const CallInst &I) {
  VarnexOperand *Result = G.GetValueOperand(&I);
  G.copyFirstComponent(G.component(Result, 0),
                       G.workGroupConstant(CL_WGCONST_DEVICE_LOCK_ADDR_LO));
  // The upper half is copied only when the result has a second component to hold it.
  if (Result->ComponentCount >= 2)
    G.copyFirstComponent(G.component(Result, 1),
                         G.workGroupConstant(CL_WGCONST_DEVICE_LOCK_ADDR_HI));
}

// The address space a generic pointer points into: its tag component. A
// constant (null) generic pointer points nowhere, tag 0.
void emitGenericPointerTag(VarnexGenerator &G, const CallInst &I) {
  VarnexOperand *Result = G.GetValueOperand(&I, VXFMT_U32);
  const Value *P = I.getArgOperand(0);
  // Tested before the operand is fetched, so a constant pointer gets tag 0 without passing the
  // pointer kind check below.
  if (isa<Constant>(P)) {
    G.copyFirstComponent(Result, G.imm(0, VXFMT_U32));
    return;
  }
  VarnexOperand *S = G.GetValueOperand(P);
  // Component 2 is read as the tag only once the operand is known to be a generic pointer.
  if (S->PointerKind != VPK_Generic) {
    G.InvalidateKernel("The address space of a pointer that is not generic "
                       "cannot be asked at run time");
    return;
  }
  G.copyFirstComponent(Result, G.component(S, 2));
}

void emitActualLocalSize(VarnexGenerator &G, const CallInst &I) {
  // A constant dimension needs no instructions: the size operand itself becomes the value of the
  // call.
  if (const ConstantInt *D = constantArg(I, 0)) {
    G.SetValueOperand(
        &I, G.GetLocalSizeOperand(static_cast<unsigned>(D->getZExtValue())));
    return;
  }
  VarnexOperand *Result = G.GetValueOperand(&I, VXFMT_U32);
  VarnexOperand *Dimension =
      G.component(G.GetValueOperand(I.getArgOperand(0)), 0);
  // A dimension known only at run time is resolved by a switch. Dimension 2 is the default case,
  // so Result is written on every path, and a run-time dimension of 5 yields the size of dimension
  // 2.
  G.emit(VXOP_SWITCH, Dimension);
  for (unsigned D = 0; D < 3; ++D) {
    if (D < 2)
      G.emit(VXOP_CASE, G.imm(D));
    else
      G.emit(VXOP_DEFAULT, {});
    G.copy(Result, G.GetLocalSizeOperand(D));
    G.emit(VXOP_BREAK, {});
  }
  G.emit(VXOP_ENDSWITCH, {});
}

void emitWorkItemFence(VarnexGenerator &G, const CallInst &I) {
  uint64_t Flags, Order, Scope;
  // All three values are encoded into the fence instructions and so must be constants. The first
  // one that is not invalidates the kernel and ends the lowering before any fence is emitted.
  if (!readConstantArg(G, I, 0, Flags) || !readConstantArg(G, I, 1, Order) ||
      !readConstantArg(G, I, 2, Scope))
    return;
  static const struct {
    uint64_t Bit;
    VarnexOpcode Opcode;
  } Fences[] = {
      {2, VXOP_FENCE_GLOBAL}, {1, VXOP_FENCE_LOCAL}, {4, VXOP_FENCE_IMAGE}};
  // Emits one fence per flag set, in table order. Flags of 3 give a global and then a local fence
  // with the same order and scope, and flags of 0 give none.
  for (const auto &Fence : Fences)
    if (Flags & Fence.Bit)
      EmitNoOperandInst(G.getCurrentVarnexFunction(), Fence.Opcode,
                        static_cast<uint32_t>(Order),
                        static_cast<uint32_t>(Scope));
}

// Whether the mangled name's last parameter code is an unsigned integer.
bool hasUnsignedLastParameter(StringRef Mangled) {
  // Dh is the Itanium code for half and must be ruled out first, since its last letter alone means
  // unsigned char. A name ending in addj is unsigned, while addi, addf and addDh are not.
  if (Mangled.endswith("Dh"))
    return false;
  return Mangled.endswith("h") || Mangled.endswith("t") ||
         Mangled.endswith("j") || Mangled.endswith("m");
}

// The collective functions. Operation 0 add, 1 min, 2 max.
template <unsigned Operation>
bool lowerReduce(VarnexGenerator &G, const CallInst &I, StringRef) {
  // LLVM integer types carry no sign, so it is taken from the mangled name of the callee; the
  // demangled name passed to the handler is of no use here. Floating-point types count as signed.
  EmitWorkGroupReduce(
      G, I, Operation,
      !hasUnsignedLastParameter(I.getCalledFunction()->getName()));
  return true;
}

template <unsigned Operation, bool Inclusive>
bool lowerScan(VarnexGenerator &G, const CallInst &I, StringRef) {
  EmitWorkGroupScan(G, I, Operation,
                    !hasUnsignedLastParameter(I.getCalledFunction()->getName()),
                    Inclusive);
  return true;
}

// Adapts an emitter without a result to the signature of a table row. The call always counts as
// handled.
template <void (*Emit)(VarnexGenerator &, const CallInst &)>
bool emitting(VarnexGenerator &G, const CallInst &I, StringRef) {
  Emit(G, I);
  return true;
}

// The arguments of the call are ignored, so every barrier is lowered the same way whatever its
// flags.
bool lowerBarrier(VarnexGenerator &G, const CallInst &, StringRef) {
  EmitBarrier(G);
  return true;
}

bool lowerInstanceNumber(VarnexGenerator &G, const CallInst &I, StringRef) {
  G.copyFirstComponent(G.GetValueOperand(&I), GetInstanceNumberOperand(G));
  return true;
}

// The default queue is always the value 0.
bool lowerDefaultQueue(VarnexGenerator &G, const CallInst &I, StringRef) {
  G.copyFirstComponent(G.GetValueOperand(&I), G.imm(0, VXFMT_S32));
  return true;
}

// The platform lock's mutex calls mean the same as the enqueue support's.
template <bool Lock>
bool lowerMutex(VarnexGenerator &G, const CallInst &I, StringRef) {
  uint64_t Number;
  // Returns true although the lowering failed: the kernel is already invalidated, and false would
  // have the call reported as an unknown built-in as well.
  if (!readConstantArg(G, I, 0, Number))
    return true;
  if (Lock)
    EmitMutexLock(G, static_cast<VarnexLock>(Number));
  else
    EmitMutexRelease(G, static_cast<VarnexLock>(Number));
  return true;
}

// Handlers may still refuse a name by returning false, as EmitEnqueueQuery does for a name that
// starts with ::KVT:Get but is in none of its tables.
const BuiltinLoweringRow OpenCLRows[] = {
    {"barrier", lowerBarrier},
    {"__DuplicateSampler", lowerToNothing}, // the sampler itself
    {"__KVT_GetDeviceLockAddress", emitting<emitDeviceLockAddress>},
    {"__KVT_GetInstanceNumberInSlot", lowerInstanceNumber},
    {"get_default_queue", lowerDefaultQueue},
    {"__KVT_GetGenericPointerTag", emitting<emitGenericPointerTag>},
    {"::KVT:MutexLock", lowerMutex<true>},
    {"__KVT_MutexLock", lowerMutex<true>},
    {"::KVT:MutexRelease", lowerMutex<false>},
    {"__KVT_MutexRelease", lowerMutex<false>},
    // Before the queries, whose prefix it shares.
    {"::KVT:GetActualLocalSize", emitting<emitActualLocalSize>},
    {"::KVT:Get", EmitEnqueueQuery},
    {"work_group_all", emitting<EmitWorkGroupAllAny>},
    {"work_group_any", emitting<EmitWorkGroupAllAny>},
    {"work_group_broadcast", emitting<EmitWorkGroupBroadcast>},
    {"work_group_reduce_add", lowerReduce<0>},
    {"work_group_reduce_min", lowerReduce<1>},
    {"work_group_reduce_max", lowerReduce<2>},
    {"work_group_scan_inclusive_add", lowerScan<0, true>},
    {"work_group_scan_inclusive_min", lowerScan<1, true>},
    {"work_group_scan_inclusive_max", lowerScan<2, true>},
    {"work_group_scan_exclusive_add", lowerScan<0, false>},
    {"work_group_scan_exclusive_min", lowerScan<1, false>},
    {"work_group_scan_exclusive_max", lowerScan<2, false>},
    {"atomic_work_item_fence", emitting<emitWorkItemFence>},
};

// An indirect call has no callee and gives an empty name.
StringRef demangledCallee(const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  return Callee ? Utility::DemangleFunctionName(Callee->getName())
                : StringRef();
}

bool failUnknown(VarnexGenerator &G, const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  // Logs the name as mangled, which keeps the parameter types visible. The temporary string lives
  // until the call returns, so the pointer stays valid for the logger.
  LogMessage(VX_LOG_ERROR, "No lowering for %s",
             Callee ? Callee->getName().str().c_str() : "an indirect call");
  G.InvalidateKernel("Unknown builtin");
  return false;
}

bool lowerHSA(VarnexGenerator &G, const CallInst &I) {
  // The fbarrier lookup returns false for other names without failing the kernel, so the OpenCL
  // rows can be tried next. Only EmitBuiltinCall reports an unknown name.
  if (FBarrierLoweringTable.Lower(G, I))
    return true;
  return EmitBuiltinCall(G, I);
}

} // namespace

bool llvm::EmitBuiltinCall(VarnexGenerator &G, const CallInst &I) {
  // The callee is checked first, so an indirect call goes straight to the failure path.
  if (I.getCalledFunction() &&
      lowerByRows(OpenCLRows, G, I, demangledCallee(I)))
    return true;
  return failUnknown(G, I);
}

const BuiltinLoweringTable llvm::OpenCLLoweringTable = {"opencl", OpenCLRows,
                                                        EmitBuiltinCall};
// Lists the same rows as the OpenCL table; the fbarrier names are reached only through lowerHSA.
const BuiltinLoweringTable llvm::HSALoweringTable = {"hsa", OpenCLRows,
                                                     lowerHSA};
