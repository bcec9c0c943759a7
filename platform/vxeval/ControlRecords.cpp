//===- ControlRecords.cpp - The control family ----------------------------===//
//
// The structural records (if, else, switch and their ends), calls, returns
// and branches: the handler moves the instance's program counter itself.
//
//===----------------------------------------------------------------------===//

#include "platform/vxeval/MachineState.h"

using namespace vxeval;

namespace {
using Instance = Machine::Instance;

// Returns from the innermost call, or ends the work-item in the kernel.
void leave(Instance &In) {
  if (In.Calls.empty()) {
    In.Ended = true;
    return;
  }
  In.PC = In.Calls.back() + 1;
  In.Calls.pop_back();
}
} // namespace

bool Machine::executeControl(const Program &P, Instance &In,
                             const VarnexInputInst &I, std::string &Error) {
  size_t &PC = In.PC;
  switch (I.Opcode) {
  case VXOP_RET:
    leave(In);
    return true;
  case VXOP_RETNZ:
    // Returns when the condition holds: in the kernel, the work-item ends.
    if (readSource(I.Src[0], 0))
      leave(In);
    else
      ++PC;
    return true;
  case VXOP_CALL: {
    auto It = P.Functions.find(I.Src[0].Register);
    if (It == P.Functions.end()) {
      Error = "call of an unknown function";
      return false;
    }
    if (In.Calls.size() >= MaxCallDepth) {
      Error = "calls nested too deep";
      return false;
    }
    In.Calls.push_back(PC);
    PC = It->second + 1;
    return true;
  }
  case VXOP_IF:
    if (readSource(I.Src[0], 0)) {
      ++PC;
    } else {
      size_t Else = P.Else[PC];
      PC = (Else != P.size() ? Else : P.End[PC]) + 1;
    }
    return true;
  case VXOP_ELSE:
    PC = P.End[PC] + 1;
    return true;
  case VXOP_SWITCH: {
    uint32_t V = readSource(I.Src[0], 0);
    size_t End = P.SwitchEnd[PC], Target = End, Default = End;
    for (size_t K = PC + 1; K < End; ++K) {
      if (P.Switch[K] != PC)
        continue;
      uint32_t Op = P[K].Opcode;
      if (Op == VXOP_CASE && P[K].Src[0].Register == V) {
        Target = K;
        break;
      }
      if (Op == VXOP_DEFAULT)
        Default = K;
    }
    PC = (Target != End ? Target : Default) + 1;
    return true;
  }
  case VXOP_BREAK:
    PC = P.SwitchEnd[P.Switch[PC]] + 1;
    return true;
  case VXOP_BR: {
    auto It = P.Labels.find(I.Src[0].Register);
    if (It == P.Labels.end()) {
      Error = "branch to an unknown label";
      return false;
    }
    PC = It->second + 1;
    return true;
  }
  case VXOP_ENDIF:
  case VXOP_CASE:
  case VXOP_DEFAULT:
  case VXOP_ENDSWITCH:
  case VXOP_FUNC:
  case VXOP_LABEL:
    ++PC;
    return true;
  case VXOP_UNSUPPORTED:
    Error = "reached an instruction the generator could not translate (157)";
    return false;
  default:
    return noSemantics(I.Opcode, Error);
  }
}
