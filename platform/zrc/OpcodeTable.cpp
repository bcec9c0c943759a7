//===- OpcodeTable.cpp - What the library knows about each Varnex opcode --===//
//
// The descriptors of the rows of include/VarnexOpcodes.def: whether a
// record writes a destination, how many sources it reads, whether it may
// carry a second destination or come without its destination, whether its
// operand entries carry data formats, and the name under which it is
// printed. Every opcode that the generator can emit has a row; anything
// else is unknown.
//
//===----------------------------------------------------------------------===//

#include "platform/zrc/zrc.h"

#include <algorithm>
#include <iterator>

namespace {

static_assert(VXOPF_DEST_OPTIONAL == ZRC_DESC_DEST_OPTIONAL &&
                  VXOPF_SECOND_DEST == ZRC_DESC_SECOND_DEST &&
                  VXOPF_TYPED == ZRC_DESC_TYPED,
              "opcode flags are the descriptor flags");

// Every row of the opcode table; ascending by opcode.
constexpr VarnexInputInstDesc Descriptors[] = {
#define VX_OPCODE(Number, Name, Printed, Dests, Sources, Flags, Emulation)     \
  {Dests, Sources, VXOP_##Name, Flags, Printed},
#include "VarnexOpcodes.def"
#undef VX_OPCODE
};

constexpr bool isAscending() {
  for (size_t I = 1; I < std::size(Descriptors); ++I)
    if (Descriptors[I - 1].Opcode >= Descriptors[I].Opcode)
      return false;
  return true;
}
static_assert(isAscending(), "descriptors must ascend by opcode");

} // namespace

extern "C" const VarnexInputInstDesc *
DXMVarnexGetInputInstDesc(uint32_t Opcode) {
  const VarnexInputInstDesc *End = std::end(Descriptors);
  const VarnexInputInstDesc *It = std::lower_bound(
      std::begin(Descriptors), End, Opcode,
      [](const VarnexInputInstDesc &D, uint32_t Op) { return D.Opcode < Op; });
  return It != End && It->Opcode == Opcode ? It : nullptr;
}

extern "C" const char *DXMVarnexGetOpcodeName(uint32_t Opcode) {
  const VarnexInputInstDesc *Desc = DXMVarnexGetInputInstDesc(Opcode);
  return Desc ? Desc->Name : nullptr;
}

extern "C" const VarnexInputInstDesc *zrcStandInDescriptors(uint32_t *Count) {
  if (Count)
    *Count = static_cast<uint32_t>(std::size(Descriptors));
  return Descriptors;
}
