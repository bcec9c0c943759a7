//===- Half.h - 16-bit floats as the emulator and its tools read them -----===//
//
// Conversions to half round to nearest even and never flush half
// subnormals; NaNs stay NaNs (quiet, sign kept).
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_HALF_H
#define VX_PLATFORM_VXEVAL_HALF_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vxeval {

inline float halfToFloat(uint16_t H) {
  uint32_t Sign = (H & 0x8000u) << 16, Exp = (H >> 10) & 0x1F, Mant = H & 0x3FF;
  uint32_t B;
  if (Exp == 0) {
    float F = std::ldexp(float(Mant), -24);
    return Sign ? -F : F;
  }
  if (Exp == 31)
    B = Sign | 0x7F800000u | (Mant << 13);
  else
    B = Sign | ((Exp + 112) << 23) | (Mant << 13);
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

inline uint16_t floatToHalf(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  uint16_t Sign = (B >> 16) & 0x8000;
  if (std::isnan(F))
    return Sign | 0x7E00;
  float A = std::fabs(F);
  if (A >= 65520.0f)
    return Sign | 0x7C00;
  if (A < std::ldexp(1.0f, -14)) {
    // Subnormal halves are multiples of 2^-24; rint rounds to nearest even.
    return Sign | static_cast<uint16_t>(std::nearbyint(A * 16777216.0f));
  }
  int E;
  float M = std::frexp(A, &E); // A = M * 2^E, M in [0.5, 1)
  float Scaled = std::nearbyint(std::ldexp(M, 11));
  if (Scaled >= 2048.0f) {
    Scaled /= 2;
    ++E;
  }
  uint32_t Mant = static_cast<uint32_t>(Scaled) - 1024;
  return Sign | static_cast<uint16_t>(((E + 14) << 10) | Mant);
}

} // namespace vxeval

#endif
