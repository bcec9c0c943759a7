//===- MemoryRecords.cpp - The memory family ------------------------------===//
//
// Loads and stores of global memory (and, through the destination's index,
// of local memory), burst copies, and the atomics of global and local
// memory, each access checked against the regions and noted for the race
// check.
//
//===----------------------------------------------------------------------===//

#include "platform/vxeval/MachineState.h"

using namespace vxeval;
using namespace vxeval::values;

bool Machine::executeMemory(const Program &, Instance &,
                            const VarnexInputInst &Record, std::string &Error) {
  const Operands O(*this, Record);
  const VarnexInputInst &I = O.I;
  const VarnexInputOperand *S = I.Src;
  const uint32_t Op = I.Opcode;
  switch (Op) {
  case VXOP_LOAD: {
    // The third source, a signed offset, steps the address in elements of
    // the destination's format.
    uint64_t Address =
        pair(O.src(1, 0), O.src(0, 0)) +
        uint64_t(int64_t(int32_t(O.src(2, 0))) * elementBytes(I.Dest.Format));
    uint32_t Words = O.src(4, 0);
    unsigned Start = 0;
    while (Start < 4 && !(I.Dest.WriteMask & (1u << Start)))
      ++Start;
    // A narrow destination reads only its own bytes of each element, as a
    // narrow store writes only its own.
    unsigned Bytes = elementBytes(I.Dest.Format);
    if (!checkAccess(Address, Words * Bytes))
      return true;
    noteGlobal(Address, Words * Bytes, false);
    for (uint32_t K = 0; K < Words; ++K) {
      uint64_t At = Address + uint64_t(K) * Bytes;
      uint32_t W = 0;
      if (Bytes == 4) {
        W = loadWord(At);
      } else {
        for (unsigned B = 0; B < Bytes; ++B)
          W |= uint32_t(loadByte(At + B)) << (8 * B);
        // A half stays its bit pattern; integers are extended.
        if (!decode(W, I.Dest.Format).IsFloat)
          W = encodeInt(decode(W, I.Dest.Format).I, I.Dest.Format);
      }
      // Through the destination's index: a work-group copy loads into
      // local memory.
      writeComponent(I.Dest, Start, K, W);
    }
    return true;
  }
  case VXOP_STORE: {
    uint64_t Address = pair(O.src(1, 0), O.src(0, 0));
    uint32_t Words = O.src(2, 0);
    unsigned Bytes = formatBits(S[4].Format) / 8;
    unsigned Start = S[4].Swizzle & 7;
    // A store that would leave its buffer writes nothing.
    if (!checkAccess(Address, Words * Bytes))
      return true;
    std::vector<uint8_t> Data(size_t(Words) * Bytes);
    for (uint32_t K = 0; K < Words; ++K) {
      uint32_t W;
      if (S[4].RegisterType == VRT_Immediate) {
        W = S[4].Register;
      } else {
        // Through the source's index, as a copy out of local memory reads.
        W = readComponent(S[4], Start, K);
      }
      for (unsigned B = 0; B < Bytes; ++B)
        Data[size_t(K) * Bytes + B] = uint8_t(W >> (8 * B));
    }
    noteGlobal(Address, Words * Bytes, true, Data.data());
    for (size_t B = 0; B < Data.size(); ++B)
      storeByte(Address + B, Data[B]);
    return true;
  }
  case VXOP_ATOMIC_ADD:
  case VXOP_ATOMIC_SUB:
  case VXOP_ATOMIC_XCHG:
  case VXOP_ATOMIC_MIN:
  case VXOP_ATOMIC_MAX:
  case VXOP_ATOMIC_AND:
  case VXOP_ATOMIC_OR:
  case VXOP_ATOMIC_XOR:
  case VXOP_ATOMIC_CMPXCHG: {
    static const AtomicOp Global[] = {
        AtomicOp::Add, AtomicOp::Sub,    AtomicOp::Xchg, AtomicOp::Xchg,
        AtomicOp::Min, AtomicOp::Max,    AtomicOp::And,  AtomicOp::Or,
        AtomicOp::Xor, AtomicOp::CmpXchg};
    uint64_t Address = pair(O.src(1, 0), O.src(0, 0));
    uint32_t Old = loadWord(Address);
    // Only the exchange has a fourth source.
    uint32_t Desired = Op == VXOP_ATOMIC_CMPXCHG ? O.src(3, 0) : 0;
    if (checkAccess(Address, 4)) {
      AtomicAccess = true;
      noteGlobal(Address, 4, true);
      AtomicAccess = false;
    }
    storeWord(Address, atomicUpdate(Global[Op - VXOP_ATOMIC_ADD], Old,
                                    O.src(2, 0), Desired, S[2].Format));
    if (I.Dest.WriteMask)
      O.lanes([&](unsigned L) { writeDest(I.Dest, L, Old); });
    return true;
  }
  case VXOP_LATOMIC_ADD:
  case VXOP_LATOMIC_SUB:
  case VXOP_LATOMIC_XCHG:
  case VXOP_LATOMIC_MIN:
  case VXOP_LATOMIC_MAX:
  case VXOP_LATOMIC_AND:
  case VXOP_LATOMIC_OR:
  case VXOP_LATOMIC_XOR:
  case VXOP_LATOMIC_AND_NORET:
  case VXOP_LATOMIC_OR_NORET:
  case VXOP_LATOMIC_XOR_NORET:
  case VXOP_LATOMIC_CMPXCHG:
  case VXOP_LATOMIC_LOAD:
  case VXOP_LATOMIC_STORE: {
    // The cell's accesses are atomic; the value sources are read first.
    if (Op == VXOP_LATOMIC_STORE) {
      uint32_t V = O.src(0, 0);
      AtomicAccess = true;
      O.lanes([&](unsigned L) { writeDest(I.Dest, L, V); });
      AtomicAccess = false;
      return true;
    }
    static const AtomicOp Local[] = {
        AtomicOp::Add, AtomicOp::Sub, AtomicOp::Xchg, AtomicOp::Min,
        AtomicOp::Max, AtomicOp::And, AtomicOp::Or,   AtomicOp::Xor,
        AtomicOp::And, AtomicOp::Or,  AtomicOp::Xor,  AtomicOp::CmpXchg,
        AtomicOp::Load};
    uint32_t V = Op == VXOP_LATOMIC_LOAD ? 0 : O.src(1, 0);
    uint32_t Desired = Op == VXOP_LATOMIC_CMPXCHG ? O.src(2, 0) : 0;
    AtomicAccess = true;
    uint32_t Old = readSource(S[0], 0);
    uint32_t New = Op == VXOP_LATOMIC_LOAD
                       ? Old
                       : atomicUpdate(Local[Op - VXOP_LATOMIC_ADD], Old, V,
                                      Desired, S[1].Format);
    VarnexInputOperand Cell = S[0];
    Cell.Swizzle = Cell.Swizzle & 7;
    writeDest(Cell, Cell.Swizzle & 7, New);
    AtomicAccess = false;
    if (I.Dest.WriteMask)
      O.lanes([&](unsigned L) { writeDest(I.Dest, L, Old); });
    return true;
  }
  case VXOP_BURST_LOAD: {
    uint64_t Address = pair(O.src(1, 0), O.src(0, 0));
    uint32_t Words = O.src(2, 0);
    unsigned Start = 0;
    while (Start < 4 && !(I.Dest.WriteMask & (1u << Start)))
      ++Start;
    if (!checkAccess(Address, Words * 4))
      return true;
    noteGlobal(Address, Words * 4, false);
    for (uint32_t K = 0; K < Words; ++K)
      writeComponent(I.Dest, Start, K, loadWord(Address + 4 * K));
    return true;
  }
  case VXOP_BURST_STORE: {
    uint64_t Address = pair(O.src(1, 0), O.src(0, 0));
    uint32_t Words = O.src(2, 0);
    unsigned Start = S[3].Swizzle & 7;
    if (!checkAccess(Address, Words * 4))
      return true;
    std::vector<uint8_t> Data(size_t(Words) * 4);
    for (uint32_t K = 0; K < Words; ++K) {
      uint32_t W = readComponent(S[3], Start, K);
      for (unsigned B = 0; B < 4; ++B)
        Data[size_t(K) * 4 + B] = uint8_t(W >> (8 * B));
    }
    noteGlobal(Address, Words * 4, true, Data.data());
    for (size_t B = 0; B < Data.size(); ++B)
      storeByte(Address + B, Data[B]);
    return true;
  }
  default:
    return noSemantics(Op, Error);
  }
}
