//===- Evaluator.h - Runs a Varnex input-instruction stream ---------------===//
//
// A small executor of the input records the generator writes: one work-item,
// registers of 4 components keyed by register type and number, a byte
// memory for the memory instructions and component stores for local memory
// and register arrays. README.md beside this file gives the semantics of
// every opcode it knows; an opcode it does not know stops the run.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_EVALUATOR_H
#define VX_PLATFORM_VXEVAL_EVALUATOR_H

#include "VarnexInputInst.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace vxeval {

class Machine {
public:
  // One 32-bit component of a register; banked registers (type 3) are told
  // apart by their bank, the qualifier.
  uint32_t get(uint32_t RegisterType, uint32_t Register, unsigned Channel,
               uint32_t Qualifier = 0) const;
  void set(uint32_t RegisterType, uint32_t Register, unsigned Channel,
           uint32_t Bits, uint32_t Qualifier = 0);

  // One component of a component store: local memory and shared registers
  // (28), register arrays (20).
  uint32_t getComponent(uint32_t RegisterType, uint32_t Qualifier,
                        uint64_t Component) const;
  void setComponent(uint32_t RegisterType, uint32_t Qualifier,
                    uint64_t Component, uint32_t Bits);

  // A new work-item keeps memory and local memory but none of the previous
  // one's registers or register arrays; a new work-group also loses local
  // memory.
  void startWorkItem();
  void startWorkGroup();

  uint8_t loadByte(uint64_t Address) const;
  void storeByte(uint64_t Address, uint8_t Value);
  uint32_t loadWord(uint64_t Address) const;
  void storeWord(uint64_t Address, uint32_t Value);

  // Runs from First to the first return (or the end of the list). False,
  // with a message, for an opcode without semantics or a broken structure.
  bool run(const VarnexInputInst *First, std::string *Error = nullptr);

  // Records executed by the last run.
  unsigned executed() const { return Executed; }

private:
  uint32_t readSource(const VarnexInputOperand &E, unsigned Lane) const;
  void writeDest(const VarnexInputOperand &E, unsigned Lane, uint32_t Bits);
  uint64_t componentKey(const VarnexInputOperand &E, unsigned Selector) const;
  uint32_t readComponent(const VarnexInputOperand &E, unsigned Start,
                         uint32_t K) const;
  void writeComponent(const VarnexInputOperand &E, unsigned Start, uint32_t K,
                      uint32_t Bits);
  bool execute(const VarnexInputInst &I, std::string &Error);

  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::array<uint32_t, 4>>
      Registers;
  // Local memory and register arrays: (register type, qualifier, component).
  std::map<std::tuple<uint32_t, uint32_t, uint64_t>, uint32_t> Components;
  std::map<uint64_t, uint8_t> Memory;
  unsigned Executed = 0;
};

} // namespace vxeval

#endif
