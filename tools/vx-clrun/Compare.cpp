//===- Compare.cpp - Compares two printed launch outputs ------------------===//

#include "Compare.h"
#include "platform/vxeval/Half.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <vector>

using namespace vxclrun;
using vxeval::ElementType;

namespace {
// One header line and the values after it. Count is what the header promises and Values is what
// was found; they can differ only for the last buffer of an output, and compareOutputs checks that
// before it indexes Values.
struct PrintedBuffer {
  unsigned Index = 0;
  std::string Type;
  uint64_t Count = 0;
  // Kept as text, so that 64-bit integers lose nothing and messages quote the value as it was
  // printed.
  std::vector<std::string> Values;
};

// strtoull accepts a minus sign and wraps, turning "-1" into 18446744073709551615, so the sign is
// refused first.
bool parseCount(const std::string &Word, uint64_t &V) {
  if (Word.empty() || Word[0] == '-')
    return false;
  // strtoull sets errno on overflow but never clears it; an older error would otherwise reject a
  // good number.
  errno = 0;
  char *End = nullptr;
  V = std::strtoull(Word.c_str(), &End, 10);
  return !*End && !errno;
}

// Name is "expected" or "actual", for the messages. The lines before the
// first buffer are the kernel's printf output.
bool parseOutput(const std::string &Text, const char *Name,
                 std::vector<std::string> &Printed,
                 std::vector<PrintedBuffer> &Buffers, std::string &Error) {
  std::istringstream In(Text);
  std::string Row;
  unsigned Line = 0;
  // Values still owed to the last header. While it is not zero each line is read as a value; after
  // a count of 0 the next line must be a header again.
  uint64_t Left = 0;
  // Always returns false, so a caller can report and leave in one statement.
  auto Fail = [&](const std::string &Why) {
    Error = std::string("the ") + Name + " output, line " +
            std::to_string(Line) + ": " + Why;
    return false;
  };
  while (std::getline(In, Row)) {
    ++Line;
    if (Left) {
      // A header contains spaces and a value does not, so a buffer that ends too early is caught
      // here when the next header arrives in place of a value.
      if (Row.empty() || Row.find(' ') != std::string::npos)
        return Fail("'" + Row + "' is not one value");
      Buffers.back().Values.push_back(Row);
      --Left;
      continue;
    }
    std::istringstream Words(Row);
    std::vector<std::string> W;
    for (std::string Word; Words >> Word;)
      W.push_back(Word);
    uint64_t Index;
    PrintedBuffer B;
    bool Header = !W.empty() && (W[0] == "buffer" || W[0] == "pipe");
    // Once a line starting with the word buffer or pipe has been seen, printf lines are no longer
    // accepted: what follows must be a value or a header.
    if (Buffers.empty() && !Header) {
      Printed.push_back(Row);
      continue;
    }
    // The limit on the index also makes the narrowing to unsigned below lossless.
    if (W.size() != 4 || !Header || !parseCount(W[1], Index) || Index > 255 ||
        !parseCount(W[3], B.Count))
      return Fail("expected 'buffer N TYPE COUNT' or 'pipe N TYPE COUNT', "
                  "not '" +
                  Row + "'");
    B.Index = unsigned(Index);
    B.Type = W[2];
    Left = B.Count;
    Buffers.push_back(B);
  }
  // A short last buffer is left for the comparison to name.
  return true;
}

// Floats in an order where neighbours differ by one unit in the last
// place, both zeros at 0 (apart only at a bound of 0 ulp).
int64_t orderedBits(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  // A float is a sign and a magnitude, so negating the magnitude gives one rising scale:
  // 0x80000001 becomes -1, both zeros 0 and 0x00000001 becomes 1. The 64-bit result leaves room
  // for the difference of two values of opposite sign, which can exceed 32 bits.
  return B & 0x80000000u ? -int64_t(B & 0x7fffffffu) : int64_t(B);
}

// The same order for halves (printed exactly as floats).
int64_t orderedHalfBits(float F) {
  // Counting in half steps matters: 1.0 and the next half, 1.0009765625, are 1 apart here but 8192
  // apart as floats.
  uint16_t B = vxeval::floatToHalf(F);
  return B & 0x8000u ? -int64_t(B & 0x7fffu) : int64_t(B);
}

// Units are those of the element: float's or half's last place.
bool floatsMatch(float E, float A, FloatBound Bound, bool Half) {
  // A NaN matches any other NaN, whatever its sign or payload. This comes first because NaN equals
  // nothing, itself included.
  if (std::isnan(E) || std::isnan(A))
    return std::isnan(E) && std::isnan(A);
  // The largest finite value is not one unit away from infinity.
  if (std::isinf(E) || std::isinf(A))
    return E == A;
  // At 0 ulp the comparison is of bits: +0 and -0 differ, and a flushed
  // subnormal is a zero of its sign.
  if (Bound.Ulps == 0 && std::signbit(E) != std::signbit(A) &&
      !(Bound.EitherZero && A == 0 && std::fabs(E) < 0x1p-126f))
    return false;
  // The target flushes float subnormals: a zero stands for a subnormal.
  if (!Half && A == 0 && std::fabs(E) < 0x1p-126f)
    return true;
  // Infinities and NaNs are gone by now, so the distance is between finite values. 0x3f800000 and
  // 0x3f800001 are 1 apart and match from a bound of 1 ulp on.
  int64_t D = Half ? orderedHalfBits(E) - orderedHalfBits(A)
                   : orderedBits(E) - orderedBits(A);
  return (D < 0 ? -D : D) <= int64_t(Bound.Ulps);
}

// errno is not consulted, since strtof may report a range error for a subnormal, which is a
// legitimate value here. The words nan and inf are read too.
bool parseFloat(const std::string &Word, float &F) {
  char *End = nullptr;
  F = std::strtof(Word.c_str(), &End);
  return !Word.empty() && !*End;
}

// Signed values are stored as their 64-bit two's complement pattern, so equal numbers have equal
// Bits as long as both sides are read with the same Signed. An overflow or trailing characters
// make the word unreadable.
bool parseInteger(const std::string &Word, bool Signed, uint64_t &Bits) {
  errno = 0;
  char *End = nullptr;
  if (Signed)
    Bits = uint64_t(std::strtoll(Word.c_str(), &End, 10));
  else if (Word.empty() || Word[0] == '-')
    return false;
  else
    Bits = std::strtoull(Word.c_str(), &End, 10);
  return !Word.empty() && !*End && !errno;
}
} // namespace

// Checks the printf lines first, then the buffers in the order of Run.Print, then surplus buffers,
// and stops at the first difference. Error means that some text could not be read, Mismatch that
// it was read and differs; both set Message, while Match leaves it alone. Flushed is an optional
// second expected output, and matching either one is enough.
CompareResult vxclrun::compareOutputs(const vxeval::RunFile &Run,
                                      const std::string &Expected,
                                      const std::string &Actual,
                                      FloatBound Bound, std::string &Message,
                                      const std::string *Flushed) {
  std::vector<PrintedBuffer> Want, Got, Alt;
  std::vector<std::string> WantText, GotText, AltText;
  if (!parseOutput(Expected, "expected", WantText, Want, Message) ||
      !parseOutput(Actual, "actual", GotText, Got, Message) ||
      (Flushed && !parseOutput(*Flushed, "flushed", AltText, Alt, Message)))
    return CompareResult::Error;
  // Work-items print in whatever order they run: the printf lines are
  // compared as a collection.
  std::sort(WantText.begin(), WantText.end());
  // Sorting also serves std::set_difference below, which requires sorted ranges.
  std::sort(GotText.begin(), GotText.end());
  std::sort(AltText.begin(), AltText.end());
  // The printed lines must equal one expected collection as a whole; unlike buffer elements, they
  // cannot match partly one and partly the other.
  if (WantText != GotText && !(Flushed && AltText == GotText)) {
    auto Missing = [](const std::vector<std::string> &A,
                      const std::vector<std::string> &B) {
      std::vector<std::string> Left;
      // Duplicates are counted: a line expected twice and printed once is left over once.
      std::set_difference(A.begin(), A.end(), B.begin(), B.end(),
                          std::back_inserter(Left));
      return Left;
    };
    std::vector<std::string> Lost = Missing(WantText, GotText),
                             Extra = Missing(GotText, WantText);
    // The sorted lists differ, so Lost and Extra cannot both be empty, and Extra.front() exists
    // whenever Lost is empty.
    Message =
        "mismatch: kernel " + Run.Kernel + ", printf output: " +
        (Lost.empty()
             ? "unexpected line '" + Extra.front() + "'"
             : "expected line '" + Lost.front() + "' " +
                   (Extra.empty() ? "missing"
                                  : "not found, got '" + Extra.front() + "'"));
    return CompareResult::Mismatch;
  }
  std::string Head = "mismatch: kernel " + Run.Kernel + ", buffer ";
  size_t N = Run.Print.size();
  for (size_t P = 0; P < N; ++P) {
    unsigned Index = Run.Print[P];
    std::string Buffer = Head + std::to_string(Index);
    const char *Type = vxeval::elementTypeName(Run.Types[Index]);
    // Every output prints the run file's buffers in its order.
    for (const auto *Side : {&Want, &Got, &Alt}) {
      if (Side == &Alt && !Flushed)
        continue;
      const char *Name = Side == &Want  ? "expected"
                         : Side == &Got ? "actual"
                                        : "flushed";
      // This test must precede the access to (*Side)[P] below.
      if (P >= Side->size()) {
        Message = Buffer + ": missing from the " + Name + " output";
        return CompareResult::Mismatch;
      }
      const PrintedBuffer &B = (*Side)[P];
      if (B.Index != Index) {
        Message = Buffer + ": the " + Name + " output has buffer " +
                  std::to_string(B.Index) + " in its place";
        return CompareResult::Mismatch;
      }
      if (B.Type != Type) {
        Message = Buffer + ": the " + Name + " output prints it as " + B.Type +
                  ", the run file says " + Type;
        return CompareResult::Mismatch;
      }
    }
    const PrintedBuffer &E = Want[P], &A = Got[P];
    // Null without a flushed output; the loops below skip a null entry.
    const PrintedBuffer *F = Flushed ? &Alt[P] : nullptr;
    for (const PrintedBuffer *B : {&E, &A, F})
      if (B && B->Values.size() != B->Count) {
        Message = Buffer + ": the " +
                  (B == &E   ? "expected"
                   : B == &A ? "actual"
                             : "flushed") +
                  " output ends after " + std::to_string(B->Values.size()) +
                  " of its " + std::to_string(B->Count) + " elements";
        return CompareResult::Mismatch;
      }
    // With each buffer's own count already confirmed, equal counts here guarantee that K below
    // E.Count is a valid index into the Values of every side.
    for (const PrintedBuffer *B : {&A, F})
      if (B && E.Count != B->Count) {
        Message = Buffer + ": expected " + std::to_string(E.Count) +
                  " elements, " +
                  (B == &A ? "got " : "the flushed output has ") +
                  std::to_string(B->Count);
        return CompareResult::Mismatch;
      }
    ElementType T = Run.Types[Index];
    bool IsFloat = T == ElementType::Float || T == ElementType::Half;
    bool Signed = T == ElementType::Char || T == ElementType::Short ||
                  T == ElementType::Int || T == ElementType::Long;
    for (uint64_t K = 0; K < E.Count; ++K) {
      const std::string &AV = A.Values[K];
      // Whether the actual element matches one expected value; false with
      // Message set when a value cannot be read.
      bool Unreadable = false;
      // AV stays fixed, and EV is either the expected or the flushed text of the same element.
      auto Matches = [&](const std::string &EV) {
        if (IsFloat) {
          float EF, AF;
          if (parseFloat(EV, EF) && parseFloat(AV, AF))
            return floatsMatch(EF, AF, Bound, T == ElementType::Half);
          // If EV can be read, AV must be the word that failed, so parsing EV again tells which
          // one to quote.
          Message = "buffer " + std::to_string(Index) + ", element " +
                    std::to_string(K) + ": not a float: '" +
                    (parseFloat(EV, EF) ? AV : EV) + "'";
        } else {
          uint64_t EB, AB;
          if (parseInteger(EV, Signed, EB) && parseInteger(AV, Signed, AB))
            return EB == AB;
          Message = "buffer " + std::to_string(Index) + ", element " +
                    std::to_string(K) + ": not an integer: '" +
                    (parseInteger(EV, Signed, EB) ? AV : EV) + "'";
        }
        Unreadable = true;
        return false;
      };
      const std::string &EV = E.Values[K];
      // Each element may choose its own side. The flushed value is tried only after a readable
      // mismatch, so a parse error is not hidden by a second attempt.
      bool Same = Matches(EV) || (F && !Unreadable && Matches(F->Values[K]));
      if (Unreadable)
        return CompareResult::Error;
      if (!Same) {
        Message = Buffer + ", element " + std::to_string(K) + ": expected " +
                  EV + (F ? " (flushed " + F->Values[K] + ")" : "") + ", got " +
                  AV;
        return CompareResult::Mismatch;
      }
    }
  }
  // All N listed buffers have been found in place by now, so entry N is the first surplus one. Alt
  // is empty without a flushed output and needs no test of its own.
  for (const auto *Side : {&Want, &Got, &Alt})
    if (Side->size() > N) {
      Message = Head + std::to_string((*Side)[N].Index) + ": extra in the " +
                (Side == &Want  ? "expected"
                 : Side == &Got ? "actual"
                                : "flushed") +
                " output";
      return CompareResult::Mismatch;
    }
  return CompareResult::Match;
}
