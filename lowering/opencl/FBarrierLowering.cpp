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
    Address = G.GetComponentOperand(G.GetValueOperand(I.getArgOperand(0)), 0);
  }

  void emit(FBarrierOp Kind) {
    mutex(VXOP_MUTEX_LOCK);
    // The phase is read under the mutex, so that a flip by another slot
    // cannot fall between the read and the update.
    VarnexOperand *A1 = op(VXOP_ADD, {Address, imm(1)});
    VarnexOperand *A2 = op(VXOP_ADD, {A1, imm(1)});
    Members = word(Address);
    Phase = word(A1);
    Arrivals = word(op(VXOP_ADD, {A2, Phase}));
    switch (Kind) {
    case FBarrierOp::Join:
      EmitCopyInst(F, Members, op(VXOP_ADD, {Members, imm(1)}));
      break;
    case FBarrierOp::Leave:
      op(VXOP_SUB, {Members, imm(1)}, VXFMT_F32, Members);
      break;
    default:
      op(VXOP_ADD, {Arrivals, imm(1)}, VXFMT_F32, Arrivals);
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
    VarnexOperand *All = op(VXOP_EQ, {Arrivals, Members}, VXFMT_U32);
    EmitPlainInst(F, VXOP_IF, All);
    EmitCopyInst(F, Arrivals, imm(0));
    op(VXOP_XOR, {Phase, imm(1)}, VXFMT_F32, Phase);
    fence();
    mutex(VXOP_MUTEX_SIGNAL);
    if (Kind == FBarrierOp::Wait)
      EmitPlainInst(F, VXOP_BR, End);
    EmitPlainInst(F, VXOP_ELSE, {});
    fence();
    mutex(Kind == FBarrierOp::Wait ? VXOP_MUTEX_WAIT : VXOP_MUTEX_RELEASE);
    EmitPlainInst(F, VXOP_ENDIF, {});
    if (Kind != FBarrierOp::Wait)
      return;

    // Woken, the slot looks again: it leaves once the count of the phase it
    // arrived in has been reset.
    EmitPlainInst(F, VXOP_LABEL, Retry);
    mutex(VXOP_MUTEX_LOCK);
    fence();
    VarnexOperand *Done = op(VXOP_EQ, {Arrivals, imm(0)}, VXFMT_U32);
    EmitPlainInst(F, VXOP_IF, Done);
    mutex(VXOP_MUTEX_RELEASE);
    EmitPlainInst(F, VXOP_BR, End);
    EmitPlainInst(F, VXOP_ELSE, {});
    mutex(VXOP_MUTEX_WAIT);
    EmitPlainInst(F, VXOP_ENDIF, {});
    EmitPlainInst(F, VXOP_BR, Retry);
    EmitPlainInst(F, VXOP_LABEL, End);
  }

private:
  VarnexOperand *imm(uint32_t V, agVX_REGFORMAT Format = VXFMT_S32) {
    return G.GetImmediateOperand(V, Format);
  }
  VarnexOperand *word(VarnexOperand *Address) {
    return G.GetMemoryOperand(Address, 0, VXFMT_S32, 0);
  }
  VarnexOperand *label() {
    return G.AllocateRegisterOperand(GRF_Label, VXFMT_U32, 1);
  }
  void fence() { EmitNoOperandInst(F, VXOP_FENCE_GLOBAL); }
  void mutex(VarnexOpcode Opcode) {
    EmitPlainInst(F, Opcode, G.GetImmediateOperand(Mutex, VXFMT_U32));
  }
  // Appends the record; its destination is Dest or a new temporary.
  VarnexOperand *op(VarnexOpcode Opcode,
                    std::initializer_list<VarnexOperand *> Sources,
                    agVX_REGFORMAT Format = VXFMT_S32,
                    VarnexOperand *Dest = nullptr) {
    if (!Dest)
      Dest = G.NewTempOperand(Format, 1);
    EmitPlainInst(F, Opcode, Sources, Dest);
    return Dest;
  }

  VarnexGenerator &G;
  VarnexFunction *F;
  uint32_t Mutex;
  VarnexOperand *Address = nullptr;
  VarnexOperand *Members = nullptr, *Phase = nullptr, *Arrivals = nullptr;
};

} // namespace

bool llvm::EmitFBarrierCall(VarnexGenerator &G, const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  if (!Callee)
    return false;
  StringRef Name = Utility::DemangleFunctionName(Callee->getName());
  static const struct {
    const char *Key;
    FBarrierOp Kind;
  } Keys[] = {{"joinfbar", FBarrierOp::Join},
              {"waitfbar", FBarrierOp::Wait},
              {"arrivefbar", FBarrierOp::Arrive},
              {"leavefbar", FBarrierOp::Leave}};
  for (const auto &Key : Keys) {
    if (!Name.startswith(Key.Key))
      continue;
    const auto *Mutex =
        I.arg_size() > 1 ? dyn_cast<ConstantInt>(I.getArgOperand(1)) : nullptr;
    if (!Mutex) {
      G.InvalidateKernel("fbarrier mutex number must be a constant");
      return true;
    }
    FBarrierEmitter(G, I, static_cast<uint32_t>(Mutex->getZExtValue()))
        .emit(Key.Kind);
    return true;
  }
  return Name.startswith("__hsa_CRP");
}
