//===- StreamWriter.cpp - Little-endian fields of the kernel stream -------===//

#include "handoff/renderscript/RSKernelStream.h"

#include "llvm/Support/raw_ostream.h"

#include <cstring>

using namespace zeved;

void StreamWriter::WriteBytes(const unsigned char *Data, unsigned long N) {
  // Returning before Data is used lets WriteString() pass a null pointer along with a zero length.
  if (N == 0)
    return;
  OS->write(reinterpret_cast<const char *>(Data), N);
}

void StreamWriter::WriteString(const char *Text) {
  // Null and empty text look the same in the stream: a zero length and no bytes. No terminator is
  // written, so "abc" is 3, 0, 0, 0 and three characters.
  uint32_t N = Text ? static_cast<uint32_t>(strlen(Text)) : 0;
  WriteU32(N);
  WriteBytes(reinterpret_cast<const unsigned char *>(Text), N);
}

void StreamWriter::WriteU16(uint16_t V) {
  const unsigned char B[2] = {static_cast<unsigned char>(V),
                              static_cast<unsigned char>(V >> 8)};
  WriteBytes(B, 2);
}

void StreamWriter::WriteU32(uint32_t V) {
  // Shifting fixes the byte order whatever the host's: 0x0102 becomes 02 01 00 00.
  const unsigned char B[4] = {
      static_cast<unsigned char>(V), static_cast<unsigned char>(V >> 8),
      static_cast<unsigned char>(V >> 16), static_cast<unsigned char>(V >> 24)};
  WriteBytes(B, 4);
}

void StreamWriter::WriteF32(float V) {
  uint32_t Bits;
  // Copies the bit pattern, not the number: 1.0f goes out as 0x3F800000.
  memcpy(&Bits, &V, 4);
  WriteU32(Bits);
}
