//===- Values.h - Register values in their formats -------------*- C++ -*-===//
//
// How the emulator reads and writes a 32-bit component in a data format:
// decoding, encoding with rounding and saturation, the packed fields of
// pack and unpack, the bit counts, and the word an atomic leaves. Shared by
// the handlers of the opcode families.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_VALUES_H
#define VX_PLATFORM_VXEVAL_VALUES_H

#include "VarnexABI.h"
#include "VarnexInputInst.h"
#include "platform/hwmath/HwMath.h"
#include "platform/vxeval/Half.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

namespace vxeval {
namespace values {
// Bit of the first source's modifier byte that negates it.
constexpr uint8_t NegateFlag = VX_INPUT_SRC_NEGATE;

inline bool isFloatFormat(uint32_t F) {
  return F == VXFMT_F32 || F == VXFMT_F16;
}
inline bool isSignedFormat(uint32_t F) {
  return F == VXFMT_S32 || F == VXFMT_S16 || F == VXFMT_S8;
}

inline unsigned formatBits(uint32_t F) {
  switch (F) {
  case VXFMT_S16:
  case VXFMT_U16:
  case VXFMT_F16:
    return 16;
  case VXFMT_S8:
  case VXFMT_U8:
  case VXFMT_U8_GLSL:
    return 8;
  default:
    return 32;
  }
}

inline float bitsToFloat(uint32_t B) {
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

inline uint32_t floatToBits(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

// A value read in its format: integers extended to 64 bits, floats wide.
struct Value {
  bool IsFloat;
  double F;
  int64_t I;
};

inline Value decode(uint32_t Bits, uint32_t Fmt) {
  Value V{false, 0, 0};
  switch (Fmt) {
  case VXFMT_F32:
    V.IsFloat = true;
    V.F = bitsToFloat(Bits);
    return V;
  case VXFMT_F16:
    V.IsFloat = true;
    V.F = halfToFloat(static_cast<uint16_t>(Bits));
    return V;
  case VXFMT_S32:
    V.I = static_cast<int32_t>(Bits);
    return V;
  case VXFMT_S16:
    V.I = static_cast<int16_t>(Bits);
    return V;
  case VXFMT_S8:
    V.I = static_cast<int8_t>(Bits);
    return V;
  case VXFMT_U16:
    V.I = Bits & 0xFFFFu;
    return V;
  case VXFMT_U8:
  case VXFMT_U8_GLSL:
    V.I = Bits & 0xFFu;
    return V;
  default:
    V.I = Bits;
    return V;
  }
}

// The register bits of an integer in a format: wrapped to the width, then
// extended by the format's signedness.
inline uint32_t encodeInt(int64_t I, uint32_t Fmt) {
  switch (formatBits(Fmt)) {
  case 8:
    return isSignedFormat(Fmt) ? uint32_t(int32_t(int8_t(I)))
                               : uint32_t(I & 0xFF);
  case 16:
    return isSignedFormat(Fmt) ? uint32_t(int32_t(int16_t(I)))
                               : uint32_t(I & 0xFFFF);
  default:
    return static_cast<uint32_t>(I);
  }
}

inline uint32_t encodeFloat(float F, uint32_t Fmt) {
  return Fmt == VXFMT_F16 ? floatToHalf(F) : floatToBits(F);
}

// The result of a float opcode: a subnormal becomes a zero of its sign (in
// a half destination it would round to that zero anyway). Copies and
// conversions keep their bits.
inline uint32_t encodeResult(float F, uint32_t Fmt) {
  return encodeFloat(vxhw::flush(F), Fmt);
}

inline int64_t formatMin(uint32_t Fmt) {
  if (!isSignedFormat(Fmt))
    return 0;
  return -(int64_t(1) << (formatBits(Fmt) - 1));
}

inline int64_t formatMax(uint32_t Fmt) {
  unsigned B = formatBits(Fmt);
  return isSignedFormat(Fmt) ? (int64_t(1) << (B - 1)) - 1
                             : (int64_t(1) << B) - 1;
}

// Conversion of a copy: Nearest for 159, toward zero for 158.
inline uint32_t convert(uint32_t Bits, uint32_t From, uint32_t To, bool Nearest,
                        bool Saturate, bool Negate) {
  Value V = decode(Bits, From);
  if (Negate) {
    V.F = -V.F;
    V.I = -V.I;
  }
  if (Negate && V.IsFloat && From == To)
    return encodeFloat(static_cast<float>(V.F), To);
  if (V.IsFloat && isFloatFormat(To)) {
    if (From == To)
      return Bits;
    return encodeFloat(static_cast<float>(V.F), To);
  }
  if (V.IsFloat) {
    // Float to integer: rounded, then clamped; NaN gives 0.
    if (std::isnan(V.F))
      return 0;
    double R = Nearest ? std::nearbyint(V.F) : std::trunc(V.F);
    double Lo = double(formatMin(To)), Hi = double(formatMax(To));
    int64_t I = R <= Lo ? formatMin(To) : R >= Hi ? formatMax(To) : int64_t(R);
    return encodeInt(I, To);
  }
  if (isFloatFormat(To)) {
    int Saved = std::fegetround();
    std::fesetround(Nearest ? FE_TONEAREST : FE_TOWARDZERO);
    volatile int64_t In = V.I;
    volatile float F = static_cast<float>(In);
    std::fesetround(Saved);
    return encodeFloat(F, To);
  }
  int64_t I = V.I;
  if (Saturate) {
    if (I < formatMin(To))
      I = formatMin(To);
    if (I > formatMax(To))
      I = formatMax(To);
  }
  return encodeInt(I, To);
}

// The integer fields of pack and unpack (platform/zrc/README.md): the code
// says their width and sign; k = 32 / width of them make a word, field j
// from bit j * width upward.
struct PackedFields {
  uint32_t Code;
  unsigned Width;
  bool Signed;
};
const PackedFields PackedFieldCodes[] = {{0, 8, false},  {1, 8, true},
                                         {3, 16, false}, {4, 16, true},
                                         {6, 32, false}, {7, 32, true}};

inline const PackedFields *packedFields(uint32_t Code) {
  for (const PackedFields &P : PackedFieldCodes)
    if (P.Code == Code)
      return &P;
  return nullptr;
}

// Field J of a word as a float, rounded to nearest even.
inline float unpackField(uint32_t Word, const PackedFields &P, unsigned J) {
  uint64_t Mask = (uint64_t(1) << P.Width) - 1;
  uint64_t F = (uint64_t(Word) >> (J * P.Width)) & Mask;
  int64_t V = int64_t(F);
  if (P.Signed && (F >> (P.Width - 1)))
    V -= int64_t(1) << P.Width;
  int Saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  volatile int64_t In = V;
  volatile float R = static_cast<float>(In);
  std::fesetround(Saved);
  return R;
}

// A float as a field: rounded to nearest even, saturated, NaN giving 0.
inline uint32_t packField(float X, const PackedFields &P) {
  if (std::isnan(X))
    return 0;
  double Lo = P.Signed ? -std::ldexp(1.0, int(P.Width) - 1) : 0.0;
  double Hi = P.Signed ? std::ldexp(1.0, int(P.Width) - 1) - 1
                       : std::ldexp(1.0, int(P.Width)) - 1;
  double R = std::nearbyint(double(X));
  R = R < Lo ? Lo : R > Hi ? Hi : R;
  uint64_t Mask = (uint64_t(1) << P.Width) - 1;
  return uint32_t(uint64_t(int64_t(R)) & Mask);
}

inline uint64_t pair(uint32_t Lo, uint32_t Hi) {
  return (uint64_t(Hi) << 32) | Lo;
}

inline uint32_t rotateLeft(uint32_t V, unsigned Count, unsigned Bits) {
  uint32_t M = Bits == 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
  V &= M;
  Count %= Bits;
  return Count ? ((V << Count) | (V >> (Bits - Count))) & M : V;
}

inline uint32_t highestSetBit(uint32_t V) {
  for (int B = 31; B >= 0; --B)
    if (V >> B & 1)
      return uint32_t(B);
  return 0xFFFFFFFFu;
}

inline unsigned leadingZeros(uint32_t V) {
  unsigned N = 0;
  for (int B = 31; B >= 0 && !(V >> B & 1); --B)
    ++N;
  return N;
}

inline unsigned trailingZeros(uint32_t V) {
  unsigned N = 0;
  for (unsigned B = 0; B < 32 && !(V >> B & 1); ++B)
    ++N;
  return N;
}

inline unsigned popCount(uint32_t V) {
  unsigned N = 0;
  for (; V; V &= V - 1)
    ++N;
  return N;
}

inline uint32_t reverseBits(uint32_t V) {
  uint32_t R = 0;
  for (unsigned B = 0; B < 32; ++B)
    if (V >> B & 1)
      R |= 1u << (31 - B);
  return R;
}

enum class AtomicOp { Add, Sub, Xchg, Min, Max, And, Or, Xor, CmpXchg, Load };

// The word an atomic leaves behind. The value's format decides: float
// operands add and compare as floats (a NaN takes no part in min and max),
// signed ones compare signed.
//
// Min and max of equal operands (+0 and -0) give the first: the host's fmin
// and fmax leave that open, and the compiler's inline forms differ with the
// optimisation level.
template <typename T> T floatMax(T X, T Y) {
  return X >= Y || std::isnan(Y) ? X : Y;
}
template <typename T> T floatMin(T X, T Y) {
  return X <= Y || std::isnan(Y) ? X : Y;
}

inline uint32_t atomicUpdate(AtomicOp K, uint32_t Old, uint32_t V,
                             uint32_t Desired, uint32_t Fmt) {
  if (Fmt == VXFMT_F32 && (K == AtomicOp::Add || K == AtomicOp::Sub ||
                           K == AtomicOp::Min || K == AtomicOp::Max)) {
    float A = vxhw::flush(bitsToFloat(Old)), B = vxhw::flush(bitsToFloat(V));
    float R = K == AtomicOp::Add   ? A + B
              : K == AtomicOp::Sub ? A - B
              : K == AtomicOp::Min ? floatMin(A, B)
                                   : floatMax(A, B);
    return floatToBits(vxhw::flush(R));
  }
  bool Signed = isSignedFormat(Fmt);
  switch (K) {
  case AtomicOp::Add:
    return Old + V;
  case AtomicOp::Sub:
    return Old - V;
  case AtomicOp::Xchg:
    return V;
  case AtomicOp::Min:
    return Signed ? uint32_t(std::min(int32_t(Old), int32_t(V)))
                  : std::min(Old, V);
  case AtomicOp::Max:
    return Signed ? uint32_t(std::max(int32_t(Old), int32_t(V)))
                  : std::max(Old, V);
  case AtomicOp::And:
    return Old & V;
  case AtomicOp::Or:
    return Old | V;
  case AtomicOp::Xor:
    return Old ^ V;
  case AtomicOp::CmpXchg:
    return Old == V ? Desired : Old;
  case AtomicOp::Load:
    break;
  }
  return Old;
}

// Bytes of one element of a load's destination format.
inline unsigned elementBytes(uint32_t Fmt) { return formatBits(Fmt) / 8; }

} // namespace values
} // namespace vxeval

#endif
