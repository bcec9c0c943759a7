//===- RSStreamReader.cpp - Reads and checks a RenderScript kernel stream -===//

#include "RSStreamReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

using namespace rsstream;

namespace {

// Parses a serialized kernel stream into a Stream and rejects it at the first broken layout rule.
// readStream walks the sections in their fixed order: header, runtime information, shape table,
// usages, kernels, globals. All reads go through one Cursor, which keeps the position and the
// first error; after an error its reads consume nothing and numbers come back as zero, so code may
// read several fields and test ok() once. That test must still come before a value sizes a
// container or raw bytes are looked at.
constexpr uint32_t WordFiller = 0xFBFBFBFBu;
constexpr uint32_t ValueFiller = 0xFCFCFCFCu;
// The value a kind 1 entry must carry. kindLayout reports that kind as setting its value, so the
// ValueFiller test passes it by and readTable compares with this instead.
constexpr uint32_t RuntimeValue = 0xFAFAFAFAu;
constexpr uint32_t NoGlobal = 0xFFFFFFFFu;

// Reads little-endian fields from a buffer it does not own, so Data must outlive it. Pos never
// exceeds Size, which keeps Size - Pos from wrapping in the bounds checks.
class Cursor {
public:
  Cursor(const uint8_t *Data, size_t Size) : Data(Data), Size(Size) {}

  // Keeps the first message only, since later ones are mostly consequences of it. Returns false so
  // that a caller can report and leave in one statement.
  bool fail(const std::string &Why) {
    if (Error.empty()) {
      char At[32];
      snprintf(At, sizeof(At), "at byte %zu: ", Pos);
      Error = At + Why;
    }
    return false;
  }
  bool ok() const { return Error.empty(); }
  size_t pos() const { return Pos; }
  bool atEnd() const { return Pos == Size; }

  // Copies all N bytes or none: on failure Out and Pos stay as they were, which is why the number
  // readers below start from zeroed storage.
  bool bytes(void *Out, size_t N, const char *What) {
    if (!ok())
      return false;
    if (Size - Pos < N)
      return fail(std::string("stream ends inside ") + What);
    if (N) // an empty field may have no storage
      memcpy(Out, Data + Pos, N);
    Pos += N;
    return true;
  }
  uint32_t u32(const char *What) {
    uint8_t B[4] = {};
    bytes(B, 4, What);
    // The top byte is widened to uint32_t first, because a byte of 128 or more shifted left by 24
    // does not fit in an int.
    return B[0] | B[1] << 8 | B[2] << 16 | uint32_t(B[3]) << 24;
  }
  uint16_t u16(const char *What) {
    uint8_t B[2] = {};
    bytes(B, 2, What);
    return static_cast<uint16_t>(B[0] | B[1] << 8);
  }
  uint8_t u8(const char *What) {
    uint8_t B = 0;
    bytes(&B, 1, What);
    return B;
  }
  uint8_t boolean(const char *What) {
    uint8_t B = u8(What);
    if (ok() && B > 1)
      fail(std::string(What) + " is not a boolean");
    return B;
  }
  float f32(const char *What) {
    uint32_t W = u32(What);
    float F;
    memcpy(&F, &W, 4);
    return F;
  }
  // A string is a 32-bit length followed by that many bytes, with no terminator. The length is
  // checked before the copy, so a huge one cannot cause a huge allocation.
  std::string string(const char *What) {
    uint32_t N = u32(What);
    std::string S;
    if (!ok())
      return S;
    if (Size - Pos < N) {
      fail(std::string("string of ") + What + " runs past the stream");
      return S;
    }
    S.assign(reinterpret_cast<const char *>(Data + Pos), N);
    Pos += N;
    return S;
  }
  // A count of records of at least MinBytes each that must fit the rest.
  uint32_t count(const char *What, size_t MinBytes) {
    uint32_t N = u32(What);
    // Dividing the remaining bytes avoids the overflow that N * MinBytes could have. With 100
    // bytes left and records of 24, a count of 4 passes and 5 fails. The count is returned even
    // when it is refused, so callers test ok() before they resize by it.
    if (ok() && MinBytes && N > (Size - Pos) / MinBytes)
      fail(std::string(What) + " larger than the stream can hold");
    return N;
  }
  const uint8_t *here() const { return Data + Pos; }
  size_t left() const { return Size - Pos; }

  std::string Error;

private:
  const uint8_t *Data;
  size_t Size;
  size_t Pos = 0;
};

uint32_t readLE32(const uint8_t *P) {
  return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24;
}

// The stand-in's hardware code: magic, version, header size, total size,
// FNV-1a of every byte before the last word.
bool readBinary(Cursor &C, std::vector<uint8_t> &Out) {
  if (C.left() < 32)
    return C.fail("hardware code shorter than its header");
  const uint8_t *P = C.here();
  if (readLE32(P) != 0x4843525Au)
    return C.fail("hardware code without its magic");
  if ((P[4] | P[5] << 8) != 1 || (P[6] | P[7] << 8) != 32)
    return C.fail("hardware code of another version or header size");
  uint32_t Total = readLE32(P + 8);
  // 36 is the 32-byte header plus the 4-byte checksum. The upper bound keeps both the hash loop
  // and the checksum read inside the buffer.
  if (Total < 36 || Total > C.left())
    return C.fail("hardware code size outside the stream");
  uint32_t Hash = 2166136261u;
  for (uint32_t I = 0; I < Total - 4; ++I)
    Hash = (Hash ^ P[I]) * 16777619u;
  if (Hash != readLE32(P + Total - 4))
    return C.fail("hardware code checksum does not match");
  Out.resize(Total);
  return C.bytes(Out.data(), Total, "hardware code");
}

// Accepts 0 to 6, 10 to 12, 16 to 23 and 26 to 32; the gaps between them, such as 7 to 9, are
// refused.
bool hasWorkGroupName(uint32_t Id) {
  return Id <= 6 || (Id >= 10 && Id <= 12) || (Id >= 16 && Id <= 23) ||
         (Id >= 26 && Id <= 32);
}

// Which words a kind sets (bit i for word i) and whether it sets its
// value.
bool kindLayout(uint32_t Kind, unsigned &SetWords, bool &SetsValue) {
  SetsValue = false;
  switch (Kind) {
  case 0:
    SetWords = 0;
    SetsValue = true;
    return true;
  case 1:
    SetWords = 0xE; // words 1, 2, 3
    SetsValue = true;
    return true;
  case 2:
    SetWords = 0x4;
    return true;
  case 3:
    SetWords = 0x6;
    return true;
  case 5:
  case 6:
    SetWords = 0x1C;
    return true;
  case 7:
  case 8:
    SetWords = 0xC;
    return true;
  case 9:
  case 11:
    SetWords = 0xE;
    return true;
  case 12:
    SetWords = 0;
    return true;
  default:
    return false;
  }
}

// Reads the whole table first and then checks the entries, because the check against the shared
// indices needs the complete list. It appends to T.Shared and T.Samplers, so T must start empty.
bool readTable(Cursor &C, ConstantTable &T, const char *What) {
  size_t Start = C.pos();
  // 24 bytes are five entry words and one value. They are stored apart: all entries come first,
  // then all values.
  uint32_t N = C.count(What, 24);
  if (!C.ok())
    return false;
  // An empty table is its count alone: no shared index count or sampler count follows, so T.Bytes
  // is 4.
  if (N == 0) {
    T.Bytes = C.pos() - Start;
    return true;
  }
  T.Entries.resize(N);
  for (ConstantEntry &E : T.Entries)
    for (uint32_t &W : E.Words)
      W = C.u32("constant entry");
  T.Values.resize(N);
  for (uint32_t &V : T.Values)
    V = C.u32("constant value");
  uint32_t M = C.count("shared index count", 4);
  std::set<uint32_t> Seen;
  for (uint32_t I = 0; C.ok() && I < M; ++I) {
    uint32_t S = C.u32("shared index");
    // A read that fails inside this loop yields 0 and may also trip one of these checks, but the
    // cursor keeps the earlier message.
    if (S >= N)
      return C.fail("shared index outside the table");
    if (!Seen.insert(S).second)
      return C.fail("shared index entered twice");
    T.Shared.push_back(S);
  }
  uint32_t K = C.count("sampler count", 4);
  for (uint32_t I = 0; C.ok() && I < K; ++I) {
    uint32_t V = C.u32("implicit sampler");
    // Strictly ascending order also rules out duplicates: 3, 5 passes while 3, 3 and 5, 3 fail.
    if (!T.Samplers.empty() && V <= T.Samplers.back())
      return C.fail("implicit samplers not ascending and unique");
    T.Samplers.push_back(V);
  }
  if (!C.ok())
    return false;

  for (uint32_t I = 0; I < N; ++I) {
    const ConstantEntry &E = T.Entries[I];
    unsigned SetWords;
    bool SetsValue;
    if (!kindLayout(E.Words[0], SetWords, SetsValue))
      return C.fail("constant entry " + std::to_string(I) + " of kind " +
                    std::to_string(E.Words[0]));
    // Only words the kind does not set are compared; the ranges of some set words are checked in
    // the switch below.
    for (unsigned W = 1; W < 5; ++W)
      if (!(SetWords & (1u << W)) && E.Words[W] != WordFiller)
        return C.fail("constant entry " + std::to_string(I) +
                      " without its word filler");
    if (!SetsValue && T.Values[I] != ValueFiller)
      return C.fail("constant entry " + std::to_string(I) +
                    " without its value filler");
    switch (E.Words[0]) {
    case 1:
      if (E.Words[1] > 3 || T.Values[I] != RuntimeValue)
        return C.fail("runtime constant entry " + std::to_string(I));
      break;
    case 3:
      if (E.Words[1] != 0 || !hasWorkGroupName(E.Words[2]))
        return C.fail("work-group constant entry " + std::to_string(I));
      break;
    case 9:
      if (E.Words[1] > 1 || E.Words[3] > 5)
        return C.fail("allocation field entry " + std::to_string(I));
      break;
    case 11:
      if (E.Words[1] > 3 || E.Words[3] != 0)
        return C.fail("pointer global entry " + std::to_string(I));
      break;
    default:
      break;
    }
    // Every entry the driver fills at launch is listed; static and unused
    // ones are not.
    bool Filled = E.Words[0] != 0 && E.Words[0] != 12;
    // Checks both directions. A kind 3 entry absent from the shared indices fails, and so does a
    // kind 0 or kind 12 entry that is listed.
    if (Filled != (Seen.count(I) != 0))
      return C.fail("constant entry " + std::to_string(I) +
                    (Filled ? " missing from" : " wrongly in") +
                    " the shared indices");
  }
  T.Bytes = C.pos() - Start;
  return true;
}

// Reads one kernel record; the fields follow each other without padding, so the order of the
// statements is the format.
bool readKernel(Cursor &C, Kernel &K) {
  K.Name = C.string("kernel name");
  uint32_t N = C.count("argument count", 14);
  // 14 bytes are two flags, the name's length, the kind and the role. A refused count resizes to
  // 0, so it never becomes an allocation.
  K.Arguments.resize(C.ok() ? N : 0);
  bool SeenOther = false;
  for (Argument &A : K.Arguments) {
    A.IsPointer = C.boolean("pointer flag");
    A.Second = C.boolean("second flag");
    A.Name = C.string("argument name");
    A.Kind = C.u32("argument kind");
    A.Role = C.u32("argument role");
    if (!C.ok())
      return false;
    // Kind 1 arguments with role 1 or 2 must all precede the kind 2048 ones with roles 3 to 6.
    // Once one of the latter is seen, a further kind 1 argument is an error; any other pairing is
    // refused outright.
    if (A.Kind == 1 && (A.Role == 1 || A.Role == 2)) {
      if (SeenOther)
        return C.fail("allocation argument after the other arguments");
    } else if (A.Kind == 2048 && A.Role >= 3 && A.Role <= 6) {
      SeenOther = true;
    } else {
      return C.fail("argument '" + A.Name + "' of kind " +
                    std::to_string(A.Kind) + " and role " +
                    std::to_string(A.Role));
    }
  }
  for (uint16_t &S : K.SpecialInputs)
    S = C.u16("special inputs");
  K.Mode = C.u32("work-group mode");
  if (C.ok() && K.Mode != 1 && K.Mode != 2)
    return C.fail("work-group mode " + std::to_string(K.Mode));
  // readBinary looks at raw bytes, so earlier read errors have to stop here.
  if (!C.ok() || !readBinary(C, K.Binary))
    return false;
  K.Log = C.string("compile log");
  K.Signature = C.u32("foreach signature");
  K.Index = C.u32("foreach index");
  K.UsesPrintf = C.boolean("uses printf");
  K.UsesDebug = C.boolean("uses __rsDebug");
  K.DebugWord = C.u32("debug word");
  if (C.ok() && K.DebugWord != 0 && K.DebugWord != 2)
    return C.fail("debug word " + std::to_string(K.DebugWord));
  return C.ok() && readTable(C, K.Registers, "register constant count") &&
         readTable(C, K.Memory, "memory constant count");
}

// Appends index and flag pairs to U. The 8 bytes per pair bound the count before the loop starts.
bool readUsage(Cursor &C, Usage &U) {
  uint32_t N = C.count("usage pair count", 8);
  for (uint32_t I = 0; C.ok() && I < N; ++I) {
    uint32_t Index = C.u32("usage index");
    uint32_t Flags = C.u32("usage flags");
    U.Pairs.emplace_back(Index, Flags);
  }
  return C.ok();
}

// The table has fixed contents, so each row is compared with the value it must have. Rows run
// through X within Y, both powers of two, keeping those with X * Y of at most 128.
bool readShapeTable(Cursor &C) {
  size_t Start = C.pos();
  for (int I = 0; I < 3; ++I)
    if (C.u32("shape table head") != 0)
      return C.fail("shape table head is not three zeros");
  for (uint32_t Y = 1; Y <= 512; Y *= 2)
    for (uint32_t X = 1; X <= 512; X *= 2) {
      if (X * Y > 128)
        continue;
      uint32_t RX = C.u32("shape"), RY = C.u32("shape"), RZ = C.u32("shape"),
               RW = C.u32("shape");
      float F = C.f32("shape");
      if (!C.ok())
        return false;
      // 0.0f equals -0.0f, so signbit is needed to insist on all-zero bits for the last field.
      if (RX != X || RY != Y || RZ != 1 || RW != 0 || F != 0.0f ||
          std::signbit(F))
        return C.fail("shape row " + std::to_string(X) + " x " +
                      std::to_string(Y));
    }
  // 12 bytes of head plus 36 rows of 20 bytes make 732. The 36 rows are 8 for Y = 1, 7 for Y = 2
  // and so on down to 1 for Y = 128.
  if (C.pos() - Start != 732)
    return C.fail("shape table is not 732 bytes");
  return true;
}

} // namespace

// Returns true with an empty Error, or false with the first message. S is filled as reading goes
// on, so after a failure it holds only a part; lists are appended to, so it should be empty on
// entry.
bool rsstream::readStream(const uint8_t *Data, size_t Size, Stream &S,
                          std::string &Error) {
  Cursor C(Data, Size);
  char Magic[4] = {};
  C.bytes(Magic, 4, "magic");
  if (C.ok() && memcmp(Magic, "RSC ", 4) != 0)
    C.fail("magic is not \"RSC \"");
  if (C.ok() && C.u32("signature length") != 20)
    C.fail("signature length is not 20");
  C.bytes(S.Signature, 20, "driver signature");
  S.Build = C.string("build identification");
  S.KernelCount = C.u32("kernel count");

  uint32_t Rows = C.count("runtime information rows", 31);
  for (uint32_t I = 0; C.ok() && I < Rows; ++I) {
    RuntimeRow R;
    R.Index = C.u32("runtime information");
    R.ElementSize = C.u32("runtime information");
    for (uint32_t &D : R.Dims)
      D = C.u32("runtime information");
    for (uint32_t &D : R.Strides)
      D = C.u32("runtime information");
    for (uint8_t &F : R.Flags)
      F = C.boolean("runtime information flag");
    S.RuntimeInfo.push_back(R);
  }
  S.HasRuntimeInfo = Rows != 0;
  // Holds the table's start position until the table is read, then becomes its length.
  if (C.ok())
    S.ShapeTableBytes = C.pos();
  if (C.ok() && readShapeTable(C))
    S.ShapeTableBytes = C.pos() - S.ShapeTableBytes;

  S.ForeachCount = C.u32("foreach count");
  if (S.HasRuntimeInfo) {
    // The second word is read only if the first is zero; a nonzero first word already fails the
    // stream. These two and the two below stand where the other branch has its four counts.
    if (C.ok() && (C.u32("export counts") != 0 || C.u32("export counts") != 0))
      C.fail("export counts with runtime information are not two zeros");
    if (C.ok() && (C.u32("usages") != 0 || C.u32("usages") != 0))
      C.fail("usages with runtime information are not two zeros");
  } else {
    S.ExportVarCount = C.u32("export variable count");
    uint32_t Extra = C.count("extra variable count", 4);
    for (uint32_t I = 0; C.ok() && I < Extra; ++I)
      S.ExtraVars.push_back(C.string("extra variable"));
    uint32_t Functions = C.count("function usage count", 4);
    S.FunctionUsages.resize(C.ok() ? Functions : 0);
    for (Usage &U : S.FunctionUsages)
      if (!readUsage(C, U))
        break;
    // A foreach usage takes at least 5 bytes, its relaxed flag and its pair count, against 4 for a
    // function usage.
    uint32_t Foreach = C.count("foreach usage count", 5);
    S.ForeachUsages.resize(C.ok() ? Foreach : 0);
    for (Usage &U : S.ForeachUsages) {
      U.Relaxed = C.boolean("relaxed");
      if (!readUsage(C, U))
        break;
    }
  }

  // Each record holds at least its strings' lengths, the special inputs,
  // the mode, the code's header and the two tables.
  if (C.ok() && S.KernelCount > C.left() / 100)
    C.fail("kernel count larger than the stream can hold");
  // The kernel count was read near the start, far from its records, so it is bounded here and not
  // through count().
  S.Kernels.resize(C.ok() ? S.KernelCount : 0);
  for (Kernel &K : S.Kernels)
    if (!readKernel(C, K))
      break;

  // 29 bytes are seven 32-bit fields, the name's length among them, and the spilling flag.
  uint32_t Globals = C.count("global count", 29);
  if (C.ok() && S.HasRuntimeInfo && Globals != 0)
    C.fail("globals with runtime information are not one zero");
  std::set<uint32_t> Indices;
  for (uint32_t I = 0; C.ok() && I < Globals; ++I) {
    Global G;
    G.Name = C.string("global name");
    G.Kind = C.u32("global kind");
    G.Index = C.u32("global index");
    G.ElementSize = C.u32("global element size");
    G.ByteSize = C.u32("global byte size");
    G.NeedsSpilling = C.boolean("needs spilling");
    G.StringNumber = C.u32("string number");
    uint32_t DataSize = C.u32("initial data size");
    if (!C.ok())
      break;
    // Initial data is either absent or covers the whole global. With a ByteSize of 16, a data size
    // of 0 or 16 passes and 8 fails.
    if (DataSize != 0 && DataSize != G.ByteSize) {
      C.fail("initial data of global '" + G.Name + "' is not its size");
      break;
    }
    if (G.Kind > 10 || G.Kind == 1) {
      C.fail("global '" + G.Name + "' of kind " + std::to_string(G.Kind));
      break;
    }
    // The insertion catches a repeated index and the comparison with the last global a falling
    // one: after 3, both 3 and 1 are refused. Gaps are allowed.
    if (!Indices.insert(G.Index).second ||
        (!S.Globals.empty() && G.Index < S.Globals.back().Index)) {
      C.fail("global indices not ascending and unique");
      break;
    }
    G.Data.resize(DataSize);
    C.bytes(G.Data.data(), DataSize, "initial data");
    S.Globals.push_back(std::move(G));
  }
  // The globals end the stream, so leftover bytes mean that the layout was misread or something
  // was appended.
  if (C.ok() && !C.atEnd())
    C.fail("bytes after the last global");
  Error = C.Error;
  return C.ok();
}

// Fills all 20 bytes of Out whatever Size is: a Size of 4 gives the first 4 bytes of the pattern
// and 16 zeros, and 20 or more gives the full pattern.
void rsstream::testLibrarySignature(uint32_t Size, uint8_t Out[20]) {
  static const uint8_t Bytes[20] = {0x5a, 0x45, 0x56, 0x01, 0x10, 0x21, 0x32,
                                    0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xa9,
                                    0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};
  memset(Out, 0, 20);
  memcpy(Out, Bytes, Size < 20 ? Size : 20);
}
