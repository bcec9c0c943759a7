//===- ConversionValueTest.cpp - convert_ built-ins give the host's values ===//
//
// Each conversion call is lowered, run by the evaluator over edge inputs and
// compared with the host: its own conversions under fesetround for integer
// to float, rounding and clamping by hand for the rest.
//
//===----------------------------------------------------------------------===//

#include "test/unit/Handlers/HandlerFixture.h"

#include "lowering/common/CommonLowering.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace llvm;
using namespace vxtest;

namespace {

// Values index Kinds, so both must keep the same order.
enum Kind { F32, I8, U8, I16, U16, I32, U32, I64, U64 };

// Describes one OpenCL scalar type. Signed and unsigned types share an IR type, so char and uchar
// differ just in name, mangling code and the Signed flag.
struct KindInfo {
  const char *Name; // OpenCL type name
  const char *IR;   // LLVM type
  const char *Code; // parameter mangling
  unsigned Bits;
  bool Signed;
};

const KindInfo Kinds[] = {
    {"float", "float", "f", 32, true}, {"char", "i8", "c", 8, true},
    {"uchar", "i8", "h", 8, false},    {"short", "i16", "s", 16, true},
    {"ushort", "i16", "t", 16, false}, {"int", "i32", "i", 32, true},
    {"uint", "i32", "j", 32, false},   {"long", "i64", "l", 64, true},
    {"ulong", "i64", "m", 64, false},
};

// Rounding suffixes; Default means none.
enum Rounding { Default, Rtz, Rte, Rtn, Rtp };
// Indexed by Rounding, in the same order.
const char *const Suffix[] = {"", "_rtz", "_rte", "_rtn", "_rtp"};

struct Case {
  Kind Dest;
  Kind Source;
  bool Saturate;
  Rounding Round;
};

// Builds the Itanium-style name, whose number is the length of the identifier. For {U8, F32, true,
// Default} that is "convert_uchar_sat", 17 characters, giving _Z17convert_uchar_satf.
std::string calleeName(const Case &C) {
  std::string Id = std::string("convert_") + Kinds[C.Dest].Name +
                   (C.Saturate ? "_sat" : "") + Suffix[C.Round];
  return "_Z" + std::to_string(Id.size()) + Id + Kinds[C.Source].Code;
}

std::string describe(const Case &C) { return calleeName(C); }

// Copies the bytes, so the sign of zero and NaN bits are kept and no aliasing rule is broken.
uint32_t bitsOf(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

float floatOf(uint32_t B) {
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

int hostMode(Rounding R, bool FloatDest) {
  switch (R) {
  case Rtz:
    return FE_TOWARDZERO;
  case Rte:
    return FE_TONEAREST;
  case Rtn:
    return FE_DOWNWARD;
  case Rtp:
    return FE_UPWARD;
  default:
    // Without a suffix OpenCL rounds to nearest even when converting to float and toward zero when
    // converting to an integer.
    return FloatDest ? FE_TONEAREST : FE_TOWARDZERO;
  }
}

// The integer value of the source bits in the source kind.
__int128 integerOf(uint64_t Bits, Kind K) {
  // Cuts the input to the kind's width and extends it by the kind's sign. 0xFF is -1 as I8 and 255
  // as U8. The 128-bit result holds the full range of both I64 and U64, so later comparisons need
  // no special cases. The source must be an integer kind.
  const KindInfo &I = Kinds[K];
  // A shift by 64 would be undefined, hence the separate case.
  uint64_t Mask = I.Bits == 64 ? ~0ull : (1ull << I.Bits) - 1;
  uint64_t V = Bits & Mask;
  if (I.Signed && I.Bits < 64 && (V >> (I.Bits - 1)) & 1)
    V |= ~Mask;
  return I.Signed ? __int128(int64_t(V)) : __int128(V);
}

// What the host gives; Defined is false where OpenCL leaves the result
// undefined (an out-of-range conversion without saturation).
uint64_t expected(const Case &C, uint64_t In, bool &Defined) {
  Defined = true;
  const KindInfo &D = Kinds[C.Dest];
  uint64_t Mask = D.Bits == 64 ? ~0ull : (1ull << D.Bits) - 1;
  if (C.Dest == F32) {
    __int128 V = integerOf(In, C.Source);
    int Saved = std::fegetround();
    std::fesetround(hostMode(C.Round, true));
    // The volatile variables make the conversion happen at run time, between the two fesetround
    // calls, instead of being folded under the default mode. For example, 16777217 lies halfway
    // between two floats and gives 16777216 to nearest even but 16777218 upward.
    volatile float Out;
    // Two branches, because a U64 value of 2^63 or more does not fit the signed type.
    if (Kinds[C.Source].Signed) {
      volatile int64_t S = int64_t(V);
      Out = static_cast<float>(S);
    } else {
      volatile uint64_t U = uint64_t(V);
      Out = static_cast<float>(U);
    }
    std::fesetround(Saved);
    return bitsOf(Out);
  }
  // The destination's range, for example -128 to 127 for I8. In 128 bits even the U64 limit of
  // 2^64 - 1 is exact.
  __int128 Lo = D.Signed ? -(__int128(1) << (D.Bits - 1)) : 0;
  __int128 Hi = D.Signed ? (__int128(1) << (D.Bits - 1)) - 1
                         : (__int128(1) << D.Bits) - 1;
  __int128 V;
  if (C.Source == F32) {
    float F = floatOf(uint32_t(In));
    if (std::isnan(F)) {
      Defined = C.Saturate;
      return 0;
    }
    int Saved = std::fegetround();
    std::fesetround(hostMode(C.Round, false));
    // A double holds any float exactly, so nearbyint is the one step that rounds.
    volatile double X = F;
    double R = std::nearbyint(X);
    std::fesetround(Saved);
    // One past the largest value, a power of two and so exact as a double, which 2^63 - 1 is not.
    // For U16 with Rtp, 65535.5 rounds to 65536, reaches this limit and is clamped to 65535.
    double Upper = std::ldexp(1.0, D.Signed ? D.Bits - 1 : D.Bits);
    if (R < double(Lo) || R >= Upper) {
      Defined = C.Saturate;
      return uint64_t(R < 0 ? Lo : Hi) & Mask;
    }
    V = __int128(R);
  } else {
    // Integer sources stay Defined even when out of range: without saturation the mask below keeps
    // the low bits. From I32 to U8, -1 gives 255, or 0 when saturating.
    V = integerOf(In, C.Source);
    if (C.Saturate)
      V = V < Lo ? Lo : V > Hi ? Hi : V;
  }
  return uint64_t(V) & Mask;
}

// Shared by all integer sources, which use just their low bits. Many entries sit at float rounding
// ties: 16777217 goes down and 16777219 goes up to nearest even, and 0x7FFFFFC0 is the tie just
// below 2^31, with 0x7FFFFFBF right under it.
const uint64_t IntInputs[] = {
    0,
    1,
    0xFFFFFFFFull,
    0x7FFFFFFFull,
    0x80000000ull,
    0x80000001ull,
    16777216,
    16777217,
    16777219,
    0x01000003ull,
    uint64_t(-16777217) & 0xFFFFFFFF,
    uint64_t(-16777219) & 0xFFFFFFFF,
    0x7FFFFFBFull,
    0x7FFFFFC0ull,
    0xFFFFFF7Full,
    0xFFFFFF80ull,
    0x000000FFull,
    0x00000100ull,
    0xFFFFFF00ull,
    0x00007FFFull,
    0x00008000ull,
    0xFFFF8000ull,
    0xFFFF7FFFull,
    0x12345678ull,
    0x87654321ull,
    0x0000000100000000ull,
    0x8000000000000000ull,
    0x7FFFFFFFFFFFFFFFull,
    0xFFFFFFFFFFFFFFFFull,
    0x0000018000000001ull,
    0x0000010000000080ull,
    0xFFFFFFFF80000000ull,
};

// Halves for ties, values on both sides of the integer limits, subnormals, infinities and NaN.
// 2147483520 is the largest float below 2^31, and -2147483904 the first one below the I32 range.
const float FloatInputs[] = {
    0.0f,
    -0.0f,
    0.5f,
    -0.5f,
    1.5f,
    -1.5f,
    2.5f,
    -2.5f,
    0.49999997f,
    127.5f,
    -128.5f,
    255.5f,
    256.0f,
    -129.0f,
    32767.5f,
    65535.5f,
    16777216.0f,
    2147483520.0f,
    2147483648.0f,
    -2147483648.0f,
    -2147483904.0f,
    4294967040.0f,
    4294967296.0f,
    9.2233715e18f,
    9223372036854775808.0f,
    -9223372036854775808.0f,
    18446742974197923840.0f,
    1.0e30f,
    -1.0e30f,
    1.0e-45f,
    -1.0e-45f,
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::quiet_NaN(),
};

class ConversionValues : public HandlerFixture {
protected:
  // The evaluator has no base-2 logarithm. The sequences only take its
  // floor, of integers at least 1, which is the exponent field: each
  // logarithm record becomes exponent extraction.
  void replaceLogarithms() {
    auto &List = VF->Instructions;
    // Shifting a float's bits right by 23 leaves the biased exponent, and subtracting 127 removes
    // the bias: 8.0 is 0x41000000, which gives 130 and then 3. The sign bit is clear because the
    // inputs are at least 1.
    for (size_t N = 0; N < List.size(); ++N) {
      if (List[N]->Opcode != VXOP_LOG2)
        continue;
      VarnexInst *Log = List[N];
      VarnexOperand *T = G->NewTempOperand(VXFMT_U32, 1);
      // The emit functions append at the end of the list, so the new records are collected from
      // here on, cut off and put in the logarithm's place, before the records that read its
      // result.
      size_t End = List.size();
      EmitPlainInst(VF, VXOP_LSHR,
                    {Log->Sources[0], G->GetImmediateOperand(23, VXFMT_U32)},
                    T);
      EmitPlainInst(VF, VXOP_SUB, {T, G->GetImmediateOperand(127, VXFMT_U32)},
                    T);
      EmitCopyInst(VF, Log->Dest, T);
      std::vector<VarnexInst *> Added(List.begin() + End, List.end());
      List.resize(End);
      List.erase(List.begin() + N);
      List.insert(List.begin() + N, Added.begin(), Added.end());
      // Moves to the last inserted record; the loop's own step then goes past it.
      N += Added.size() - 1;
    }
  }

  // Lowers the call once, then runs it for each input and compares the result with expected.
  // ModelLogarithm must be set for sequences that contain a logarithm record.
  void check(const Case &C, bool ModelLogarithm = false) {
    SCOPED_TRACE(describe(C));
    const KindInfo &S = Kinds[C.Source], &D = Kinds[C.Dest];
    std::string IR = std::string("declare ") + D.IR + " @" + calleeName(C) +
                     "(" + S.IR + ")\n" + "define void @k(" + S.IR +
                     " %x) {\n  %r = call " + D.IR + " @" + calleeName(C) +
                     "(" + S.IR + " %x)\n  ret void\n}\n";
    translate(IR);
    ASSERT_TRUE(G->isKernelValid());
    VarnexOperand *X = G->FindValueOperand(arg(0));
    VarnexOperand *R = G->FindValueOperand(inst("r"));
    ASSERT_TRUE(X && R);
    if (ModelLogarithm)
      replaceLogarithms();
    std::vector<uint64_t> Inputs;
    if (C.Source == F32)
      for (float F : FloatInputs)
        Inputs.push_back(bitsOf(F));
    else
      Inputs.assign(std::begin(IntInputs), std::end(IntInputs));
    for (uint64_t In : Inputs) {
      // A new machine for each input, so no register value carries over from the run before.
      vxeval::Machine Mach;
      // The whole low word is written even for 8-bit and 16-bit sources, so the lowering also has
      // to cope with set bits above the source's width.
      poke(Mach, X, 0, uint32_t(In));
      if (S.Bits == 64)
        poke(Mach, X, 1, uint32_t(In >> 32));
      run(Mach);
      uint64_t Got = peek(Mach, R, 0);
      if (D.Bits == 64)
        Got |= uint64_t(peek(Mach, R, 1)) << 32;
      uint64_t Mask = D.Bits == 64 ? ~0ull : (1ull << D.Bits) - 1;
      bool Defined;
      uint64_t Want = expected(C, In, Defined);
      if (!Defined)
        continue;
      // The target flushes a subnormal operand: the result for its signed
      // zero counts too.
      bool Subnormal = C.Source == F32 && (In & 0x7F800000u) == 0;
      // A second chance, taken just on a mismatch. With Rtp, 1.0e-45 should give 1, but a flushed
      // operand gives 0, which is what its zero converts to.
      if (Subnormal && (Got & Mask) != Want)
        Want = expected(C, In & 0x80000000u, Defined);
      EXPECT_EQ(Got & Mask, Want) << "input 0x" << std::hex << In << " gave 0x"
                                  << (Got & Mask) << " want 0x" << Want;
    }
  }
};

// Integer to float, to nearest even by default, and every direct form.
TEST_F(ConversionValues, IntegerToFloat) {
  // 8-bit and 16-bit sources fit a float's 24-bit significand exactly, so their rounding suffix
  // must not change the value.
  const Case Cases[] = {
      {F32, I32, false, Default}, {F32, U32, false, Default},
      {F32, I32, false, Rtz},     {F32, U32, false, Rtz},
      {F32, I32, false, Rte},     {F32, U32, false, Rte},
      {F32, U32, false, Rtn},     {F32, I8, false, Default},
      {F32, U16, false, Rtp},     {F32, I16, false, Rtn},
      {F32, I64, false, Default}, {F32, U64, false, Default},
      {F32, I64, false, Rtz},     {F32, U64, false, Rtp},
      {F32, I64, false, Rtn},
  };
  for (const Case &C : Cases)
    check(C);
}

// The 32-bit directed-rounding sequence, its logarithm modelled.
TEST_F(ConversionValues, IntegerToFloatDirected) {
  // These directions can differ from truncation, for U32 upward and for I32 both ways. U32
  // downward cannot, so it is among the direct forms above.
  const Case Cases[] = {
      {F32, U32, false, Rtp}, {F32, I32, false, Rtp}, {F32, I32, false, Rtn}};
  for (const Case &C : Cases)
    check(C, /*ModelLogarithm=*/true);
}

TEST_F(ConversionValues, FloatToInteger) {
  // Saturating rows are compared on all inputs, NaN included, which gives 0. The others skip NaN
  // and values out of range. For I8 with Rtn, -128.5 becomes -129 and is clamped to -128.
  const Case Cases[] = {
      {I32, F32, false, Default}, {I32, F32, false, Rtz},
      {I32, F32, false, Rte},     {I32, F32, false, Rtn},
      {I32, F32, false, Rtp},     {I32, F32, true, Default},
      {U32, F32, true, Default},  {U8, F32, true, Default},
      {I8, F32, true, Rtn},       {U16, F32, true, Rtp},
      {I16, F32, true, Rte},      {U32, F32, false, Rtn},
      {I64, F32, false, Default}, {I64, F32, true, Default},
      {U64, F32, true, Rtp},      {I64, F32, false, Rtn},
  };
  for (const Case &C : Cases)
    check(C);
}

TEST_F(ConversionValues, IntegerToInteger) {
  // Covers narrowing, widening and changes of sign. An I32 of -1 becomes all ones as U64, but 0
  // when saturating; a U8 of 255 saturates to 127 as I8.
  const Case Cases[] = {
      {I32, I32, false, Default}, {I32, I32, true, Default},
      {U8, I32, true, Default},   {I8, I32, true, Default},
      {I32, U32, true, Default},  {U32, I32, true, Default},
      {I16, U32, true, Default},  {U16, I16, true, Default},
      {U8, I32, false, Default},  {I8, U8, true, Default},
      {I32, I64, false, Default}, {I32, I64, true, Default},
      {U8, U64, true, Default},   {I64, I32, false, Default},
      {U64, I32, false, Default}, {U64, I32, true, Default},
      {I64, U32, false, Default}, {I64, U64, true, Default},
      {U64, I64, true, Default},  {I64, U64, false, Default},
  };
  for (const Case &C : Cases)
    check(C);
}

} // namespace
