//===- Evaluator.cpp - Runs a Varnex input-instruction stream -------------===//

#include "platform/vxeval/Evaluator.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

using namespace vxeval;

namespace {
enum : uint32_t {
  RT_Temporary = 0,
  RT_RegisterArray = 20,
  RT_Immediate = 22,
  RT_Memory = 28,
  IndexedType = 6,
};

// Bit of the first source's modifier byte that negates it.
constexpr uint8_t NegateFlag = VX_INPUT_SRC_NEGATE;

enum Format : uint32_t {
  F32 = 0,
  F16 = 1,
  U8G = 3,
  S32 = 4,
  U32 = 5,
  S16 = 6,
  U16 = 7,
  S8 = 9,
  U8 = 10,
};

bool isFloatFormat(uint32_t F) { return F == F32 || F == F16; }
bool isSignedFormat(uint32_t F) { return F == S32 || F == S16 || F == S8; }

unsigned formatBits(uint32_t F) {
  switch (F) {
  case S16:
  case U16:
  case F16:
    return 16;
  case S8:
  case U8:
  case U8G:
    return 8;
  default:
    return 32;
  }
}

float bitsToFloat(uint32_t B) {
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

uint32_t floatToBits(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

float halfToFloat(uint16_t H) {
  uint32_t Sign = (H & 0x8000u) << 16, Exp = (H >> 10) & 0x1F, Mant = H & 0x3FF;
  if (Exp == 0)
    return bitsToFloat(Sign) +
           (Sign ? -1.0f : 1.0f) * std::ldexp(float(Mant), -24);
  if (Exp == 31)
    return bitsToFloat(Sign | 0x7F800000u | (Mant << 13));
  return bitsToFloat(Sign | ((Exp + 112) << 23) | (Mant << 13));
}

uint16_t floatToHalf(float F) {
  uint32_t B = floatToBits(F);
  uint16_t Sign = (B >> 16) & 0x8000;
  if (std::isnan(F))
    return Sign | 0x7E00;
  float A = std::fabs(F);
  if (A >= 65520.0f)
    return Sign | 0x7C00;
  if (A < std::ldexp(1.0f, -14)) {
    // Denormal halves are multiples of 2^-24; rint rounds to nearest even.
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

// A value read in its format: integers extended to 64 bits, floats wide.
struct Value {
  bool IsFloat;
  double F;
  int64_t I;
};

Value decode(uint32_t Bits, uint32_t Fmt) {
  Value V{false, 0, 0};
  switch (Fmt) {
  case F32:
    V.IsFloat = true;
    V.F = bitsToFloat(Bits);
    return V;
  case F16:
    V.IsFloat = true;
    V.F = halfToFloat(static_cast<uint16_t>(Bits));
    return V;
  case S32:
    V.I = static_cast<int32_t>(Bits);
    return V;
  case S16:
    V.I = static_cast<int16_t>(Bits);
    return V;
  case S8:
    V.I = static_cast<int8_t>(Bits);
    return V;
  case U16:
    V.I = Bits & 0xFFFFu;
    return V;
  case U8:
  case U8G:
    V.I = Bits & 0xFFu;
    return V;
  default:
    V.I = Bits;
    return V;
  }
}

// The register bits of an integer in a format: wrapped to the width, then
// extended by the format's signedness.
uint32_t encodeInt(int64_t I, uint32_t Fmt) {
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

uint32_t encodeFloat(float F, uint32_t Fmt) {
  return Fmt == F16 ? floatToHalf(F) : floatToBits(F);
}

int64_t formatMin(uint32_t Fmt) {
  if (!isSignedFormat(Fmt))
    return 0;
  return -(int64_t(1) << (formatBits(Fmt) - 1));
}

int64_t formatMax(uint32_t Fmt) {
  unsigned B = formatBits(Fmt);
  return isSignedFormat(Fmt) ? (int64_t(1) << (B - 1)) - 1
                             : (int64_t(1) << B) - 1;
}

// Conversion of a copy: Nearest for 159, toward zero for 158.
uint32_t convert(uint32_t Bits, uint32_t From, uint32_t To, bool Nearest,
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

uint64_t pair(uint32_t Lo, uint32_t Hi) { return (uint64_t(Hi) << 32) | Lo; }

uint32_t rotateLeft(uint32_t V, unsigned Count, unsigned Bits) {
  uint32_t M = Bits == 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
  V &= M;
  Count %= Bits;
  return Count ? ((V << Count) | (V >> (Bits - Count))) & M : V;
}

uint32_t highestSetBit(uint32_t V) {
  for (int B = 31; B >= 0; --B)
    if (V >> B & 1)
      return uint32_t(B);
  return 0xFFFFFFFFu;
}

unsigned leadingZeros(uint32_t V) {
  unsigned N = 0;
  for (int B = 31; B >= 0 && !(V >> B & 1); --B)
    ++N;
  return N;
}

unsigned trailingZeros(uint32_t V) {
  unsigned N = 0;
  for (unsigned B = 0; B < 32 && !(V >> B & 1); ++B)
    ++N;
  return N;
}

unsigned popCount(uint32_t V) {
  unsigned N = 0;
  for (; V; V &= V - 1)
    ++N;
  return N;
}

uint32_t reverseBits(uint32_t V) {
  uint32_t R = 0;
  for (unsigned B = 0; B < 32; ++B)
    if (V >> B & 1)
      R |= 1u << (31 - B);
  return R;
}

// Bytes of one element of a load's destination format.
unsigned elementBytes(uint32_t Fmt) { return formatBits(Fmt) / 8; }

// The block-structure partner of each structural record.
struct Structure {
  std::vector<size_t> Else, End; // for 148: 120 (or none) and 121
  std::vector<size_t> Switch;    // for 150, 151, 130: their 149
  std::vector<size_t> SwitchEnd; // for 149: its 152
};
} // namespace

//===----------------------------------------------------------------------===//
// Storage
//===----------------------------------------------------------------------===//

static uint32_t bankOf(uint32_t RegisterType, uint32_t Qualifier) {
  return RegisterType == 3 ? Qualifier : 0;
}

uint32_t Machine::get(uint32_t RegisterType, uint32_t Register,
                      unsigned Channel, uint32_t Qualifier) const {
  auto It = Registers.find(
      std::make_tuple(RegisterType, bankOf(RegisterType, Qualifier), Register));
  return It == Registers.end() ? 0 : It->second[Channel & 3];
}

void Machine::set(uint32_t RegisterType, uint32_t Register, unsigned Channel,
                  uint32_t Bits, uint32_t Qualifier) {
  Registers[std::make_tuple(RegisterType, bankOf(RegisterType, Qualifier),
                            Register)][Channel & 3] = Bits;
}

uint32_t Machine::getComponent(uint32_t RegisterType, uint32_t Qualifier,
                               uint64_t Component) const {
  auto It =
      Components.find(std::make_tuple(RegisterType, Qualifier, Component));
  return It == Components.end() ? 0 : It->second;
}

void Machine::setComponent(uint32_t RegisterType, uint32_t Qualifier,
                           uint64_t Component, uint32_t Bits) {
  Components[std::make_tuple(RegisterType, Qualifier, Component)] = Bits;
}

void Machine::startWorkItem() {
  Registers.clear();
  for (auto It = Components.begin(); It != Components.end();)
    It = std::get<0>(It->first) == RT_RegisterArray ? Components.erase(It)
                                                    : std::next(It);
}

void Machine::startWorkGroup() {
  Registers.clear();
  Components.clear();
}

uint8_t Machine::loadByte(uint64_t Address) const {
  auto It = Memory.find(Address);
  return It == Memory.end() ? 0 : It->second;
}

void Machine::storeByte(uint64_t Address, uint8_t Value) {
  Memory[Address] = Value;
}

uint32_t Machine::loadWord(uint64_t Address) const {
  uint32_t W = 0;
  for (unsigned K = 0; K < 4; ++K)
    W |= uint32_t(loadByte(Address + K)) << (8 * K);
  return W;
}

void Machine::storeWord(uint64_t Address, uint32_t Value) {
  for (unsigned K = 0; K < 4; ++K)
    storeByte(Address + K, static_cast<uint8_t>(Value >> (8 * K)));
}

uint64_t Machine::componentKey(const VarnexInputOperand &E,
                               unsigned Selector) const {
  uint64_t C = uint64_t(E.Register) * 4 + Selector;
  if (E.IndexRegisterType == IndexedType) {
    int64_t Index = static_cast<int32_t>(get(RT_Temporary, E.IndexRegister, 0));
    C += static_cast<uint64_t>(Index *
                               int64_t(E.ElementWidth ? E.ElementWidth : 1));
  }
  return C;
}

static bool isComponentStore(const VarnexInputOperand &E) {
  return E.RegisterType == RT_Memory || E.RegisterType == RT_RegisterArray ||
         E.IndexRegisterType == IndexedType;
}

uint32_t Machine::readSource(const VarnexInputOperand &E, unsigned Lane) const {
  unsigned Selector = (E.Swizzle >> (3 * Lane)) & 7;
  if (E.RegisterType == RT_Immediate)
    return E.Register;
  if (isComponentStore(E)) {
    auto It = Components.find(std::make_tuple(E.RegisterType, E.Qualifier,
                                              componentKey(E, Selector)));
    return It == Components.end() ? 0 : It->second;
  }
  return get(E.RegisterType, E.Register + Selector / 4, Selector % 4,
             E.Qualifier);
}

void Machine::writeDest(const VarnexInputOperand &E, unsigned Lane,
                        uint32_t Bits) {
  if (isComponentStore(E)) {
    Components[std::make_tuple(E.RegisterType, E.Qualifier,
                               componentKey(E, Lane))] = Bits;
    return;
  }
  set(E.RegisterType, E.Register, Lane, Bits, E.Qualifier);
}

// Component K of the run that starts at the operand's component Start; a
// register operand runs on through the following registers.
uint32_t Machine::readComponent(const VarnexInputOperand &E, unsigned Start,
                                uint32_t K) const {
  if (isComponentStore(E)) {
    auto It = Components.find(std::make_tuple(E.RegisterType, E.Qualifier,
                                              componentKey(E, Start) + K));
    return It == Components.end() ? 0 : It->second;
  }
  uint64_t C = uint64_t(Start) + K;
  return get(E.RegisterType, E.Register + uint32_t(C / 4), unsigned(C % 4),
             E.Qualifier);
}

void Machine::writeComponent(const VarnexInputOperand &E, unsigned Start,
                             uint32_t K, uint32_t Bits) {
  if (isComponentStore(E)) {
    Components[std::make_tuple(E.RegisterType, E.Qualifier,
                               componentKey(E, Start) + K)] = Bits;
    return;
  }
  uint64_t C = uint64_t(Start) + K;
  set(E.RegisterType, E.Register + uint32_t(C / 4), unsigned(C % 4), Bits,
      E.Qualifier);
}

//===----------------------------------------------------------------------===//
// Execution
//===----------------------------------------------------------------------===//

bool Machine::execute(const VarnexInputInst &I, std::string &Error) {
  const uint32_t Op = I.Opcode;
  const VarnexInputOperand *S = I.Src;
  auto Lanes = [&](auto Fn) {
    uint8_t Mask = I.Dest.WriteMask;
    for (unsigned L = 0; L < 4; ++L)
      if (Mask & (1u << L))
        Fn(L);
  };
  // The negate flag acts on the first source: on its value for the typed
  // opcodes, on its 32 bits as an integer for the others.
  const bool Negate = (S[0].Modifiers & NegateFlag) != 0;
  auto Src = [&](unsigned K, unsigned L) {
    uint32_t Bits = readSource(S[K], L);
    return K == 0 && Negate ? 0u - Bits : Bits;
  };
  auto Val = [&](unsigned K, unsigned L) {
    Value V = decode(readSource(S[K], L), S[K].Format);
    if (K == 0 && Negate) {
      V.F = -V.F;
      V.I = -V.I;
    }
    return V;
  };
  // The second destination's lanes pair with the first's in mask order.
  auto Lane2 = [&](unsigned L) {
    unsigned Rank = 0;
    for (unsigned K = 0; K < L; ++K)
      Rank += (I.Dest.WriteMask >> K) & 1;
    for (unsigned K = 0; K < 4; ++K)
      if ((I.Dest2.WriteMask >> K) & 1) {
        if (Rank == 0)
          return K;
        --Rank;
      }
    return L;
  };
  auto WritePair = [&](unsigned L, uint64_t V) {
    writeDest(I.Dest, L, static_cast<uint32_t>(V));
    writeDest(I.Dest2, Lane2(L), static_cast<uint32_t>(V >> 32));
  };
  auto Mask = [](bool B) { return B ? 0xFFFFFFFFu : 0u; };
  bool SignedClass = isSignedFormat(S[0].Format);

  switch (Op) {
  case 0:
  case 3:
  case 4:
  case 5:
  case 58:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      if (A.IsFloat || B.IsFloat) {
        float X = A.IsFloat ? float(A.F) : float(A.I);
        float Y = B.IsFloat ? float(B.F) : float(B.I);
        float R = Op == 0 ? X + Y : Op == 3 ? X - Y : Op == 58 ? X / Y : X * Y;
        if (Op == 5) {
          Value C = Val(2, L);
          R = X * Y + (C.IsFloat ? float(C.F) : float(C.I));
        }
        writeDest(I.Dest, L, encodeFloat(R, I.Dest.Format));
        return;
      }
      int64_t R;
      if ((I.Dest.Modifiers & 3) && Op != 58) {
        // Saturation clamps the exact result to the destination's range.
        __int128 X = A.I, Y = B.I;
        __int128 E = Op == 0 ? X + Y : Op == 3 ? X - Y : X * Y;
        if (Op == 5)
          E += Val(2, L).I;
        __int128 Lo = formatMin(I.Dest.Format), Hi = formatMax(I.Dest.Format);
        R = int64_t(E < Lo ? Lo : E > Hi ? Hi : E);
      } else if (Op == 58) {
        if (B.I == 0)
          R = 0;
        else if (SignedClass && int32_t(A.I) == INT32_MIN && B.I == -1)
          R = INT32_MIN;
        else
          R = A.I / B.I;
      } else {
        uint32_t X = uint32_t(A.I), Y = uint32_t(B.I);
        uint32_t W = Op == 0 ? X + Y : Op == 3 ? X - Y : X * Y;
        if (Op == 5)
          W = X * Y + Src(2, L);
        R = W;
      }
      writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
    });
    return true;
  case 10:
  case 17:
  case 21:
  case 28:
    Lanes([&](unsigned L) {
      Value A = Val(0, L);
      if (!A.IsFloat) {
        int64_t R = Op == 28 ? (A.I < 0 ? -A.I : A.I) : A.I;
        writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
        return;
      }
      float X = float(A.F);
      float R = Op == 10   ? 1.0f / X
                : Op == 17 ? std::floor(X)
                : Op == 21 ? std::ceil(X)
                           : std::fabs(X);
      writeDest(I.Dest, L, encodeFloat(R, I.Dest.Format));
    });
    return true;
  case 52:
  case 53:
  case 54:
  case 55:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      bool R;
      if (A.IsFloat || B.IsFloat) {
        double X = A.IsFloat ? A.F : double(A.I),
               Y = B.IsFloat ? B.F : double(B.I);
        R = Op == 52 ? X == Y : Op == 53 ? X >= Y : Op == 54 ? X < Y : X != Y;
      } else {
        R = Op == 52   ? A.I == B.I
            : Op == 53 ? A.I >= B.I
            : Op == 54 ? A.I < B.I
                       : A.I != B.I;
      }
      writeDest(I.Dest, L, Mask(R));
    });
    return true;
  case 56:
    Lanes([&](unsigned L) {
      writeDest(I.Dest, L, Src(0, L) ? Src(1, L) : Src(2, L));
    });
    return true;
  case 62:
  case 63:
  case 64:
  case 66:
  case 67:
  case 68:
    Lanes([&](unsigned L) {
      uint32_t A = Src(0, L), B = Src(1, L), R;
      switch (Op) {
      case 62:
        R = A & B;
        break;
      case 63:
        R = A << (B & 31);
        break;
      case 64:
        R = uint32_t(int32_t(A) >> (B & 31));
        break;
      case 66:
        R = A | B;
        break;
      case 67:
        R = A >> (B & 31);
        break;
      default:
        R = A ^ B;
        break;
      }
      writeDest(I.Dest, L, R);
    });
    return true;
  case 65:
    Lanes([&](unsigned L) { writeDest(I.Dest, L, ~Src(0, L)); });
    return true;
  case 158:
  case 159:
  case 168: {
    bool Saturate = (I.Dest.Modifiers & 3) != 0;
    Lanes([&](unsigned L) {
      writeDest(I.Dest, L,
                convert(readSource(S[0], L), S[0].Format, I.Dest.Format,
                        Op != 158, Saturate, Negate));
    });
    return true;
  }
  case 177:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      int64_t Q = B.I ? A.I / B.I : 0, R = B.I ? A.I % B.I : A.I;
      writeDest(I.Dest, L, encodeInt(Q, I.Dest.Format));
      writeDest(I.Dest2, Lane2(L), encodeInt(R, I.Dest2.Format));
    });
    return true;
  case 1:
    Lanes([&](unsigned L) {
      Value Off = Val(2, L);
      WritePair(L, pair(Src(0, L), Src(1, L)) + uint64_t(Off.I));
    });
    return true;
  case 6:
    Lanes([&](unsigned L) {
      Value Off = Val(0, L), Scale = Val(1, L);
      WritePair(L, pair(Src(2, L), Src(3, L)) + uint64_t(Off.I * Scale.I));
    });
    return true;
  case 2:
  case 245:
  case 246:
  case 247:
  case 248:
  case 249:
  case 250:
  case 251:
    Lanes([&](unsigned L) {
      uint64_t A = pair(Src(0, L), Src(1, L)), B = pair(Src(2, L), Src(3, L));
      uint64_t R;
      unsigned Count = unsigned(B & 63);
      switch (Op) {
      case 2:
        R = A + B;
        break;
      case 245:
        R = A * B;
        break;
      case 246:
        R = A - B;
        break;
      case 247:
        R = B >= 64 ? 0 : A >> Count;
        break;
      case 248:
        R = B >= 64 ? 0 : A << Count;
        break;
      case 249:
        R = uint64_t(int64_t(A) >> (B >= 64 ? 63 : Count));
        break;
      case 250:
        if (!B)
          R = 0;
        else if (SignedClass)
          R = (int64_t(A) == INT64_MIN && int64_t(B) == -1)
                  ? A
                  : uint64_t(int64_t(A) / int64_t(B));
        else
          R = A / B;
        break;
      default:
        if (!B)
          R = A;
        else if (SignedClass)
          R = int64_t(B) == -1 ? 0 : uint64_t(int64_t(A) % int64_t(B));
        else
          R = A % B;
        break;
      }
      WritePair(L, R);
    });
    return true;
  case 252:
    Lanes([&](unsigned L) {
      int64_t A = int64_t(pair(Src(0, L), Src(1, L)));
      WritePair(L, A < 0 ? uint64_t(0) - uint64_t(A) : uint64_t(A));
    });
    return true;
  case 253:
    Lanes([&](unsigned L) {
      uint64_t A = pair(Src(0, L), Src(1, L));
      uint32_t R = 0xFFFFFFFFu;
      for (int B = 63; B >= 0; --B)
        if (A >> B & 1) {
          R = uint32_t(B);
          break;
        }
      writeDest(I.Dest, L, R);
    });
    return true;
  case 258:
  case 259:
  case 260:
  case 261:
    Lanes([&](unsigned L) {
      uint64_t A = pair(Src(0, L), Src(1, L)), B = pair(Src(2, L), Src(3, L));
      bool R;
      if (Op == 258)
        R = A == B;
      else if (Op == 259)
        R = A != B;
      else if (SignedClass)
        R = Op == 260 ? int64_t(A) < int64_t(B) : int64_t(A) >= int64_t(B);
      else
        R = Op == 260 ? A < B : A >= B;
      writeDest(I.Dest, L, Mask(R));
    });
    return true;
  case 186: {
    // The third source steps the address in elements of the destination's
    // format.
    uint64_t Address = pair(Src(1, 0), Src(0, 0)) +
                       uint64_t(Src(2, 0)) * elementBytes(I.Dest.Format);
    uint32_t Words = Src(4, 0);
    unsigned Start = 0;
    while (Start < 4 && !(I.Dest.WriteMask & (1u << Start)))
      ++Start;
    for (uint32_t K = 0; K < Words; ++K) {
      unsigned C = Start + K;
      set(I.Dest.RegisterType, I.Dest.Register + C / 4, C % 4,
          loadWord(Address + 4 * K), I.Dest.Qualifier);
    }
    return true;
  }
  case 187: {
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Words = Src(2, 0);
    unsigned Bytes = formatBits(S[4].Format) / 8;
    unsigned Start = S[4].Swizzle & 7;
    for (uint32_t K = 0; K < Words; ++K) {
      uint32_t W;
      if (S[4].RegisterType == RT_Immediate) {
        W = S[4].Register;
      } else {
        unsigned C = Start + K;
        W = get(S[4].RegisterType, S[4].Register + C / 4, C % 4,
                S[4].Qualifier);
      }
      for (unsigned B = 0; B < Bytes; ++B)
        storeByte(Address + uint64_t(K) * Bytes + B, uint8_t(W >> (8 * B)));
    }
    return true;
  }
  case 200:
  case 201:
  case 203:
  case 204:
  case 205:
  case 206:
  case 207:
  case 208:
  case 209: {
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Old = loadWord(Address), V = Src(2, 0), New;
    bool SignedOp = isSignedFormat(S[2].Format);
    switch (Op) {
    case 200:
      New = Old + V;
      break;
    case 201:
      New = Old - V;
      break;
    case 203:
      New = V;
      break;
    case 204:
      New = SignedOp ? uint32_t(std::min(int32_t(Old), int32_t(V)))
                     : std::min(Old, V);
      break;
    case 205:
      New = SignedOp ? uint32_t(std::max(int32_t(Old), int32_t(V)))
                     : std::max(Old, V);
      break;
    case 206:
      New = Old & V;
      break;
    case 207:
      New = Old | V;
      break;
    case 208:
      New = Old ^ V;
      break;
    default:
      New = Old == V ? Src(3, 0) : Old;
      break;
    }
    storeWord(Address, New);
    if (I.Dest.WriteMask)
      Lanes([&](unsigned L) { writeDest(I.Dest, L, Old); });
    return true;
  }
  case 210:
  case 211:
  case 212:
  case 213:
  case 214:
  case 215:
  case 216:
  case 217:
  case 218:
  case 219:
  case 220:
  case 221:
  case 222:
  case 223: {
    if (Op == 223) {
      Lanes([&](unsigned L) { writeDest(I.Dest, L, Src(0, 0)); });
      return true;
    }
    uint32_t Old = readSource(S[0], 0);
    uint32_t V = Op == 222 ? 0 : Src(1, 0), New = Old;
    bool SignedOp = isSignedFormat(S[1].Format);
    switch (Op) {
    case 210:
      New = Old + V;
      break;
    case 211:
      New = Old - V;
      break;
    case 212:
      New = V;
      break;
    case 213:
      New = SignedOp ? uint32_t(std::min(int32_t(Old), int32_t(V)))
                     : std::min(Old, V);
      break;
    case 214:
      New = SignedOp ? uint32_t(std::max(int32_t(Old), int32_t(V)))
                     : std::max(Old, V);
      break;
    case 215:
    case 218:
      New = Old & V;
      break;
    case 216:
    case 219:
      New = Old | V;
      break;
    case 217:
    case 220:
      New = Old ^ V;
      break;
    case 221:
      New = Old == V ? Src(2, 0) : Old;
      break;
    default:
      break;
    }
    VarnexInputOperand Cell = S[0];
    Cell.Swizzle = Cell.Swizzle & 7;
    writeDest(Cell, Cell.Swizzle & 7, New);
    if (I.Dest.WriteMask)
      Lanes([&](unsigned L) { writeDest(I.Dest, L, Old); });
    return true;
  }
  case 24:
  case 25:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      bool Max = Op == 25;
      if (A.IsFloat || B.IsFloat) {
        double X = A.IsFloat ? A.F : double(A.I),
               Y = B.IsFloat ? B.F : double(B.I);
        double R = Max ? std::fmax(X, Y) : std::fmin(X, Y);
        writeDest(I.Dest, L, encodeFloat(float(R), I.Dest.Format));
        return;
      }
      int64_t R = Max ? std::max(A.I, B.I) : std::min(A.I, B.I);
      writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
    });
    return true;
  case 69:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      unsigned Bits = formatBits(S[0].Format);
      uint32_t R =
          rotateLeft(uint32_t(A.I), unsigned(uint64_t(B.I) % Bits), Bits);
      writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
    });
    return true;
  case 70:
  case 71:
  case 73:
  case 74:
  case 75:
  case 76:
    Lanes([&](unsigned L) {
      uint32_t A = Src(0, L), R;
      switch (Op) {
      case 70:
        R = highestSetBit(A);
        break;
      case 71:
        R = trailingZeros(A);
        break;
      case 73:
        R = leadingZeros(A);
        break;
      case 74: {
        // Leading bits equal to the sign bit, the sign bit included; all
        // 32 alike (0 and -1) gives -1.
        uint32_t X = A >> 31 ? ~A : A;
        R = X ? leadingZeros(X) : 0xFFFFFFFFu;
        break;
      }
      case 75:
        R = popCount(A);
        break;
      default:
        R = reverseBits(A);
        break;
      }
      writeDest(I.Dest, L, R);
    });
    return true;
  case 176:
  case 190:
  case 191:
    // Exact in 128 bits, each source read in its format: the high word is
    // the carry for unsigned sources and the sign-extended high word for
    // signed ones.
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      __int128 R = Op == 190 ? __int128(A.I) + __int128(B.I)
                             : __int128(A.I) * __int128(B.I);
      if (Op == 191)
        R += __int128(Val(2, L).I);
      writeDest(I.Dest, L, static_cast<uint32_t>(R));
      writeDest(I.Dest2, Lane2(L), static_cast<uint32_t>(R >> 32));
    });
    return true;
  case 254:
    Lanes([&](unsigned L) {
      uint64_t A = pair(Src(0, L), Src(1, L));
      unsigned Count = Src(2, L) & 63;
      WritePair(L, Count ? (A << Count) | (A >> (64 - Count)) : A);
    });
    return true;
  case 255:
  case 262:
    // The high 64 bits of the 128-bit product or sum, signed when the first
    // source's format is signed.
    Lanes([&](unsigned L) {
      uint64_t A = pair(Src(0, L), Src(1, L)), B = pair(Src(2, L), Src(3, L));
      __int128 X = SignedClass ? __int128(int64_t(A)) : __int128(A);
      __int128 Y = SignedClass ? __int128(int64_t(B)) : __int128(B);
      __int128 R = Op == 255 ? X * Y : X + Y;
      WritePair(L,
                static_cast<uint64_t>(static_cast<unsigned __int128>(R) >> 64));
    });
    return true;
  case 232: {
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Words = Src(2, 0);
    unsigned Start = 0;
    while (Start < 4 && !(I.Dest.WriteMask & (1u << Start)))
      ++Start;
    for (uint32_t K = 0; K < Words; ++K)
      writeComponent(I.Dest, Start, K, loadWord(Address + 4 * K));
    return true;
  }
  case 233: {
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Words = Src(2, 0);
    unsigned Start = S[3].Swizzle & 7;
    for (uint32_t K = 0; K < Words; ++K)
      storeWord(Address + 4 * K, readComponent(S[3], Start, K));
    return true;
  }
  case 133:
  case 143:
  case 192:
  case 193:
  case 197:
  case 199:
  case 157:
    return true;
  default:
    Error = "no semantics for opcode " + std::to_string(Op);
    return false;
  }
}

bool Machine::run(const VarnexInputInst *First, std::string *ErrorOut) {
  std::vector<const VarnexInputInst *> Program;
  for (const VarnexInputInst *I = First; I; I = I->Next)
    Program.push_back(I);
  size_t N = Program.size();
  std::string Error;
  auto Fail = [&](const std::string &Message) {
    if (ErrorOut)
      *ErrorOut = Message;
    return false;
  };

  // Pair up the structural records once.
  Structure St;
  St.Else.assign(N, N);
  St.End.assign(N, N);
  St.Switch.assign(N, N);
  St.SwitchEnd.assign(N, N);
  std::vector<size_t> Open;
  std::map<uint32_t, size_t> Labels;
  for (size_t K = 0; K < N; ++K) {
    uint32_t Op = Program[K]->Opcode;
    if (Op == 143)
      Labels[Program[K]->Src[0].Register] = K;
    if (Op == 148 || Op == 149) {
      Open.push_back(K);
    } else if (Op == 120 || Op == 121) {
      if (Open.empty() || Program[Open.back()]->Opcode != 148)
        return Fail("unbalanced conditional block");
      if (Op == 120)
        St.Else[Open.back()] = K;
      else {
        St.End[Open.back()] = K;
        if (St.Else[Open.back()] != N)
          St.End[St.Else[Open.back()]] = K;
        Open.pop_back();
      }
    } else if (Op == 150 || Op == 151 || Op == 130 || Op == 152) {
      if (Open.empty() || Program[Open.back()]->Opcode != 149)
        return Fail("unbalanced switch block");
      St.Switch[K] = Open.back();
      if (Op == 152) {
        St.SwitchEnd[Open.back()] = K;
        Open.pop_back();
      }
    }
  }
  if (!Open.empty())
    return Fail("open block at the end");

  Executed = 0;
  size_t PC = 0;
  while (PC < N) {
    const VarnexInputInst &I = *Program[PC];
    if (++Executed > 10000000)
      return Fail("too many records executed");
    switch (I.Opcode) {
    case 124:
      return true;
    case 153:
      // Returns when the condition holds: in the kernel, the work-item ends.
      if (readSource(I.Src[0], 0))
        return true;
      ++PC;
      continue;
    case 148:
      if (readSource(I.Src[0], 0)) {
        ++PC;
      } else {
        size_t Else = St.Else[PC];
        PC = (Else != N ? Else : St.End[PC]) + 1;
      }
      continue;
    case 120:
      PC = St.End[PC] + 1;
      continue;
    case 121:
      ++PC;
      continue;
    case 149: {
      uint32_t V = readSource(I.Src[0], 0);
      size_t End = St.SwitchEnd[PC], Target = End, Default = End;
      for (size_t K = PC + 1; K < End; ++K) {
        uint32_t Op = Program[K]->Opcode;
        if (St.Switch[K] != PC)
          continue;
        if (Op == 150 && Program[K]->Src[0].Register == V) {
          Target = K;
          break;
        }
        if (Op == 151)
          Default = K;
      }
      PC = (Target != End ? Target : Default) + 1;
      if (Target == End && Default == End)
        PC = End + 1;
      continue;
    }
    case 130:
      PC = St.SwitchEnd[St.Switch[PC]] + 1;
      continue;
    case 150:
    case 151:
    case 152:
      ++PC;
      continue;
    case 142: {
      auto It = Labels.find(I.Src[0].Register);
      if (It == Labels.end())
        return Fail("branch to an unknown label");
      PC = It->second + 1;
      continue;
    }
    default:
      if (!execute(I, Error))
        return Fail(Error);
      ++PC;
    }
  }
  return true;
}
