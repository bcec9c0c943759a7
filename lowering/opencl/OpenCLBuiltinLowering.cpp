//===- OpenCLBuiltinLowering.cpp - Built-ins of OpenCL and HSA kernels ----===//
//
// The last word on a call of a body-less built-in in an OpenCL or HSA
// kernel: the name decides, in a fixed order, and a name nobody knows fails
// the kernel.
//
//===----------------------------------------------------------------------===//

#include "generator/CallLowering.h"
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

const ConstantInt *constantArg(const CallInst &I, unsigned N) {
  return N < I.arg_size() ? dyn_cast<ConstantInt>(I.getArgOperand(N)) : nullptr;
}

// The constant argument N, or false with the kernel failed.
bool readConstantArg(VarnexGenerator &G, const CallInst &I, unsigned N,
                     uint64_t &Value) {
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
  if (Result->ComponentCount >= 2)
    G.copyFirstComponent(G.component(Result, 1),
                         G.workGroupConstant(CL_WGCONST_DEVICE_LOCK_ADDR_HI));
}

// The address space a generic pointer points into: its tag component. A
// constant (null) generic pointer points nowhere, tag 0.
void emitGenericPointerTag(VarnexGenerator &G, const CallInst &I) {
  VarnexOperand *Result = G.GetValueOperand(&I, VXFMT_U32);
  const Value *P = I.getArgOperand(0);
  if (isa<Constant>(P)) {
    G.copyFirstComponent(Result, G.imm(0, VXFMT_U32));
    return;
  }
  VarnexOperand *S = G.GetValueOperand(P);
  if (S->PointerKind != VPK_Generic) {
    G.InvalidateKernel("The address space of a pointer that is not generic "
                       "cannot be asked at run time");
    return;
  }
  G.copyFirstComponent(Result, G.component(S, 2));
}

void emitActualLocalSize(VarnexGenerator &G, const CallInst &I) {
  if (const ConstantInt *D = constantArg(I, 0)) {
    G.SetValueOperand(
        &I, G.GetLocalSizeOperand(static_cast<unsigned>(D->getZExtValue())));
    return;
  }
  VarnexOperand *Result = G.GetValueOperand(&I, VXFMT_U32);
  VarnexOperand *Dimension =
      G.component(G.GetValueOperand(I.getArgOperand(0)), 0);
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
  if (!readConstantArg(G, I, 0, Flags) || !readConstantArg(G, I, 1, Order) ||
      !readConstantArg(G, I, 2, Scope))
    return;
  static const struct {
    uint64_t Bit;
    VarnexOpcode Opcode;
  } Fences[] = {
      {2, VXOP_FENCE_GLOBAL}, {1, VXOP_FENCE_LOCAL}, {4, VXOP_FENCE_IMAGE}};
  for (const auto &Fence : Fences)
    if (Flags & Fence.Bit)
      EmitNoOperandInst(G.getCurrentVarnexFunction(), Fence.Opcode,
                        static_cast<uint32_t>(Order),
                        static_cast<uint32_t>(Scope));
}

// Whether the mangled name's last parameter code is an unsigned integer.
bool hasUnsignedLastParameter(StringRef Mangled) {
  if (Mangled.endswith("Dh"))
    return false;
  return Mangled.endswith("h") || Mangled.endswith("t") ||
         Mangled.endswith("j") || Mangled.endswith("m");
}

// The collective functions; false for a name none of them has.
bool emitWorkGroupFunction(VarnexGenerator &G, const CallInst &I,
                           StringRef Name) {
  auto At = [&](size_t P) { return P < Name.size() ? Name[P] : '\0'; };
  auto Operation = [&](size_t P) -> int {
    switch (At(P)) {
    case 'd':
      return 0;
    case 'i':
      return 1;
    case 'a':
      return 2;
    default:
      return -1;
    }
  };
  bool Signed = !hasUnsignedLastParameter(I.getCalledFunction()->getName());
  switch (At(11)) {
  case 'a':
    EmitWorkGroupAllAny(G, I);
    return true;
  case 'b':
    EmitWorkGroupBroadcast(G, I);
    return true;
  case 'r': {
    int Op = Operation(19);
    if (Op < 0)
      return false;
    EmitWorkGroupReduce(G, I, Op, Signed);
    return true;
  }
  case 's': {
    int Op = Operation(27);
    if (Op < 0)
      return false;
    EmitWorkGroupScan(G, I, Op, Signed,
                      Name.startswith("work_group_scan_inclusive"));
    return true;
  }
  default:
    return false;
  }
}

bool lowerByName(VarnexGenerator &G, const CallInst &I, StringRef Name) {
  if (Name.startswith("barrier")) {
    EmitBarrier(G);
    return true;
  }
  if (Name.startswith("__DuplicateSampler"))
    return true;
  if (Name.startswith("__KVT_GetDeviceLockAddress")) {
    emitDeviceLockAddress(G, I);
    return true;
  }
  if (Name.startswith("__KVT_GetInstanceNumberInSlot")) {
    G.copyFirstComponent(G.GetValueOperand(&I), GetInstanceNumberOperand(G));
    return true;
  }
  if (Name.startswith("get_default_queue")) {
    G.copyFirstComponent(G.GetValueOperand(&I), G.imm(0, VXFMT_S32));
    return true;
  }
  if (Name.startswith("__KVT_GetGenericPointerTag")) {
    emitGenericPointerTag(G, I);
    return true;
  }
  // The platform lock's mutex calls mean the same as the enqueue support's.
  bool Lock =
      Name.startswith("::KVT:MutexLock") || Name.startswith("__KVT_MutexLock");
  if (Lock || Name.startswith("::KVT:MutexRelease") ||
      Name.startswith("__KVT_MutexRelease")) {
    uint64_t Number;
    if (!readConstantArg(G, I, 0, Number))
      return true;
    if (Lock)
      EmitMutexLock(G, static_cast<VarnexLock>(Number));
    else
      EmitMutexRelease(G, static_cast<VarnexLock>(Number));
    return true;
  }
  if (EmitEnqueueQuery(G, I, Name))
    return true;
  if (Name.startswith("::KVT:GetActualLocalSize")) {
    emitActualLocalSize(G, I);
    return true;
  }
  if (Name.startswith("work_group_"))
    return emitWorkGroupFunction(G, I, Name);
  if (Name.startswith("atomic_work_item_fence")) {
    emitWorkItemFence(G, I);
    return true;
  }
  return false;
}

} // namespace

bool llvm::EmitBuiltinCall(VarnexGenerator &G, const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  const ComputeInfo *Info = G.getComputeInfo();
  if (Info && Info->mAPI == ComputeInfo::API_HSA && EmitFBarrierCall(G, I))
    return true;
  if (Callee) {
    StringRef Name = Utility::DemangleFunctionName(Callee->getName());
    if (lowerByName(G, I, Name))
      return true;
  }
  LogMessage(VX_LOG_ERROR, "No lowering for %s",
             Callee ? Callee->getName().str().c_str() : "an indirect call");
  G.InvalidateKernel("Unknown builtin");
  return false;
}
