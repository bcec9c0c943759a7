//===- Evaluator.cpp - Runs a Varnex input-instruction stream -------------===//

#include "platform/vxeval/Evaluator.h"
#include "platform/hwmath/HwMath.h"
#include "platform/vxeval/Half.h"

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
// Bit of the first source's modifier byte that negates it.
constexpr uint8_t NegateFlag = VX_INPUT_SRC_NEGATE;

bool isFloatFormat(uint32_t F) { return F == VXFMT_F32 || F == VXFMT_F16; }
bool isSignedFormat(uint32_t F) {
  return F == VXFMT_S32 || F == VXFMT_S16 || F == VXFMT_S8;
}

unsigned formatBits(uint32_t F) {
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

// A value read in its format: integers extended to 64 bits, floats wide.
struct Value {
  bool IsFloat;
  double F;
  int64_t I;
};

Value decode(uint32_t Bits, uint32_t Fmt) {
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
  return Fmt == VXFMT_F16 ? floatToHalf(F) : floatToBits(F);
}

// The result of a float opcode: a subnormal becomes a zero of its sign (in
// a half destination it would round to that zero anyway). Copies and
// conversions keep their bits.
uint32_t encodeResult(float F, uint32_t Fmt) {
  return encodeFloat(vxhw::flush(F), Fmt);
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

const PackedFields *packedFields(uint32_t Code) {
  for (const PackedFields &P : PackedFieldCodes)
    if (P.Code == Code)
      return &P;
  return nullptr;
}

// Field J of a word as a float, rounded to nearest even.
float unpackField(uint32_t Word, const PackedFields &P, unsigned J) {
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
uint32_t packField(float X, const PackedFields &P) {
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

uint32_t atomicUpdate(AtomicOp K, uint32_t Old, uint32_t V, uint32_t Desired,
                      uint32_t Fmt) {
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
unsigned elementBytes(uint32_t Fmt) { return formatBits(Fmt) / 8; }

enum : uint32_t {
  InstanceNumberRegister = 10,
  KernelFunctionRegister = 0xFFFFFFFFu,
  TaskFunctionRegister = 0xFFFFFFFDu,
  SlotSize = 32,
  // Register numbers below this live in dense files.
  DenseRegisters = 1u << 16,
  // Files 0..31 are the register types, 32..63 the banks of type 3.
  DenseFiles = 64,
  MaxCallDepth = 64,
};

// Bytes of global memory whose accesses the race check follows.
constexpr size_t MaxShadowBytes = size_t(1) << 20;
// Records one work-item may execute before the run is taken for a hang.
constexpr unsigned RecordLimit = 20000000;
constexpr uint64_t PageBytes = 4096;
} // namespace

// A register's components and which of them were written.
struct Machine::Register4 {
  std::array<uint32_t, 4> Bits{};
  uint8_t Written = 0;
};

struct Machine::Instance {
  std::vector<Register4> Files[DenseFiles];
  std::map<std::pair<uint64_t, uint32_t>, Register4> Other;
  // Register arrays and indexed registers.
  ComponentStore Private;
  // The call records being executed, outermost first.
  std::vector<size_t> Calls;
  size_t PC = 0;
  bool Ended = false;
  // Waits on a mutex (256) for a signal (257) on it.
  bool Waiting = false;
  uint32_t WaitLock = 0;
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
    if (Op == VXOP_LABEL)
      Labels[Records[K]->Src[0].Register] = K;
    if (Op == VXOP_FUNC)
      Functions[Records[K]->Src[0].Register] = K;
    if (Op == VXOP_IF || Op == VXOP_SWITCH) {
      Open.push_back(K);
    } else if (Op == VXOP_ELSE || Op == VXOP_ENDIF) {
      if (Open.empty() || Records[Open.back()]->Opcode != VXOP_IF) {
        Error = "unbalanced conditional block";
        return false;
      }
      if (Op == VXOP_ELSE) {
        Else[Open.back()] = K;
      } else {
        End[Open.back()] = K;
        if (Else[Open.back()] != N)
          End[Else[Open.back()]] = K;
        Open.pop_back();
      }
    } else if (Op == VXOP_CASE || Op == VXOP_DEFAULT || Op == VXOP_BREAK ||
               Op == VXOP_ENDSWITCH) {
      if (Open.empty() || Records[Open.back()]->Opcode != VXOP_SWITCH) {
        Error = "unbalanced switch block";
        return false;
      }
      Switch[K] = Open.back();
      if (Op == VXOP_ENDSWITCH) {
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
  auto Task = Functions.find(TaskFunctionRegister);
  TaskEntry = Task != Functions.end() ? Task->second + 1 : NoTask;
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
  if (RegisterType == VRT_Banked)
    return Qualifier < 32 ? int(32 + Qualifier) : -1;
  return RegisterType < 32 ? int(RegisterType) : -1;
}

static uint32_t bankOf(uint32_t RegisterType, uint32_t Qualifier) {
  return RegisterType == VRT_Banked ? Qualifier : 0;
}

uint32_t Machine::get(uint32_t RegisterType, uint32_t Register,
                      unsigned Channel, uint32_t Qualifier) const {
  const Register4 *R = findRegister(RegisterType, Register, Qualifier);
  return R ? R->Bits[Channel & 3] : 0;
}

const Machine::Register4 *Machine::findRegister(uint32_t RegisterType,
                                                uint32_t Register,
                                                uint32_t Qualifier) const {
  int F = denseFile(RegisterType, Qualifier, Register);
  if (F >= 0) {
    const auto &File = Current->Files[F];
    return Register < File.size() ? &File[Register] : nullptr;
  }
  auto It = Current->Other.find(
      {(uint64_t(RegisterType) << 32) | bankOf(RegisterType, Qualifier),
       Register});
  return It == Current->Other.end() ? nullptr : &It->second;
}

bool Machine::written(uint32_t RegisterType, uint32_t Register,
                      unsigned Channel, uint32_t Qualifier) const {
  const Register4 *R = findRegister(RegisterType, Register, Qualifier);
  return R && (R->Written >> (Channel & 3) & 1);
}

void Machine::set(uint32_t RegisterType, uint32_t Register, unsigned Channel,
                  uint32_t Bits, uint32_t Qualifier) {
  int F = denseFile(RegisterType, Qualifier, Register);
  if (F >= 0) {
    auto &File = Current->Files[F];
    if (Register >= File.size())
      File.resize(size_t(Register) + 1);
    File[Register].Bits[Channel & 3] = Bits;
    File[Register].Written |= uint8_t(1u << (Channel & 3));
    return;
  }
  Register4 &R = Current->Other[{(uint64_t(RegisterType) << 32) |
                                     bankOf(RegisterType, Qualifier),
                                 Register}];
  R.Bits[Channel & 3] = Bits;
  R.Written |= uint8_t(1u << (Channel & 3));
}

const Machine::ComponentStore &Machine::storeOf(uint32_t RegisterType) const {
  return RegisterType == VRT_Memory ? Shared : Current->Private;
}

Machine::ComponentStore &Machine::storeOf(uint32_t RegisterType) {
  return RegisterType == VRT_Memory ? Shared : Current->Private;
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
  LocalShadow.clear();
  GroupSerial = GroupsStarted++;
  Epoch = 0;
}

std::string Machine::workItemName(uint32_t Serial, unsigned Item) const {
  if (Namer)
    return Namer(Serial, Item);
  std::string Name = "work-item " + std::to_string(Item);
  if (Serial != GroupSerial)
    Name += " of group " + std::to_string(Serial);
  return Name;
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
  if (E.IndexRegisterType == VRT_IndexRegister) {
    if (!written(VRT_Temporary, E.IndexRegister, 0))
      noteUnwritten(VRT_Temporary, 0, uint64_t(E.IndexRegister) * 4);
    int64_t Index =
        static_cast<int32_t>(get(VRT_Temporary, E.IndexRegister, 0));
    C += static_cast<uint64_t>(Index *
                               int64_t(E.ElementWidth ? E.ElementWidth : 1));
  }
  return C;
}

static bool isComponentStore(const VarnexInputOperand &E) {
  return E.RegisterType == VRT_Memory || E.RegisterType == VRT_RegisterArray;
}

// An operand's component C, counted from component x of register 0 of its
// file: an index moves it through the following registers.
uint32_t Machine::readAt(const VarnexInputOperand &E, uint64_t C) const {
  if (isComponentStore(E)) {
    const ComponentStore &S = storeOf(E.RegisterType);
    if (E.RegisterType == VRT_Memory)
      noteLocal(E.Qualifier, C, false);
    auto It = S.find({(uint64_t(E.RegisterType) << 32) | E.Qualifier, C});
    if (It != S.end())
      return It->second;
    noteUnwritten(E.RegisterType, E.Qualifier, C);
    return 0;
  }
  const Register4 *R =
      findRegister(E.RegisterType, uint32_t(C / 4), E.Qualifier);
  if (!R || !(R->Written >> (C % 4) & 1))
    noteUnwritten(E.RegisterType, E.Qualifier, C);
  return R ? R->Bits[C % 4] : 0;
}

// Component C of a register file or component store, as the program text
// names it.
static std::string componentName(uint32_t RegisterType, uint32_t Qualifier,
                                 uint64_t C) {
  static const struct {
    uint32_t Type;
    const char *Text;
  } Prefixes[] = {{0, "r"},   {3, "c"},    {4, "smp"}, {11, "sr"},
                  {17, "in"}, {20, "arr"}, {28, "mem"}};
  std::string Name = "rt" + std::to_string(RegisterType) + "_";
  for (const auto &P : Prefixes)
    if (P.Type == RegisterType)
      Name = P.Text;
  Name += std::to_string(C / 4);
  if (Qualifier)
    Name += "@q" + std::to_string(Qualifier);
  Name += '.';
  Name += "xyzw"[C % 4];
  return Name;
}

void Machine::noteUnwritten(uint32_t RegisterType, uint32_t Qualifier,
                            uint64_t C) const {
  if (Unwritten.empty())
    Unwritten = componentName(RegisterType, Qualifier, C);
}

void Machine::writeAt(const VarnexInputOperand &E, uint64_t C, uint32_t Bits) {
  if (isComponentStore(E)) {
    if (E.RegisterType == VRT_Memory)
      noteLocal(E.Qualifier, C, true, &Bits);
    setComponent(E.RegisterType, E.Qualifier, C, Bits);
    return;
  }
  set(E.RegisterType, uint32_t(C / 4), unsigned(C % 4), Bits, E.Qualifier);
}

bool Machine::writtenAt(const VarnexInputOperand &E, uint64_t C) const {
  if (isComponentStore(E))
    return storeOf(E.RegisterType)
        .count({(uint64_t(E.RegisterType) << 32) | E.Qualifier, C});
  return written(E.RegisterType, uint32_t(C / 4), unsigned(C % 4), E.Qualifier);
}

// The component becomes unwritten again, as if nothing had written it.
void Machine::forgetAt(const VarnexInputOperand &E, uint64_t C) {
  if (isComponentStore(E)) {
    storeOf(E.RegisterType)
        .erase({(uint64_t(E.RegisterType) << 32) | E.Qualifier, C});
    return;
  }
  int F = denseFile(E.RegisterType, E.Qualifier, uint32_t(C / 4));
  Register4 *R = nullptr;
  if (F >= 0) {
    auto &File = Current->Files[F];
    if (C / 4 < File.size())
      R = &File[C / 4];
  } else {
    auto It = Current->Other.find(
        {(uint64_t(E.RegisterType) << 32) | bankOf(E.RegisterType, E.Qualifier),
         uint32_t(C / 4)});
    if (It != Current->Other.end())
      R = &It->second;
  }
  if (R) {
    R->Bits[C % 4] = 0;
    R->Written &= uint8_t(~(1u << (C % 4)));
  }
}

//===----------------------------------------------------------------------===//
// Races
//===----------------------------------------------------------------------===//

Machine::Access Machine::currentAccess() const {
  Access A;
  A.Group = GroupSerial;
  A.Item = CurrentItem;
  A.Epoch = Epoch;
  A.Record = uint32_t(CurrentRecord);
  A.Opcode = CurrentOpcode;
  A.Atomic = AtomicAccess;
  for (const auto &H : MutexHolders)
    if (H.second == CurrentItem)
      A.Locks |= uint64_t(1) << (H.first % 64);
  return A;
}

namespace {
bool sameWorkItem(const Machine::Access &A, const Machine::Access &B) {
  return A.Group == B.Group && A.Item == B.Item;
}

// Whether nothing orders two accesses of one location: a slot's instances
// run record after record in lockstep, a group's barrier separates what
// comes before it from what comes after, and a mutex both held orders them.
// Only a plain write races: a plain read of a word that atomics update sees
// the word before or after one of them (the load that starts a
// compare-exchange loop), and atomics do not race with each other.
bool unordered(const Machine::Access &A, bool AWrites, const Machine::Access &B,
               bool BWrites) {
  bool PlainWrite = (AWrites && !A.Atomic) || (BWrites && !B.Atomic);
  if (!PlainWrite || sameWorkItem(A, B) || (A.Locks & B.Locks))
    return false;
  if (A.Group == B.Group &&
      (A.Epoch != B.Epoch || A.Item / SlotSize == B.Item / SlotSize))
    return false;
  return true;
}

std::string accessText(const Machine::Access &A, bool Write) {
  return std::string(A.Atomic ? "atomically " : "") +
         (Write ? "writes" : "reads") + " it in record " +
         std::to_string(A.Record) + " (opcode " + std::to_string(A.Opcode) +
         ")";
}
} // namespace

void Machine::noteAccess(Shadow &S, bool Write,
                         const std::string &Where) const {
  Access A = currentAccess();
  auto Check = [&](const Access &B, bool BWrites) {
    if (!Race.empty() || !unordered(A, Write, B, BWrites))
      return;
    Race = "data race on " + Where + " with " + workItemName(B.Group, B.Item) +
           ", which " + accessText(B, BWrites) + "; this one " +
           accessText(A, Write) +
           ", and no barrier, atomic or mutex orders the two";
  };
  if (S.HasWrite)
    Check(S.Write, true);
  if (Write) {
    for (unsigned K = 0; K < S.ReadCount; ++K)
      Check(S.Reads[K], false);
    S.Write = A;
    S.HasWrite = true;
    S.ReadCount = 0;
    return;
  }
  // A read races with a write exactly when another read of its slot,
  // group, barrier interval and mutexes does: the slot's lockstep orders
  // those two with each other and with any write of that slot alike.
  for (unsigned K = 0; K < S.ReadCount; ++K) {
    const Access &R = S.Reads[K];
    if (R.Group == A.Group && R.Item / SlotSize == A.Item / SlotSize &&
        R.Epoch == A.Epoch && R.Locks == A.Locks)
      return;
  }
  if (S.ReadCount < Shadow::MaxReads) {
    S.Reads[S.ReadCount++] = A;
    return;
  }
  S.Reads[S.NextRead] = A;
  S.NextRead = uint8_t((S.NextRead + 1) % Shadow::MaxReads);
}

// A write of the bits a location already holds changes nothing any order
// could show (work-items that all store one identity value, say): it takes
// no part.
void Machine::noteGlobal(uint64_t Address, unsigned Bytes, bool Write,
                         const uint8_t *Values) const {
  if (!Tracking)
    return;
  for (unsigned B = 0; B < Bytes; ++B) {
    if (Write && Values && loadByte(Address + B) == Values[B])
      continue;
    auto It = GlobalShadow.find(Address + B);
    if (It == GlobalShadow.end()) {
      // A launch that touches more bytes goes on unchecked beyond them
      // rather than run out of memory: each takes a few hundred bytes.
      if (GlobalShadow.size() >= MaxShadowBytes)
        continue;
      It = GlobalShadow.emplace(Address + B, Shadow()).first;
    }
    Shadow &S = It->second;
    if (!Race.empty()) {
      noteAccess(S, Write, std::string());
      continue;
    }
    char Text[48];
    snprintf(Text, sizeof(Text), "global address 0x%llx",
             static_cast<unsigned long long>(Address + B));
    noteAccess(S, Write, Text);
  }
}

void Machine::noteLocal(uint32_t Qualifier, uint64_t Component, bool Write,
                        const uint32_t *Value) const {
  if (!Tracking)
    return;
  if (Write && Value) {
    auto It =
        Shared.find({(uint64_t(VRT_Memory) << 32) | Qualifier, Component});
    if (It != Shared.end() && It->second == *Value)
      return;
  }
  noteAccess(LocalShadow[{Qualifier, Component}], Write,
             "local component " +
                 componentName(VRT_Memory, Qualifier, Component));
}

uint32_t Machine::readSource(const VarnexInputOperand &E, unsigned Lane) const {
  if (E.RegisterType == VRT_Immediate)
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
  // A float operand of a typed opcode is read with subnormals flushed.
  auto Val = [&](unsigned K, unsigned L) {
    Value V = decode(readSource(S[K], L), S[K].Format);
    if (V.IsFloat)
      V.F = vxhw::flush(float(V.F));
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
  case VXOP_ADD:
  case VXOP_SUB:
  case VXOP_MUL:
  case VXOP_MAD:
  case VXOP_DIV:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      if (A.IsFloat || B.IsFloat) {
        float X = A.IsFloat ? float(A.F) : float(A.I);
        float Y = B.IsFloat ? float(B.F) : float(B.I);
        float R = Op == VXOP_ADD   ? X + Y
                  : Op == VXOP_SUB ? X - Y
                  : Op == VXOP_DIV ? X / Y
                                   : X * Y;
        if (Op == VXOP_MAD) {
          Value C = Val(2, L);
          R = vxhw::fma(X, Y, C.IsFloat ? float(C.F) : float(C.I));
        }
        writeDest(I.Dest, L, encodeResult(R, I.Dest.Format));
        return;
      }
      int64_t R;
      if ((I.Dest.Modifiers & 3) && Op != VXOP_DIV) {
        // Saturation clamps the exact result to the destination's range.
        __int128 X = A.I, Y = B.I;
        __int128 E = Op == VXOP_ADD ? X + Y : Op == VXOP_SUB ? X - Y : X * Y;
        if (Op == VXOP_MAD)
          E += Val(2, L).I;
        __int128 Lo = formatMin(I.Dest.Format), Hi = formatMax(I.Dest.Format);
        R = int64_t(E < Lo ? Lo : E > Hi ? Hi : E);
      } else if (Op == VXOP_DIV) {
        if (B.I == 0)
          R = 0;
        else if (SignedClass && int32_t(A.I) == INT32_MIN && B.I == -1)
          R = INT32_MIN;
        else
          R = A.I / B.I;
      } else {
        uint32_t X = uint32_t(A.I), Y = uint32_t(B.I);
        uint32_t W = Op == VXOP_ADD ? X + Y : Op == VXOP_SUB ? X - Y : X * Y;
        if (Op == VXOP_MAD)
          W = X * Y + Src(2, L);
        R = W;
      }
      writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
    });
    return true;
  case VXOP_RCP:
  case VXOP_FLOOR:
  case VXOP_CEIL:
  case VXOP_ABS:
    Lanes([&](unsigned L) {
      Value A = Val(0, L);
      if (!A.IsFloat) {
        int64_t R = Op == VXOP_ABS ? (A.I < 0 ? -A.I : A.I) : A.I;
        writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
        return;
      }
      float X = float(A.F);
      float R = Op == VXOP_RCP     ? vxhw::recip(X)
                : Op == VXOP_FLOOR ? std::floor(X)
                : Op == VXOP_CEIL  ? std::ceil(X)
                                   : std::fabs(X);
      writeDest(I.Dest, L, encodeResult(R, I.Dest.Format));
    });
    return true;
  case VXOP_EQ:
  case VXOP_GE:
  case VXOP_LT:
  case VXOP_NE:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      bool R;
      if (A.IsFloat || B.IsFloat) {
        double X = A.IsFloat ? A.F : double(A.I),
               Y = B.IsFloat ? B.F : double(B.I);
        R = Op == VXOP_EQ   ? X == Y
            : Op == VXOP_GE ? X >= Y
            : Op == VXOP_LT ? X < Y
                            : X != Y;
      } else {
        R = Op == VXOP_EQ   ? A.I == B.I
            : Op == VXOP_GE ? A.I >= B.I
            : Op == VXOP_LT ? A.I < B.I
                            : A.I != B.I;
      }
      writeDest(I.Dest, L, Mask(R));
    });
    return true;
  case VXOP_SELECT:
    Lanes([&](unsigned L) {
      writeDest(I.Dest, L, Src(0, L) ? Src(1, L) : Src(2, L));
    });
    return true;
  case VXOP_AND:
  case VXOP_SHL:
  case VXOP_ASHR:
  case VXOP_OR:
  case VXOP_LSHR:
  case VXOP_XOR:
    Lanes([&](unsigned L) {
      uint32_t A = Src(0, L), B = Src(1, L), R;
      switch (Op) {
      case VXOP_AND:
        R = A & B;
        break;
      case VXOP_SHL:
        R = A << (B & 31);
        break;
      case VXOP_ASHR:
        R = uint32_t(int32_t(A) >> (B & 31));
        break;
      case VXOP_OR:
        R = A | B;
        break;
      case VXOP_LSHR:
        R = A >> (B & 31);
        break;
      default:
        R = A ^ B;
        break;
      }
      writeDest(I.Dest, L, R);
    });
    return true;
  case VXOP_NOT:
    Lanes([&](unsigned L) { writeDest(I.Dest, L, ~Src(0, L)); });
    return true;
  case VXOP_PACK: {
    // Code 14 packs into a half: its 16-bit pattern, whatever the
    // destination's format, rounded to nearest even.
    uint32_t Code = readSource(S[1], 0);
    if (const PackedFields *P = packedFields(Code)) {
      if (readSource(S[2], 0) != 0) {
        Error = "no semantics for opcode 168 with normalisation";
        return false;
      }
      // Destination component W packs floats W * k to W * k + k - 1.
      unsigned K = 32 / P->Width;
      Lanes([&](unsigned L) {
        if (L >= 4 / K)
          return;
        uint32_t Word = 0;
        for (unsigned J = 0; J < K; ++J) {
          Value V = decode(readSource(S[0], L * K + J), S[0].Format);
          Word |= packField(float(V.F), *P) << (J * P->Width);
        }
        writeDest(I.Dest, L, Word);
      });
      return true;
    }
    if (Code != 14) {
      Error = "no semantics for opcode 168 with code " + std::to_string(Code);
      return false;
    }
    Lanes([&](unsigned L) {
      writeDest(I.Dest, L,
                convert(readSource(S[0], L), S[0].Format, VXFMT_F16, true,
                        false, Negate));
    });
    return true;
  }
  case VXOP_MOV:
  case VXOP_MOV_RNE: {
    bool Saturate = (I.Dest.Modifiers & 3) != 0;
    Lanes([&](unsigned L) {
      // A copy of an unwritten component is no use of it: the copy stays
      // unwritten, so a whole vector may be moved while only some lanes
      // hold values (an element written through a stack variable).
      if (S[0].RegisterType != VRT_Immediate) {
        uint64_t From = componentKey(S[0], (S[0].Swizzle >> (3 * L)) & 7);
        if (!writtenAt(S[0], From)) {
          forgetAt(I.Dest, componentKey(I.Dest, L));
          return;
        }
      }
      writeDest(I.Dest, L,
                convert(readSource(S[0], L), S[0].Format, I.Dest.Format,
                        Op != VXOP_MOV, Saturate, Negate));
    });
    return true;
  }
  case VXOP_DIVREM:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      int64_t Q = B.I ? A.I / B.I : 0, R = B.I ? A.I % B.I : A.I;
      writeDest(I.Dest, L, encodeInt(Q, I.Dest.Format));
      writeDest(I.Dest2, Lane2(L), encodeInt(R, I.Dest2.Format));
    });
    return true;
  case VXOP_ADD_ADDR:
    Lanes([&](unsigned L) {
      Value Off = Val(2, L);
      WritePair(L, pair(Src(0, L), Src(1, L)) + uint64_t(Off.I));
    });
    return true;
  case VXOP_MAD_ADDR:
    Lanes([&](unsigned L) {
      Value Off = Val(0, L), Scale = Val(1, L);
      WritePair(L, pair(Src(2, L), Src(3, L)) + uint64_t(Off.I * Scale.I));
    });
    return true;
  case VXOP_ADD64:
  case VXOP_MUL64:
  case VXOP_SUB64:
  case VXOP_LSHR64:
  case VXOP_SHL64:
  case VXOP_ASHR64:
  case VXOP_DIV64:
  case VXOP_REM64:
    Lanes([&](unsigned L) {
      uint64_t A = pair(Src(0, L), Src(1, L)), B = pair(Src(2, L), Src(3, L));
      uint64_t R;
      unsigned Count = unsigned(B & 63);
      switch (Op) {
      case VXOP_ADD64:
        R = A + B;
        break;
      case VXOP_MUL64:
        R = A * B;
        break;
      case VXOP_SUB64:
        R = A - B;
        break;
      case VXOP_LSHR64:
        R = B >= 64 ? 0 : A >> Count;
        break;
      case VXOP_SHL64:
        R = B >= 64 ? 0 : A << Count;
        break;
      case VXOP_ASHR64:
        R = uint64_t(int64_t(A) >> (B >= 64 ? 63 : Count));
        break;
      case VXOP_DIV64:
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
  case VXOP_ABS64:
    Lanes([&](unsigned L) {
      int64_t A = int64_t(pair(Src(0, L), Src(1, L)));
      WritePair(L, A < 0 ? uint64_t(0) - uint64_t(A) : uint64_t(A));
    });
    return true;
  case VXOP_FTB64:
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
  case VXOP_EQ64:
  case VXOP_NE64:
  case VXOP_LT64:
  case VXOP_GE64:
    Lanes([&](unsigned L) {
      uint64_t A = pair(Src(0, L), Src(1, L)), B = pair(Src(2, L), Src(3, L));
      bool R;
      if (Op == VXOP_EQ64)
        R = A == B;
      else if (Op == VXOP_NE64)
        R = A != B;
      else if (SignedClass)
        R = Op == VXOP_LT64 ? int64_t(A) < int64_t(B)
                            : int64_t(A) >= int64_t(B);
      else
        R = Op == VXOP_LT64 ? A < B : A >= B;
      writeDest(I.Dest, L, Mask(R));
    });
    return true;
  case VXOP_LOAD: {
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
    noteGlobal(Address, Words * Bytes, false);
    for (uint32_t K = 0; K < Words; ++K) {
      uint64_t At = Address + uint64_t(K) * Bytes;
      uint32_t W = 0;
      if (Bytes == 4) {
        W = loadWord(At);
      } else {
        for (unsigned B = 0; B < Bytes; ++B)
          W |= uint32_t(loadByte(At + B)) << (8 * B);
        // A half stays its bit pattern; integers are extended.
        if (!decode(W, I.Dest.Format).IsFloat)
          W = encodeInt(decode(W, I.Dest.Format).I, I.Dest.Format);
      }
      // Through the destination's index: a work-group copy loads into
      // local memory.
      writeComponent(I.Dest, Start, K, W);
    }
    return true;
  }
  case VXOP_STORE: {
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Words = Src(2, 0);
    unsigned Bytes = formatBits(S[4].Format) / 8;
    unsigned Start = S[4].Swizzle & 7;
    // A store that would leave its buffer writes nothing.
    if (!checkAccess(Address, Words * Bytes))
      return true;
    std::vector<uint8_t> Data(size_t(Words) * Bytes);
    for (uint32_t K = 0; K < Words; ++K) {
      uint32_t W;
      if (S[4].RegisterType == VRT_Immediate) {
        W = S[4].Register;
      } else {
        // Through the source's index, as a copy out of local memory reads.
        W = readComponent(S[4], Start, K);
      }
      for (unsigned B = 0; B < Bytes; ++B)
        Data[size_t(K) * Bytes + B] = uint8_t(W >> (8 * B));
    }
    noteGlobal(Address, Words * Bytes, true, Data.data());
    for (size_t B = 0; B < Data.size(); ++B)
      storeByte(Address + B, Data[B]);
    return true;
  }
  case VXOP_ATOMIC_ADD:
  case VXOP_ATOMIC_SUB:
  case VXOP_ATOMIC_XCHG:
  case VXOP_ATOMIC_MIN:
  case VXOP_ATOMIC_MAX:
  case VXOP_ATOMIC_AND:
  case VXOP_ATOMIC_OR:
  case VXOP_ATOMIC_XOR:
  case VXOP_ATOMIC_CMPXCHG: {
    static const AtomicOp Global[] = {
        AtomicOp::Add, AtomicOp::Sub,    AtomicOp::Xchg, AtomicOp::Xchg,
        AtomicOp::Min, AtomicOp::Max,    AtomicOp::And,  AtomicOp::Or,
        AtomicOp::Xor, AtomicOp::CmpXchg};
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Old = loadWord(Address);
    // Only the exchange has a fourth source.
    uint32_t Desired = Op == VXOP_ATOMIC_CMPXCHG ? Src(3, 0) : 0;
    if (checkAccess(Address, 4)) {
      AtomicAccess = true;
      noteGlobal(Address, 4, true);
      AtomicAccess = false;
    }
    storeWord(Address, atomicUpdate(Global[Op - VXOP_ATOMIC_ADD], Old,
                                    Src(2, 0), Desired, S[2].Format));
    if (I.Dest.WriteMask)
      Lanes([&](unsigned L) { writeDest(I.Dest, L, Old); });
    return true;
  }
  case VXOP_LATOMIC_ADD:
  case VXOP_LATOMIC_SUB:
  case VXOP_LATOMIC_XCHG:
  case VXOP_LATOMIC_MIN:
  case VXOP_LATOMIC_MAX:
  case VXOP_LATOMIC_AND:
  case VXOP_LATOMIC_OR:
  case VXOP_LATOMIC_XOR:
  case VXOP_LATOMIC_AND_NORET:
  case VXOP_LATOMIC_OR_NORET:
  case VXOP_LATOMIC_XOR_NORET:
  case VXOP_LATOMIC_CMPXCHG:
  case VXOP_LATOMIC_LOAD:
  case VXOP_LATOMIC_STORE: {
    // The cell's accesses are atomic; the value sources are read first.
    if (Op == VXOP_LATOMIC_STORE) {
      uint32_t V = Src(0, 0);
      AtomicAccess = true;
      Lanes([&](unsigned L) { writeDest(I.Dest, L, V); });
      AtomicAccess = false;
      return true;
    }
    static const AtomicOp Local[] = {
        AtomicOp::Add, AtomicOp::Sub, AtomicOp::Xchg, AtomicOp::Min,
        AtomicOp::Max, AtomicOp::And, AtomicOp::Or,   AtomicOp::Xor,
        AtomicOp::And, AtomicOp::Or,  AtomicOp::Xor,  AtomicOp::CmpXchg,
        AtomicOp::Load};
    uint32_t V = Op == VXOP_LATOMIC_LOAD ? 0 : Src(1, 0);
    uint32_t Desired = Op == VXOP_LATOMIC_CMPXCHG ? Src(2, 0) : 0;
    AtomicAccess = true;
    uint32_t Old = readSource(S[0], 0);
    uint32_t New = Op == VXOP_LATOMIC_LOAD
                       ? Old
                       : atomicUpdate(Local[Op - VXOP_LATOMIC_ADD], Old, V,
                                      Desired, S[1].Format);
    VarnexInputOperand Cell = S[0];
    Cell.Swizzle = Cell.Swizzle & 7;
    writeDest(Cell, Cell.Swizzle & 7, New);
    AtomicAccess = false;
    if (I.Dest.WriteMask)
      Lanes([&](unsigned L) { writeDest(I.Dest, L, Old); });
    return true;
  }
  case VXOP_MIN:
  case VXOP_MAX:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      bool Max = Op == VXOP_MAX;
      if (A.IsFloat || B.IsFloat) {
        double X = A.IsFloat ? A.F : double(A.I),
               Y = B.IsFloat ? B.F : double(B.I);
        double R = Max ? floatMax(X, Y) : floatMin(X, Y);
        writeDest(I.Dest, L, encodeResult(float(R), I.Dest.Format));
        return;
      }
      int64_t R = Max ? std::max(A.I, B.I) : std::min(A.I, B.I);
      writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
    });
    return true;
  case VXOP_ROTL:
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      unsigned Bits = formatBits(S[0].Format);
      uint32_t R =
          rotateLeft(uint32_t(A.I), unsigned(uint64_t(B.I) % Bits), Bits);
      writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
    });
    return true;
  case VXOP_FTB:
  case VXOP_CTZ:
  case VXOP_CLZ:
  case VXOP_CLS:
  case VXOP_POPCNT:
  case VXOP_BITREV:
    Lanes([&](unsigned L) {
      uint32_t A = Src(0, L), R;
      switch (Op) {
      case VXOP_FTB:
        R = highestSetBit(A);
        break;
      case VXOP_CTZ:
        R = trailingZeros(A);
        break;
      case VXOP_CLZ:
        R = leadingZeros(A);
        break;
      case VXOP_CLS: {
        // Leading bits equal to the sign bit, the sign bit included; all
        // 32 alike (0 and -1) gives -1.
        uint32_t X = A >> 31 ? ~A : A;
        R = X ? leadingZeros(X) : 0xFFFFFFFFu;
        break;
      }
      case VXOP_POPCNT:
        R = popCount(A);
        break;
      default:
        R = reverseBits(A);
        break;
      }
      writeDest(I.Dest, L, R);
    });
    return true;
  case VXOP_MUL_WIDE:
  case VXOP_ADD_CARRY:
  case VXOP_MAD_WIDE:
    // Exact in 128 bits, each source read in its format: the high word is
    // the carry for unsigned sources and the sign-extended high word for
    // signed ones.
    Lanes([&](unsigned L) {
      Value A = Val(0, L), B = Val(1, L);
      __int128 R = Op == VXOP_ADD_CARRY ? __int128(A.I) + __int128(B.I)
                                        : __int128(A.I) * __int128(B.I);
      if (Op == VXOP_MAD_WIDE)
        R += __int128(Val(2, L).I);
      writeDest(I.Dest, L, static_cast<uint32_t>(R));
      writeDest(I.Dest2, Lane2(L), static_cast<uint32_t>(R >> 32));
    });
    return true;
  case VXOP_ROTL64:
    Lanes([&](unsigned L) {
      uint64_t A = pair(Src(0, L), Src(1, L));
      unsigned Count = Src(2, L) & 63;
      WritePair(L, Count ? (A << Count) | (A >> (64 - Count)) : A);
    });
    return true;
  case VXOP_MULHI64:
  case VXOP_ADDHI64:
    // The high 64 bits of the 128-bit product or sum, signed when the first
    // source's format is signed. Unsigned 128-bit arithmetic wraps where the
    // full unsigned product would overflow a signed one, and gives the same
    // bits for sign-extended sources.
    Lanes([&](unsigned L) {
      uint64_t A = pair(Src(0, L), Src(1, L)), B = pair(Src(2, L), Src(3, L));
      using U128 = unsigned __int128;
      U128 X = SignedClass ? U128(__int128(int64_t(A))) : U128(A);
      U128 Y = SignedClass ? U128(__int128(int64_t(B))) : U128(B);
      U128 R = Op == VXOP_MULHI64 ? X * Y : X + Y;
      WritePair(L, static_cast<uint64_t>(R >> 64));
    });
    return true;
  case VXOP_BURST_LOAD: {
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Words = Src(2, 0);
    unsigned Start = 0;
    while (Start < 4 && !(I.Dest.WriteMask & (1u << Start)))
      ++Start;
    if (!checkAccess(Address, Words * 4))
      return true;
    noteGlobal(Address, Words * 4, false);
    for (uint32_t K = 0; K < Words; ++K)
      writeComponent(I.Dest, Start, K, loadWord(Address + 4 * K));
    return true;
  }
  case VXOP_BURST_STORE: {
    uint64_t Address = pair(Src(1, 0), Src(0, 0));
    uint32_t Words = Src(2, 0);
    unsigned Start = S[3].Swizzle & 7;
    if (!checkAccess(Address, Words * 4))
      return true;
    std::vector<uint8_t> Data(size_t(Words) * 4);
    for (uint32_t K = 0; K < Words; ++K) {
      uint32_t W = readComponent(S[3], Start, K);
      for (unsigned B = 0; B < 4; ++B)
        Data[size_t(K) * 4 + B] = uint8_t(W >> (8 * B));
    }
    noteGlobal(Address, Words * 4, true, Data.data());
    for (size_t B = 0; B < Data.size(); ++B)
      storeByte(Address + B, Data[B]);
    return true;
  }
  case VXOP_RSQ:
  case VXOP_EXP2:
  case VXOP_LOG2:
  case VXOP_FRAC:
  case VXOP_SIN_GL:
  case VXOP_COS_GL:
  case VXOP_SIN_HALF:
  case VXOP_COS_HALF:
  case VXOP_SIN:
  case VXOP_COS:
  case VXOP_SQRT:
  case VXOP_LOG2_FULL:
  case VXOP_ATAN:
    Lanes([&](unsigned L) {
      Value A = Val(0, L);
      float X = A.IsFloat ? float(A.F) : float(A.I), R;
      switch (Op) {
      case VXOP_RSQ:
        R = vxhw::rsqrt(X);
        break;
      case VXOP_EXP2:
        R = vxhw::exp2(X);
        break;
      case VXOP_FRAC:
        R = X - std::floor(X);
        break;
      case VXOP_SIN_GL:
      case VXOP_SIN_HALF:
      case VXOP_SIN:
        R = vxhw::sin(X);
        break;
      case VXOP_COS_GL:
      case VXOP_COS_HALF:
      case VXOP_COS:
        R = vxhw::cos(X);
        break;
      case VXOP_SQRT:
        R = vxhw::sqrt(X);
        break;
      case VXOP_LOG2:
      case VXOP_LOG2_FULL:
        R = vxhw::log2(X);
        break;
      default:
        R = vxhw::atan(X);
        break;
      }
      writeDest(I.Dest, L, encodeResult(R, I.Dest.Format));
    });
    return true;
  case VXOP_DP2:
  case VXOP_DP3:
  case VXOP_DP4: {
    // The dot product of the first 2, 3 or 4 components, plus the third
    // source for 7, written to every lane.
    unsigned N = Op == VXOP_DP2 ? 2 : Op == VXOP_DP3 ? 3 : 4;
    bool AnyFloat = isFloatFormat(S[0].Format) || isFloatFormat(S[1].Format);
    // A float sum starts from -0, which changes no sum: products that are
    // all -0 sum to -0.
    double F = -0.0;
    int64_t Int = 0;
    for (unsigned K = 0; K < N; ++K) {
      Value A = Val(0, K), B = Val(1, K);
      if (AnyFloat)
        F = vxhw::flush(
            float(F + vxhw::flush(float((A.IsFloat ? A.F : double(A.I)) *
                                        (B.IsFloat ? B.F : double(B.I))))));
      else
        Int += A.I * B.I;
    }
    if (Op == VXOP_DP2) {
      Value C = Val(2, 0);
      F = vxhw::flush(float(F + (C.IsFloat ? C.F : double(C.I))));
      Int += C.I;
    }
    Lanes([&](unsigned L) {
      writeDest(I.Dest, L,
                AnyFloat ? encodeFloat(float(F), I.Dest.Format)
                         : encodeInt(Int, I.Dest.Format));
    });
    return true;
  }
  case VXOP_CROSS:
    Lanes([&](unsigned L) {
      unsigned A1 = (L + 1) % 3, A2 = (L + 2) % 3;
      auto F = [&](unsigned K, unsigned C) {
        Value V = Val(K, C);
        return V.IsFloat ? float(V.F) : float(V.I);
      };
      auto Product = [&](unsigned P, unsigned Q) {
        return vxhw::flush(F(0, P) * F(1, Q));
      };
      float R = L > 2 ? 0.0f : Product(A1, A2) - Product(A2, A1);
      writeDest(I.Dest, L, encodeResult(R, I.Dest.Format));
    });
    return true;
  case VXOP_SINCOS:
    Lanes([&](unsigned L) {
      Value A = Val(0, L);
      float X = A.IsFloat ? float(A.F) : float(A.I);
      writeDest(I.Dest, L, encodeResult(vxhw::sin(X), I.Dest.Format));
      writeDest(I.Dest2, Lane2(L), encodeResult(vxhw::cos(X), I.Dest2.Format));
    });
    return true;
  case VXOP_BSWAP:
    Lanes([&](unsigned L) {
      uint32_t A = Src(0, L);
      writeDest(I.Dest, L,
                (A >> 24) | ((A >> 8) & 0xFF00u) | ((A << 8) & 0xFF0000u) |
                    (A << 24));
    });
    return true;
  case VXOP_UNPACK: {
    // Code 14 reads the low 16 bits as a half; the integer field codes are
    // those of the stand-in's README; others have no semantics here.
    uint32_t Code = readSource(S[1], 0);
    if (const PackedFields *P = packedFields(Code)) {
      if (readSource(S[2], 0) != 0) {
        Error = "no semantics for opcode 166 with normalisation";
        return false;
      }
      // The word is source 0's first component; component J gets field J.
      uint32_t Word = readSource(S[0], 0);
      unsigned K = 32 / P->Width;
      Lanes([&](unsigned L) {
        if (L < K)
          writeDest(I.Dest, L,
                    encodeFloat(unpackField(Word, *P, L), I.Dest.Format));
      });
      return true;
    }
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
  case VXOP_SAMPLE_LOD:
  case VXOP_SAMPLE_GRAD:
  case VXOP_IMG_SIZE:
  case VXOP_IMG_STORE:
  case VXOP_PACK_COLOUR:
    return imageRecord(I, Error);
  case VXOP_UNSUPPORTED:
    Error = "reached an instruction the generator could not translate (157)";
    return false;
  case VXOP_FUNC:
  case VXOP_LABEL:
  case VXOP_MUTEX_LOCK:
  case VXOP_MUTEX_RELEASE:
  case VXOP_MUTEX_WAIT:
  case VXOP_MUTEX_SIGNAL:
  case VXOP_FENCE_LOCAL:
  case VXOP_FENCE_GLOBAL:
    return true;
  default:
    Error = "no semantics for opcode " + std::to_string(Op);
    return false;
  }
}

//===----------------------------------------------------------------------===//
// Images
//===----------------------------------------------------------------------===//

namespace {
// Whether the sampler's addressing mode is one of the five, with the
// normalised coordinates the two repeating ones need.
bool addressingHasMeaning(uint32_t Bits, std::string &Error) {
  uint32_t Addressing = Bits & 0xE;
  if (Addressing > 8) {
    Error =
        "sampler addressing " + std::to_string(Addressing) + " has no meaning";
    return false;
  }
  if ((Addressing == 6 || Addressing == 8) && !(Bits & 1)) {
    Error = "repeat addressing needs normalised coordinates";
    return false;
  }
  return true;
}

// The texel of an axis of N texels that nearest filtering takes for the
// coordinate S, or -1 for the border colour; Error when the sampler's
// combination has no meaning.
int64_t nearestTexel(float S, uint32_t N, uint32_t Bits, std::string &Error) {
  bool Normalised = Bits & 1;
  uint32_t Addressing = Bits & 0xE;
  auto Floor = [](float U) {
    // Coordinates far outside every image fall on the border all the same.
    if (std::isnan(U))
      return int64_t(0);
    return int64_t(std::max(-1.0e9f, std::min(1.0e9f, std::floor(U))));
  };
  if (!addressingHasMeaning(Bits, Error))
    return -1;
  if (Addressing == 6 || Addressing == 8) {
    if (Addressing == 6) {
      float U = (S - std::floor(S)) * float(N);
      int64_t I = Floor(U);
      return I > int64_t(N) - 1 ? I - N : I;
    }
    float M = std::fabs(S - 2.0f * std::rint(0.5f * S));
    return std::min(Floor(M * float(N)), int64_t(N) - 1);
  }
  int64_t I = Floor(Normalised ? S * float(N) : S);
  if (Addressing == 2)
    return std::max(int64_t(0), std::min(I, int64_t(N) - 1));
  return I < 0 || I >= int64_t(N) ? -1 : I;
}

// The two texels linear filtering blends along an axis of N texels for the
// coordinate S, -1 for the border colour, and the weight of the second.
bool linearTaps(float S, uint32_t N, uint32_t Bits, int64_t &I0, int64_t &I1,
                float &A, std::string &Error) {
  bool Normalised = Bits & 1;
  uint32_t Addressing = Bits & 0xE;
  if (!addressingHasMeaning(Bits, Error))
    return false;
  if (std::isnan(S))
    S = 0;
  float U;
  if (Addressing == 6)
    U = (S - std::floor(S)) * float(N);
  else if (Addressing == 8)
    U = std::fabs(S - 2.0f * std::rint(0.5f * S)) * float(N);
  else
    U = Normalised ? S * float(N) : S;
  // Coordinates far outside every image fall on the border all the same.
  U = std::max(-1.0e9f, std::min(1.0e9f, U - 0.5f));
  float F = std::floor(U);
  A = U - F;
  I0 = int64_t(F);
  I1 = I0 + 1;
  int64_t Last = int64_t(N) - 1;
  switch (Addressing) {
  case 6:
    if (I0 < 0)
      I0 += N;
    if (I1 > Last)
      I1 -= N;
    break;
  case 8:
  case 2:
    I0 = std::max(int64_t(0), std::min(I0, Last));
    I1 = std::max(int64_t(0), std::min(I1, Last));
    break;
  default:
    if (I0 < 0 || I0 > Last)
      I0 = -1;
    if (I1 < 0 || I1 > Last)
      I1 = -1;
  }
  return true;
}
} // namespace

// 85 samples with the sampler and image of its second and third sources
// (and so does 88: images have one level, so its gradients pick level 0),
// 107 gives the image's size, 173 hands the colour on unchanged (the store
// converts it to the image's channels) and 113 stores a texel at integer
// coordinates. The coordinates are the image's axes (x, y, z as it has
// them), then the layer of an array.
bool Machine::imageRecord(const VarnexInputInst &I, std::string &Error) {
  const VarnexInputOperand *S = I.Src;
  auto Lanes = [&](auto Fn) {
    for (unsigned L = 0; L < 4; ++L)
      if (I.Dest.WriteMask & (1u << L))
        Fn(L);
  };
  // A float lane of a source in its format (a half colour is a half), and
  // a float result in the destination's.
  auto FloatSource = [&](const VarnexInputOperand &Op, unsigned L) {
    uint32_t B = readSource(Op, L);
    return Op.Format == VXFMT_F16 ? halfToFloat(uint16_t(B)) : bitsToFloat(B);
  };
  auto WriteFloat = [&](unsigned L, uint32_t Bits) {
    writeDest(I.Dest, L,
              I.Dest.Format == VXFMT_F16 ? floatToHalf(bitsToFloat(Bits))
                                         : Bits);
  };
  if (I.Opcode == VXOP_PACK_COLOUR) {
    // Float colours change format only: the store converts them.
    bool Float = isFloatFormat(S[0].Format) && isFloatFormat(I.Dest.Format);
    Lanes([&](unsigned L) {
      if (Float)
        WriteFloat(L, floatToBits(FloatSource(S[0], L)));
      else
        writeDest(I.Dest, L, readSource(S[0], L));
    });
    return true;
  }
  const VarnexInputOperand &ImageOp = S[I.Opcode == VXOP_IMG_SIZE    ? 0
                                        : I.Opcode == VXOP_IMG_STORE ? 3
                                                                     : 2];
  auto It = Images.find(ImageOp.Register);
  if (ImageOp.RegisterType != VRT_Image || It == Images.end() ||
      !It->second.Texels) {
    Error = "opcode " + std::to_string(I.Opcode) + " reads image register " +
            std::to_string(ImageOp.Register) + ", which holds no image";
    return false;
  }
  const Image &Img = It->second;
  size_t TexelBytes = Img.Channels == Image::UNorm8 ? 4 : 16;
  if (Img.Texels->size() <
      size_t(Img.Width) * Img.Height * Img.Depth * Img.Layers * TexelBytes) {
    Error = "image register " + std::to_string(ImageOp.Register) +
            " holds fewer texels than its size";
    return false;
  }
  unsigned Axes = Img.Shape == Image::D3                                  ? 3
                  : Img.Shape == Image::D2 || Img.Shape == Image::D2Array ? 2
                                                                          : 1;
  bool Array = Img.Shape == Image::D1Array || Img.Shape == Image::D2Array;
  const uint32_t Extent[3] = {Img.Width, Img.Height, Img.Depth};
  if (I.Opcode == VXOP_IMG_SIZE) {
    // The extents of the axes, then the layer count of an array.
    Lanes([&](unsigned L) {
      writeDest(I.Dest, L,
                L < Axes             ? Extent[L]
                : Array && L == Axes ? Img.Layers
                                     : 0);
    });
    return true;
  }
  auto Coordinate = [&](unsigned L) {
    return isFloatFormat(S[0].Format) ? vxhw::flush(FloatSource(S[0], L))
                                      : float(int32_t(readSource(S[0], L)));
  };
  auto IntCoordinate = [&](unsigned L) {
    return isFloatFormat(S[0].Format)
               ? int64_t(std::floor(FloatSource(S[0], L)))
               : int64_t(int32_t(readSource(S[0], L)));
  };
  // Integer coordinates inside the image, or -1 on every axis.
  auto IntPosition = [&](int64_t P[4]) {
    bool Inside = true;
    for (unsigned A = 0; A < Axes + Array; ++A) {
      P[A] = IntCoordinate(A);
      Inside &= P[A] >= 0 && P[A] < int64_t(A < Axes ? Extent[A] : Img.Layers);
    }
    if (!Inside)
      std::fill(P, P + Axes + Array, -1);
    return Inside;
  };
  uint8_t *Texels = Img.Texels->data();
  // The texel at P[0..Axes) in layer Layer, each axis 0 where the image has
  // none.
  auto TexelAt = [&](const int64_t *P, int64_t Layer) {
    int64_t X = P[0], Y = Axes > 1 ? P[1] : 0, Z = Axes > 2 ? P[2] : 0;
    return Texels +
           size_t(((Layer * Img.Depth + Z) * Img.Height + Y) * Img.Width + X) *
               TexelBytes;
  };
  if (I.Opcode == VXOP_IMG_STORE) {
    int64_t P[4] = {0, 0, 0, 0};
    if (!IntPosition(P)) {
      Error = "image store at (";
      for (unsigned A = 0; A < Axes + Array; ++A)
        Error += (A ? ", " : "") + std::to_string(IntCoordinate(A));
      Error += ") outside an image of " + std::to_string(Img.Width);
      for (unsigned A = 1; A < Axes; ++A)
        Error += "x" + std::to_string(Extent[A]);
      if (Array)
        Error += ", " + std::to_string(Img.Layers) + " layers";
      return false;
    }
    uint8_t *T = TexelAt(P, Array ? P[Axes] : 0);
    for (unsigned C = 0; C < 4; ++C) {
      uint32_t B = readSource(S[1], C);
      if (Img.Channels == Image::UNorm8) {
        float F = FloatSource(S[1], C);
        F = std::isnan(F) ? 0.0f : std::max(0.0f, std::min(1.0f, F));
        T[C] = uint8_t(std::nearbyint(F * 255.0f));
      } else {
        if (Img.Channels == Image::Float)
          B = floatToBits(FloatSource(S[1], C));
        memcpy(T + 4 * C, &B, 4);
      }
    }
    return true;
  }
  uint32_t SamplerRegister = S[1].Register;
  auto SIt = SamplerBits.find(SamplerRegister);
  if (S[1].RegisterType != VRT_Sampler || SIt == SamplerBits.end()) {
    Error = "opcode 85 reads sampler register " +
            std::to_string(SamplerRegister) + ", which holds no sampler";
    return false;
  }
  uint32_t Bits = SIt->second;
  // The border colour of four-channel images is all zeros.
  auto Texel = [&](const int64_t *P, int64_t Layer, unsigned C) -> uint32_t {
    for (unsigned A = 0; A < Axes; ++A)
      if (P[A] < 0)
        return 0;
    if (Layer < 0)
      return 0;
    const uint8_t *T = TexelAt(P, Layer);
    if (Img.Channels == Image::UNorm8)
      return floatToBits(float(T[C]) / 255.0f);
    uint32_t B;
    memcpy(&B, T + 4 * C, 4);
    return B;
  };
  if (Bits == NoSampler) {
    int64_t P[4] = {0, 0, 0, 0};
    IntPosition(P);
    Lanes([&](unsigned L) { WriteFloat(L, Texel(P, Array ? P[Axes] : 0, L)); });
    return true;
  }
  // The layer of a sampled array is its coordinate rounded to the nearest
  // layer and clamped, whatever the sampler's addressing and normalisation.
  int64_t Layer = 0;
  if (Array) {
    float T = Coordinate(Axes);
    Layer = std::isnan(T)
                ? 0
                : int64_t(std::max(
                      0.0f, std::min(float(Img.Layers - 1), std::rint(T))));
  }
  if ((Bits & 0x30) == 0x20) {
    if (Img.Channels != Image::Float && Img.Channels != Image::UNorm8) {
      Error = "linear filtering of an integer image has no meaning";
      return false;
    }
    int64_t Taps[3][2];
    float Weight[3];
    for (unsigned A = 0; A < Axes; ++A)
      if (!linearTaps(Coordinate(A), Extent[A], Bits, Taps[A][0], Taps[A][1],
                      Weight[A], Error))
        return false;
    // The corners around the coordinate, corner K taking the second tap on
    // axis A when bit A of K is set.
    Lanes([&](unsigned L) {
      float R = 0;
      for (unsigned K = 0; K < (1u << Axes); ++K) {
        int64_t P[3];
        float W = 1;
        for (unsigned A = 0; A < Axes; ++A) {
          bool Second = K >> A & 1;
          P[A] = Taps[A][Second];
          W *= Second ? Weight[A] : 1 - Weight[A];
        }
        float F = W * bitsToFloat(Texel(P, Layer, L));
        R = K ? R + F : F;
      }
      WriteFloat(L, floatToBits(vxhw::flush(R)));
    });
    return true;
  }
  int64_t P[3];
  for (unsigned A = 0; A < Axes; ++A) {
    P[A] = nearestTexel(Coordinate(A), Extent[A], Bits, Error);
    if (!Error.empty())
      return false;
  }
  Lanes([&](unsigned L) { WriteFloat(L, Texel(P, Layer, L)); });
  return true;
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

// Warnings kept of a run that reads unwritten components on purpose.
constexpr size_t MaxWarnings = 16;

// A finding stops the run, or is kept as a warning when the run is told to
// warn of its kind.
bool Machine::report(std::string Message, bool Warn, std::string &Error) {
  if (!Warn) {
    Error = std::move(Message);
    return false;
  }
  if (Warnings.size() < MaxWarnings)
    Warnings.emplace_back(CurrentItem, std::move(Message));
  return true;
}

bool Machine::checkUnwritten(size_t PC, const VarnexInputInst &I,
                             std::string &Error) {
  if (Unwritten.empty())
    return true;
  std::string Message = "record " + std::to_string(PC) + " (opcode " +
                        std::to_string(I.Opcode) + ") reads " + Unwritten +
                        ", which nothing wrote";
  Unwritten.clear();
  return report(std::move(Message), WarnUnwritten, Error);
}

bool Machine::checkRace(std::string &Error) {
  if (Race.empty())
    return true;
  std::string Message = std::move(Race);
  Race.clear();
  return report(std::move(Message), WarnRaces, Error);
}

bool Machine::step(const Program &P, Instance &In, std::string &Error) {
  size_t PC = In.PC;
  Unwritten.clear();
  Race.clear();
  CurrentRecord = PC;
  CurrentOpcode = PC < P.size() ? P[PC].Opcode : 0;
  if (!stepRecord(P, In, Error))
    return false;
  return PC >= P.size() ||
         (checkUnwritten(PC, P[PC], Error) && checkRace(Error));
}

bool Machine::stepRecord(const Program &P, Instance &In, std::string &Error) {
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
  case VXOP_RET:
    leave(In);
    return true;
  case VXOP_RETNZ:
    // Returns when the condition holds: in the kernel, the work-item ends.
    if (readSource(I.Src[0], 0))
      leave(In);
    else
      ++PC;
    return true;
  case VXOP_CALL: {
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
  case VXOP_IF:
    if (readSource(I.Src[0], 0)) {
      ++PC;
    } else {
      size_t Else = P.Else[PC];
      PC = (Else != P.size() ? Else : P.End[PC]) + 1;
    }
    return true;
  case VXOP_ELSE:
    PC = P.End[PC] + 1;
    return true;
  case VXOP_SWITCH: {
    uint32_t V = readSource(I.Src[0], 0);
    size_t End = P.SwitchEnd[PC], Target = End, Default = End;
    for (size_t K = PC + 1; K < End; ++K) {
      if (P.Switch[K] != PC)
        continue;
      uint32_t Op = P[K].Opcode;
      if (Op == VXOP_CASE && P[K].Src[0].Register == V) {
        Target = K;
        break;
      }
      if (Op == VXOP_DEFAULT)
        Default = K;
    }
    PC = (Target != End ? Target : Default) + 1;
    return true;
  }
  case VXOP_BREAK:
    PC = P.SwitchEnd[P.Switch[PC]] + 1;
    return true;
  case VXOP_BR: {
    auto It = P.Labels.find(I.Src[0].Register);
    if (It == P.Labels.end()) {
      Error = "branch to an unknown label";
      return false;
    }
    PC = It->second + 1;
    return true;
  }
  case VXOP_ENDIF:
  case VXOP_CASE:
  case VXOP_DEFAULT:
  case VXOP_ENDSWITCH:
  case VXOP_BARRIER_COEFF:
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

// Whether the instance waits at a mutex that another work-item holds, or for
// a signal on one.
bool Machine::blockedAtMutex(const Program &P, unsigned K) const {
  const Instance &In = *Items[K];
  if (In.Waiting)
    return true;
  if (In.PC >= P.size() || P[In.PC].Opcode != VXOP_MUTEX_LOCK)
    return false;
  auto It = MutexHolders.find(P[In.PC].Src[0].Register);
  return It != MutexHolders.end() && It->second != K;
}

// The instances of the slot that stand at its lowest place among those that
// can go on, or none when all have ended or wait at a mutex.
void Machine::gatherLowest(const Program &P, unsigned Slot, unsigned Count,
                           std::vector<unsigned> &Here) const {
  unsigned Begin = Slot * SlotSize,
           End = std::min(Count, Begin + unsigned(SlotSize));
  const Instance *Lowest = nullptr;
  for (unsigned K = Begin; K < End; ++K)
    if (!Items[K]->Ended && !blockedAtMutex(P, K) &&
        (!Lowest || runsBefore(*Items[K], *Lowest)))
      Lowest = Items[K].get();
  Here.clear();
  for (unsigned K = Begin; Lowest && K < End; ++K)
    if (!Items[K]->Ended && standsWith(*Items[K], *Lowest))
      Here.push_back(K);
}

// One step of the slot: the record its lowest instances stand at, for each
// of them; a mutex is taken by the first of them alone, the others wait.
bool Machine::stepSlot(const Program &P, unsigned Slot, unsigned Count,
                       SlotState &State, std::string &Error) {
  gatherLowest(P, Slot, Count, Here);
  if (Here.empty()) {
    unsigned Begin = Slot * SlotSize,
             End = std::min(Count, Begin + unsigned(SlotSize));
    bool Waits = false;
    for (unsigned K = Begin; K < End; ++K)
      Waits |= !Items[K]->Ended;
    State = Waits ? SlotState::AtMutex : SlotState::Ended;
    return true;
  }
  State = SlotState::Running;
  size_t PC = Items[Here.front()]->PC;
  uint32_t Op = PC < P.size() ? P[PC].Opcode : 0;
  if (PC < P.size() && Op == VXOP_BARRIER_COEFF) {
    // Instances still waiting at a mutex have not come to the barrier.
    unsigned Begin = Slot * SlotSize,
             End = std::min(Count, Begin + unsigned(SlotSize));
    unsigned Arrived = 0, Left = 0;
    for (unsigned K = Begin; K < End; ++K)
      Left += !Items[K]->Ended;
    Arrived = unsigned(Here.size());
    State = Arrived == Left ? SlotState::AtBarrier : SlotState::AtMutex;
    return true;
  }
  if (PC < P.size() && (Op == VXOP_MUTEX_LOCK || Op == VXOP_MUTEX_RELEASE ||
                        Op == VXOP_MUTEX_WAIT || Op == VXOP_MUTEX_SIGNAL)) {
    unsigned K = Here.front();
    uint32_t Lock = P[PC].Src[0].Register;
    if (Op == VXOP_MUTEX_LOCK) {
      MutexHolders[Lock] = K;
      Here.resize(1);
    } else {
      // Wait and signal let the mutex go as a release does: a waiter sleeps
      // until a signal on the mutex wakes every waiter of the group, and
      // then takes the mutex again itself.
      static const char *const Verbs[] = {"released", "waited on", "signalled"};
      const char *Verb = Verbs[Op == VXOP_MUTEX_RELEASE ? 0
                               : Op == VXOP_MUTEX_WAIT  ? 1
                                                        : 2];
      for (unsigned H : Here) {
        auto It = MutexHolders.find(Lock);
        if (It == MutexHolders.end() || It->second != H) {
          Error = "mutex " + std::to_string(Lock) + " " + Verb +
                  " by a work-item that does not hold it";
          FailedItem = H;
          return false;
        }
        MutexHolders.erase(It);
        if (Op == VXOP_MUTEX_WAIT) {
          Items[H]->Waiting = true;
          Items[H]->WaitLock = Lock;
        }
        if (Op == VXOP_MUTEX_SIGNAL) {
          for (const auto &In : Items)
            if (In->Waiting && In->WaitLock == Lock)
              In->Waiting = false;
          // What the waiters did before they slept is ordered before what
          // anyone does after the signal.
          ++Epoch;
        }
      }
    }
  }
  for (unsigned K : Here) {
    Current = Items[K].get();
    CurrentItem = K;
    if (!step(P, *Current, Error)) {
      FailedItem = K;
      return false;
    }
    if (Current->Ended)
      for (const auto &H : MutexHolders)
        if (H.second == K) {
          Error = "work-item ends holding mutex " + std::to_string(H.first);
          FailedItem = K;
          return false;
        }
  }
  return true;
}

// Every slot that has not ended waits at a barrier: checks the slot count
// each one gives and lets them on.
bool Machine::meetAtBarrier(const Program &P, unsigned Slots, unsigned Count,
                            std::vector<SlotState> &States,
                            std::string &Error) {
  for (unsigned S = 0; S < Slots; ++S) {
    if (States[S] != SlotState::AtBarrier)
      continue;
    gatherLowest(P, S, Count, Here);
    Current = Items[Here.front()].get();
    CurrentItem = Here.front();
    Unwritten.clear();
    uint32_t Expected = readSource(P[Current->PC].Src[1], 0);
    if (!checkUnwritten(Current->PC, P[Current->PC], Error)) {
      FailedItem = Here.front();
      return false;
    }
    // A device's barrier waits for exactly that many slots: a smaller group
    // at the edge of the NDRange that counts the enqueued group's slots
    // would never be let on.
    if (Expected != Slots) {
      Error = "coefficient barrier counts " + std::to_string(Expected) +
              " slots but the work-group has " + std::to_string(Slots);
      FailedItem = Here.front();
      return false;
    }
    for (unsigned K : Here)
      ++Items[K]->PC;
    States[S] = SlotState::Running;
  }
  // What the slots did before the barrier is ordered before what follows.
  ++Epoch;
  return true;
}

uint32_t Machine::nextRandom() {
  ScheduleState ^= ScheduleState << 13;
  ScheduleState ^= ScheduleState >> 17;
  ScheduleState ^= ScheduleState << 5;
  return ScheduleState;
}

bool Machine::runItems(const Program &P, unsigned Count, std::string *ErrorOut,
                       size_t Start) {
  auto Fail = [&](const std::string &Message) {
    if (ErrorOut)
      *ErrorOut = Message;
    return false;
  };
  FailedItem = 0;
  MutexHolders.clear();
  Here.reserve(SlotSize);
  for (unsigned K = 0; K < Count; ++K) {
    Instance &In = *Items[K];
    In.PC = Start;
    In.Calls.clear();
    In.Ended = false;
    In.Waiting = false;
    In.Executed = 0;
    Current = &In;
    set(VRT_InstanceNumber, InstanceNumberRegister, 0, K % SlotSize);
  }
  unsigned Slots = (Count + SlotSize - 1) / SlotSize;
  std::vector<SlotState> States(Slots, SlotState::Running);
  std::vector<unsigned> Runnable;
  std::string Error;
  for (;;) {
    // Lockstep runs each slot until it waits or ends; the random schedule
    // takes one step of a slot chosen at random among those that can go.
    bool Moved = false;
    for (;;) {
      Runnable.clear();
      for (unsigned S = 0; S < Slots; ++S)
        if (States[S] == SlotState::Running || States[S] == SlotState::AtMutex)
          Runnable.push_back(S);
      if (Runnable.empty())
        break;
      bool Progress = false;
      if (RandomSchedule) {
        // A slot at a held mutex may find it free; try them in random order.
        for (size_t Tries = Runnable.size(); Tries && !Progress; --Tries) {
          // The high bits: the low ones of a small seed change slowly.
          size_t Pick =
              size_t((uint64_t(nextRandom()) * Runnable.size()) >> 32);
          unsigned S = Runnable[Pick];
          if (!stepSlot(P, S, Count, States[S], Error))
            return Fail(Error);
          Progress = States[S] == SlotState::Running;
          Runnable.erase(Runnable.begin() + Pick);
        }
      } else {
        for (unsigned S : Runnable) {
          do {
            if (!stepSlot(P, S, Count, States[S], Error))
              return Fail(Error);
            Progress |= States[S] == SlotState::Running;
          } while (States[S] == SlotState::Running);
        }
      }
      Moved |= Progress;
      if (!Progress) {
        bool AllAtMutex = true;
        for (unsigned S : Runnable)
          AllAtMutex &= States[S] == SlotState::AtMutex;
        if (AllAtMutex || RandomSchedule)
          break;
      }
    }
    bool Waiting = false, AtMutex = false;
    for (unsigned S = 0; S < Slots; ++S) {
      Waiting |= States[S] == SlotState::AtBarrier;
      AtMutex |= States[S] == SlotState::AtMutex;
    }
    if (AtMutex) {
      // Nobody who could let the mutex go can run: a device hangs.
      for (unsigned K = 0; K < Count; ++K)
        if (!Items[K]->Ended && blockedAtMutex(P, K))
          FailedItem = K;
      for (unsigned K = 0; K < Count; ++K)
        if (!Items[K]->Ended && Items[K]->Waiting) {
          FailedItem = K;
          return Fail("deadlock: work-items wait on mutex " +
                      std::to_string(Items[K]->WaitLock) +
                      " for a signal that no work-item able to run gives");
        }
      return Fail("deadlock: work-items wait for a mutex that another holds" +
                  std::string(Waiting ? " at a barrier" : ""));
    }
    if (!Waiting)
      break;
    if (!meetAtBarrier(P, Slots, Count, States, Error))
      return Fail(Error);
    (void)Moved;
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
  Tracking = true;
  bool Ok = runItems(P, 1, ErrorOut, P.entry());
  Current = Selected;
  return Ok;
}

bool Machine::runWorkGroup(const Program &P, std::string *ErrorOut) {
  Tracking = true;
  return runItems(P, unsigned(Items.size()), ErrorOut, P.entry());
}

bool Machine::runTask(const Program &P, std::string *ErrorOut) {
  if (P.taskEntry() == Program::NoTask)
    return true;
  // The task runs before every work-item of the group: nothing it does
  // races with them.
  Tracking = false;
  bool Ok = runItems(P, 1, ErrorOut, P.taskEntry());
  Tracking = true;
  return Ok;
}
