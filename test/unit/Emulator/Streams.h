//===- Streams.h - Hand-built input-instruction streams ---------*- C++ -*-===//
//
// Operands and record lists for the emulator's tests: a stream is a list of
// records that ends with a return.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_EMULATOR_STREAMS_H
#define VX_TEST_UNIT_EMULATOR_STREAMS_H

#include "VarnexInputInst.h"
#include "platform/vxeval/Evaluator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxevaltest {

inline VarnexInputOperand reg(uint32_t Type, uint32_t Register,
                              uint16_t Swizzle = 0) {
  VarnexInputOperand E = {};
  E.RegisterType = Type;
  E.Register = Register;
  E.Format = 5;
  E.ElementWidth = 1;
  E.Swizzle = Swizzle;
  return E;
}

inline VarnexInputOperand imm(uint32_t Bits) { return reg(22, Bits); }

inline VarnexInputOperand dest(uint32_t Type, uint32_t Register,
                               uint8_t Mask = 1) {
  VarnexInputOperand E = reg(Type, Register);
  E.WriteMask = Mask;
  return E;
}

inline VarnexInputOperand indexed(VarnexInputOperand E,
                                  uint32_t IndexRegister) {
  E.IndexRegisterType = 6;
  E.IndexRegister = IndexRegister;
  return E;
}

struct Stream {
  std::vector<VarnexInputInst> Code;
  VarnexInputInst &add(uint32_t Op, VarnexInputOperand D,
                       std::vector<VarnexInputOperand> Sources) {
    Code.emplace_back();
    Code.back().Opcode = Op;
    Code.back().Dest = D;
    for (size_t K = 0; K < Sources.size(); ++K)
      Code.back().Src[K] = Sources[K];
    return Code.back();
  }
  const VarnexInputInst *link() {
    Code.emplace_back();
    Code.back().Opcode = 124;
    for (size_t I = 0; I < Code.size(); ++I)
      Code[I].Next = I + 1 < Code.size() ? &Code[I + 1] : nullptr;
    return &Code[0];
  }
};

// Runs the stream as one work-group of Items work-items whose local
// component 0 starts at 0, under the random schedule drawn from Seed
// (lockstep for 0).
inline bool runGroupOf(Stream &S, vxeval::Machine &M, unsigned Items,
                       uint32_t Seed, std::string &Error) {
  vxeval::Program P;
  if (!P.build(S.link(), Error))
    return false;
  if (Seed)
    M.setRandomSchedule(Seed);
  M.startWorkGroup(Items);
  M.setComponent(28, 0, 0, 0);
  return M.runWorkGroup(P, &Error);
}

} // namespace vxevaltest

#endif
