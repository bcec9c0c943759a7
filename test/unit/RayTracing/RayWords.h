//===- RayWords.h - Reading ray words back into fields --------------------===//
//
// The decoder knows only the word table of the ray format, so a test can
// check an emission by what a reader of the words sees.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_RAYTRACING_RAYWORDS_H
#define VX_TEST_UNIT_RAYTRACING_RAYWORDS_H

#include <cstdint>
#include <vector>

namespace raytest {

struct DecodedRay {
  uint32_t Origin[3], Direction[3]; // fields 0 and 2, as words
  uint32_t Field3, Field4, Field5, Field5Again, Field7;
  uint32_t X, Y;  // field 6
  uint32_t Low20; // word 7 bits 0-19
  uint32_t A;     // word 7 bits 20-23
  bool FrameBit;  // word 7 bit 24
  bool Flag10, Flag9, Flag8, BNonZero;
  bool Shading;        // word 8 bit 24
  uint32_t PixelFrame; // word 14 bits 0-3
  std::vector<uint32_t> User;
};

// Words 0-14 and User words from 15 on; Field4 is word 8's bits 25-31 less
// FrameContext times MaxScenes, as an unpacking reads it.
inline DecodedRay decodeRay(const uint32_t *W, unsigned UserWords,
                            uint32_t FrameContext, uint32_t MaxScenes) {
  DecodedRay R;
  for (unsigned I = 0; I < 3; ++I) {
    R.Origin[I] = W[I];
    R.Direction[I] = W[3 + I];
  }
  R.Field5 = W[6];
  R.Low20 = W[7] & 0xFFFFF;
  R.A = (W[7] >> 20) & 0xF;
  R.FrameBit = (W[7] >> 24) & 1;
  R.Flag10 = (W[7] >> 26) & 1;
  R.Flag9 = (W[7] >> 28) & 1;
  R.Flag8 = (W[7] >> 29) & 1;
  R.BNonZero = (W[7] >> 31) & 1;
  R.Shading = (W[8] >> 24) & 1;
  R.Field4 = (W[8] >> 25) - FrameContext * MaxScenes;
  R.Field7 = W[9] >> 24;
  R.Field5Again = W[12];
  R.Field3 = W[13];
  R.PixelFrame = W[14] & 0xF;
  R.X = (W[14] >> 4) & 0x3FFF;
  R.Y = W[14] >> 18;
  R.User.assign(W + 15, W + 15 + UserWords);
  return R;
}

} // namespace raytest

#endif
