//===- RSRunFile.cpp - The launch of a RenderScript foreach kernel --------===//

#include "RSRunFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

using namespace vxrs;
using vxeval::ElementType;

// Parses a RenderScript run file into a Launch and works out the shape of its allocations.
// parseLaunch sets the "rs" lines aside, gives the rest to the kernel run file parser, derives the
// launch's dimensions from the result and only then applies the "rs" lines, since a binding
// without sizes copies those dimensions. Last, it checks each argument through elementSize, which
// takes its dimensions from the bindings and its value size from the element type.
unsigned vxrs::typeSize(ElementType T) {
  switch (T) {
  case ElementType::Char:
  case ElementType::UChar:
    return 1;
  case ElementType::Short:
  case ElementType::UShort:
  case ElementType::Half:
    return 2;
  case ElementType::Int:
  case ElementType::UInt:
  case ElementType::Float:
    return 4;
  case ElementType::Long:
  case ElementType::ULong:
    return 8;
  }
  return 0;
}

// Starts from the launch's dimensions and lets a matching binding overwrite them; if several bind
// the same argument, the last one wins.
void Launch::dims(unsigned Arg, uint32_t Out[3]) const {
  for (unsigned D = 0; D < 3; ++D)
    Out[D] = Dims[D];
  for (const Binding &B : Bindings)
    if (B.Arg == Arg)
      for (unsigned D = 0; D < 3; ++D)
        Out[D] = B.Dims[D];
}

uint32_t Launch::elementSize(unsigned Arg) const {
  if (Arg >= Run.Args.size())
    return 0;
  uint32_t D[3];
  dims(Arg, D);
  // For 64 floats over 16 x 4 x 1 there are 64 cells, so one value or 4 bytes per element. Zero
  // cells are caught before the modulo, and a count of 0 gives 0 as well.
  uint64_t Cells = uint64_t(D[0]) * D[1] * D[2];
  uint64_t Count = Run.Counts[Arg];
  return Cells && Count % Cells == 0
             ? uint32_t(Count / Cells * typeSize(Run.Types[Arg]))
             : 0;
}

// Arg must index Run.Args. The result points into that argument's own bytes, so it holds only
// while the Launch lives and the buffer is not resized.
HostAllocation Launch::hostAllocation(unsigned Arg) {
  uint32_t D[3];
  dims(Arg, D);
  return {reinterpret_cast<char *>(Run.Args[Arg].Bytes.data()), D[0], D[1],
          D[2], elementSize(Arg)};
}

namespace {
bool typeByName(const std::string &Name, ElementType &T) {
  // The index is cast straight to ElementType, so the names must stay in the enumerators' order.
  // Half is not listed and is therefore refused by name.
  static const char *const Names[] = {"char", "uchar", "short", "ushort", "int",
                                      "uint", "long",  "ulong", "float"};
  for (unsigned I = 0; I < sizeof(Names) / sizeof(Names[0]); ++I)
    if (Name == Names[I]) {
      T = ElementType(I);
      return true;
    }
  return false;
}

bool number(const std::string &Text, double &V) {
  char *End = nullptr;
  V = std::strtod(Text.c_str(), &End);
  // The whole word must be consumed: "2.5" passes, "2.5x" does not.
  return !Text.empty() && End && *End == 0;
}

void append(std::vector<uint8_t> &Bytes, ElementType T, double V) {
  uint8_t Buffer[8];
  unsigned Size = typeSize(T);
  if (T == ElementType::Float) {
    float F = float(V);
    std::memcpy(Buffer, &F, 4);
  } else {
    // Integers drop the fraction and keep the low bytes of the type's size: 300 as uchar is 0x12C,
    // stored as 0x2C.
    int64_t I = int64_t(V);
    std::memcpy(Buffer, &I, 8); // little-endian: the low bytes first
  }
  Bytes.insert(Bytes.end(), Buffer, Buffer + Size);
}

// In stands just past the word "rs". L changes only once a line has been accepted in full, and
// errors leave here without a line number, which parseLaunch puts in front.
bool parseRSLine(std::istringstream &In, Launch &L, std::string &Error) {
  std::string What, Global;
  In >> What >> Global;
  if (What == "bind") {
    Binding B;
    B.Global = Global;
    if (!(In >> B.Arg)) {
      Error = "rs bind takes a global, an argument and up to three sizes";
      return false;
    }
    std::vector<uint32_t> Sizes;
    uint32_t S;
    while (In >> S)
      Sizes.push_back(S);
    // The loop stops at the end or at a word that is no number; only the former sets eof, so "8 x"
    // is refused.
    if (Sizes.size() > 3 || !In.eof()) {
      Error = "rs bind takes a global, an argument and up to three sizes";
      return false;
    }
    // Missing sizes become 1, so "8" means 8 x 1 x 1; with no sizes at all the launch's dimensions
    // are copied.
    if (!Sizes.empty())
      for (unsigned D = 0; D < 3; ++D)
        B.Dims[D] = D < Sizes.size() ? Sizes[D] : 1;
    else
      for (unsigned D = 0; D < 3; ++D)
        B.Dims[D] = L.Dims[D];
    L.Bindings.push_back(B);
    return true;
  }
  if (What == "set") {
    Setting S;
    S.Global = Global;
    std::string TypeName, Value;
    ElementType T;
    if (!(In >> TypeName) || !typeByName(TypeName, T)) {
      Error = "rs set takes a global, a type and values";
      return false;
    }
    double V;
    // Values are packed one after another, so "float 1 2" fills 8 bytes.
    while (In >> Value) {
      if (!number(Value, V)) {
        Error = "rs set: '" + Value + "' is no number";
        return false;
      }
      append(S.Bytes, T, V);
    }
    if (S.Bytes.empty()) {
      Error = "rs set takes a global, a type and values";
      return false;
    }
    L.Settings.push_back(S);
    return true;
  }
  if (What == "debug") {
    // The word after "debug" is the size, read as the global name above.
    uint64_t Bytes = 0;
    char *End = nullptr;
    // strtoull would accept a minus sign and wrap the value around. Skipping the call leaves End
    // null, which the check below refuses.
    if (!Global.empty() && Global[0] != '-')
      Bytes = std::strtoull(Global.c_str(), &End, 10);
    std::string Rest;
    // The upper bound makes the narrowing to 32 bits lossless and also catches strtoull's
    // saturated result on overflow.
    if (!End || *End || Bytes < 8 || Bytes > UINT32_MAX || In >> Rest) {
      Error = "rs debug takes the debug buffer's size in bytes, at least 8";
      return false;
    }
    L.DebugBytes = uint32_t(Bytes);
    return true;
  }
  Error = "unknown rs line '" + What + "'";
  return false;
}
} // namespace

bool vxrs::parseLaunch(const std::string &Text, Launch &L, std::string &Error) {
  // The kernel run file without the rs lines, which stay blank so that the
  // line numbers of its messages hold.
  std::istringstream Lines(Text);
  std::string Line, Plain;
  std::vector<std::pair<unsigned, std::string>> RSLines;
  unsigned Number = 0;
  while (std::getline(Lines, Line)) {
    ++Number;
    // The comment is cut only for recognising and storing "rs" lines; other lines are passed on
    // whole.
    std::string Code = Line.substr(0, Line.find('#'));
    std::istringstream Words(Code);
    std::string First;
    Words >> First;
    if (First == "rs") {
      RSLines.emplace_back(Number, Code);
      Plain += "\n";
    } else {
      Plain += Line + "\n";
    }
  }
  if (!vxeval::parseRunFile(Plain, L.Run, Error))
    return false;
  // Unused dimensions become 1: "global 16 4" gives 16 x 4 x 1.
  for (unsigned D = 0; D < 3; ++D)
    L.Dims[D] =
        D < L.Run.Range.Dimensions ? uint32_t(L.Run.Range.Global[D]) : 1;
  for (const auto &R : RSLines) {
    std::istringstream In(R.second);
    std::string First;
    In >> First;
    if (!parseRSLine(In, L, Error)) {
      Error = "line " + std::to_string(R.first) + ": " + Error;
      return false;
    }
  }
  // Runs after the bindings are in, because they change the cell count: 8 ints do not divide into
  // a 16 x 4 launch, but do once bound with size 8.
  for (unsigned I = 0; I < L.Run.Args.size(); ++I)
    if (L.Run.Args[I].Kind != vxeval::LaunchArgument::Buffer ||
        !L.elementSize(I)) {
      Error = "line " + std::to_string(L.Run.Lines[I]) +
              ": an allocation is a buffer whose count divides into its "
              "dimensions";
      return false;
    }
  return true;
}
