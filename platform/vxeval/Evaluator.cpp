//===- Evaluator.cpp - Runs a Varnex input-instruction stream -------------===//

#include "platform/vxeval/Evaluator.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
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

enum class AtomicOp { Add, Sub, Xchg, Min, Max, And, Or, Xor, CmpXchg, Load };

// The word an atomic leaves behind. The value's format decides: float
// operands add and compare as floats (a NaN takes no part in min and max),
// signed ones compare signed.
uint32_t atomicUpdate(AtomicOp K, uint32_t Old, uint32_t V, uint32_t Desired,
                      uint32_t Fmt) {
  if (Fmt == F32 && (K == AtomicOp::Add || K == AtomicOp::Sub ||
                     K == AtomicOp::Min || K == AtomicOp::Max)) {
    float A = bitsToFloat(Old), B = bitsToFloat(V);
    float R = K == AtomicOp::Add   ? A + B
              : K == AtomicOp::Sub ? A - B
              : K == AtomicOp::Min ? std::fmin(A, B)
                                   : std::fmax(A, B);
    return floatToBits(R);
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
unsigned elementBytes(uint32_t Fmt) { return formatBits(Fmt) / 8; }

enum : uint32_t {
  RT_Banked = 3,
  RT_InstanceNumber = 11,
  InstanceNumberRegister = 10,
  OpCoefficientBarrier = 196,
  KernelFunctionRegister = 0xFFFFFFFFu,
  SlotSize = 32,
  // Register numbers below this live in dense files.
  DenseRegisters = 1u << 16,
  // Files 0..31 are the register types, 32..63 the banks of type 3.
  DenseFiles = 64,
  MaxCallDepth = 64,
};

// Records one work-item may execute before the run is taken for a hang.
constexpr unsigned RecordLimit = 20000000;
constexpr uint64_t PageBytes = 4096;
} // namespace

struct Machine::Instance {
  std::vector<std::array<uint32_t, 4>> Files[DenseFiles];
  std::map<std::pair<uint64_t, uint32_t>, std::array<uint32_t, 4>> Other;
  // Register arrays and indexed registers.
  ComponentStore Private;
  // The call records being executed, outermost first.
  std::vector<size_t> Calls;
  size_t PC = 0;
  bool Ended = false;
  unsigned Executed = 0;
};

struct Machine::Page {
  uint8_t Bytes[PageBytes] = {};
};

//===----------------------------------------------------------------------===//
// Programs
//===----------------------------------------------------------------------===//

bool Program::build(const VarnexInputInst *First, std::string &Error) {
  Records.clear();
  Labels.clear();
  Functions.clear();
  for (const VarnexInputInst *I = First; I; I = I->Next)
    Records.push_back(I);
  size_t N = Records.size();
  Else.assign(N, N);
  End.assign(N, N);
  Switch.assign(N, N);
  SwitchEnd.assign(N, N);
  Entry = 0;
  std::vector<size_t> Open;
  for (size_t K = 0; K < N; ++K) {
    uint32_t Op = Records[K]->Opcode;
    if (Op == 143)
      Labels[Records[K]->Src[0].Register] = K;
    if (Op == 133)
      Functions[Records[K]->Src[0].Register] = K;
    if (Op == 148 || Op == 149) {
      Open.push_back(K);
    } else if (Op == 120 || Op == 121) {
      if (Open.empty() || Records[Open.back()]->Opcode != 148) {
        Error = "unbalanced conditional block";
        return false;
      }
      if (Op == 120) {
        Else[Open.back()] = K;
      } else {
        End[Open.back()] = K;
        if (Else[Open.back()] != N)
          End[Else[Open.back()]] = K;
        Open.pop_back();
      }
    } else if (Op == 150 || Op == 151 || Op == 130 || Op == 152) {
      if (Open.empty() || Records[Open.back()]->Opcode != 149) {
        Error = "unbalanced switch block";
        return false;
      }
      Switch[K] = Open.back();
      if (Op == 152) {
        SwitchEnd[Open.back()] = K;
        Open.pop_back();
      }
    }
  }
  if (!Open.empty()) {
    Error = "open block at the end";
    return false;
  }
  auto Kernel = Functions.find(KernelFunctionRegister);
  if (Kernel != Functions.end())
    Entry = Kernel->second + 1;
  return true;
}

//===----------------------------------------------------------------------===//
// Storage
//===----------------------------------------------------------------------===//

Machine::Machine() {
  Items.push_back(std::make_unique<Instance>());
  Current = Items.front().get();
}

Machine::~Machine() = default;

// The dense file of a register, or -1 when it lives in the overflow map.
static int denseFile(uint32_t RegisterType, uint32_t Qualifier,
                     uint32_t Register) {
  if (Register >= DenseRegisters)
    return -1;
  if (RegisterType == RT_Banked)
    return Qualifier < 32 ? int(32 + Qualifier) : -1;
  return RegisterType < 32 ? int(RegisterType) : -1;
}

static uint32_t bankOf(uint32_t RegisterType, uint32_t Qualifier) {
  return RegisterType == RT_Banked ? Qualifier : 0;
}

uint32_t Machine::get(uint32_t RegisterType, uint32_t Register,
                      unsigned Channel, uint32_t Qualifier) const {
  int F = denseFile(RegisterType, Qualifier, Register);
  if (F >= 0) {
    const auto &File = Current->Files[F];
    return Register < File.size() ? File[Register][Channel & 3] : 0;
  }
  auto It = Current->Other.find(
      {(uint64_t(RegisterType) << 32) | bankOf(RegisterType, Qualifier),
       Register});
  return It == Current->Other.end() ? 0 : It->second[Channel & 3];
}

void Machine::set(uint32_t RegisterType, uint32_t Register, unsigned Channel,
                  uint32_t Bits, uint32_t Qualifier) {
  int F = denseFile(RegisterType, Qualifier, Register);
  if (F >= 0) {
    auto &File = Current->Files[F];
    if (Register >= File.size())
      File.resize(size_t(Register) + 1, {0, 0, 0, 0});
    File[Register][Channel & 3] = Bits;
    return;
  }
  auto It = Current->Other.try_emplace(
      {(uint64_t(RegisterType) << 32) | bankOf(RegisterType, Qualifier),
       Register},
      std::array<uint32_t, 4>{0, 0, 0, 0});
  It.first->second[Channel & 3] = Bits;
}

const Machine::ComponentStore &Machine::storeOf(uint32_t RegisterType) const {
  return RegisterType == RT_Memory ? Shared : Current->Private;
}

Machine::ComponentStore &Machine::storeOf(uint32_t RegisterType) {
  return RegisterType == RT_Memory ? Shared : Current->Private;
}

uint32_t Machine::getComponent(uint32_t RegisterType, uint32_t Qualifier,
                               uint64_t Component) const {
  const ComponentStore &S = storeOf(RegisterType);
  auto It = S.find({(uint64_t(RegisterType) << 32) | Qualifier, Component});
  return It == S.end() ? 0 : It->second;
}

void Machine::setComponent(uint32_t RegisterType, uint32_t Qualifier,
                           uint64_t Component, uint32_t Bits) {
  storeOf(
      RegisterType)[{(uint64_t(RegisterType) << 32) | Qualifier, Component}] =
      Bits;
}

void Machine::startWorkItem() { *Current = Instance(); }

void Machine::startWorkGroup(unsigned WorkItems) {
  Items.clear();
  for (unsigned K = 0; K < std::max(WorkItems, 1u); ++K)
    Items.push_back(std::make_unique<Instance>());
  Current = Items.front().get();
  Shared.clear();
}

void Machine::selectWorkItem(unsigned K) {
  if (K < Items.size())
    Current = Items[K].get();
}

unsigned Machine::executed() const { return Items.front()->Executed; }

void Machine::addRegion(uint64_t Base, uint64_t Size) {
  Regions.emplace_back(Base, Size);
}

bool Machine::checkAccess(uint64_t Address, unsigned Bytes) const {
  if (Regions.empty())
    return true;
  for (const auto &R : Regions)
    if (Address >= R.first && Address - R.first <= R.second &&
        R.second - (Address - R.first) >= Bytes)
      return true;
  if (Fault.empty()) {
    char Text[96];
    snprintf(Text, sizeof(Text),
             "%u-byte access at 0x%llx outside every buffer", Bytes,
             static_cast<unsigned long long>(Address));
    Fault = Text;
  }
  return false;
}

uint8_t Machine::loadByte(uint64_t Address) const {
  if (!checkAccess(Address, 1))
    return 0;
  uint64_t Number = Address / PageBytes;
  if (Number != LastPageNumber) {
    auto It = Pages.find(Number);
    if (It == Pages.end())
      return 0;
    LastPage = It->second.get();
    LastPageNumber = Number;
  }
  return LastPage->Bytes[Address % PageBytes];
}

void Machine::storeByte(uint64_t Address, uint8_t Value) {
  if (!checkAccess(Address, 1))
    return;
  uint64_t Number = Address / PageBytes;
  std::unique_ptr<Page> &P = Pages[Number];
  if (!P)
    P = std::make_unique<Page>();
  P->Bytes[Address % PageBytes] = Value;
  LastPage = P.get();
  LastPageNumber = Number;
}

uint32_t Machine::loadWord(uint64_t Address) const {
  if (!checkAccess(Address, 4))
    return 0;
  uint32_t W = 0;
  for (unsigned K = 0; K < 4; ++K)
    W |= uint32_t(loadByte(Address + K)) << (8 * K);
  return W;
}

void Machine::storeWord(uint64_t Address, uint32_t Value) {
  if (!checkAccess(Address, 4))
    return;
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
  return E.RegisterType == RT_Memory || E.RegisterType == RT_RegisterArray;
}

// An operand's component C, counted from component x of register 0 of its
// file: an index moves it through the following registers.
uint32_t Machine::readAt(const VarnexInputOperand &E, uint64_t C) const {
  if (isComponentStore(E))
    return getComponent(E.RegisterType, E.Qualifier, C);
  return get(E.RegisterType, uint32_t(C / 4), unsigned(C % 4), E.Qualifier);
}

void Machine::writeAt(const VarnexInputOperand &E, uint64_t C, uint32_t Bits) {
  if (isComponentStore(E)) {
    setComponent(E.RegisterType, E.Qualifier, C, Bits);
    return;
  }
  set(E.RegisterType, uint32_t(C / 4), unsigned(C % 4), Bits, E.Qualifier);
}

uint32_t Machine::readSource(const VarnexInputOperand &E, unsigned Lane) const {
  if (E.RegisterType == RT_Immediate)
    return E.Register;
  return readAt(E, componentKey(E, (E.Swizzle >> (3 * Lane)) & 7));
}

void Machine::writeDest(const VarnexInputOperand &E, unsigned Lane,
                        uint32_t Bits) {
  writeAt(E, componentKey(E, Lane), Bits);
}

// Component K of the run that starts at the operand's component Start; a
// register operand runs on through the following registers.
uint32_t Machine::readComponent(const VarnexInputOperand &E, unsigned Start,
                                uint32_t K) const {
  return readAt(E, componentKey(E, Start) + K);
}

void Machine::writeComponent(const VarnexInputOperand &E, unsigned Start,
                             uint32_t K, uint32_t Bits) {
  writeAt(E, componentKey(E, Start) + K, Bits);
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
  case 168: {
    // Code 14 packs into a half: its 16-bit pattern, whatever the
    // destination's format, rounded to nearest even.
    uint32_t Code = readSource(S[1], 0);
    if (Code != 14) {
      Error = "no semantics for opcode 168 with code " + std::to_string(Code);
      return false;
    }
    Lanes([&](unsigned L) {
      writeDest(
          I.Dest, L,
          convert(readSource(S[0], L), S[0].Format, F16, true, false, Negate));
    });
    return true;
  }
  case 158:
  case 159: {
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
    // A narrow destination reads only its own bytes of each element, as a
    // narrow store writes only its own.
    unsigned Bytes = elementBytes(I.Dest.Format);
    if (!checkAccess(Address, Words * Bytes))
      return true;
    for (uint32_t K = 0; K < Words; ++K) {
      unsigned C = Start + K;
      uint64_t At = Address + uint64_t(K) * Bytes;
      uint32_t W = 0;
      if (Bytes == 4) {
        W = loadWord(At);
      } else {
        for (unsigned B = 0; B < Bytes; ++B)
          W |= uint32_t(loadByte(At + B)) << (8 * B);
        W = encodeInt(decode(W, I.Dest.Format).I, I.Dest.Format);
      }
      set(I.Dest.RegisterType, I.Dest.Register + C / 4, C % 4, W,
          I.Dest.Qualifier);
    }
    return true;
  }
  case 187: {
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Words = Src(2, 0);
    unsigned Bytes = formatBits(S[4].Format) / 8;
    unsigned Start = S[4].Swizzle & 7;
    // A store that would leave its buffer writes nothing.
    if (!checkAccess(Address, Words * Bytes))
      return true;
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
    static const AtomicOp Global[] = {
        AtomicOp::Add, AtomicOp::Sub,    AtomicOp::Xchg, AtomicOp::Xchg,
        AtomicOp::Min, AtomicOp::Max,    AtomicOp::And,  AtomicOp::Or,
        AtomicOp::Xor, AtomicOp::CmpXchg};
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Old = loadWord(Address);
    storeWord(Address, atomicUpdate(Global[Op - 200], Old, Src(2, 0), Src(3, 0),
                                    S[2].Format));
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
    static const AtomicOp Local[] = {
        AtomicOp::Add, AtomicOp::Sub, AtomicOp::Xchg, AtomicOp::Min,
        AtomicOp::Max, AtomicOp::And, AtomicOp::Or,   AtomicOp::Xor,
        AtomicOp::And, AtomicOp::Or,  AtomicOp::Xor,  AtomicOp::CmpXchg,
        AtomicOp::Load};
    uint32_t Old = readSource(S[0], 0);
    uint32_t New = Op == 222 ? Old
                             : atomicUpdate(Local[Op - 210], Old, Src(1, 0),
                                            Src(2, 0), S[1].Format);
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
    if (!checkAccess(Address, Words * 4))
      return true;
    for (uint32_t K = 0; K < Words; ++K)
      writeComponent(I.Dest, Start, K, loadWord(Address + 4 * K));
    return true;
  }
  case 233: {
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Words = Src(2, 0);
    unsigned Start = S[3].Swizzle & 7;
    if (!checkAccess(Address, Words * 4))
      return true;
    for (uint32_t K = 0; K < Words; ++K)
      storeWord(Address + 4 * K, readComponent(S[3], Start, K));
    return true;
  }
  case 11:
  case 12:
  case 13:
  case 16:
  case 31:
  case 32:
  case 33:
  case 34:
  case 35:
  case 36:
  case 59:
  case 230:
  case 231:
    Lanes([&](unsigned L) {
      Value A = Val(0, L);
      float X = A.IsFloat ? float(A.F) : float(A.I), R;
      switch (Op) {
      case 11:
        R = 1.0f / std::sqrt(X);
        break;
      case 12:
        R = std::exp2(X);
        break;
      case 16:
        R = X - std::floor(X);
        break;
      case 31:
      case 33:
      case 35:
        R = std::sin(X);
        break;
      case 32:
      case 34:
      case 36:
        R = std::cos(X);
        break;
      case 59:
        R = std::sqrt(X);
        break;
      case 13:
      case 230:
        R = std::log2(X);
        break;
      default:
        R = std::atan(X);
        break;
      }
      writeDest(I.Dest, L, encodeFloat(R, I.Dest.Format));
    });
    return true;
  case 7:
  case 8:
  case 9: {
    // The dot product of the first 2, 3 or 4 components, plus the third
    // source for 7, written to every lane.
    unsigned N = Op == 7 ? 2 : Op == 8 ? 3 : 4;
    bool AnyFloat = isFloatFormat(S[0].Format) || isFloatFormat(S[1].Format);
    double F = 0;
    int64_t Int = 0;
    for (unsigned K = 0; K < N; ++K) {
      Value A = Val(0, K), B = Val(1, K);
      if (AnyFloat)
        F = float(F + float((A.IsFloat ? A.F : double(A.I)) *
                            (B.IsFloat ? B.F : double(B.I))));
      else
        Int += A.I * B.I;
    }
    if (Op == 7) {
      Value C = Val(2, 0);
      F = float(F + (C.IsFloat ? C.F : double(C.I)));
      Int += C.I;
    }
    Lanes([&](unsigned L) {
      writeDest(I.Dest, L,
                AnyFloat ? encodeFloat(float(F), I.Dest.Format)
                         : encodeInt(Int, I.Dest.Format));
    });
    return true;
  }
  case 26:
    Lanes([&](unsigned L) {
      unsigned A1 = (L + 1) % 3, A2 = (L + 2) % 3;
      auto F = [&](unsigned K, unsigned C) {
        Value V = Val(K, C);
        return V.IsFloat ? float(V.F) : float(V.I);
      };
      float R = L > 2 ? 0.0f : F(0, A1) * F(1, A2) - F(0, A2) * F(1, A1);
      writeDest(I.Dest, L, encodeFloat(R, I.Dest.Format));
    });
    return true;
  case 30:
    Lanes([&](unsigned L) {
      Value A = Val(0, L);
      float X = A.IsFloat ? float(A.F) : float(A.I);
      writeDest(I.Dest, L, encodeFloat(std::sin(X), I.Dest.Format));
      writeDest(I.Dest2, Lane2(L), encodeFloat(std::cos(X), I.Dest2.Format));
    });
    return true;
  case 263:
    Lanes([&](unsigned L) {
      uint32_t A = Src(0, L);
      writeDest(I.Dest, L,
                (A >> 24) | ((A >> 8) & 0xFF00u) | ((A << 8) & 0xFF0000u) |
                    (A << 24));
    });
    return true;
  case 166: {
    // Code 14 reads the low 16 bits as a half; other packed formats have no
    // semantics here.
    uint32_t Code = readSource(S[1], 0);
    if (Code != 14) {
      Error = "no semantics for opcode 166 with code " + std::to_string(Code);
      return false;
    }
    Lanes([&](unsigned L) {
      float X = halfToFloat(static_cast<uint16_t>(Src(0, L)));
      writeDest(I.Dest, L, encodeFloat(X, I.Dest.Format));
    });
    return true;
  }
  case 157:
    Error = "reached an instruction the generator could not translate (157)";
    return false;
  case 133:
  case 143:
  case 192:
  case 193:
  case 197:
  case 199:
    return true;
  default:
    Error = "no semantics for opcode " + std::to_string(Op);
    return false;
  }
}

//===----------------------------------------------------------------------===//
// Control flow and scheduling
//===----------------------------------------------------------------------===//

namespace {
using Instance = Machine::Instance;

// Which of two instances runs first: the one whose call stack and program
// counter come first, and of one at a call and one inside that call, the
// one still at the call, so that it catches up.
bool runsBefore(const Instance &A, const Instance &B) {
  size_t N = std::min(A.Calls.size(), B.Calls.size());
  for (size_t K = 0; K < N; ++K)
    if (A.Calls[K] != B.Calls[K])
      return A.Calls[K] < B.Calls[K];
  size_t PA = A.Calls.size() > N ? A.Calls[N] : A.PC;
  size_t PB = B.Calls.size() > N ? B.Calls[N] : B.PC;
  if (PA != PB)
    return PA < PB;
  return A.Calls.size() < B.Calls.size();
}

bool standsWith(const Instance &A, const Instance &B) {
  return A.PC == B.PC && A.Calls == B.Calls;
}

void leave(Instance &In) {
  if (In.Calls.empty()) {
    In.Ended = true;
    return;
  }
  In.PC = In.Calls.back() + 1;
  In.Calls.pop_back();
}
} // namespace

bool Machine::step(const Program &P, Instance &In, std::string &Error) {
  size_t &PC = In.PC;
  if (PC >= P.size()) {
    In.Ended = true;
    return true;
  }
  const VarnexInputInst &I = P[PC];
  if (++In.Executed > RecordLimit) {
    Error = "too many records executed";
    return false;
  }
  switch (I.Opcode) {
  case 124:
    leave(In);
    return true;
  case 153:
    // Returns when the condition holds: in the kernel, the work-item ends.
    if (readSource(I.Src[0], 0))
      leave(In);
    else
      ++PC;
    return true;
  case 122: {
    auto It = P.Functions.find(I.Src[0].Register);
    if (It == P.Functions.end()) {
      Error = "call of an unknown function";
      return false;
    }
    if (In.Calls.size() >= MaxCallDepth) {
      Error = "calls nested too deep";
      return false;
    }
    In.Calls.push_back(PC);
    PC = It->second + 1;
    return true;
  }
  case 148:
    if (readSource(I.Src[0], 0)) {
      ++PC;
    } else {
      size_t Else = P.Else[PC];
      PC = (Else != P.size() ? Else : P.End[PC]) + 1;
    }
    return true;
  case 120:
    PC = P.End[PC] + 1;
    return true;
  case 149: {
    uint32_t V = readSource(I.Src[0], 0);
    size_t End = P.SwitchEnd[PC], Target = End, Default = End;
    for (size_t K = PC + 1; K < End; ++K) {
      if (P.Switch[K] != PC)
        continue;
      uint32_t Op = P[K].Opcode;
      if (Op == 150 && P[K].Src[0].Register == V) {
        Target = K;
        break;
      }
      if (Op == 151)
        Default = K;
    }
    PC = (Target != End ? Target : Default) + 1;
    return true;
  }
  case 130:
    PC = P.SwitchEnd[P.Switch[PC]] + 1;
    return true;
  case 142: {
    auto It = P.Labels.find(I.Src[0].Register);
    if (It == P.Labels.end()) {
      Error = "branch to an unknown label";
      return false;
    }
    PC = It->second + 1;
    return true;
  }
  case 121:
  case 150:
  case 151:
  case 152:
  case OpCoefficientBarrier:
    // The slot holds its instances at a coefficient barrier until the
    // group meets; the record itself changes nothing.
    ++PC;
    return true;
  default:
    Fault.clear();
    if (!execute(I, Error))
      return false;
    if (!Fault.empty()) {
      Error = Fault;
      return false;
    }
    ++PC;
    return true;
  }
}

// The instances of the slot that stand at its lowest place, or none when
// all have ended.
void Machine::gatherLowest(unsigned Slot, unsigned Count,
                           std::vector<unsigned> &Here) const {
  unsigned Begin = Slot * SlotSize,
           End = std::min(Count, Begin + unsigned(SlotSize));
  const Instance *Lowest = nullptr;
  for (unsigned K = Begin; K < End; ++K)
    if (!Items[K]->Ended && (!Lowest || runsBefore(*Items[K], *Lowest)))
      Lowest = Items[K].get();
  Here.clear();
  for (unsigned K = Begin; Lowest && K < End; ++K)
    if (!Items[K]->Ended && standsWith(*Items[K], *Lowest))
      Here.push_back(K);
}

// Runs the slot until all its instances have ended or the lowest wait at a
// coefficient barrier.
bool Machine::runSlot(const Program &P, unsigned Slot, unsigned Count,
                      SlotState &State, std::string &Error) {
  std::vector<unsigned> Here;
  Here.reserve(SlotSize);
  for (;;) {
    gatherLowest(Slot, Count, Here);
    if (Here.empty()) {
      State = SlotState::Ended;
      return true;
    }
    size_t PC = Items[Here.front()]->PC;
    if (PC < P.size() && P[PC].Opcode == OpCoefficientBarrier) {
      State = SlotState::AtBarrier;
      return true;
    }
    for (unsigned K : Here) {
      Current = Items[K].get();
      if (!step(P, *Current, Error)) {
        FailedItem = K;
        return false;
      }
    }
  }
}

// Every slot that has not ended waits at a barrier: checks the slot count
// each one gives and lets them on.
bool Machine::meetAtBarrier(const Program &P, unsigned Slots, unsigned Count,
                            std::vector<SlotState> &States,
                            std::string &Error) {
  std::vector<unsigned> Here;
  for (unsigned S = 0; S < Slots; ++S) {
    if (States[S] != SlotState::AtBarrier)
      continue;
    gatherLowest(S, Count, Here);
    Current = Items[Here.front()].get();
    uint32_t Expected = readSource(P[Current->PC].Src[1], 0);
    // A smaller group at the edge of the NDRange may have fewer slots than
    // the enqueued one.
    if (Expected < Slots || Expected > std::max(Slots, EnqueuedSlots)) {
      Error = "coefficient barrier counts " + std::to_string(Expected) +
              " slots but the work-group has " + std::to_string(Slots);
      FailedItem = Here.front();
      return false;
    }
    for (unsigned K : Here)
      ++Items[K]->PC;
    States[S] = SlotState::Running;
  }
  return true;
}

bool Machine::runItems(const Program &P, unsigned Count,
                       std::string *ErrorOut) {
  auto Fail = [&](const std::string &Message) {
    if (ErrorOut)
      *ErrorOut = Message;
    return false;
  };
  FailedItem = 0;
  for (unsigned K = 0; K < Count; ++K) {
    Instance &In = *Items[K];
    In.PC = P.entry();
    In.Calls.clear();
    In.Ended = false;
    In.Executed = 0;
    Current = &In;
    set(RT_InstanceNumber, InstanceNumberRegister, 0, K % SlotSize);
  }
  unsigned Slots = (Count + SlotSize - 1) / SlotSize;
  std::vector<SlotState> States(Slots, SlotState::Running);
  std::string Error;
  for (;;) {
    bool Waiting = false;
    for (unsigned S = 0; S < Slots; ++S) {
      if (States[S] == SlotState::Running &&
          !runSlot(P, S, Count, States[S], Error))
        return Fail(Error);
      Waiting |= States[S] == SlotState::AtBarrier;
    }
    if (!Waiting)
      break;
    if (!meetAtBarrier(P, Slots, Count, States, Error))
      return Fail(Error);
  }
  Current = Items.front().get();
  return true;
}

bool Machine::run(const VarnexInputInst *First, std::string *ErrorOut) {
  Program P;
  std::string Error;
  if (!P.build(First, Error)) {
    if (ErrorOut)
      *ErrorOut = Error;
    return false;
  }
  Instance *Selected = Current;
  Current = Items.front().get();
  bool Ok = runItems(P, 1, ErrorOut);
  Current = Selected;
  return Ok;
}

bool Machine::runWorkGroup(const Program &P, std::string *ErrorOut) {
  return runItems(P, unsigned(Items.size()), ErrorOut);
}
