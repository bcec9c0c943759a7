//===- FBarrierLowering.cpp - Fine-grained barriers of HSA kernels --------===//
//
// An fbarrier is four words in group memory: members, phase and the
// arrivals of each phase. Every work-item keeps the counts under the
// fbarrier's mutex, so they count work-items: a mutex is held by one
// work-item and a slot's instances take it one after the other, so an
// instance that comes after its slot's first one finds the phase that
// instance may already have completed, and counted by slot it would wait
// for the next phase. Waiters block on the mutex until the last arriver
// signals it.
//
//===----------------------------------------------------------------------===//

#include "lowering/LoweringTables.h"
#include "lowering/opencl/WorkGroupFunctions.h"

#include "generator/VarnexGenerator.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

enum class FBarrierOp { Join, Wait, Arrive, Leave };

class FBarrierEmitter {
public:
  FBarrierEmitter(VarnexGenerator &G, const CallInst &I, uint32_t Mutex)
      : G(G), F(G.getCurrentVarnexFunction()), Mutex(Mutex) {
    Address = G.component(G.GetValueOperand(I.getArgOperand(0)), 0);
  }

  void emit(FBarrierOp Kind) {
    mutex(VXOP_MUTEX_LOCK);
    // The phase is read under the mutex, so that a flip by another slot
    // cannot fall between the read and the update.
    VarnexOperand *One = G.imm(1, VXFMT_S32);
    VarnexOperand *A1 = G.temp(VXFMT_S32);
    G.emit(VXOP_ADD, {Address, One}, A1);
    VarnexOperand *A2 = G.temp(VXFMT_S32);
    G.emit(VXOP_ADD, {A1, One}, A2);
    Members = memoryWord(Address);
    Phase = memoryWord(A1);
    VarnexOperand *A3 = G.temp(VXFMT_S32);
    G.emit(VXOP_ADD, {A2, Phase}, A3);
    Arrivals = memoryWord(A3);
    switch (Kind) {
    case FBarrierOp::Join: {
      VarnexOperand *Joined = G.temp(VXFMT_S32);
      G.emit(VXOP_ADD, {Members, One}, Joined);
      G.copy(Members, Joined);
      break;
    }
    case FBarrierOp::Leave:
      G.emit(VXOP_SUB, {Members, One}, Members);
      break;
    default:
      G.emit(VXOP_ADD, {Arrivals, One}, Arrivals);
      break;
    }
    if (Kind == FBarrierOp::Join) {
      fence();
      mutex(VXOP_MUTEX_RELEASE);
      return;
    }

    VarnexOperand *End = nullptr, *Retry = nullptr;
    if (Kind == FBarrierOp::Wait) {
      End = label();
      Retry = label();
    }
    // The last arriver resets the phase's count, flips the phase and
    // releases the waiters.
    VarnexOperand *All = G.temp();
    G.emit(VXOP_EQ, {Arrivals, Members}, All);
    G.emit(VXOP_IF, All);
    G.copy(Arrivals, G.imm(0, VXFMT_S32));
    G.emit(VXOP_XOR, {Phase, One}, Phase);
    fence();
    mutex(VXOP_MUTEX_SIGNAL);
    if (Kind == FBarrierOp::Wait)
      G.emit(VXOP_BR, End);
    G.emit(VXOP_ELSE, {});
    fence();
    mutex(Kind == FBarrierOp::Wait ? VXOP_MUTEX_WAIT : VXOP_MUTEX_RELEASE);
    G.emit(VXOP_ENDIF, {});
    if (Kind != FBarrierOp::Wait)
      return;

    // Woken, the slot looks again: it leaves once the count of the phase it
    // arrived in has been reset.
    G.emit(VXOP_LABEL, Retry);
    mutex(VXOP_MUTEX_LOCK);
    fence();
    VarnexOperand *Done = G.temp();
    G.emit(VXOP_EQ, {Arrivals, G.imm(0, VXFMT_S32)}, Done);
    G.emit(VXOP_IF, Done);
    mutex(VXOP_MUTEX_RELEASE);
    G.emit(VXOP_BR, End);
    G.emit(VXOP_ELSE, {});
    mutex(VXOP_MUTEX_WAIT);
    G.emit(VXOP_ENDIF, {});
    G.emit(VXOP_BR, Retry);
    G.emit(VXOP_LABEL, End);
  }

private:
  // The fbarrier word at Address, in group memory.
  VarnexOperand *memoryWord(VarnexOperand *Address) {
    return G.GetMemoryOperand(Address, 0, VXFMT_S32, 0);
  }
  VarnexOperand *label() {
    return G.AllocateRegisterOperand(GRF_Label, VXFMT_U32, 1);
  }
  void fence() { EmitNoOperandInst(F, VXOP_FENCE_GLOBAL); }
  void mutex(VarnexOpcode Opcode) { G.emit(Opcode, G.imm(Mutex, VXFMT_U32)); }

  VarnexGenerator &G;
  VarnexFunction *F;
  uint32_t Mutex;
  VarnexOperand *Address = nullptr;
  VarnexOperand *Members = nullptr, *Phase = nullptr, *Arrivals = nullptr;
};

template <FBarrierOp Kind>
bool lowerFBarrier(VarnexGenerator &G, const CallInst &I, StringRef) {
  const auto *Mutex =
      I.arg_size() > 1 ? dyn_cast<ConstantInt>(I.getArgOperand(1)) : nullptr;
  if (!Mutex) {
    G.InvalidateKernel("fbarrier mutex number must be a constant");
    return true;
  }
  FBarrierEmitter(G, I, static_cast<uint32_t>(Mutex->getZExtValue()))
      .emit(Kind);
  return true;
}

const BuiltinLoweringRow FBarrierRows[] = {
    {"joinfbar", lowerFBarrier<FBarrierOp::Join>},
    {"waitfbar", lowerFBarrier<FBarrierOp::Wait>},
    {"arrivefbar", lowerFBarrier<FBarrierOp::Arrive>},
    {"leavefbar", lowerFBarrier<FBarrierOp::Leave>},
    {"__hsa_CRP", lowerToNothing},
};

bool lowerFBarrierCall(VarnexGenerator &G, const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  return Callee &&
         lowerByRows(FBarrierRows, G, I,
                     Utility::DemangleFunctionName(Callee->getName()));
}

} // namespace

const BuiltinLoweringTable llvm::FBarrierLoweringTable = {
    "hsa-fbarrier", FBarrierRows, lowerFBarrierCall};
