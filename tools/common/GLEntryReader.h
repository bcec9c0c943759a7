//===- GLEntryReader.h - A graphics entry record read from its bytes ------===//
//
// Reads the record of a graphics entry point at the byte offsets the
// driver reads, without the library's structures, so that what the tools
// print and the tests check is the record's layout itself.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_COMMON_GLENTRYREADER_H
#define VX_TOOLS_COMMON_GLENTRYREADER_H

#include "llvm/Support/raw_ostream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxtools {

struct GLGlobalView {
  std::string Name;
  uint32_t Qualifier = 0, RegisterType = 0, Register = 0, ArraySize = 0;
  uint32_t Components = 0, Components2 = 0, StartComponent = 0;
  uint32_t SamplerFlags = 0, Qualifier2 = 0;
  // Bytes 0 to 31, 68 to 75 and 84 to 87 hold nothing.
  bool ReservedZero = true;
};

struct GLInputLayoutView {
  uint32_t Index = 0, Second = 0, Third = 0, Fourth = 0;
};

struct GLEntryView {
  std::string Name;
  std::vector<GLGlobalView> Globals;
  std::vector<GLInputLayoutView> InputLayout;
  uint32_t AddressSpace11End = 0; // 3632
  uint32_t EntryReturnIndex = 0;  // 3656
  bool HasInstructions = false;   // 3728
};

// The record at Record (5336 bytes).
GLEntryView readGLEntryRecord(const void *Record);

// One line per global entry and per input-layout entry.
void printGLEntryRecord(llvm::raw_ostream &OS, const GLEntryView &E);

} // namespace vxtools

#endif
