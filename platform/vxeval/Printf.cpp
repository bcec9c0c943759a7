//===- Printf.cpp - Formats the records a kernel left in its printf buffer ===//

#include "platform/vxeval/Printf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace vxeval;

namespace {

constexpr uint32_t HeaderBytes = 8;

class RecordReader {
public:
  RecordReader(const std::vector<uint8_t> &Buffer, uint32_t Begin, uint32_t End)
      : Buffer(Buffer), End(End), Pos(Begin) {}

  bool atEnd() const { return Pos + 4 > End; }
  bool word(uint32_t &W) {
    if (atEnd())
      return false;
    std::memcpy(&W, &Buffer[Pos], 4);
    Pos += 4;
    return true;
  }

private:
  const std::vector<uint8_t> &Buffer;
  uint32_t End;
  uint32_t Pos;
};

// One conversion of a format: the host spelling of its flags, width and
// precision, its vector lane count and its conversion letter.
struct Conversion {
  std::string Prefix;
  unsigned Lanes = 1;
  char Letter = 0;
};

// Reads the conversion that starts behind the '%' at Format[At]; At ends on
// its letter. False for a conversion the host cannot spell.
bool parseConversion(const std::string &Format, size_t &At, Conversion &C) {
  C.Prefix = "%";
  while (At < Format.size() && std::strchr("-+ #0", Format[At]))
    C.Prefix += Format[At++];
  // Widths and precisions of more than four digits are refused rather
  // than formatted.
  unsigned Digits = 0;
  while (At < Format.size() &&
         (std::isdigit(static_cast<unsigned char>(Format[At])) ||
          Format[At] == '.')) {
    Digits = Format[At] == '.' ? 0 : Digits + 1;
    if (Digits > 4)
      return false;
    C.Prefix += Format[At++];
  }
  if (At < Format.size() && Format[At] == 'v') {
    size_t Next = At + 1;
    unsigned N = 0;
    while (Next < Format.size() && N < 100 &&
           std::isdigit(static_cast<unsigned char>(Format[Next])))
      N = N * 10 + unsigned(Format[Next++] - '0');
    if (N != 2 && N != 3 && N != 4 && N != 8 && N != 16)
      return false;
    C.Lanes = N;
    At = Next;
  }
  // The record carries each element's size: length modifiers say nothing
  // more.
  while (At < Format.size() && std::strchr("hlL", Format[At]))
    ++At;
  if (At >= Format.size())
    return false;
  C.Letter = Format[At];
  return std::strchr("diouxXcfFeEgGaAsp", C.Letter) != nullptr;
}

template <typename T>
void append(std::string &Out, const std::string &Prefix, T Value) {
  int Size = std::snprintf(nullptr, 0, Prefix.c_str(), Value);
  if (Size <= 0)
    return;
  std::string Text(size_t(Size) + 1, '\0');
  std::snprintf(&Text[0], Text.size(), Prefix.c_str(), Value);
  Text.resize(size_t(Size));
  Out += Text;
}

bool formatArgument(RecordReader &R, const Conversion &C,
                    const char *const *Strings, uint32_t StringCount,
                    std::string &Out, std::string &Error) {
  auto Short = [&] {
    Error = "a printf record ends before its arguments";
    return false;
  };
  uint32_t W;
  if (C.Letter == 's') {
    if (!R.word(W))
      return Short();
    if (W == 0 || W > StringCount || !Strings[W - 1]) {
      Error = "a printf record names string " + std::to_string(W) +
              " that the kernel does not have";
      return false;
    }
    append(Out, C.Prefix + "s", Strings[W - 1]);
    return true;
  }
  // A three-lane vector is recorded with the fourth lane of its register.
  unsigned Recorded = C.Lanes == 3 ? 4 : C.Lanes;
  if (std::strchr("fFeEgGaA", C.Letter)) {
    for (unsigned L = 0; L < Recorded; ++L) {
      if (!R.word(W))
        return Short();
      if (L >= C.Lanes)
        continue;
      float F;
      std::memcpy(&F, &W, 4);
      if (L)
        Out += ',';
      // The sign of a NaN is not printed, as OpenCL runtimes print it.
      append(Out, C.Prefix + C.Letter, std::isnan(F) ? double(NAN) : double(F));
    }
    return true;
  }
  uint32_t Size;
  if (!R.word(Size))
    return Short();
  if (Size != 1 && Size != 2 && Size != 4 && Size != 8) {
    Error = "a printf record gives an element size of " + std::to_string(Size);
    return false;
  }
  for (unsigned L = 0; L < Recorded; ++L) {
    uint64_t V;
    if (!R.word(W))
      return Short();
    V = W;
    if (Size == 8) {
      if (!R.word(W))
        return Short();
      V |= uint64_t(W) << 32;
    }
    if (L >= C.Lanes)
      continue;
    if (L)
      Out += ',';
    if (C.Letter == 'p') {
      append(Out, C.Prefix + "p", reinterpret_cast<void *>(uintptr_t(V)));
      continue;
    }
    unsigned Bits = 8 * Size;
    uint64_t Mask = Bits == 64 ? ~0ull : (1ull << Bits) - 1;
    V &= Mask;
    bool Signed = C.Letter == 'd' || C.Letter == 'i';
    if (Signed && Bits < 64 && (V >> (Bits - 1)) & 1)
      V |= ~Mask;
    if (C.Letter == 'c')
      append(Out, C.Prefix + "c", int(V & 0xFF));
    else if (Signed)
      append(Out, C.Prefix + "ll" + C.Letter, static_cast<long long>(V));
    else
      append(Out, C.Prefix + "ll" + C.Letter,
             static_cast<unsigned long long>(V));
  }
  return true;
}
// The fill offset bounds the records, and so does the buffer's size.
uint32_t fillOf(const std::vector<uint8_t> &Buffer) {
  uint32_t Fill;
  std::memcpy(&Fill, Buffer.data(), 4);
  return uint32_t(std::min<uint64_t>(Fill, uint64_t(Buffer.size())));
}
// A record that does not fit is dropped without giving its bytes back, so
// the fill offset passes the buffer's end once one was: the words between
// the last record written and the end are unwritten (zero), where no
// record can start (string numbers count from 1).
bool droppedAny(const std::vector<uint8_t> &Buffer) {
  uint32_t Fill;
  std::memcpy(&Fill, Buffer.data(), 4);
  return Fill > Buffer.size();
}
// RenderScript's count of dropped records.
uint32_t droppedOf(const std::vector<uint8_t> &Buffer) {
  uint32_t Dropped;
  std::memcpy(&Dropped, &Buffer[4], 4);
  return Dropped;
}

// The records from Begin to End; each starts with Leading words that are
// not printed. Past a drop the unwritten words end the records.
bool formatRecords(const std::vector<uint8_t> &Buffer, uint32_t Begin,
                   uint32_t End, const char *const *Strings,
                   uint32_t StringCount, std::string &Out, std::string &Error,
                   unsigned *Records, unsigned Leading = 0) {
  bool Dropped = droppedAny(Buffer);
  RecordReader R(Buffer, Begin, End);
  while (!R.atEnd()) {
    uint32_t Id = 0;
    bool Whole = true;
    for (unsigned W = 0; W <= Leading && Whole; ++W)
      Whole = R.word(Id);
    if (Dropped && (!Whole || Id == 0))
      break;
    if (!Whole) {
      Error = "a printf record ends before its format";
      return false;
    }
    if (Records)
      ++*Records;
    if (Id == 0 || Id > StringCount || !Strings[Id - 1]) {
      Error = "a printf record names format " + std::to_string(Id) +
              " that the kernel does not have";
      return false;
    }
    std::string Format = Strings[Id - 1];
    for (size_t At = 0; At < Format.size(); ++At) {
      if (Format[At] != '%') {
        Out += Format[At];
        continue;
      }
      if (++At < Format.size() && Format[At] == '%') {
        Out += '%';
        continue;
      }
      Conversion C;
      if (!parseConversion(Format, At, C)) {
        Error = "printf format \"" + Format +
                "\" has a conversion the host "
                "cannot format";
        return false;
      }
      if (!formatArgument(R, C, Strings, StringCount, Out, Error))
        return false;
    }
  }
  return true;
}
} // namespace

bool vxeval::formatPrintfBuffer(const std::vector<uint8_t> &Buffer,
                                const char *const *Strings,
                                uint32_t StringCount, std::string &Out,
                                std::string &Error, unsigned *Records) {
  if (Records)
    *Records = 0;
  if (Buffer.size() < HeaderBytes)
    return true;
  return formatRecords(Buffer, HeaderBytes, fillOf(Buffer), Strings,
                       StringCount, Out, Error, Records);
}

bool vxeval::formatRSPrintfBuffer(const std::vector<uint8_t> &Buffer,
                                  const char *const *Strings,
                                  uint32_t StringCount, std::string &Out,
                                  std::string &Error) {
  if (Buffer.size() < HeaderBytes)
    return true;
  return formatRecords(Buffer, HeaderBytes, fillOf(Buffer), Strings,
                       StringCount, Out, Error, nullptr, 1);
}

bool vxeval::formatRSDebugBuffer(const std::vector<uint8_t> &Buffer,
                                 const char *const *Strings,
                                 uint32_t StringCount,
                                 const std::map<uint32_t, uint32_t> &Words,
                                 std::string &Out, std::string &Error) {
  if (Buffer.size() < HeaderBytes)
    return true;
  RecordReader R(Buffer, HeaderBytes, fillOf(Buffer));
  bool Past = droppedAny(Buffer);
  char Text[32];
  while (!R.atEnd()) {
    uint32_t Linear = 0, Id = 0, String = 0;
    bool Whole = R.word(Linear) && R.word(Id) && R.word(String);
    // As for printf: past the last record written when one was dropped.
    if (Past && (!Whole || String == 0))
      break;
    if (!Whole) {
      Error = "an rsDebug record ends before its text";
      return false;
    }
    auto Layout = Words.find(Id);
    if (Layout == Words.end()) {
      Error = "an rsDebug record has id " + std::to_string(Id) +
              ", which no call of the script has";
      return false;
    }
    if (String == 0 || String > StringCount || !Strings[String - 1]) {
      Error = "an rsDebug record names string " + std::to_string(String) +
              " that the kernel does not have";
      return false;
    }
    std::snprintf(Text, sizeof(Text), "rsDebug %u: %d \"", Linear, int(Id));
    Out += Text;
    Out += Strings[String - 1];
    Out += '"';
    for (uint32_t W = 0; W < Layout->second; ++W) {
      uint32_t Value;
      if (!R.word(Value)) {
        if (Past)
          break;
        Error = "an rsDebug record ends before its values";
        return false;
      }
      std::snprintf(Text, sizeof(Text), " 0x%08x", Value);
      Out += Text;
    }
    Out += '\n';
  }
  if (uint32_t Dropped = droppedOf(Buffer))
    Out += "rsDebug dropped " + std::to_string(Dropped) + "\n";
  return true;
}

bool vxeval::formatPrintfLaunches(const std::vector<uint8_t> &Buffer,
                                  const std::vector<PrintfLaunch> &Launches,
                                  std::string &Out, std::string &Error) {
  if (Buffer.size() < HeaderBytes)
    return true;
  uint32_t Fill = fillOf(Buffer), Begin = HeaderBytes;
  for (const PrintfLaunch &L : Launches) {
    uint32_t End = std::min(L.End, Fill);
    if (End > Begin && !formatRecords(Buffer, Begin, End, L.Strings,
                                      L.StringCount, Out, Error, nullptr))
      return false;
    Begin = std::max(Begin, End);
  }
  return true;
}
