//===- RunFile.cpp - The launch a kernel run file describes ---------------===//

#include "platform/vxeval/RunFile.h"
#include "platform/vxeval/Half.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

using namespace vxeval;

namespace {
// One row describes an element type under the name the run file spells it with. Bytes is the width
// of one element in a buffer. Signed decides the range that element() accepts and whether
// printElements() extends the sign.
struct TypeInfo {
  const char *Name;
  ElementType Type;
  unsigned Bytes;
  bool Signed;
};

// info() indexes this table by the numeric value of ElementType, so the rows must stay in the
// order of that enum. A type inserted in one place but not the other would shift the names and
// widths of the rows after it.
const TypeInfo Types[] = {
    {"char", ElementType::Char, 1, true},
    {"uchar", ElementType::UChar, 1, false},
    {"short", ElementType::Short, 2, true},
    {"ushort", ElementType::UShort, 2, false},
    {"int", ElementType::Int, 4, true},
    {"uint", ElementType::UInt, 4, false},
    {"long", ElementType::Long, 8, true},
    {"ulong", ElementType::ULong, 8, false},
    {"float", ElementType::Float, 4, true},
    {"half", ElementType::Half, 2, true},
};

const TypeInfo &info(ElementType T) { return Types[unsigned(T)]; }

// The element bits of a float value: a float's own, or the half nearest.
uint64_t floatAs(ElementType T, float F) {
  // A half comes back in the low 16 bits and a float in the low 32, with zeros above. putElement()
  // then stores as many low bytes as the element has.
  if (T == ElementType::Half)
    return vxeval::floatToHalf(F);
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

// The inverse of floatAs() for a float: the low 32 bits are copied as they are and the upper half
// is ignored. It does not decode halves, which go through halfToFloat().
float asFloat(uint64_t Bits) {
  float F;
  uint32_t B32 = uint32_t(Bits);
  std::memcpy(&F, &B32, 4);
  return F;
}

// Sizes and counts beyond this are a mistake in the file, not a launch.
constexpr uint64_t MaxElements = uint64_t(1) << 26;
// All buffers together: the emulator keeps a second copy of each, and a
// failed allocation would end the process.
constexpr uint64_t MaxTotalBytes = uint64_t(1) << 28;

// The run file's names of the image shapes, with the extents each gives
// after the format: width, then height, depth or layers.
const struct {
  // Matched against the whole kind word of an 'arg' line. With "_t" added it is also the type name
  // that checkLaunch() compares with the kernel's.
  const char *Name;
  LaunchArgument::ImageShape Shape;
  // How many extent words follow the format. The initialiser starts right after them, at word 4 +
  // Extents, so for image2d it is W[6].
  unsigned Extents;
  const char *ExtentNames;
} ImageShapes[] = {
    {"image1d", LaunchArgument::Image1D, 1, "a width"},
    {"image1d_buffer", LaunchArgument::Image1DBuffer, 1, "a width"},
    {"image1d_array", LaunchArgument::Image1DArray, 2,
     "a width and a layer count"},
    {"image2d", LaunchArgument::Image2D, 2, "a width and a height"},
    {"image2d_array", LaunchArgument::Image2DArray, 3,
     "a width, a height and a layer count"},
    {"image3d", LaunchArgument::Image3D, 3, "a width, a height and a depth"}};

// Fills a RunFile row by row and stops at the first error. It holds references to the caller's
// RunFile and message, so both must outlive it. A parser is good for one text, because Line, Seen
// and TotalBytes carry state from row to row and are not reset.
class Parser {
public:
  Parser(RunFile &Run, std::string &Error) : Run(Run), Error(Error) {}
  bool parse(const std::string &Text);

private:
  // Returns false in every case, so a caller can write "return fail(...)" or "condition ||
  // fail(...)" and report and stop in one expression.
  bool fail(const std::string &Message) {
    // Line 0: the file as a whole is incomplete.
    Error = Line ? "line " + std::to_string(Line) + ": " + Message : Message;
    return false;
  }
  bool integer(const std::string &Word, int64_t &V);
  bool unsignedInt(const std::string &Word, uint64_t &V, uint64_t Max);
  bool element(const std::string &Word, ElementType T, uint64_t &Bits);
  bool sizes(const std::vector<std::string> &W, uint64_t *Out, unsigned &N,
             bool AllowZero);
  bool argument(const std::vector<std::string> &W);
  bool image(const std::vector<std::string> &W, uint64_t Index);
  bool sampler(const std::vector<std::string> &W, LaunchArgument &A);
  bool addBytes(uint64_t Bytes);
  bool samePipe(const std::vector<std::string> &W, size_t Index);
  bool pipeArgument(const std::vector<std::string> &W, size_t Index,
                    const TypeInfo &T, unsigned Lanes);
  bool initialise(const std::vector<std::string> &W, size_t At, ElementType T,
                  uint64_t Count, std::vector<uint8_t> &Bytes);

  RunFile &Run;
  std::string &Error;
  unsigned Line = 0;
  // Which argument indices have had an 'arg' line. It grows together with Run.Args, and a gap left
  // in it is how parse() finds a missing argument.
  std::vector<bool> Seen;
  // The running sum for buffers, images and pipes, held against MaxTotalBytes. Scalars, structs
  // and __local sizes are not added to it.
  uint64_t TotalBytes = 0;
};

bool Parser::integer(const std::string &Word, int64_t &V) {
  errno = 0;
  char *End = nullptr;
  // Base 0 lets the prefix choose the radix: "16", "0x10" and "020" all give 16. The test of *End
  // refuses trailing characters such as "12x", and errno refuses a value outside 64 bits.
  long long X = std::strtoll(Word.c_str(), &End, 0);
  if (Word.empty() || *End || errno)
    return fail("'" + Word + "' is not an integer");
  V = X;
  return true;
}

bool Parser::unsignedInt(const std::string &Word, uint64_t &V, uint64_t Max) {
  errno = 0;
  char *End = nullptr;
  // strtoull accepts a minus sign and negates the result, so "-1" would arrive as the largest
  // 64-bit value. The sign has to be refused before the conversion.
  if (Word.empty() || Word[0] == '-')
    return fail("'" + Word + "' is not a non-negative integer");
  unsigned long long X = std::strtoull(Word.c_str(), &End, 0);
  if (*End || errno)
    return fail("'" + Word + "' is not a non-negative integer");
  if (X > Max)
    return fail("'" + Word + "' is too large");
  V = X;
  return true;
}

// One value of type T as the bits of its element.
bool Parser::element(const std::string &Word, ElementType T, uint64_t &Bits) {
  const TypeInfo &I = info(T);
  if (T == ElementType::Float || T == ElementType::Half) {
    errno = 0;
    char *End = nullptr;
    float F = std::strtof(Word.c_str(), &End);
    if (Word.empty() || *End)
      return fail("'" + Word + "' is not a float");
    Bits = floatAs(T, F);
    return true;
  }
  // ulong takes its own path because values above INT64_MAX do not fit the signed integer() used
  // for the other integer types.
  if (T == ElementType::ULong)
    return unsignedInt(Word, Bits, UINT64_MAX);
  int64_t V;
  if (!integer(Word, V))
    return false;
  unsigned Width = I.Bytes * 8;
  // For char, Width is 8 and the range is -128 to 127; for uchar it is 0 to 255. A 64-bit type
  // skips the test: a shift by 64 would be undefined, and integer() has already bounded the value.
  if (Width < 64) {
    int64_t Lo = I.Signed ? -(int64_t(1) << (Width - 1)) : 0;
    int64_t Hi =
        I.Signed ? (int64_t(1) << (Width - 1)) - 1 : (int64_t(1) << Width) - 1;
    if (V < Lo || V > Hi)
      return fail("'" + Word + "' does not fit " + I.Name);
  }
  // A negative value stays sign-extended to 64 bits here. putElement() cuts it to the element, so
  // -1 as a short is stored as FF FF.
  Bits = uint64_t(V);
  return true;
}

// Reads the one to three sizes after a keyword into Out, which needs room for three. Entries for
// sizes not given are left as they were. N becomes nonzero on success, and parse() relies on that
// to notice a second 'global' or 'local' line.
bool Parser::sizes(const std::vector<std::string> &W, uint64_t *Out,
                   unsigned &N, bool AllowZero) {
  if (W.size() < 2 || W.size() > 4)
    return fail("'" + W[0] + "' takes one to three sizes");
  N = unsigned(W.size() - 1);
  for (unsigned D = 0; D < N; ++D) {
    if (!unsignedInt(W[D + 1], Out[D], UINT32_MAX))
      return false;
    if (!AllowZero && Out[D] == 0)
      return fail("'" + W[0] + "' sizes must not be 0");
  }
  return true;
}

// At counts elements, not bytes, and the low byte goes first whatever the host's byte order.
// Writing 0x1234 with Size 2 at element 3 sets byte 6 to 0x34 and byte 7 to 0x12. Bits above Size
// bytes are dropped, which is what makes integer 'iota' wrap.
void putElement(std::vector<uint8_t> &Bytes, uint64_t At, unsigned Size,
                uint64_t Bits) {
  for (unsigned B = 0; B < Size; ++B)
    Bytes[At * Size + B] = uint8_t(Bits >> (8 * B));
}

// Sizes Bytes for Count elements and fills them as the words from W[At] on say. Callers bound
// Count beforehand, because the allocation comes before the initialiser is looked at. On failure
// Bytes may be partly filled.
bool Parser::initialise(const std::vector<std::string> &W, size_t At,
                        ElementType T, uint64_t Count,
                        std::vector<uint8_t> &Bytes) {
  const TypeInfo &I = info(T);
  bool IsFloat = T == ElementType::Float || T == ElementType::Half;
  Bytes.assign(Count * I.Bytes, 0);
  if (At >= W.size())
    return fail("buffer needs an initialiser");
  const std::string &How = W[At];
  size_t Operands = W.size() - At - 1;
  // Checks the number of operands before an operand is read, so the W[At + n] accesses below stay
  // inside the row.
  auto Expect = [&](size_t N) {
    return Operands == N ||
           fail("'" + How + "' takes " + std::to_string(N) + " values");
  };
  // The assign above has already cleared the bytes, so only surplus operands remain to be refused.
  if (How == "zero")
    return Expect(0);
  if (How == "const") {
    uint64_t Bits;
    if (!Expect(1) || !element(W[At + 1], T, Bits))
      return false;
    for (uint64_t K = 0; K < Count; ++K)
      putElement(Bytes, K, I.Bytes, Bits);
    return true;
  }
  if (How == "values") {
    // The count must match exactly: a shorter list is not padded. The equality also keeps W[At + 1
    // + K] within the row in the loop below.
    if (Operands != Count)
      return fail("'values' gives " + std::to_string(Operands) +
                  " values for " + std::to_string(Count) + " elements");
    for (uint64_t K = 0; K < Count; ++K) {
      uint64_t Bits;
      if (!element(W[At + 1 + K], T, Bits))
        return false;
      putElement(Bytes, K, I.Bytes, Bits);
    }
    return true;
  }
  if (How == "iota") {
    if (!Expect(2))
      return false;
    // Both operands are read as floats even for half elements, so asFloat() can decode them. With
    // start 1 and step 0.5, element 3 is 1 + 3 * 0.5 = 2.5.
    if (IsFloat) {
      // Computed in float, then rounded to the element.
      uint64_t S, D;
      if (!element(W[At + 1], ElementType::Float, S) ||
          !element(W[At + 2], ElementType::Float, D))
        return false;
      float Start = asFloat(S), Step = asFloat(D);
      for (uint64_t K = 0; K < Count; ++K)
        putElement(Bytes, K, I.Bytes, floatAs(T, Start + float(K) * Step));
      return true;
    }
    // Start and step are read as plain 64-bit integers, so they need not fit the element type. For
    // uchar, start 250 and step 3 give 250, 253 and then 256, which is stored as 0.
    int64_t Start, Step;
    if (!integer(W[At + 1], Start) || !integer(W[At + 2], Step))
      return false;
    // Wraps in the element's width, like the kernel's own arithmetic.
    for (uint64_t K = 0; K < Count; ++K)
      putElement(Bytes, K, I.Bytes, uint64_t(Start) + K * uint64_t(Step));
    return true;
  }
  if (How == "random") {
    if (!Expect(3))
      return false;
    uint64_t Seed;
    if (!unsignedInt(W[At + 1], Seed, UINT32_MAX))
      return false;
    // The generator below is made of shifts and exclusive ors, so a state of 0 would yield 0
    // forever. Seed 0 is therefore replaced by 1, and the two seeds give the same sequence.
    uint32_t X = Seed ? uint32_t(Seed) : 1;
    // A 32-bit xorshift step that updates X in place and returns it, so a given seed fills a
    // buffer the same way on each run. From X = 1 the first result is 270369.
    auto Next = [&X] {
      X ^= X << 13;
      X ^= X >> 17;
      X ^= X << 5;
      return X;
    };
    if (IsFloat) {
      uint64_t LoBits, HiBits;
      if (!element(W[At + 2], ElementType::Float, LoBits) ||
          !element(W[At + 3], ElementType::Float, HiBits))
        return false;
      float Lo = asFloat(LoBits), Hi = asFloat(HiBits);
      for (uint64_t K = 0; K < Count; ++K) {
        // The top 24 bits fit a float's significand exactly. Divided by 16777216, which is 2 to
        // the 24th, they give a fraction from 0 up to but not including 1, which is scaled to the
        // span between Lo and Hi.
        uint32_t V = Next();
        putElement(Bytes, K, I.Bytes,
                   floatAs(T, Lo + (Hi - Lo) * float(V >> 8) / 16777216.0f));
      }
      return true;
    }
    uint64_t LoBits, HiBits;
    if (!element(W[At + 2], T, LoBits) || !element(W[At + 3], T, HiBits))
      return false;
    // The bounds went through element(), so they already fit T. As int64_t they keep the sign of
    // signed types.
    int64_t Lo = int64_t(LoBits), Hi = int64_t(HiBits);
    // The range is computed in 64-bit signed arithmetic: it must be
    // positive there.
    if (Hi < Lo || (Lo < 0 && Hi > INT64_MAX + Lo) || Hi - Lo == INT64_MAX)
      return fail("'random' needs LO <= HI with HI - LO + 1 in 64 bits");
    // Both ends are included, hence the + 1. With bounds 0 and 9 the span is 10, and the first
    // draw for seed 1, 270369, gives 270369 % 10 = 9. Equal bounds give a span of 1 and so a
    // constant.
    int64_t Span = Hi - Lo + 1;
    for (uint64_t K = 0; K < Count; ++K)
      putElement(Bytes, K, I.Bytes, uint64_t(Lo + int64_t(Next() % Span)));
    return true;
  }
  return fail("unknown initialiser '" + How + "'");
}

// Handles one 'arg' line. Arguments may come in any order of index, apart from 'pipe same', which
// needs its pipe given earlier. The kinds with a layout of their own are passed on to image(),
// sampler(), samePipe() and pipeArgument().
bool Parser::argument(const std::vector<std::string> &W) {
  if (W.size() < 3)
    return fail("'arg' needs an index and a kind");
  uint64_t Index;
  if (!unsignedInt(W[1], Index, 255))
    return false;
  // The per-argument vectors grow together so that one index is valid in all of them. Indices
  // skipped here get defaults and stay unset in Seen, which parse() later refuses unless another
  // line fills them.
  if (Index >= Run.Args.size()) {
    Run.Args.resize(Index + 1);
    Run.Types.resize(Index + 1, ElementType::Int);
    Run.Counts.resize(Index + 1, 0);
    Run.Lines.resize(Index + 1, 0);
    Run.Structs.resize(Index + 1, false);
    Run.Lanes.resize(Index + 1, 1);
    Seen.resize(Index + 1, false);
  }
  if (Seen[Index])
    return fail("argument " + std::to_string(Index) + " given twice");
  Seen[Index] = true;
  Run.Lines[Index] = Line;
  // This reference is taken after the resize above, which may move the elements. Nothing later in
  // the method may grow Run.Args while A is in use.
  LaunchArgument &A = Run.Args[Index];
  const std::string &Kind = W[2];
  if (Kind == "struct") {
    // The bytes travel as a scalar's do, so both runtimes pass them whole.
    A.Kind = LaunchArgument::Scalar;
    // The flag sets a struct apart from a real scalar, whose Kind it shares. checkLaunch() reads
    // it to skip the comparison with the kernel's scalar types.
    Run.Structs[Index] = true;
    Run.Types[Index] = ElementType::UChar;
    uint64_t Bytes;
    if (W.size() < 4)
      return fail("'arg N struct' needs a size in bytes");
    if (!unsignedInt(W[3], Bytes, 4096))
      return false;
    if (Bytes == 0)
      return fail("a struct needs at least one byte");
    // The count of a struct is its size in bytes, since its element type is uchar. 'values'
    // therefore needs one operand for each byte.
    Run.Counts[Index] = Bytes;
    return initialise(W, 4, ElementType::UChar, Bytes, A.Bytes);
  }
  if (Kind == "local") {
    A.Kind = LaunchArgument::Local;
    if (W.size() != 4)
      return fail("'arg N local' takes the size in bytes");
    if (!unsignedInt(W[3], A.LocalBytes, UINT32_MAX))
      return false;
    return A.LocalBytes || fail("__local size must not be 0");
  }
  for (const auto &S : ImageShapes)
    if (Kind == S.Name)
      return image(W, Index);
  if (Kind == "sampler")
    return sampler(W, A);
  if (Kind != "buffer" && Kind != "scalar" && Kind != "pipe")
    return fail("argument kind must be buffer, scalar, local, struct, pipe, "
                "an image (image1d, image1d_buffer, image1d_array, image2d, "
                "image2d_array, image3d) or sampler, not '" +
                Kind + "'");
  if (W.size() < 4)
    return fail("'arg N " + Kind + "' needs an element type");
  if (Kind == "pipe" && W[3] == "same")
    return samePipe(W, Index);
  const TypeInfo *T = nullptr;
  unsigned Lanes = 1;
  for (const TypeInfo &I : Types)
    if (W[3] == I.Name)
      T = &I;
  if (!T && Kind == "pipe")
    // A packet may be a vector: "int4".
    for (const TypeInfo &I : Types)
      for (unsigned L : {2u, 4u, 8u, 16u})
        if (W[3] == I.Name + std::to_string(L)) {
          T = &I;
          Lanes = L;
        }
  if (!T)
    return fail("unknown element type '" + W[3] + "'");
  // For a vector packet this holds the type of one lane; Run.Lanes holds how many make up a
  // packet.
  Run.Types[Index] = T->Type;
  if (Kind == "pipe")
    return pipeArgument(W, Index, *T, Lanes);
  if (Kind == "scalar") {
    A.Kind = LaunchArgument::Scalar;
    if (W.size() != 5)
      return fail("'arg N scalar TYPE' takes one value");
    uint64_t Bits;
    if (!element(W[4], T->Type, Bits))
      return false;
    Run.Counts[Index] = 1;
    A.Bytes.assign(T->Bytes, 0);
    putElement(A.Bytes, 0, T->Bytes, Bits);
    return true;
  }
  A.Kind = LaunchArgument::Buffer;
  if (W.size() < 5)
    return fail("'arg N buffer TYPE' needs an element count");
  uint64_t Count;
  if (!unsignedInt(W[4], Count, MaxElements))
    return false;
  if (Count == 0)
    return fail("a buffer needs at least one element");
  // The budget is checked before initialise() allocates. The largest count, 67108864, passes for
  // float at exactly 268435456 bytes, but for ulong it is twice the limit and is refused here.
  if (!addBytes(Count * T->Bytes))
    return false;
  Run.Counts[Index] = Count;
  return initialise(W, 5, T->Type, Count, A.Bytes);
}

// Adds to the running sum first and tests afterwards. The sum cannot wrap, because callers bound
// their counts and parsing stops at the first refusal.
bool Parser::addBytes(uint64_t Bytes) {
  TotalBytes += Bytes;
  return TotalBytes <= MaxTotalBytes ||
         fail("the buffers take more than " + std::to_string(MaxTotalBytes) +
              " bytes, more than a launch may have");
}

bool Parser::image(const std::vector<std::string> &W, uint64_t Index) {
  static const struct {
    const char *Name;
    LaunchArgument::ChannelType Channels;
    ElementType Element;
  } Formats[] = {{"float4", LaunchArgument::Float, ElementType::Float},
                 {"uchar4", LaunchArgument::UNorm8, ElementType::UChar},
                 {"int4", LaunchArgument::Int32, ElementType::Int},
                 {"uint4", LaunchArgument::UInt32, ElementType::UInt}};
  // The search finds a row because argument() calls image() only after matching W[2] against the
  // same table. Calling it with another kind would dereference the end of the table.
  const auto *Shape =
      std::find_if(std::begin(ImageShapes), std::end(ImageShapes),
                   [&](const auto &S) { return W[2] == S.Name; });
  if (W.size() < 4 + Shape->Extents)
    return fail(std::string("'arg N ") + Shape->Name + "' needs a format, " +
                Shape->ExtentNames);
  LaunchArgument &A = Run.Args[Index];
  A.Kind = LaunchArgument::Image;
  A.Shape = Shape->Shape;
  const auto *F = std::find_if(std::begin(Formats), std::end(Formats),
                               [&](const auto &F) { return W[3] == F.Name; });
  if (F == std::end(Formats))
    return fail("image format must be float4, uchar4, int4 or uint4, not '" +
                W[3] + "'");
  A.Channels = F->Channels;
  Run.Types[Index] = F->Element;
  // Width, then the second and third extents in the order the shape names
  // them.
  uint64_t Extents[3] = {1, 1, 1};
  // Extents the shape does not have keep their value of 1, so the zero test below works for every
  // shape. The limit of 8192 also keeps the product of three extents, channels and bytes far
  // inside 64 bits.
  for (unsigned E = 0; E < Shape->Extents; ++E)
    if (!unsignedInt(W[4 + E], Extents[E], 8192))
      return false;
  if (!Extents[0] || !Extents[1] || !Extents[2])
    return fail("an image needs at least one texel");
  A.Width = Extents[0];
  A.Height = A.Depth = A.Layers = 1;
  // The second extent means layers for image1d_array but height for the two-dimensional shapes,
  // and the third means layers or depth. "image2d_array float4 64 32 4" gives width 64, height 32
  // and 4 layers.
  switch (A.Shape) {
  case LaunchArgument::Image1DArray:
    A.Layers = Extents[1];
    break;
  case LaunchArgument::Image2DArray:
    A.Layers = Extents[2];
    [[fallthrough]];
  // Image2DArray falls through to here, so it gets its height the same way as a plain image2d.
  case LaunchArgument::Image2D:
    A.Height = Extents[1];
    break;
  case LaunchArgument::Image3D:
    A.Height = Extents[1];
    A.Depth = Extents[2];
    break;
  default:
    break;
  }
  // Counts channel values rather than texels, four to a texel. A 64 by 32 float4 image has 8192
  // values in 32768 bytes, and 'values' would need 8192 operands.
  uint64_t Count = A.Width * A.Height * A.Depth * A.Layers * 4;
  if (!addBytes(Count * info(F->Element).Bytes))
    return false;
  Run.Counts[Index] = Count;
  return initialise(W, 4 + Shape->Extents, F->Element, Count, A.Bytes);
}

bool Parser::sampler(const std::vector<std::string> &W, LaunchArgument &A) {
  // The bits of the three tables do not overlap, so one choice from each can be combined with an
  // or. "normalised clamp_to_edge linear" gives 1 | 2 | 0x20 = 0x23.
  static const struct {
    const char *Name;
    uint32_t Bits;
  } Coordinates[] = {{"unnormalised", 0}, {"normalised", 1}},
    Addressing[] = {{"none", 0},
                    {"clamp_to_edge", 2},
                    {"clamp", 4},
                    {"repeat", 6},
                    {"mirrored_repeat", 8}},
    Filters[] = {{"nearest", 0x10}, {"linear", 0x20}};
  if (W.size() != 6)
    return fail("'arg N sampler' takes coordinates, addressing and filter");
  A.Kind = LaunchArgument::Sampler;
  // Cleared first because Pick() only adds bits.
  A.SamplerBits = 0;
  auto Pick = [&](const auto &Table, const std::string &Word,
                  const char *What) {
    for (const auto &E : Table)
      if (Word == E.Name) {
        A.SamplerBits |= E.Bits;
        return true;
      }
    std::string Names;
    for (const auto &E : Table)
      Names += std::string(Names.empty() ? "" : ", ") + E.Name;
    return fail(std::string("sampler ") + What + " must be one of " + Names +
                ", not '" + Word + "'");
  };
  // The && stops at the first word that is not in its table, so the message names that word and
  // the later ones are not looked up.
  return Pick(Coordinates, W[3], "coordinates") &&
         Pick(Addressing, W[4], "addressing") && Pick(Filters, W[5], "filter");
}

// arg N pipe same M: argument M's pipe, passed again.
bool Parser::samePipe(const std::vector<std::string> &W, size_t Index) {
  uint64_t Other;
  if (W.size() != 5)
    return fail("'arg N pipe same' takes the index of another pipe argument");
  if (!unsignedInt(W[4], Other, 255))
    return false;
  // The other pipe must have a lower index and an earlier line, and must not itself be a 'same'
  // pipe. References are therefore one step deep, which printBuffers() relies on. Testing Other >=
  // Index first also keeps the lookups in bounds.
  if (Other >= Index || !Seen[Other] ||
      Run.Args[Other].Kind != LaunchArgument::Pipe ||
      Run.Args[Other].SamePipeAs >= 0)
    return fail("argument " + std::to_string(Other) +
                " is no pipe of its own given before");
  LaunchArgument &A = Run.Args[Index];
  A.Kind = LaunchArgument::Pipe;
  A.SamePipeAs = int(Other);
  // The ring description is copied so that checkLaunch() can compare the packet size of this
  // argument like that of an ordinary pipe. No bytes are added to TotalBytes for it.
  A.Ring = Run.Args[Other].Ring;
  Run.Types[Index] = Run.Types[Other];
  Run.Lanes[Index] = Run.Lanes[Other];
  Run.Counts[Index] = Run.Counts[Other];
  return true;
}

// arg N pipe TYPE CAPACITY [PACKETS INITIALISER]: an empty pipe, or one
// that holds PACKETS committed packets, their elements given in order.
bool Parser::pipeArgument(const std::vector<std::string> &W, size_t Index,
                          const TypeInfo &T, unsigned Lanes) {
  if (W.size() < 5)
    return fail("'arg N pipe TYPE' needs a capacity in packets");
  uint64_t Capacity, Packets = 0;
  if (!unsignedInt(W[4], Capacity, MaxElements))
    return false;
  if (!Capacity)
    return fail("a pipe holds at least one packet");
  // A packet costs its own bytes plus four more. A pipe of int4 with capacity 16 counts 16 * (4 *
  // 4 + 4) = 320 bytes. The check comes before makePipeArgument() and initialise() run.
  TotalBytes += Capacity * (T.Bytes * Lanes + 4);
  if (TotalBytes > MaxTotalBytes)
    return fail("the buffers take more than " + std::to_string(MaxTotalBytes) +
                " bytes, more than a launch may have");
  if (W.size() > 5) {
    // Capacity serves as the upper limit, so the pushes at the end cannot exceed the number of
    // packets the pipe was made for.
    if (!unsignedInt(W[5], Packets, Capacity))
      return false;
    if (!Packets)
      return fail("a pipe given packets needs at least one");
  }
  LaunchArgument &A = Run.Args[Index];
  // This replaces the whole LaunchArgument, so anything to be set on A has to come after it.
  A = makePipeArgument(T.Bytes * Lanes, uint32_t(Capacity));
  Run.Lanes[Index] = Lanes;
  Run.Counts[Index] = Capacity * Lanes;
  if (!Packets)
    return true;
  std::vector<uint8_t> Bytes;
  // The initialiser counts lanes, not packets: two int4 packets take eight values. They are built
  // in a separate vector and then pushed one packet at a time, the second starting at byte 16.
  if (!initialise(W, 6, T.Type, Packets * Lanes, Bytes))
    return false;
  for (uint64_t K = 0; K < Packets; ++K)
    pushPacket(A, &Bytes[K * T.Bytes * Lanes]);
  return true;
}

// Reads the rows first and then checks what no single row can show: a missing kernel or range,
// differing dimension counts, gaps among the arguments and the targets of 'print'. The order of
// the keywords is therefore free.
bool Parser::parse(const std::string &Text) {
  std::istringstream In(Text);
  std::string Row;
  unsigned GlobalDims = 0, LocalDims = 0, OffsetDims = 0;
  bool HasOffset = false;
  unsigned PrintLine = 0;
  std::vector<uint64_t> PrintIndices;
  while (std::getline(In, Row)) {
    ++Line;
    // A '#' starts a comment wherever it stands in the row, even inside a word. Rows left without
    // words are skipped but still counted in Line.
    size_t Hash = Row.find('#');
    if (Hash != std::string::npos)
      Row.erase(Hash);
    std::istringstream Words(Row);
    std::vector<std::string> W;
    for (std::string Word; Words >> Word;)
      W.push_back(Word);
    if (W.empty())
      continue;
    const std::string &Key = W[0];
    if (Key == "kernel") {
      if (W.size() != 2)
        return fail("'kernel' takes one name");
      if (!Run.Kernel.empty())
        return fail("second 'kernel' line");
      Run.Kernel = W[1];
    } else if (Key == "global") {
      if (GlobalDims)
        return fail("second 'global' line");
      if (!sizes(W, Run.Range.Global, GlobalDims, false))
        return false;
    } else if (Key == "local") {
      if (LocalDims)
        return fail("second 'local' line");
      if (!sizes(W, Run.Range.Local, LocalDims, false))
        return false;
      Run.HasLocal = true;
    } else if (Key == "offset") {
      if (HasOffset)
        return fail("second 'offset' line");
      if (!sizes(W, Run.Range.Offset, OffsetDims, true))
        return false;
      HasOffset = true;
    } else if (Key == "arg") {
      if (!argument(W))
        return false;
    } else if (Key == "print") {
      if (W.size() < 2)
        return fail("'print' names at least one buffer");
      PrintLine = Line;
      for (size_t K = 1; K < W.size(); ++K) {
        uint64_t Index;
        if (!unsignedInt(W[K], Index, 255))
          return false;
        // Only collected here, because the arguments named may be given further down. They are
        // checked after the last row.
        PrintIndices.push_back(Index);
      }
    } else {
      return fail("unknown keyword '" + Key + "'");
    }
  }
  Line = 0;
  if (Run.Kernel.empty())
    return fail("no 'kernel' line");
  if (!GlobalDims)
    return fail("no 'global' line");
  if (LocalDims && LocalDims != GlobalDims)
    return fail("'local' has " + std::to_string(LocalDims) +
                " sizes, 'global' " + std::to_string(GlobalDims));
  if (HasOffset && OffsetDims != GlobalDims)
    return fail("'offset' has " + std::to_string(OffsetDims) +
                " sizes, 'global' " + std::to_string(GlobalDims));
  Run.Range.Dimensions = GlobalDims;
  // Indices must run from 0 without a gap: lines for arguments 0 and 2 alone fail with "argument 1
  // is missing". No 'arg' line at all passes this test.
  for (size_t I = 0; I < Seen.size(); ++I)
    if (!Seen[I])
      return fail("argument " + std::to_string(I) + " is missing");
  Line = PrintLine;
  for (uint64_t Index : PrintIndices) {
    if (Index >= Run.Args.size() ||
        (Run.Args[Index].Kind != LaunchArgument::Buffer &&
         Run.Args[Index].Kind != LaunchArgument::Pipe &&
         Run.Args[Index].Kind != LaunchArgument::Image))
      return fail("'print " + std::to_string(Index) +
                  "' names no buffer, pipe or image argument");
    Run.Print.push_back(unsigned(Index));
  }
  return true;
}
} // namespace

const char *vxeval::elementTypeName(ElementType T) { return info(T).Name; }

namespace {
// The class of an OpenCL C scalar type name: 'i' integer, 'f' float, 0 for
// anything else (vectors, structs, pointers, unknown names).
char scalarClass(const std::string &Name) {
  static const char *const Integers[] = {
      "bool",          "char",         "uchar",          "unsigned char",
      "short",         "ushort",       "unsigned short", "int",
      "uint",          "unsigned int", "long",           "ulong",
      "unsigned long", "size_t",       "ptrdiff_t",      "intptr_t",
      "uintptr_t"};
  for (const char *I : Integers)
    if (Name == I)
      return 'i';
  // A result of 0 makes checkLaunch() skip the comparison, so a type unknown here is let through
  // rather than refused.
  return Name == "float" || Name == "half" || Name == "double" ? 'f' : 0;
}

// The bytes of an OpenCL C scalar or vector type ("int", "uint4", "unsigned
// int"), 0 for anything else.
uint64_t typeBytes(const std::string &Name) {
  static const std::pair<const char *, unsigned> Scalars[] = {
      {"char", 1},  {"uchar", 1},  {"unsigned char", 1},
      {"short", 2}, {"ushort", 2}, {"unsigned short", 2},
      {"int", 4},   {"uint", 4},   {"unsigned int", 4},
      {"long", 8},  {"ulong", 8},  {"unsigned long", 8},
      {"float", 4}, {"half", 2}};
  for (const auto &S : Scalars) {
    std::string Base = S.first;
    if (Name == Base)
      return S.second;
    for (unsigned L : {2u, 3u, 4u, 8u, 16u})
      if (Name == Base + std::to_string(L))
        return uint64_t(S.second) * (L == 3 ? 4 : L);
  }
  return 0;
}
// The run file's element type name for the elements an argument of type
// Name points to ("int*", "uint4*", "unsigned char*" give "int", "uint",
// "uchar"), empty for anything else (structs, pointers to pointers, typedef
// names).
std::string pointeeElementName(std::string Name) {
  if (Name.size() < 2 || Name.back() != '*')
    return "";
  Name.pop_back();
  // Turns the two-word spelling into the short one by dropping the nine characters of "unsigned "
  // and adding a 'u': "unsigned char" becomes "uchar".
  if (Name.rfind("unsigned ", 0) == 0)
    Name = "u" + Name.substr(9);
  // Strips the lane count, so "uint4" becomes "uint". What remains must be in the Types table:
  // "int**" has become "int*" by now, which matches no row and gives an empty name.
  size_t Lanes = Name.find_last_not_of("0123456789");
  if (Lanes != std::string::npos && Lanes + 1 < Name.size())
    Name.erase(Lanes + 1);
  for (const TypeInfo &T : Types)
    if (Name == T.Name)
      return Name;
  return "";
}
} // namespace

// Without an argument table the name and pipe lists stay empty while ArgumentCount is still set.
// checkLaunch() therefore tests an index against those lists before using it. A missing type name
// becomes an empty string, which the type checks treat as unknown.
KernelSignature vxeval::emulatorSignature(const VarnexKernelRecord &K) {
  KernelSignature S;
  S.ArgumentCount = K.ArgumentCount;
  for (uint32_t I = 0; K.Arguments && I < K.ArgumentCount; ++I) {
    S.TypeNames.push_back(K.Arguments[I].TypeName ? K.Arguments[I].TypeName
                                                  : "");
    S.Pipes.push_back(K.Arguments[I].TypeQualifiers & VX_ARG_TYPE_PIPE);
  }
  S.LocalMemoryBytes = DeviceLocalMemoryBytes;
  return S;
}

// Compares a parsed run file with the kernel it is meant for and stops at the first mismatch. Type
// names it cannot interpret are skipped, so a true result means no mismatch was found, not that
// each type was confirmed.
bool vxeval::checkLaunch(const RunFile &Run, const KernelSignature &Signature,
                         std::string &Error) {
  // Uses the line that gave the argument, as parsing is over. The prefix is left out when no line
  // is known.
  auto Fail = [&](size_t Index, const std::string &Message) {
    unsigned Line = Index < Run.Lines.size() ? Run.Lines[Index] : 0;
    Error = (Line ? "line " + std::to_string(Line) + ": " : std::string()) +
            Message;
    return false;
  };
  // The index passed is that of the first surplus argument: three arguments for a kernel of two
  // are reported as argument 2, at its own line.
  if (Run.Args.size() > Signature.ArgumentCount)
    return Fail(Signature.ArgumentCount,
                "argument " + std::to_string(Signature.ArgumentCount) +
                    ": kernel '" + Run.Kernel + "' takes " +
                    std::to_string(Signature.ArgumentCount) + " arguments");
  uint64_t Local = 0;
  for (size_t I = 0; I < Run.Args.size(); ++I) {
    const LaunchArgument &A = Run.Args[I];
    if (A.Kind == LaunchArgument::Local) {
      // The limit applies to the sum over the __local arguments, so the one that crosses it is
      // blamed even if it would fit alone. A limit of 0 in the signature turns the check off.
      Local += A.LocalBytes;
      if (Signature.LocalMemoryBytes && Local > Signature.LocalMemoryBytes)
        return Fail(I, "__local memory of " + std::to_string(Local) +
                           " bytes is more than the device's " +
                           std::to_string(Signature.LocalMemoryBytes));
      continue;
    }
    bool Pipe = A.Kind == LaunchArgument::Pipe;
    if (I < Signature.Pipes.size() && Signature.Pipes[I] != Pipe)
      return Fail(I, "argument " + std::to_string(I) + " is " +
                         (Pipe ? "not a pipe but the run file gives one"
                               : "a pipe but the run file gives none"));
    if (Pipe && I < Signature.TypeNames.size()) {
      // The driver's type list names a pipe of T "pipe(T)".
      std::string Packet = Signature.TypeNames[I];
      // For "pipe(int4)", ten characters long, this keeps the four after the parenthesis, "int4".
      // The prefix test comes first, so back() is not called on an empty name.
      if (Packet.rfind("pipe(", 0) == 0 && Packet.back() == ')')
        Packet = Packet.substr(5, Packet.size() - 6);
      uint64_t Wanted = typeBytes(Packet);
      // Only sizes are compared: int4 and float4 packets both have 16 bytes and match. An unknown
      // packet type gives 0 and is not checked.
      if (Wanted && Wanted != A.Ring.PacketBytes)
        return Fail(I, "argument " + std::to_string(I) + " is a pipe of " +
                           Packet + " (" + std::to_string(Wanted) +
                           " bytes) but the run file gives packets of " +
                           std::to_string(A.Ring.PacketBytes) + " bytes");
    }
    if (A.Kind == LaunchArgument::Image && I < Signature.TypeNames.size()) {
      // Sampling reads as many coordinates as the kernel's image type has:
      // an image of another shape would be read wrongly, not refused.
      const std::string &Type = Signature.TypeNames[I];
      std::string Given = std::string(imageShapeName(A.Shape)) + "_t";
      // The test applies only when the kernel's type name begins with "image"; an unknown or empty
      // name passes.
      if (Type.rfind("image", 0) == 0 && Type != Given)
        return Fail(I, "argument " + std::to_string(I) + " is " + Type +
                           " but the run file gives " + Given);
    }
    if (A.Kind == LaunchArgument::Buffer && !Run.Structs[I] &&
        I < Signature.TypeNames.size()) {
      // A buffer of other elements would be read as the kernel's type, its
      // bytes taken for values they are not.
      // Halves may be given as their bit patterns, in a ushort buffer.
      std::string Wanted = pointeeElementName(Signature.TypeNames[I]);
      std::string Given = elementTypeName(Run.Types[I]);
      bool Bits = Wanted == "half" && Given == "ushort";
      if (!Wanted.empty() && Wanted != Given && !Bits)
        return Fail(I, "argument " + std::to_string(I) + " is " +
                           Signature.TypeNames[I] +
                           " but the run file gives a buffer of " +
                           elementTypeName(Run.Types[I]));
    }
    // What is left to check is the class of plain scalars. Structs and arguments without a known
    // type name are done at this point.
    if (A.Kind != LaunchArgument::Scalar || Run.Structs[I] ||
        I >= Signature.TypeNames.size())
      continue;
    bool Floating =
        Run.Types[I] == ElementType::Float || Run.Types[I] == ElementType::Half;
    char Given = Floating ? 'f' : 'i';
    char Wanted = scalarClass(Signature.TypeNames[I]);
    if (Wanted && Wanted != Given)
      return Fail(I, std::string("argument ") + std::to_string(I) + " is " +
                         Signature.TypeNames[I] + " but the run file gives " +
                         elementTypeName(Run.Types[I]));
  }
  return true;
}

// Returns a pointer into the static table, so the caller has nothing to free. checkLaunch() adds
// "_t" to the result to get the OpenCL type name.
const char *vxeval::imageShapeName(LaunchArgument::ImageShape S) {
  for (const auto &I : ImageShapes)
    if (I.Shape == S)
      return I.Name;
  return "image";
}

bool vxeval::parseRunFile(const std::string &Text, RunFile &Run,
                          std::string &Error) {
  // Clears results of an earlier parse, which would otherwise trigger errors such as a second
  // 'kernel' line. After a failure Run holds whatever was read up to the error.
  Run = RunFile();
  return Parser(Run, Error).parse(Text);
}

namespace {
// One value a line, integers in decimal and floats as C's %a.
void printElements(ElementType Type, const std::vector<uint8_t> &Bytes,
                   uint64_t Count, std::string &Out) {
  const TypeInfo &T = info(Type);
  char Buf[64];
  for (uint64_t K = 0; K < Count; ++K) {
    uint64_t Bits = 0;
    for (unsigned B = 0; B < T.Bytes; ++B)
      Bits |= uint64_t(Bytes[K * T.Bytes + B]) << (8 * B);
    if (T.Type == ElementType::Float || T.Type == ElementType::Half) {
      float F = T.Type == ElementType::Half
                    ? vxeval::halfToFloat(uint16_t(Bits))
                    : asFloat(Bits);
      // Hexadecimal floats show a finite value exactly, so two outputs can be compared as text
      // without rounding hiding a difference.
      std::snprintf(Buf, sizeof(Buf), "%a\n", double(F));
    } else if (T.Signed) {
      // Moves the element's sign bit to the top and shifts back down to extend it. For a char of
      // 0xFE the shift is 56 and the result is -2. For a long the shift is 0.
      unsigned Shift = 64 - 8 * T.Bytes;
      int64_t V = int64_t(Bits << Shift) >> Shift;
      std::snprintf(Buf, sizeof(Buf), "%lld\n", (long long)V);
    } else {
      std::snprintf(Buf, sizeof(Buf), "%llu\n", (unsigned long long)Bits);
    }
    Out += Buf;
  }
}
} // namespace

// Writes a header line and the values for each 'print' index in the order given; an index named
// twice appears twice. Images use the "buffer" header and list their channel values.
std::string vxeval::printBuffers(const RunFile &Run) {
  std::string Out;
  for (unsigned Index : Run.Print) {
    const TypeInfo &T = info(Run.Types[Index]);
    const LaunchArgument &A = Run.Args[Index];
    if (A.Kind == LaunchArgument::Pipe) {
      // The packets a reader would take, in its order.
      std::vector<uint8_t> Packets = readablePackets(
          A.SamePipeAs >= 0 ? Run.Args[size_t(A.SamePipeAs)] : A);
      // Counts lane values rather than packets, so three int4 packets are announced as 12 and fill
      // 12 lines.
      uint64_t Count = Packets.size() / T.Bytes;
      Out += "pipe " + std::to_string(Index) + " " + T.Name + " " +
             std::to_string(Count) + "\n";
      printElements(T.Type, Packets, Count, Out);
      continue;
    }
    uint64_t Count = Run.Counts[Index];
    Out += "buffer " + std::to_string(Index) + " " + T.Name + " " +
           std::to_string(Count) + "\n";
    printElements(T.Type, A.Bytes, Count, Out);
  }
  return Out;
}
