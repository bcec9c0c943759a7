//===- RSDriver.cpp - Runs a kernel of a RenderScript kernel stream -------===//

#include "platform/vxeval/RSDriver.h"

#include "ComputeProgram.h"

#include <cstring>
#include <map>
#include <memory>

using namespace vxeval;

namespace {

// Parses a RenderScript kernel stream and launches one of its kernels in the emulator, or just
// lists the stream's global indices or format strings. A bounds-checked cursor walks the bytes in
// order, collecting kernels and globals and stepping over the rest. For a launch, the chosen
// kernel's code bytes become a linked list of input records, and its constant slots are filled
// from literals, script values and allocation properties by way of the register table. Kernels
// keep pointers into the stream's bytes, so the stream must outlive them. The launch record points
// into local vectors that must stay in place until the launch returns.
constexpr uint32_t NoGlobal = 0xFFFFFFFFu;

// A little-endian cursor over borrowed bytes. Failure is sticky: once Ok is false no read advances
// and numbers read as 0, so callers can read several fields in a row and test Ok once at the end.
class Reader {
public:
  Reader(const uint8_t *Data, size_t Size) : Data(Data), Size(Size) {}
  bool Ok = true;
  const uint8_t *here() const { return Data + Pos; }
  size_t left() const { return Size - Pos; }
  // Compares N with the bytes left instead of adding it to Pos, so a huge N cannot wrap past the
  // check. Each read goes through here before it dereferences its pointer.
  bool skip(size_t N) {
    if (!Ok || left() < N)
      return Ok = false;
    Pos += N;
    return true;
  }
  uint32_t u32() {
    const uint8_t *P = here();
    if (!skip(4))
      return 0;
    // The top byte is cast first because a byte promotes to int, and shifting one of 0x80 or more
    // by 24 would reach the sign bit.
    return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24;
  }
  uint16_t u16() {
    const uint8_t *P = here();
    if (!skip(2))
      return 0;
    return static_cast<uint16_t>(P[0] | P[1] << 8);
  }
  uint8_t u8() {
    const uint8_t *P = here();
    return skip(1) ? *P : 0;
  }
  std::string string() {
    uint32_t N = u32();
    const uint8_t *P = here();
    if (!skip(N))
      return std::string();
    return std::string(reinterpret_cast<const char *>(P), N);
  }
  // A count of items of at least Bytes each that the rest can hold.
  uint32_t count(size_t Bytes) {
    uint32_t N = u32();
    // Dividing avoids the overflow that N * Bytes could have. With 100 bytes left and 24 per item,
    // a count of 4 passes and 5 fails. Callers size vectors by the result, so memory use stays in
    // proportion to the stream.
    if (Ok && Bytes && N > left() / Bytes)
      Ok = false;
    return Ok ? N : 0;
  }

private:
  const uint8_t *Data;
  size_t Size;
  size_t Pos = 0;
};

// Entry i is Words[5 * i] to Words[5 * i + 4] together with Values[i]; the two vectors are filled
// for the same number of entries.
struct Table {
  std::vector<uint32_t> Words; // five per entry
  std::vector<uint32_t> Values;
};

struct StreamKernel {
  std::string Name;
  std::vector<uint32_t> Roles;
  uint16_t Special[9];
  uint32_t Mode = 1;
  // Points into the stream's bytes, not a copy.
  const uint8_t *Code = nullptr;
  uint32_t CodeSize = 0;
  Table Registers;
};

// The 24 bytes per entry are five words and one value, but the stream stores all the words first
// and then all the values. An empty table is its count alone: the two word lists that follow a
// filled table are not there to skip, so the early return keeps the cursor in step.
bool readTable(Reader &R, Table &T) {
  uint32_t N = R.count(24);
  if (!N)
    return R.Ok;
  T.Words.resize(5 * size_t(N));
  for (uint32_t &W : T.Words)
    W = R.u32();
  T.Values.resize(N);
  for (uint32_t &V : T.Values)
    V = R.u32();
  R.skip(4 * size_t(R.count(4)));
  R.skip(4 * size_t(R.count(4)));
  return R.Ok;
}

bool readKernel(Reader &R, StreamKernel &K) {
  K.Name = R.string();
  // An argument takes at least 14 bytes: 2 skipped, a 4-byte name length with an empty name, and
  // two words. Only the last word, the role, is kept.
  uint32_t Args = R.count(14);
  for (uint32_t I = 0; I < Args && R.Ok; ++I) {
    R.skip(2);
    R.string();
    R.u32();
    K.Roles.push_back(R.u32());
  }
  for (uint16_t &S : K.Special)
    S = R.u16();
  K.Mode = R.u32();
  // The code's own size field says where it ends.
  if (!R.Ok || R.left() < 12)
    return false;
  const uint8_t *P = R.here();
  K.Code = P;
  K.CodeSize = P[8] | P[9] << 8 | P[10] << 16 | uint32_t(P[11]) << 24;
  // 36 bytes are the 32-byte header plus the 4 bytes at the end that rebuildRecords leaves out of
  // its range; a smaller size would put its end before its first record.
  if (K.CodeSize < 36 || !R.skip(K.CodeSize))
    return false;
  R.string();
  R.skip(4 + 4 + 1 + 1 + 4);
  // Read only to move the cursor past it to the next kernel; its contents are dropped.
  Table Memory;
  return readTable(R, K.Registers) && readTable(R, Memory);
}

struct StreamGlobal {
  std::string Name;
  uint32_t Index;
  // A format string of printf or rsDebug: its number and text.
  uint32_t StringNumber = 0;
  std::string Text;
};

// Sections have no directory, so each must be consumed exactly, even when its contents are unused,
// or everything after it is misread. Any failed read ends in the one error at the bottom.
bool readStream(const std::vector<uint8_t> &Bytes,
                std::vector<StreamKernel> &Kernels,
                std::vector<StreamGlobal> &Globals, std::string &Error) {
  Reader R(Bytes.data(), Bytes.size());
  if (Bytes.size() < 4 || memcmp(Bytes.data(), "RSC ", 4) != 0) {
    Error = "not a RenderScript kernel stream";
    return false;
  }
  R.skip(4 + 4 + 20);
  R.string();
  uint32_t KernelCount = R.u32();
  uint32_t Rows = R.count(31);
  R.skip(31 * size_t(Rows));
  R.skip(732);
  R.u32();
  if (Rows) {
    R.skip(16);
  } else {
    R.u32();
    uint32_t Extra = R.count(4);
    for (uint32_t I = 0; I < Extra && R.Ok; ++I)
      R.string();
    uint32_t Functions = R.count(4);
    for (uint32_t I = 0; I < Functions && R.Ok; ++I)
      R.skip(8 * size_t(R.count(8)));
    uint32_t Foreach = R.count(5);
    for (uint32_t I = 0; I < Foreach && R.Ok; ++I) {
      R.u8();
      R.skip(8 * size_t(R.count(8)));
    }
  }
  // The kernel count was read before the sections in between, so it can only be held against the
  // remaining bytes here. The check must come before the resize, which would otherwise trust the
  // count.
  if (R.Ok && KernelCount > R.left() / 100)
    R.Ok = false;
  Kernels.resize(R.Ok ? KernelCount : 0);
  for (StreamKernel &K : Kernels)
    if (!readKernel(R, K)) {
      R.Ok = false;
      break;
    }
  // 29 bytes is a global with an empty name and no data: seven words and one byte.
  uint32_t Count = R.count(29);
  for (uint32_t I = 0; I < Count && R.Ok; ++I) {
    StreamGlobal G;
    G.Name = R.string();
    R.u32();
    G.Index = R.u32();
    R.skip(4 + 4 + 1);
    G.StringNumber = R.u32();
    uint32_t DataBytes = R.u32();
    const char *Data = reinterpret_cast<const char *>(R.here());
    // Data was taken before the skip, which proves that DataBytes bytes are there. The text stops
    // at the first NUL, or at DataBytes if there is none.
    if (R.skip(DataBytes) && G.StringNumber)
      G.Text.assign(Data, strnlen(Data, DataBytes));
    Globals.push_back(G);
  }
  if (!R.Ok)
    Error = "the kernel stream does not read";
  return R.Ok;
}

uint32_t word(const uint8_t *P) {
  return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24;
}

// The hardware code's records as input records, linked in order; its
// slots as (bank, component, table index).
bool rebuildRecords(const StreamKernel &K, std::vector<VarnexInputInst> &Out,
                    std::vector<uint32_t> &Slots, std::string &Error) {
  const uint8_t *P = K.Code, *End = K.Code + K.CodeSize - 4;
  uint32_t Records = word(P + 12), SlotCount = word(P + 20);
  P += 32;
  Out.assign(Records, VarnexInputInst());
  for (VarnexInputInst &I : Out) {
    memset(&I, 0, sizeof(I));
    if (End - P < 16)
      break;
    I.Opcode = word(P);
    uint8_t Bits = P[4], Sources = P[5], Extra = P[6];
    I.TypeBits = word(P + 8);
    I.Line = word(P + 12);
    // The fixed part is 16 bytes and each operand present adds 28, so a record with one
    // destination and two sources takes 16 + 3 * 28 = 100 bytes.
    P += 16;
    if (Sources > VX_INPUT_MAX_SOURCES) {
      Error = "hardware code record with too many sources";
      return false;
    }
    auto Operand = [&](VarnexInputOperand &E) {
      if (End - P < 28)
        return false;
      E.Register = word(P);
      E.RegisterType = word(P + 4);
      E.Format = word(P + 8);
      E.Swizzle = static_cast<uint16_t>(P[12] | P[13] << 8);
      E.Modifiers = P[14];
      if (P[15])
        E.IndexRegisterType = VX_INPUT_INDEX_REGISTER_TYPE;
      E.IndexRegister = word(P + 16);
      E.Qualifier = word(P + 20);
      E.ElementWidth = word(P + 24);
      P += 28;
      return true;
    };
    // Operands are packed without gaps for absent ones: bit 0 announces the first destination, bit
    // 1 the second, then the sources follow. This order must hold because each call advances P.
    bool Good =
        (!(Bits & 1) || Operand(I.Dest)) && (!(Bits & 2) || Operand(I.Dest2));
    for (unsigned S = 0; Good && S < Sources; ++S)
      Good = Operand(I.Src[S]);
    if (!Good) {
      Error = "hardware code ends inside a record";
      return false;
    }
    I.Dest.ExtraFlag = Extra;
  }
  // Links are raw pointers into Out, so they are set once its size is final. Growing or copying
  // the vector afterwards would leave them pointing at the wrong storage.
  for (size_t I = 0; I < Out.size(); ++I) {
    Out[I].Prev = I ? &Out[I - 1] : nullptr;
    Out[I].Next = I + 1 < Out.size() ? &Out[I + 1] : nullptr;
  }
  for (uint32_t S = 0; S < SlotCount; ++S) {
    if (End - P < 16) {
      Error = "hardware code ends inside its slots";
      return false;
    }
    // A slot is 16 bytes; the word at offset 8 is left out, so Slots grows by three words per slot
    // and the caller steps by three.
    Slots.push_back(word(P));
    Slots.push_back(word(P + 4));
    Slots.push_back(word(P + 12));
    P += 16;
  }
  return true;
}

} // namespace

bool vxeval::readRSGlobalIndices(const std::vector<uint8_t> &Stream,
                                 std::map<std::string, uint32_t> &Indices,
                                 std::string &Error) {
  std::vector<StreamKernel> Kernels;
  std::vector<StreamGlobal> Globals;
  if (!readStream(Stream, Kernels, Globals, Error))
    return false;
  for (const StreamGlobal &G : Globals)
    Indices[G.Name] = G.Index;
  return true;
}

bool vxeval::readRSStrings(const std::vector<uint8_t> &Stream,
                           std::map<uint32_t, std::string> &Strings,
                           std::string &Error) {
  std::vector<StreamKernel> Kernels;
  std::vector<StreamGlobal> Globals;
  if (!readStream(Stream, Kernels, Globals, Error))
    return false;
  // Every format string is a global of its own, numbered from 1.
  for (const StreamGlobal &G : Globals) {
    // Bounds the numbers by the count of globals, so the keys stay within 1 to that count. Number
    // 0 marks a global that is no format string.
    if (G.StringNumber > Globals.size()) {
      Error = "the kernel stream numbers a string " +
              std::to_string(G.StringNumber) + " among " +
              std::to_string(Globals.size()) + " globals";
      return false;
    }
    if (G.StringNumber)
      Strings[G.StringNumber] = G.Text;
  }
  return true;
}

bool vxeval::launchRSStream(const std::vector<uint8_t> &Stream,
                            const RSLaunch &L,
                            std::vector<LaunchArgument> &Args,
                            std::string &Error, std::vector<uint8_t> *Printf,
                            const LaunchOptions &Options) {
  std::vector<StreamKernel> Kernels;
  std::vector<StreamGlobal> Globals;
  if (!readStream(Stream, Kernels, Globals, Error))
    return false;
  const StreamKernel *K = nullptr;
  for (const StreamKernel &C : Kernels)
    if (C.Name == L.Kernel)
      K = &C;
  if (!K) {
    Error = "the stream has no kernel '" + L.Kernel + "'";
    return false;
  }

  // Globals by index: allocations and values by their names.
  for (const auto &Known : L.KnownIndices) {
    bool Listed = false;
    for (const StreamGlobal &G : Globals)
      Listed |= G.Name == Known.first;
    // The stream's own index wins; a known index only fills in for a name the stream does not
    // list.
    if (!Listed)
      Globals.push_back({Known.first, Known.second, 0, std::string()});
  }
  unsigned Inputs = 0;
  for (uint32_t Role : K->Roles)
    Inputs += Role == 1;
  std::map<uint32_t, const RSAllocationBinding *> Allocations;
  std::map<uint32_t, const RSValueBinding *> Values;
  for (const StreamGlobal &G : Globals) {
    for (size_t I = 0; I < L.KernelAllocations.size(); ++I) {
      // Kernel allocations come inputs first, then outputs. With two inputs, allocation 1 is
      // ".input1" and allocation 2 is ".output0".
      std::string Name = I < Inputs ? ".input" + std::to_string(I)
                                    : ".output" + std::to_string(I - Inputs);
      if (G.Name == Name)
        Allocations[G.Index] = &L.KernelAllocations[I];
    }
    for (const RSAllocationBinding &B : L.Globals)
      if (B.Global == G.Name)
        Allocations[G.Index] = &B;
    for (const RSValueBinding &V : L.Values)
      if (V.Global == G.Name)
        Values[G.Index] = &V;
  }

  std::vector<VarnexInputInst> Records;
  std::vector<uint32_t> SlotWords;
  if (!rebuildRecords(*K, Records, SlotWords, Error))
    return false;
  std::vector<PresetSlot> Slots;
  const Table &T = K->Registers;
  for (size_t S = 0; S + 2 < SlotWords.size(); S += 3) {
    uint32_t Index = SlotWords[S + 2];
    if (Index >= T.Values.size()) {
      Error = "hardware code slot outside the register table";
      return false;
    }
    // W[0] selects the kind of constant, and the meaning of the other words depends on it. Kinds
    // that find no binding still push their slot, with the value it was initialized with.
    const uint32_t *W = &T.Words[5 * size_t(Index)];
    PresetSlot P;
    P.Bank = SlotWords[S];
    P.Component = SlotWords[S + 1];
    switch (W[0]) {
    case 0:
      P.Value = T.Values[Index];
      break;
    case 3:
      P.Kind = PresetSlot::WorkGroupConstant;
      P.Value = W[2];
      break;
    case 1: {
      // Word W[3] * 4 + W[1] of the script value.
      auto It = Values.find(W[2]);
      // For W[3] = 2 and W[1] = 1 this is word 9, byte 36, so the bound value must hold at least
      // 40 bytes to supply it.
      uint32_t At = 4 * (W[3] * 4 + W[1]);
      if (It != Values.end() && At + 4 <= It->second->Bytes.size())
        P.Value = word(It->second->Bytes.data() + At);
      break;
    }
    case 9: {
      auto A = Allocations.find(W[2]);
      if (W[2] == NoGlobal || A == Allocations.end())
        break; // no allocation bound there
      const RSAllocationBinding &B = *A->second;
      uint32_t Row = B.Dims[0] * B.ElementSize;
      switch (W[3]) {
      case 0:
        P.Kind = W[1] ? PresetSlot::AddressHigh : PresetSlot::AddressLow;
        P.Value = B.Arg;
        break;
      case 1:
      case 2:
      case 3:
        P.Value = B.Dims[W[3] - 1];
        break;
      case 4:
        P.Value = B.ElementSize;
        break;
      case 5:
        // For a 640 by 480 allocation of 4-byte elements, W[1] = 0 gives the row's 2560 bytes and
        // any other W[1] the 1228800 bytes of a whole layer.
        P.Value = W[1] ? Row * B.Dims[1] : Row;
        break;
      default:
        Error = "allocation field " + std::to_string(W[3]);
        return false;
      }
      break;
    }
    case 12:
      break;
    default:
      Error = "constant of kind " + std::to_string(W[0]) +
              " has no value in the emulator's RenderScript driver";
      return false;
    }
    Slots.push_back(P);
  }

  // The record the launch needs: the code, the inputs, the mode, and one
  // pointer argument per allocation for the address width.
  VarnexKernelRecord R;
  memset(&R, 0, sizeof(R));
  R.InputInstructions = Records.empty() ? nullptr : Records.data();
  memcpy(R.SpecialRegisters, K->Special, sizeof(K->Special));
  R.DispatchMode = K->Mode;
  std::vector<VarnexKernelArgument> Pointers(Args.size());
  for (VarnexKernelArgument &P : Pointers) {
    memset(&P, 0, sizeof(P));
    P.IsPointer = 1;
    P.Components = L.Pointers32 ? 1 : 2;
  }
  R.Arguments = Pointers.empty() ? nullptr : Pointers.data();
  R.ArgumentCount = static_cast<uint32_t>(Pointers.size());

  if (L.KernelAllocations.empty()) {
    Error = "a foreach needs an allocation to run over";
    return false;
  }
  // The last kernel allocation sets the range: the last output, or the last input when there are
  // no outputs.
  const RSAllocationBinding &Out = L.KernelAllocations.back();
  NDRange Range;
  Range.Dimensions = Out.Dims[2] > 1 ? 3 : Out.Dims[1] > 1 ? 2 : 1;
  uint64_t Budget = K->Mode == 1 ? 32 : 128;
  for (unsigned D = 0; D < 3; ++D) {
    Range.Global[D] = Out.Dims[D];
    if (L.HasLocal) {
      Range.Local[D] = L.Local[D];
      continue;
    }
    // The widest shape of the table that the cells and the task fit.
    uint64_t Size = 1;
    // Sizes are powers of two, and earlier dimensions take their share first. A 100 by 100 range
    // gets 32 by 1 from a budget of 32, and 64 by 2 from 128.
    while (Size * 2 <= Out.Dims[D] && Size * 2 <= Budget)
      Size *= 2;
    Range.Local[D] = Size;
    Budget /= Size;
  }
  return launchKernelWithSlots(R, Range, Args, Slots, Error, Printf, Options);
}
