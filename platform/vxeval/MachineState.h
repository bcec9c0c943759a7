//===- MachineState.h - What the opcode families share -------*- C++ -*-===//
//
// The machine's fixed limits, a work-item's registers and call stack, and the
// operands of one data record as its family's handler reads them. Private
// to platform/vxeval.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_MACHINESTATE_H
#define VX_PLATFORM_VXEVAL_MACHINESTATE_H

#include "platform/vxeval/Evaluator.h"
#include "platform/vxeval/Values.h"

#include <array>
#include <map>
#include <vector>

namespace vxeval {

enum : uint32_t {
  InstanceNumberRegister = 10,
  KernelFunctionRegister = 0xFFFFFFFFu,
  TaskFunctionRegister = 0xFFFFFFFDu,
  SlotSize = 32,
  // Register numbers below this live in dense files.
  DenseRegisters = 1u << 16,
  // Files 0..31 are the register types, 32..63 the banks of type 3.
  DenseFiles = 64,
  MaxCallDepth = 64,
};

// Bytes of global memory whose accesses the race check follows.
constexpr size_t MaxShadowBytes = size_t(1) << 20;
// Records one work-item may execute before the run is taken for a hang.
constexpr unsigned RecordLimit = 20000000;
constexpr uint64_t PageBytes = 4096;

// A register's components and which of them were written.
struct Machine::Register4 {
  std::array<uint32_t, 4> Bits{};
  uint8_t Written = 0;
};

struct Machine::Instance {
  std::vector<Register4> Files[DenseFiles];
  std::map<std::pair<uint64_t, uint32_t>, Register4> Other;
  // Register arrays and indexed registers.
  ComponentStore Private;
  // The call records being executed, outermost first.
  std::vector<size_t> Calls;
  size_t PC = 0;
  bool Ended = false;
  // Waits on a mutex (256) for a signal (257) on it.
  bool Waiting = false;
  uint32_t WaitLock = 0;
  unsigned Executed = 0;
};

struct Machine::Page {
  uint8_t Bytes[PageBytes] = {};
};

// The operands of one arithmetic or memory record. The negate flag acts on
// the first source: on its value for the typed opcodes, on its 32 bits as
// an integer for the others.
struct Machine::Operands {
  Machine &M;
  const VarnexInputInst &I;
  const bool Negate;
  const bool SignedClass;

  Operands(Machine &M, const VarnexInputInst &I)
      : M(M), I(I), Negate((I.Src[0].Modifiers & values::NegateFlag) != 0),
        SignedClass(values::isSignedFormat(I.Src[0].Format)) {}

  // Calls Fn for every lane of the destination's write mask.
  template <typename FnT> void lanes(FnT Fn) const {
    uint8_t Mask = I.Dest.WriteMask;
    for (unsigned L = 0; L < 4; ++L)
      if (Mask & (1u << L))
        Fn(L);
  }
  uint32_t src(unsigned K, unsigned L) const {
    uint32_t Bits = M.readSource(I.Src[K], L);
    return K == 0 && Negate ? 0u - Bits : Bits;
  }
  // A float operand of a typed opcode is read with subnormals flushed.
  values::Value val(unsigned K, unsigned L) const {
    values::Value V =
        values::decode(M.readSource(I.Src[K], L), I.Src[K].Format);
    if (V.IsFloat)
      V.F = vxhw::flush(float(V.F));
    if (K == 0 && Negate) {
      V.F = -V.F;
      V.I = -V.I;
    }
    return V;
  }
  // The second destination's lanes pair with the first's in mask order.
  unsigned lane2(unsigned L) const {
    unsigned Rank = 0;
    for (unsigned K = 0; K < L; ++K)
      Rank += (I.Dest.WriteMask >> K) & 1;
    for (unsigned K = 0; K < 4; ++K)
      if ((I.Dest2.WriteMask >> K) & 1) {
        if (Rank == 0)
          return K;
        --Rank;
      }
    return L;
  }
  void writePair(unsigned L, uint64_t V) const {
    M.writeDest(I.Dest, L, static_cast<uint32_t>(V));
    M.writeDest(I.Dest2, lane2(L), static_cast<uint32_t>(V >> 32));
  }
};

inline uint32_t mask(bool B) { return B ? 0xFFFFFFFFu : 0u; }

// The refusal of an opcode that its family's handler does not run.
inline bool noSemantics(uint32_t Opcode, std::string &Error) {
  Error = "no semantics for opcode " + std::to_string(Opcode);
  return false;
}

} // namespace vxeval

#endif
