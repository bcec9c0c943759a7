//===- InputOperand.h - Which operand entries of a record are present -----===//
//
// An input record has fixed slots for its operands; an unused slot is all
// zeros. The first destination's extra-flag word is written for every
// record, so it does not make that destination exist.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_ZRC_INPUTOPERAND_H
#define VX_PLATFORM_ZRC_INPUTOPERAND_H

#include "VarnexInputInst.h"

#include <cstddef>
#include <cstring>

namespace vxzrc {

inline bool hasOperand(const VarnexInputOperand &E, bool FirstDest) {
  static const VarnexInputOperand Unused = {};
  size_t Size = FirstDest ? offsetof(VarnexInputOperand, ExtraFlag) : sizeof(E);
  return std::memcmp(&E, &Unused, Size) != 0;
}

} // namespace vxzrc

#endif
