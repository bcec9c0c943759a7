//===- RSStreamReader.h - Reads and checks a RenderScript kernel stream ---===//
//
// A reader of its own for the tests: it shares nothing with the library's
// writer, so that the two agree only through the format. It parses a whole
// stream and checks every rule of the format it can check without the
// script: the fixed sections, the kinds and fillers of the constant tables,
// the tables' indices and sets, the hardware code's own size field and
// checksum, and that nothing follows the last global.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_RSSTREAM_RSSTREAMREADER_H
#define VX_TEST_RSSTREAM_RSSTREAMREADER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rsstream {

struct RuntimeRow {
  uint32_t Index, ElementSize, Dims[3], Strides[2];
  uint8_t Flags[3];
};

struct Usage {
  uint8_t Relaxed = 0; // foreach entries only
  std::vector<std::pair<uint32_t, uint32_t>> Pairs;
};

struct Argument {
  uint8_t IsPointer, Second;
  std::string Name;
  uint32_t Kind, Role;
};

struct ConstantEntry {
  uint32_t Words[5];
};

struct ConstantTable {
  std::vector<ConstantEntry> Entries;
  std::vector<uint32_t> Values, Shared, Samplers;
  size_t Bytes = 0; // as written
};

struct Kernel {
  std::string Name;
  std::vector<Argument> Arguments;
  uint16_t SpecialInputs[9];
  uint32_t Mode;
  std::vector<uint8_t> Binary;
  std::string Log;
  uint32_t Signature, Index;
  uint8_t UsesPrintf, UsesDebug;
  uint32_t DebugWord;
  ConstantTable Registers, Memory;
};

struct Global {
  std::string Name;
  uint32_t Kind, Index, ElementSize, ByteSize;
  uint8_t NeedsSpilling;
  uint32_t StringNumber;
  std::vector<uint8_t> Data; // empty without initial data
};

struct Stream {
  uint8_t Signature[20];
  std::string Build;
  uint32_t KernelCount = 0;
  std::vector<RuntimeRow> RuntimeInfo;
  bool HasRuntimeInfo = false;
  uint32_t ForeachCount = 0, ExportVarCount = 0;
  std::vector<std::string> ExtraVars;
  std::vector<Usage> FunctionUsages, ForeachUsages;
  std::vector<Kernel> Kernels;
  std::vector<Global> Globals;
  size_t ShapeTableBytes = 0;
};

// False with the first broken rule, at its byte offset, in Error.
bool readStream(const uint8_t *Data, size_t Size, Stream &S,
                std::string &Error);

// The signature the test checksum library reports (its first Size bytes,
// zeros after them).
void testLibrarySignature(uint32_t Size, uint8_t Out[20]);

} // namespace rsstream

#endif
