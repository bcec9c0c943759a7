//===- GLDriver.cpp - Runs a compute entry of a graphics program ----------===//

#include "platform/vxeval/GLDriver.h"

#include "ComputeProgram.h"
#include "VarnexABI.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

using namespace vxeval;

namespace {

constexpr uint32_t NoSource = 0xFFFFFFFFu;

// Splits a line at whitespace after cutting it at the first '#'. Without a '#', find returns npos
// and substr keeps the whole line.
std::vector<std::string> words(const std::string &Line) {
  std::istringstream S(Line.substr(0, Line.find('#')));
  std::vector<std::string> W;
  for (std::string X; S >> X;)
    W.push_back(X);
  return W;
}

// Looks at the first character, plus the length after a sign, which is enough to tell the range
// line "global 256" from "global src ...". A global's name therefore cannot start with a digit.
bool isNumber(const std::string &S) {
  return !S.empty() && (isdigit(static_cast<unsigned char>(S[0])) ||
                        ((S[0] == '-' || S[0] == '+') && S.size() > 1));
}

bool isFloatText(const std::string &S) {
  if (S.find_first_of(".pP") != std::string::npos)
    return true;
  // In hex text 'e' is a digit, so "0x1e" stays the integer 30 while "1e3" is a float. A hex float
  // is already caught above by its 'p'.
  bool Hex =
      S.find("0x") != std::string::npos || S.find("0X") != std::string::npos;
  if (!Hex && S.find_first_of("eE") != std::string::npos)
    return true;
  std::string L;
  for (char C : S)
    L += static_cast<char>(tolower(static_cast<unsigned char>(C)));
  return L.find("inf") != std::string::npos ||
         L.find("nan") != std::string::npos;
}

// One uniform component's bits from its text.
bool componentBits(const std::string &S, uint32_t &Bits) {
  char *End = nullptr;
  if (isFloatText(S)) {
    float F = strtof(S.c_str(), &End);
    memcpy(&Bits, &F, 4);
  } else {
    // Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" is 8. The range spans both
    // signed and unsigned 32-bit values: "-1" becomes 0xFFFFFFFF, and text too big for long long
    // saturates and is rejected here too.
    long long V = strtoll(S.c_str(), &End, 0);
    if (V < INT32_MIN || V > UINT32_MAX)
      return false;
    Bits = static_cast<uint32_t>(V);
  }
  // Leftover characters fail the conversion, so "12abc" is not taken as 12.
  return End && *End == '\0';
}

// The run file's image formats of a graphics entry and the channels of
// the kernel form.
const char *channelsOf(const std::string &Format) {
  static const struct {
    const char *GL, *Channels;
  } Formats[] = {{"rgba32f", "float4"},
                 {"rgba32i", "int4"},
                 {"rgba32ui", "uint4"},
                 {"rgba8", "uchar4"}};
  for (const auto &F : Formats)
    if (Format == F.GL)
      return F.Channels;
  return nullptr;
}

} // namespace

// Works one line at a time, writing one output line for each input line. KernelForm is assigned
// only on success, so a half-written "arg" line never gets out, though Names may already hold the
// globals read before the error.
bool vxeval::translateGLRunFile(const std::string &Text,
                                std::string &KernelForm,
                                std::vector<std::string> &Names,
                                std::string &Error) {
  std::istringstream In(Text);
  std::ostringstream Out;
  unsigned LineNo = 0;
  std::map<std::string, unsigned> Index;
  auto fail = [&](const std::string &Message) {
    Error = "line " + std::to_string(LineNo) + ": " + Message;
    return false;
  };
  for (std::string Line; std::getline(In, Line);) {
    ++LineNo;
    std::vector<std::string> W = words(Line);
    // Blank lines, comments, range lines and other directives pass through unchanged. A bare
    // "global" does not, and fails the size check below.
    if (W.empty() || (W[0] != "global" && W[0] != "print") ||
        (W[0] == "global" && W.size() > 1 && isNumber(W[1]))) {
      Out << Line << "\n";
      continue;
    }
    if (W[0] == "print") {
      Out << "print";
      for (size_t I = 1; I < W.size(); ++I) {
        // Names resolve against the globals seen so far, so a print line has to follow the globals
        // it lists.
        auto It = Index.find(W[I]);
        if (It == Index.end())
          return fail("'print' names '" + W[I] +
                      "', which no global line before it gives");
        Out << " " << It->second;
      }
      Out << "\n";
      continue;
    }
    if (W.size() < 3)
      return fail("'global NAME' needs a kind: buffer, values or an image");
    const std::string &Name = W[1], &Kind = W[2];
    if (Index.count(Name))
      return fail("global '" + Name + "' is given twice");
    // Numbering continues from the size of Names, so the caller must pass it empty for the first
    // global to become argument 0.
    unsigned K = static_cast<unsigned>(Names.size());
    Index[Name] = K;
    Names.push_back(Name);
    Out << "arg " << K;
    if (Kind == "values") {
      if (W.size() < 4)
        return fail("'global NAME values' needs at least one value");
      std::vector<uint32_t> Bits(W.size() - 3);
      for (size_t I = 3; I < W.size(); ++I)
        if (!componentBits(W[I], Bits[I - 3]))
          return fail("'" + W[I] + "' is not a 32-bit value");
      // One value is a scalar of its type; several travel as their bytes.
      if (Bits.size() == 1) {
        Out << " scalar " << (isFloatText(W[3]) ? "float " : "uint ")
            << (isFloatText(W[3]) ? W[3] : std::to_string(Bits[0])) << "\n";
        continue;
      }
      // Bytes go out lowest first. As the first global, "values 1 2.5" has the words 1 and
      // 0x40200000 and becomes "arg 0 struct 8 values 1 0 0 0 0 0 32 64".
      Out << " struct " << 4 * Bits.size() << " values";
      for (uint32_t B : Bits)
        for (unsigned Byte = 0; Byte < 4; ++Byte)
          Out << " " << ((B >> (8 * Byte)) & 0xFF);
      Out << "\n";
      continue;
    }
    // Tests for the prefix "image", so the exact image kind is left to the kernel parser. Only the
    // format word is replaced: "image2d rgba32f 16 16" becomes "image2d float4 16 16".
    if (Kind.rfind("image", 0) == 0) {
      const char *Channels = W.size() > 3 ? channelsOf(W[3]) : nullptr;
      if (!Channels)
        return fail("an image's format is rgba32f, rgba32i, rgba32ui or "
                    "rgba8, not '" +
                    (W.size() > 3 ? W[3] : std::string()) + "'");
      Out << " " << Kind << " " << Channels;
      for (size_t I = 4; I < W.size(); ++I)
        Out << " " << W[I];
      Out << "\n";
      continue;
    }
    if (Kind != "buffer")
      return fail("a global is a buffer, values or an image, not '" + Kind +
                  "'");
    for (size_t I = 2; I < W.size(); ++I)
      Out << " " << W[I];
    Out << "\n";
  }
  KernelForm = Out.str();
  return true;
}

bool vxeval::parseGLRunFile(const std::string &Text, RunFile &Run,
                            std::vector<std::string> &Names,
                            std::string &Error) {
  std::string KernelForm;
  return translateGLRunFile(Text, KernelForm, Names, Error) &&
         parseRunFile(KernelForm, Run, Error);
}

bool vxeval::launchGLEntry(const VarnexKernelRecord &K, RunFile &Run,
                           const std::vector<std::string> &Names,
                           std::string &Error, std::vector<uint8_t> *Printf,
                           const LaunchOptions &Options) {
  auto fail = [&](const std::string &Message) {
    Error = Message;
    return false;
  };
  // Run argument of each global entry, by name.
  uint32_t Count = K.GLGlobals ? K.ArgumentCount : 0;
  // Inverse of Names: indexed by global entry, it holds the run argument's index. With no
  // GLGlobals, Count is 0 and any name the run gives is refused below.
  std::vector<uint32_t> Source(Count, NoSource);
  for (size_t J = 0; J < Names.size(); ++J) {
    bool Found = false;
    // The search goes on after a match, so entries that share a name all take this run argument.
    for (uint32_t I = 0; I < Count; ++I)
      if (K.GLGlobals[I].Name && Names[J] == K.GLGlobals[I].Name) {
        Source[I] = static_cast<uint32_t>(J);
        Found = true;
      }
    if (!Found)
      return fail("the entry uses no global '" + Names[J] + "'");
  }
  auto nameOf = [&](uint32_t I) {
    return std::string(K.GLGlobals[I].Name ? K.GLGlobals[I].Name : "?");
  };

  // The launcher's view: global entry I is argument I.
  std::vector<LaunchArgument> Args(Count);
  std::vector<VarnexKernelArgument> Entries(Count);
  for (uint32_t I = 0; I < Count; ++I) {
    VarnexKernelArgument &A = Entries[I];
    memset(&A, 0, sizeof(A));
    A.Used = 1;
    A.Kind = VX_ARG_OTHER;
    if (Source[I] == NoSource)
      continue;
    // Run.Args is indexed by position in Names, so it needs at least as many arguments as there
    // are names. This is a copy, which leaves Run unchanged if a later check fails.
    Args[I] = Run.Args[Source[I]];
    if (Args[I].Kind == LaunchArgument::Buffer) {
      A.IsPointer = 1;
      A.Components = K.GLGlobals[I].ComponentsPerElement == 1 ? 1 : 2;
    } else if (Args[I].Kind == LaunchArgument::Image) {
      A.Kind = VX_ARG_IMAGE2D;
    }
  }

  // Uniform components count from the global's start in register order; a
  // pointer's words are numbered high first, as the launcher reads them.
  uint32_t TableSize = K.ConstantRegisterEntries + K.ConstantMemoryEntries;
  // Copied because K is const and the component numbers of pointers are rewritten below.
  std::vector<KernelConstantEntry> Table(K.ConstantTable,
                                         K.ConstantTable + TableSize);
  for (KernelConstantEntry &E : Table) {
    if (E.Kind != VX_CONST_ARGUMENT)
      continue;
    if (E.A >= Count)
      return fail("the constant table names global entry " +
                  std::to_string(E.A) + ", which the record does not have");
    // A global left out of the run is refused here only if the constant table reads it, so an
    // unread uniform may be omitted.
    if (Source[E.A] == NoSource)
      return fail("the entry reads global '" + nameOf(E.A) +
                  "', which the run does not give");
    if (Entries[E.A].IsPointer) {
      if (E.B >= Entries[E.A].Components)
        return fail("global '" + nameOf(E.A) +
                    "' holds a buffer's address, "
                    "but the entry reads component " +
                    std::to_string(E.B));
      // Swaps component 0 with 1. The check above has already limited E.B to 0 or 1, so the result
      // stays in range.
      if (Entries[E.A].Components == 2)
        E.B ^= 1;
    }
  }

  // Image register R is the global entry whose image/sampler pair has
  // register R; stores and image loads take no sampler.
  std::vector<uint32_t> Images, Samplers;
  for (uint32_t I = 0; I < Count; ++I) {
    const VarnexGLGlobalEntry &G = K.GLGlobals[I];
    if (G.RegisterType != VRT_Sampler)
      continue;
    // Last is one past the final register, and an ArraySize of 0 counts as one. Register 2 with
    // ArraySize 3 gives 5, covering registers 2 to 4.
    uint32_t Last = G.Register + (G.ArraySize ? G.ArraySize : 1);
    if (Last > Images.size()) {
      // Registers skipped between entries keep NoSource and are ignored by the check below.
      // Samplers grows in step but is never filled, so every image register goes to the launcher
      // without a sampler.
      Images.resize(Last, NoSource);
      Samplers.resize(Last, NoSource);
    }
    for (uint32_t R = G.Register; R < Last; ++R)
      Images[R] = I;
  }
  for (uint32_t R = 0; R < Images.size(); ++R)
    if (Images[R] != NoSource &&
        (Source[Images[R]] == NoSource ||
         Args[Images[R]].Kind != LaunchArgument::Image))
      return fail("global '" + nameOf(Images[R]) +
                  "' is an image, which the run does not give");

  // A shallow copy whose pointers are redirected to the local vectors. Those vectors must not be
  // resized from here on and must live until launchKernel returns.
  VarnexKernelRecord R = K;
  R.Arguments = Entries.empty() ? nullptr : Entries.data();
  R.ConstantTable = Table.empty() ? nullptr : Table.data();
  R.ImageCount = static_cast<uint32_t>(Images.size());
  R.ImageSources = Images.empty() ? nullptr : Images.data();
  R.ImageParameters = nullptr;
  R.ImageStatePairs = nullptr;
  R.ImageStatePairCount = 0;
  R.SamplerCount = static_cast<uint32_t>(Samplers.size());
  R.SamplerSources = Samplers.empty() ? nullptr : Samplers.data();
  // These bytes hold the entry's return index in a graphics record.
  R.FormatStrings = nullptr;
  R.FormatStringCount = 0;
  if (!launchKernel(R, Run.Range, Args, Error, nullptr, Printf, Options))
    return false;
  // Puts the arguments back in run-file order, so the numbers on the translated print lines still
  // select the right ones. A failed launch returns earlier and leaves Run.Args as it was.
  for (uint32_t I = 0; I < Count; ++I)
    if (Source[I] != NoSource)
      Run.Args[Source[I]] = std::move(Args[I]);
  return true;
}
