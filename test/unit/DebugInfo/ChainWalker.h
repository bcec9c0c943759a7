//===- ChainWalker.h - Reads a debug-record chain by its byte layout ------===//
//
// Deliberately independent of the library's record structs: every field is
// read at its documented byte offset, so a layout mistake in the structs
// cannot hide in both writer and reader.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_DEBUGINFO_CHAINWALKER_H
#define VX_TEST_UNIT_DEBUGINFO_CHAINWALKER_H

#include <cstdint>
#include <string>
#include <vector>

namespace vxtest {

struct WalkedAttribute {
  uint32_t Code = 0, Kind = 0, Flag = 0;
  std::string Text;           // kind 0
  uint32_t Number = 0;        // kinds 1 and 2
  uint32_t Register[11] = {}; // kinds 3 to 5: the first block as words
  uint32_t Memory[11] = {};   // kind 5: the second block
  uint32_t Channels = 0;
};

struct WalkedRecord {
  uint32_t Id = 0, ParentId = 0, Tag = 0;
  std::vector<WalkedAttribute> Attributes;
  std::vector<uint32_t> codes() const;
  const WalkedAttribute *find(uint32_t Code) const;
};

// Walks the chain from its first record; Errors gets one line per broken
// rule (identifiers not ascending, unknown value kind, a value kind that
// does not fit its code, attributes out of their tag's order, a reference
// to no record of the chain, nonzero bytes that no field names).
std::vector<WalkedRecord> walkChain(const void *First,
                                    std::vector<std::string> &Errors);
std::string describeChain(const std::vector<WalkedRecord> &Chain);

} // namespace vxtest

#endif
