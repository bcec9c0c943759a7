//===- ChainWalker.cpp - Reads a debug-record chain by its byte layout ----===//

#include "ChainWalker.h"

#include <cstring>
#include <map>
#include <set>
#include <sstream>

using namespace vxtest;

namespace {
// Reads a linked chain of debug records straight from memory by fixed byte offsets and checks its
// layout on the way. walkChain copies each record and its attribute list into WalkedRecord values,
// testing padding, value kinds and attribute order against the tables below. A broken rule adds a
// message to Errors and the walk goes on, so one run can report several. describeChain prints the
// copied records as text.
uint32_t u32(const unsigned char *P, size_t Off) {
  uint32_t V;
  std::memcpy(&V, P + Off, 4);
  return V;
}
// Copies 8 bytes, so the chain must come from a process with 64-bit pointers. Using memcpy also
// avoids any alignment demand on P + Off.
const unsigned char *ptr(const unsigned char *P, size_t Off) {
  const unsigned char *V;
  std::memcpy(&V, P + Off, 8);
  return V;
}
// The range is half open: From is tested, To is not.
bool zero(const unsigned char *P, size_t From, size_t To) {
  for (size_t I = From; I < To; ++I)
    if (P[I])
      return false;
  return true;
}

// The order in which a record of each tag makes its attributes; a record's
// codes must be a subsequence of its row (0x02 may repeat).
const uint32_t VariableOrder[] = {0x03, 0x1b, 0x3a, 0x3b, 0x3c, 0x02, 0x49};
// Also the fallback row: inOrder uses it for every tag that Orders does not list.
const uint32_t TypeOrder[] = {0x03, 0x1b, 0x3a, 0x3b,   0x0b, 0x0d, 0x0c, 0x3e,
                              0x38, 0x49, 0x2e, 0x2663, 0x33, 0x63, 0x27};
const uint32_t SubprogramOrder[] = {0x03, 0x6e, 0x1b, 0x3a, 0x3b, 0x63,
                                    0x27, 0x3c, 0x3f, 0x20, 0x49, 0x52};
const uint32_t InlinedOrder[] = {0x31, 0x58, 0x59, 0x49};
const uint32_t UnitOrder[] = {0x03, 0x1b, 0x25, 0x13};
const uint32_t SubrangeOrder[] = {0x22, 0x2f};
const uint32_t EnumeratorOrder[] = {0x03, 0x1c};
const uint32_t NamespaceOrder[] = {0x03, 0x1b, 0x3a, 0x3b};
const uint32_t FileOrder[] = {0x03, 0x1b};
const uint32_t BlockOrder[] = {0x1b, 0x3a, 0x3b};

struct OrderRow {
  uint32_t Tag;
  const uint32_t *Codes;
  size_t Count;
};
#define ROW(Tag, Array)                                                        \
  { Tag, Array, sizeof(Array) / sizeof(Array[0]) }
const OrderRow Orders[] = {
    ROW(0x34, VariableOrder),   ROW(0x05, VariableOrder),
    ROW(0x2e, SubprogramOrder), ROW(0x1d, InlinedOrder),
    ROW(0x11, UnitOrder),       ROW(0x21, SubrangeOrder),
    ROW(0x28, EnumeratorOrder), ROW(0x39, NamespaceOrder),
    ROW(0x29, FileOrder),       ROW(0x0b, BlockOrder),
};
#undef ROW

// The value kinds each code may carry.
bool kindFits(uint32_t Code, uint32_t Kind) {
  switch (Code) {
  case 0x02:
    return Kind >= 3 && Kind <= 5;
  case 0x2663:
    return Kind == 3;
  case 0x49:
  case 0x31:
    return Kind == 2;
  case 0x03:
  case 0x1b:
  case 0x25:
  case 0x3a:
  case 0x58:
  case 0x6e:
    return Kind == 0;
  // Codes not named above must hold a plain number, kind 1.
  default:
    return Kind == 1;
  }
}

// Scans the row once, and Pos never moves back. For tag 0x21 with codes 0x2f, 0x22, the first
// match leaves Pos at 2, the end of the row, so 0x22 is not found and the order is refused. A code
// missing from the row fails the same way.
bool inOrder(const WalkedRecord &R) {
  const uint32_t *Codes = TypeOrder;
  size_t Count = sizeof(TypeOrder) / sizeof(TypeOrder[0]);
  for (const OrderRow &Row : Orders)
    if (Row.Tag == R.Tag) {
      Codes = Row.Codes;
      Count = Row.Count;
    }
  size_t Pos = 0;
  for (const WalkedAttribute &A : R.Attributes) {
    while (Pos < Count && Codes[Pos] != A.Code)
      ++Pos;
    if (Pos == Count)
      return false;
    // Pos stays on 0x02 so that the next 0x02 matches again; any other code is used up, and a
    // duplicate of it fails.
    if (A.Code != 0x02)
      ++Pos;
  }
  return true;
}

// A block is 11 words, 44 bytes: one read at offset 24 of an attribute ends at 68, where the
// channels word or a second block starts.
void readBlock(const unsigned char *P, uint32_t *Words) {
  for (int I = 0; I < 11; ++I)
    Words[I] = u32(P, 4 * I);
}
} // namespace

std::vector<uint32_t> WalkedRecord::codes() const {
  std::vector<uint32_t> Out;
  for (const WalkedAttribute &A : Attributes)
    Out.push_back(A.Code);
  return Out;
}

// Returns the first match, so later repeats of 0x02 must be read from Attributes directly. The
// pointer refers into this record and is null when the code is absent.
const WalkedAttribute *WalkedRecord::find(uint32_t Code) const {
  for (const WalkedAttribute &A : Attributes)
    if (A.Code == Code)
      return &A;
  return nullptr;
}

std::vector<WalkedRecord> vxtest::walkChain(const void *First,
                                            std::vector<std::string> &Errors) {
  std::vector<WalkedRecord> Chain;
  std::set<uint32_t> Ids;
  auto fail = [&](uint32_t Id, const std::string &What) {
    Errors.push_back("record " + std::to_string(Id) + ": " + What);
  };
  for (auto *R = static_cast<const unsigned char *>(First); R; R = ptr(R, 0)) {
    WalkedRecord W;
    W.Id = u32(R, 8);
    W.ParentId = u32(R, 12);
    W.Tag = u32(R, 16);
    if (!zero(R, 20, 24))
      fail(W.Id, "bytes 20-23 not zero");
    // Compared with the previous record only; equal identifiers fail too, which rules out
    // duplicates in a chain that passes.
    if (!Chain.empty() && W.Id <= Chain.back().Id)
      fail(W.Id, "identifier not ascending");
    if (!W.Id)
      fail(W.Id, "identifier 0");
    Ids.insert(W.Id);
    for (auto *A = ptr(R, 24); A; A = ptr(A, 0)) {
      WalkedAttribute V;
      V.Code = u32(A, 8);
      V.Kind = u32(A, 12);
      V.Flag = u32(A, 16);
      if (!zero(A, 20, 24))
        fail(W.Id, "attribute bytes 20-23 not zero");
      // End is the first byte after the value; the rest up to 120 must be zero. A number ends at
      // 28, so bytes 28 to 119 are checked. An unknown kind leaves End at 24, so its whole value
      // area is checked.
      size_t End = 24;
      switch (V.Kind) {
      case 0: {
        const char *S = reinterpret_cast<const char *>(ptr(A, 24));
        if (!S)
          fail(W.Id, "null string");
        else
          V.Text = S;
        End = 32;
        break;
      }
      case 1:
      case 2:
        V.Number = u32(A, 24);
        End = 28;
        break;
      case 3:
      case 4:
        readBlock(A + 24, V.Register);
        V.Channels = u32(A, 68);
        // Word 10 of the block lies at bytes 64 to 67 of the attribute, just before the channels
        // word.
        if (V.Register[10])
          fail(W.Id, "location block's last word not zero");
        End = 72;
        break;
      case 5:
        readBlock(A + 24, V.Register);
        readBlock(A + 68, V.Memory);
        V.Channels = u32(A, 112);
        End = 116;
        break;
      default:
        fail(W.Id, "unknown value kind " + std::to_string(V.Kind));
      }
      if (V.Kind < 3 && V.Flag)
        fail(W.Id, "location flag on a non-location");
      if (!zero(A, End, 120))
        fail(W.Id, "bytes after the value not zero");
      if (!kindFits(V.Code, V.Kind))
        fail(W.Id, "code " + std::to_string(V.Code) + " with kind " +
                       std::to_string(V.Kind));
      W.Attributes.push_back(V);
    }
    if (!inOrder(W))
      fail(W.Id, "attributes out of order for tag " + std::to_string(W.Tag));
    Chain.push_back(W);
  }
  // References are checked after the walk because a record may refer to a later one, whose
  // identifier is not in Ids until then. The number 0 is accepted as no reference.
  for (const WalkedRecord &W : Chain)
    for (const WalkedAttribute &A : W.Attributes)
      if (A.Kind == 2 && A.Number && !Ids.count(A.Number))
        fail(W.Id,
             "reference to " + std::to_string(A.Number) + " names no record");
  return Chain;
}

std::string vxtest::describeChain(const std::vector<WalkedRecord> &Chain) {
  std::ostringstream OS;
  // Identifiers and values print in decimal, tags and codes in hex. The stream keeps its base, so
  // it is switched back to hex after each attribute and to decimal at the end of the record. Code
  // 0x03 with the text x prints as 0x3:0="x".
  for (const WalkedRecord &W : Chain) {
    OS << W.Id << " <" << W.ParentId << "> tag 0x" << std::hex << W.Tag;
    for (const WalkedAttribute &A : W.Attributes) {
      OS << " 0x" << A.Code << ":" << std::dec << A.Kind << "=";
      if (A.Kind == 0)
        OS << '"' << A.Text << '"';
      else if (A.Kind <= 2)
        OS << A.Number;
      else
        OS << "r" << A.Register[0] << "/t" << A.Register[1] << "/m"
           << (A.Register[3] & 0xFF) << "/q" << A.Register[8] << "/f" << A.Flag
           << (A.Kind == 5 ? "+mem t" + std::to_string(A.Memory[1]) + "/q" +
                                 std::to_string(A.Memory[8])
                           : std::string())
           << "/c" << A.Channels;
      OS << std::hex;
    }
    OS << std::dec << "\n";
  }
  return OS.str();
}
