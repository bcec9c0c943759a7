//===- EvalTest.cpp - The emitted sequences compute the right values ------===//
//
// Each sequence is run by the evaluator over edge inputs and compared with
// the host's own conversions and arithmetic in every rounding mode.
//
//===----------------------------------------------------------------------===//

#include "HandlerFixture.h"

#include "llvm/IR/Type.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace llvm;
using namespace vxtest;

namespace {

// Runs emitted instruction sequences in the evaluator and checks the words they leave against
// results computed on the host. One fixture translates an empty kernel and calls the conversion
// emitters of G directly, which lets a test pick signs, saturation and rounding mode; the other
// translates IR text and so goes through the whole dispatch. In both, operands are poked into a
// fresh machine, run executes the records and peek reads the results. A 64-bit value travels as
// two words, the low one in component 0. The index into this table is the Mode number handed to
// the emitters.
const int HostModes[4] = {FE_TOWARDZERO, FE_TONEAREST, FE_DOWNWARD, FE_UPWARD};

// Results are compared as bit patterns, because a float comparison would take -0.0 for 0.0 and
// would never match a NaN.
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

// Converts V on the host in the given mode. The volatile copies keep the compiler from folding the
// conversion or moving it outside the two fesetround calls. The saved mode must be put back, since
// roundIn and the plain float casts further down count on round-to-nearest. For 16777217, modes 0,
// 1 and 2 give 16777216 and mode 3 gives 16777218.
template <typename T> float hostToFloat(T V, unsigned Mode) {
  int Saved = std::fegetround();
  std::fesetround(HostModes[Mode]);
  volatile T In = V;
  volatile float Out = static_cast<float>(In);
  std::fesetround(Saved);
  return Out;
}

// A float holds 24 significant bits, so these lie around the places where rounding starts or
// changes direction. 16777219 is halfway between 16777218 and 16777220 and goes to the latter,
// whose mantissa is even. 0x7FFFFFBFFFFFFFFF is one below the midpoint of 2^63 - 2^39 and 2^63, so
// nearest must go down although the discarded bits are nearly half a unit. The same list feeds the
// narrowing tests.
const uint64_t IntInputs[] = {
    0,
    1,
    uint64_t(-1),
    (1u << 24) - 1,
    (1u << 24) + 1,
    uint64_t(-int64_t((1u << 24) + 1)),
    16777219,
    (uint64_t(1) << 53) + 1,
    uint64_t(-int64_t((uint64_t(1) << 53) + 1)),
    uint64_t(std::numeric_limits<int64_t>::min()),
    uint64_t(std::numeric_limits<int64_t>::max()),
    std::numeric_limits<uint64_t>::max(),
    0x00000000FFFFFFFFull,
    0x0000000100000000ull,
    0x8000008000000000ull,
    0x0000018000000001ull,
    0x0000010000000080ull, // a tie at the mantissa's end
    0x0000010000000180ull,
    0x7FFFFFBFFFFFFFFFull,
    12345678901234567ull,
};

class Conversions : public HandlerFixture {
protected:
  // Gives the test a kernel with no instructions of its own, so that what run executes is the
  // sequence emitted afterwards through G. It has to come before the first use of G in each form.
  void empty() { translate("define void @k() {\n  ret void\n}\n"); }
};

// Emits one sequence for each pair of mode and sign, then runs it over the whole input list with a
// new machine for each input, so no register content carries over from the previous value.
TEST_F(Conversions, IntToFloatEveryMode) {
  for (unsigned Mode = 0; Mode < 4; ++Mode)
    for (bool Signed : {false, true}) {
      empty();
      VarnexOperand *Src = G->NewTempOperand(Signed ? VXFMT_S32 : VXFMT_U32, 2);
      VarnexOperand *Dst = G->NewTempOperand(VXFMT_F32, 1);
      // The emitter returns the instruction that yields the result, and the test points its Dest
      // at Dst afterwards. Without that assignment peek would read an operand the sequence never
      // wrote.
      G->EmitIntToFloatConversion(Src, Type::getFloatTy(Ctx), Signed, Signed,
                                  false, Mode)
          ->Dest = Dst;
      for (uint64_t In : IntInputs) {
        vxeval::Machine Mach;
        // Component 0 takes the low word and component 1 the high word, the layout the 64-bit
        // source is expected to have.
        poke(Mach, Src, 0, uint32_t(In));
        poke(Mach, Src, 1, uint32_t(In >> 32));
        run(Mach);
        float Want =
            Signed ? hostToFloat(int64_t(In), Mode) : hostToFloat(In, Mode);
        EXPECT_EQ(peek(Mach, Dst, 0), bitsOf(Want))
            << "mode " << Mode << (Signed ? " signed " : " unsigned ") << In
            << " gave " << floatOf(peek(Mach, Dst, 0)) << " want " << Want;
      }
    }
}

// The same emitter also narrows integers when it is given an integer type. Without saturation the
// low bits are kept; with it the value is clamped to the range of the destination first. For the
// signed 8-bit form, 16777217 gives 0x01 unsaturated and 0x7F saturated.
TEST_F(Conversions, Int64NarrowingSaturates) {
  struct {
    unsigned Bits;
    // The signs are separate because the source sign decides how the input is read and the
    // destination sign decides the limits. With a signed source and an unsigned 32-bit
    // destination, an input of -1 saturates to 0, while the unsaturated form keeps 0xFFFFFFFF.
    bool SrcSigned, DstSigned;
  } Forms[] = {{8, true, true},
               {16, false, false},
               {32, true, false},
               {32, true, true},
               {8, false, false}};
  for (const auto &F : Forms)
    for (bool Saturate : {false, true}) {
      empty();
      VarnexOperand *Src =
          G->NewTempOperand(F.SrcSigned ? VXFMT_S32 : VXFMT_U32, 2);
      VarnexOperand *Dst = G->NewTempOperand(VXFMT_U32, 1);
      G->EmitIntToFloatConversion(Src, Type::getIntNTy(Ctx, F.Bits),
                                  F.SrcSigned, F.DstSigned, Saturate, 0)
          ->Dest = Dst;
      for (uint64_t In : IntInputs) {
        vxeval::Machine Mach;
        poke(Mach, Src, 0, uint32_t(In));
        poke(Mach, Src, 1, uint32_t(In >> 32));
        run(Mach);
        // Want is cut to the width of the destination, and so is the peeked word below. The bits
        // above that width are therefore not checked. The separate case for 64 avoids a shift by
        // the full width of the type, which is undefined.
        uint64_t Mask = F.Bits == 64 ? ~0ull : (1ull << F.Bits) - 1;
        uint64_t Want = In & Mask;
        if (Saturate) {
          // 128 bits hold both the lowest int64_t and the highest uint64_t, so one signed clamp
          // serves each combination of signs. An all-ones input read as unsigned is 2^64 - 1 here
          // and clamps to 255 for 8 bits, where a 64-bit signed value would have read it as -1.
          __int128 V = F.SrcSigned ? __int128(int64_t(In)) : __int128(In);
          __int128 Lo = F.DstSigned ? -(__int128(1) << (F.Bits - 1)) : 0;
          __int128 Hi = F.DstSigned ? (__int128(1) << (F.Bits - 1)) - 1
                                    : (__int128(1) << F.Bits) - 1;
          V = V < Lo ? Lo : V > Hi ? Hi : V;
          Want = uint64_t(V) & Mask;
        }
        EXPECT_EQ(peek(Mach, Dst, 0) & Mask, Want)
            << F.Bits << " bits, saturate " << Saturate << ", input " << In;
      }
    }
}

// Many of these sit right at a limit: 2147483520 and 4294967040 are the largest floats below 2^31
// and 2^32. 0.49999997 must round to 0 in the nearest mode, while adding 0.5 in float arithmetic
// would already reach 1. 2.7670116e19 is 2^64 + 2^63, so its low 64 bits are not zero and show
// whether an overflowing result wraps.
const float FloatInputs[] = {
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    1.5f,
    -1.5f,
    2.5f,
    -2.5f,
    0.49999997f,
    16777215.0f,
    16777216.0f,
    16777218.0f,
    -16777218.0f,
    2147483520.0f,
    2147483648.0f,
    -2147483648.0f,
    4294967040.0f,
    4294967296.0f,
    9007199254740992.0f,
    9.2233715e18f,
    9223372036854775808.0f,
    -9223372036854775808.0f,
    18446742974197923840.0f,
    18446744073709551616.0f,
    2.7670116e19f,
    1.0e30f,
    -1.0e30f,
    1.0e-45f,
    -1.0e-45f,
    1.17549435e-38f,
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::quiet_NaN(),
};

// Rounds to a whole number in the numbering of HostModes. Widening to double is exact, so no
// second rounding creeps in. Case 1 relies on the host being in its default mode, where nearbyint
// takes ties to even: 2.5 gives 2 and 1.5 gives 2. For -2.5, floor gives -3 and ceil gives -2.
double roundIn(float F, unsigned Mode) {
  switch (Mode) {
  case 0:
    return std::trunc(double(F));
  case 1:
    return std::nearbyint(double(F));
  case 2:
    return std::floor(double(F));
  default:
    return std::ceil(double(F));
  }
}

// The host's answer, or what the documented semantics give where C leaves
// the result undefined.
uint64_t expectedFloatToInt64(float F, bool Signed, bool Saturate,
                              unsigned Mode) {
  // This has to come first. Comparisons with NaN are false, so a saturating conversion would
  // otherwise fall through the range tests and come out as the maximum.
  if (std::isnan(F))
    return 0;
  // The range is tested on the rounded value, so the mode has already done its work. -1.0e-45
  // becomes -1 in mode 2 and -0.0 in mode 3.
  double R = roundIn(F, Mode);
  if (Signed) {
    // The upper bound is exclusive because 2^63 does not fit in int64_t and 2^63 - 1 has no exact
    // double. Outside these bounds the cast would be undefined in C++.
    if (R >= -9223372036854775808.0 && R < 9223372036854775808.0)
      return uint64_t(int64_t(R));
    if (Saturate)
      return R < 0 ? uint64_t(std::numeric_limits<int64_t>::min())
                   : uint64_t(std::numeric_limits<int64_t>::max());
    // Infinity must be caught before the 128-bit cast, which is defined for finite values alone.
    // Any finite float is below 2^128 in magnitude, so the cast itself cannot overflow.
    if (std::isinf(R))
      return 0;
    // An unsaturated overflow keeps the low 64 bits of the two's complement value. They are taken
    // from the magnitude and then negated modulo 2^64, because a negative double cannot be cast to
    // an unsigned type. 2^64 + 2^63 gives 0x8000000000000000.
    unsigned __int128 M = static_cast<unsigned __int128>(std::fabs(R));
    uint64_t Low = uint64_t(M);
    return R < 0 ? uint64_t(0) - Low : Low;
  }
  // A negative value gives 0 for an unsigned destination whether or not the form saturates, and
  // minus infinity ends here too. -0.0 is not less than 0 and reaches 0 through the cast below.
  if (R < 0)
    return 0;
  if (R < 18446744073709551616.0)
    return uint64_t(R);
  // From here the value is at least 2^64. Saturation gives all ones, infinity included; without it
  // infinity gives 0 and a finite value keeps its low 64 bits, so 2^64 itself gives 0.
  if (Saturate)
    return std::numeric_limits<uint64_t>::max();
  if (std::isinf(R))
    return 0;
  return uint64_t(static_cast<unsigned __int128>(R));
}

// Covers the sixteen combinations of mode, sign and saturation. Unlike the integer conversion,
// this emitter takes its destination as an argument and writes both words of it.
TEST_F(Conversions, FloatToInt64EveryMode) {
  for (unsigned Mode = 0; Mode < 4; ++Mode)
    for (bool Signed : {false, true})
      for (bool Saturate : {false, true}) {
        empty();
        VarnexOperand *Src = G->NewTempOperand(VXFMT_F32, 1);
        VarnexOperand *Dst =
            G->NewTempOperand(Signed ? VXFMT_S32 : VXFMT_U32, 2);
        G->EmitFloatToInt64Conversion(Src, Dst, Signed, Saturate, Mode);
        for (float In : FloatInputs) {
          vxeval::Machine Mach;
          poke(Mach, Src, 0, bitsOf(In));
          run(Mach);
          // The high word is widened before the shift, since shifting a 32-bit value by 32 is
          // undefined.
          uint64_t Got = peek(Mach, Dst, 0) | uint64_t(peek(Mach, Dst, 1))
                                                  << 32;
          // The exact result is tried first. For 1.0e-45 in mode 3 that is 1, and the flushed
          // operand gives 0, so either passes. 1.17549435e-38 is the smallest normal float and
          // gets no such allowance.
          uint64_t Want = expectedFloatToInt64(In, Signed, Saturate, Mode);
          // The target flushes a subnormal operand: the result for its
          // signed zero counts too.
          if (Got != Want && std::fpclassify(In) == FP_SUBNORMAL)
            Want = expectedFloatToInt64(std::copysign(0.0f, In), Signed,
                                        Saturate, Mode);
          EXPECT_EQ(Got, Want)
              << "mode " << Mode << (Signed ? " signed" : " unsigned")
              << (Saturate ? " sat " : " ") << In;
          // The caller's operand is left as it was.
          EXPECT_EQ(peek(Mach, Src, 0), bitsOf(In));
        }
      }
}

// Widens one word to two. For 0xFFFFFFFF the signed form must give all ones in both words and the
// unsigned form a zero high word.
TEST_F(Conversions, Int64FromWord) {
  const uint32_t Inputs[] = {0, 1, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu};
  // AddForm selects another sequence for the same conversion and so plays no part in the expected
  // value: both forms must agree.
  struct {
    bool Signed, AddForm, Saturate;
  } Forms[] = {{true, false, false},
               {true, true, false},
               {false, false, false},
               {false, true, false},
               {true, false, true}};
  for (const auto &F : Forms) {
    empty();
    VarnexOperand *Src = G->NewTempOperand(F.Signed ? VXFMT_S32 : VXFMT_U32, 1);
    VarnexOperand *Dst = G->NewTempOperand(F.Signed ? VXFMT_S32 : VXFMT_U32, 2);
    G->EmitInt64Conversion(Src, F.Signed, Dst, F.AddForm, F.Saturate);
    for (uint32_t In : Inputs) {
      vxeval::Machine Mach;
      poke(Mach, Src, 0, In);
      run(Mach);
      uint64_t Got = peek(Mach, Dst, 0) | uint64_t(peek(Mach, Dst, 1)) << 32;
      // The cast through int32_t is what spreads the sign. Saturate then turns a negative value
      // into 0, so 0x80000000 gives 0 in the last form and 0xFFFFFFFF80000000 in the first.
      int64_t Wide = F.Signed ? int64_t(int32_t(In)) : int64_t(In);
      if (F.Saturate && Wide < 0)
        Wide = 0;
      EXPECT_EQ(Got, uint64_t(Wide)) << In;
    }
  }
}

//===----------------------------------------------------------------------===//
// Whole instructions through the dispatch
//===----------------------------------------------------------------------===//

class Instructions : public HandlerFixture {
protected:
  // Runs the program with the given argument words and returns the
  // components of the named result.
  std::vector<uint32_t> eval(const std::vector<std::vector<uint32_t>> &Args,
                             StringRef Result) {
    // Each call starts with a new machine, so one translated kernel can be evaluated for many
    // argument sets without one affecting the next.
    vxeval::Machine Mach;
    for (unsigned A = 0; A < Args.size(); ++A) {
      // Arguments are matched by position: Args[A] holds the words of argument A, in component
      // order.
      VarnexOperand *Op = G->GetValueOperand(arg(A));
      for (unsigned K = 0; K < Args[A].size(); ++K)
        poke(Mach, Op, K, Args[A][K]);
    }
    run(Mach);
    VarnexOperand *R = G->FindValueOperand(inst(Result));
    std::vector<uint32_t> Out;
    // A result that never got an operand is recorded as a test failure, and the caller receives an
    // empty vector.
    if (!R) {
      ADD_FAILURE() << "no operand for " << Result.str();
      return Out;
    }
    for (unsigned K = 0; K < R->ComponentCount; ++K)
      Out.push_back(peek(Mach, R, K));
    return Out;
  }
  static std::vector<uint32_t> words(uint64_t V) {
    return {uint32_t(V), uint32_t(V >> 32)};
  }
  // Reverses words. A vector of fewer than two words gives 0 and is not indexed, which covers the
  // empty result eval returns after a failure.
  static uint64_t join(const std::vector<uint32_t> &W) {
    return W.size() < 2 ? 0 : W[0] | uint64_t(W[1]) << 32;
  }
};

// The tests pair each value with each other one, so word boundaries are crossed in both
// directions: 0xFFFFFFFF + 1 needs a carry into the high word and 0x100000000 - 1 a borrow from
// it.
const uint64_t Int64Values[] = {0,
                                1,
                                uint64_t(-1),
                                7,
                                uint64_t(-7),
                                0x100000000ull,
                                0xFFFFFFFFull,
                                uint64_t(std::numeric_limits<int64_t>::min()),
                                uint64_t(std::numeric_limits<int64_t>::max()),
                                std::numeric_limits<uint64_t>::max() - 5,
                                0x123456789ABCDEFull};

// Translates one kernel per operator and evaluates it for the pairs of values. The expected value
// comes from unsigned host arithmetic, which wraps modulo 2^64 as the IR operators do.
TEST_F(Instructions, Int64BinaryOperators) {
  const char *Ops[] = {"add",  "sub",  "mul",  "and",  "or",   "xor", "shl",
                       "lshr", "ashr", "udiv", "sdiv", "urem", "srem"};
  for (const char *Op : Ops) {
    std::string IR = std::string("define void @k(i64 %x, i64 %y) {\n  %r = ") +
                     Op + " i64 %x, %y\n  ret void\n}\n";
    translate(IR);
    for (uint64_t X : Int64Values)
      for (uint64_t Y : Int64Values) {
        std::string Name = Op;
        bool Shift = Name == "shl" || Name == "lshr" || Name == "ashr";
        // A shift by 64 or more has no defined result in the IR or on the host, so the count is
        // reduced first, and the reduced count is also what the kernel receives. A Y of all ones
        // becomes 63.
        uint64_t Count = Y & 63;
        bool Div = Name.find("div") != std::string::npos ||
                   Name.find("rem") != std::string::npos;
        // The first letter tells sdiv and srem from udiv and urem. Leaving out these divisors also
        // protects the host, whose own division below would be undefined for zero and for the
        // lowest value divided by -1.
        if (Div && (Y == 0 || (Name[0] == 's' && int64_t(Y) == -1)))
          continue; // undefined in the IR
        uint64_t YArg = Shift ? Count : Y;
        uint64_t Want;
        // Signed operators go through int64_t and the others stay unsigned. With X = -7 and Y =
        // 0x100000000, sdiv gives 0 and srem -7, while udiv gives 0xFFFFFFFF and urem 0xFFFFFFF9.
        if (Name == "add")
          Want = X + Y;
        else if (Name == "sub")
          Want = X - Y;
        else if (Name == "mul")
          Want = uint64_t((unsigned __int128)X * Y);
        else if (Name == "and")
          Want = X & Y;
        else if (Name == "or")
          Want = X | Y;
        else if (Name == "xor")
          Want = X ^ Y;
        else if (Name == "shl")
          Want = X << Count;
        else if (Name == "lshr")
          Want = X >> Count;
        else if (Name == "ashr")
          Want = uint64_t(int64_t(X) >> Count);
        else if (Name == "udiv")
          Want = X / Y;
        else if (Name == "sdiv")
          Want = uint64_t(int64_t(X) / int64_t(Y));
        else if (Name == "urem")
          Want = X % Y;
        else
          Want = uint64_t(int64_t(X) % int64_t(Y));
        EXPECT_EQ(join(eval({words(X), words(YArg)}, "r")), Want)
            << Op << " " << X << ", " << YArg;
      }
  }
}

// The i1 is extended to i32 inside the kernel, so the test sees exactly 0 or 1 however the compare
// represents true.
TEST_F(Instructions, Int64ComparesEveryPredicate) {
  const char *Preds[] = {"eq",  "ne",  "ult", "ule", "ugt",
                         "uge", "slt", "sle", "sgt", "sge"};
  for (const char *P : Preds) {
    std::string IR = std::string("define void @k(i64 %x, i64 %y) {\n  %c = "
                                 "icmp ") +
                     P +
                     " i64 %x, %y\n  %r = zext i1 %c to i32\n  ret void\n}\n";
    translate(IR);
    for (uint64_t X : Int64Values)
      for (uint64_t Y : Int64Values) {
        std::string N = P;
        // The same bits read as signed. For X = -1 and Y = 1, slt holds and ult does not, which
        // shows a predicate that takes the wrong sign.
        int64_t SX = int64_t(X), SY = int64_t(Y);
        bool Want = N == "eq"    ? X == Y
                    : N == "ne"  ? X != Y
                    : N == "ult" ? X < Y
                    : N == "ule" ? X <= Y
                    : N == "ugt" ? X > Y
                    : N == "uge" ? X >= Y
                    : N == "slt" ? SX < SY
                    : N == "sle" ? SX <= SY
                    : N == "sgt" ? SX > SY
                                 : SX >= SY;
        EXPECT_EQ(eval({words(X), words(Y)}, "r")[0], Want ? 1u : 0u)
            << P << " " << X << ", " << Y;
      }
  }
}

// Checks the fourteen predicates over pairs that include NaN, infinity and both zeros; 0.0 and
// -0.0 must compare equal.
TEST_F(Instructions, FloatComparesEveryPredicate) {
  const char *Preds[] = {"oeq", "one", "olt", "ole", "ogt", "oge", "ord",
                         "ueq", "une", "ult", "ule", "ugt", "uge", "uno"};
  const float Values[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -2.5f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()};
  for (const char *P : Preds) {
    std::string IR =
        std::string("define void @k(float %x, float %y) {\n  %c = fcmp ") + P +
        " float %x, %y\n  %r = zext i1 %c to i32\n  ret void\n}\n";
    translate(IR);
    for (float X : Values)
      for (float Y : Values) {
        std::string N = P;
        bool Unordered = std::isnan(X) || std::isnan(Y);
        bool Want;
        // ord and uno are settled first because they have no relation after the first letter, and
        // cutting that letter off would send them into the last branch below.
        if (N == "ord")
          Want = !Unordered;
        else if (N == "uno")
          Want = Unordered;
        else {
          std::string Base = N.substr(1);
          // Each relation is written so that it is false when an operand is NaN. That is why ne is
          // spelled as less or greater: the host's != would be true for NaN. The first letter then
          // decides: u adds the unordered case and o excludes it.
          bool R = Base == "eq"   ? X == Y
                   : Base == "ne" ? (X < Y || X > Y)
                   : Base == "lt" ? X < Y
                   : Base == "le" ? X <= Y
                   : Base == "gt" ? X > Y
                                  : X >= Y;
          Want = N[0] == 'u' ? (Unordered || R) : (!Unordered && R);
        }
        EXPECT_EQ(eval({{bitsOf(X)}, {bitsOf(Y)}}, "r")[0], Want ? 1u : 0u)
            << P << " " << X << ", " << Y;
      }
  }
}

TEST_F(Instructions, IntToFloatRoundsToNearestEven) {
  translate("define void @k(i32 %a, i32 %b, i64 %x, i64 %y) {\n"
            "  %s = sitofp i32 %a to float\n"
            "  %u = uitofp i32 %b to float\n"
            "  %s64 = sitofp i64 %x to float\n"
            "  %u64 = uitofp i64 %y to float\n"
            "  ret void\n}\n");
  for (uint64_t In : IntInputs) {
    // All four arguments come from one input. The 32-bit ones take its low word, so 0x100000000 is
    // 0 for them and 2^32 for the 64-bit conversions.
    auto Args = std::vector<std::vector<uint32_t>>{
        {uint32_t(In)}, {uint32_t(In)}, words(In), words(In)};
    EXPECT_EQ(eval(Args, "s")[0], bitsOf(float(int32_t(In)))) << In;
    EXPECT_EQ(eval(Args, "u")[0], bitsOf(float(uint32_t(In)))) << In;
    EXPECT_EQ(eval(Args, "s64")[0], bitsOf(float(int64_t(In)))) << In;
    EXPECT_EQ(eval(Args, "u64")[0], bitsOf(float(In))) << In;
  }
  // A fixed expectation that does not depend on the host's conversion: the tie between 16777218
  // and 16777220 goes to the even mantissa.
  EXPECT_EQ(floatOf(eval({{16777219}, {0}, words(0), words(0)}, "s")[0]),
            16777220.0f);
}

// The option must not turn truncation into rounding. 2.7, 2.5 and 3.5 must give 2, 2 and 3, where
// rounding to nearest would give 3, 2 and 4.
TEST_F(Instructions, FloatToIntTruncatesUnderFastMath) {
  TargetOptions Options;
  Options.UnsafeFPMath = true;
  translate("define void @k(float %f) {\n"
            "  %u = fptoui float %f to i32\n"
            "  %s = fptosi float %f to i32\n"
            "  %u64 = fptoui float %f to i64\n"
            "  %s64 = fptosi float %f to i64\n"
            "  ret void\n}\n",
            false, &Options);
  const float Inputs[] = {0.0f,          2.7f,          2.5f,
                          3.5f,          1.0e-45f,      16777215.0f,
                          2147483520.0f, 4294967040.0f, 1.0e18f};
  for (float F : Inputs) {
    // A result is checked where the value fits its type, because the conversion is undefined
    // otherwise, in the IR and on the host. 4294967040 skips the signed word, and 1.0e18 skips
    // both words but fits in 64 bits.
    if (F < 2147483648.0f) {
      EXPECT_EQ(eval({{bitsOf(F)}}, "s")[0], uint32_t(int32_t(F))) << F;
    }
    if (F < 4294967296.0f) {
      EXPECT_EQ(eval({{bitsOf(F)}}, "u")[0], uint32_t(F)) << F;
    }
    EXPECT_EQ(join(eval({{bitsOf(F)}}, "u64")), uint64_t(F)) << F;
    EXPECT_EQ(join(eval({{bitsOf(F)}}, "s64")), uint64_t(int64_t(F))) << F;
    EXPECT_EQ(join(eval({{bitsOf(-F)}}, "s64")), uint64_t(int64_t(-F))) << F;
  }
}

TEST_F(Instructions, IntegerExtensionsAndTruncation) {
  translate("define void @k(i32 %a, i8 %c, i1 %t, i64 %x) {\n"
            "  %s = sext i32 %a to i64\n"
            "  %z = zext i32 %a to i64\n"
            "  %sc = sext i8 %c to i64\n"
            "  %st = sext i1 %t to i64\n"
            "  %zt = zext i1 %t to i64\n"
            "  %tr = trunc i64 %x to i32\n"
            "  %t8 = trunc i32 %a to i8\n"
            "  %w = zext i8 %t8 to i32\n"
            "  ret void\n}\n");
  const uint32_t Words[] = {0,           1,           0x7F,       0x80,
                            0xFFFFFFFFu, 0x80000000u, 0x12345678u};
  for (uint32_t A : Words) {
    // Puts the same word in both halves, so X is 0x1234567812345678 for A = 0x12345678 and the
    // truncation must return A.
    uint64_t X = uint64_t(A) * 0x100000001ull;
    // The i8 argument is passed as a whole word with its sign spread: 0x80 goes in as 0xFFFFFF80.
    // The i1 is passed as 0 or 1.
    auto Args = std::vector<std::vector<uint32_t>>{
        {A}, {uint32_t(int32_t(int8_t(A)))}, {A & 1}, words(X)};
    EXPECT_EQ(join(eval(Args, "s")), uint64_t(int64_t(int32_t(A))));
    EXPECT_EQ(join(eval(Args, "z")), uint64_t(A));
    EXPECT_EQ(join(eval(Args, "sc")), uint64_t(int64_t(int8_t(A))));
    // An i1 of true is -1 when sign-extended and 1 when zero-extended, so the two results differ
    // in 63 bits.
    EXPECT_EQ(join(eval(Args, "st")), (A & 1) ? ~0ull : 0);
    EXPECT_EQ(join(eval(Args, "zt")), uint64_t(A & 1));
    EXPECT_EQ(eval(Args, "tr")[0], uint32_t(X));
    // Truncating to i8 and extending again must clear what lay above the byte: 0x12345678 gives
    // 0x78.
    EXPECT_EQ(eval(Args, "w")[0], A & 0xFF);
  }
}

TEST_F(Instructions, PointerDifferenceIsElementDistance) {
  translate("define void @k(i32 %i, i32 %j) {\n"
            "  %arr = alloca [16 x i32]\n"
            "  %p = getelementptr [16 x i32], [16 x i32]* %arr, i32 0, i32 %i\n"
            "  %q = getelementptr [16 x i32], [16 x i32]* %arr, i32 0, i32 %j\n"
            "  %pi = ptrtoint i32* %p to i64\n"
            "  %qi = ptrtoint i32* %q to i64\n"
            "  %d = sub i64 %pi, %qi\n"
            "  %n = sdiv exact i64 %d, 4\n"
            "  ret void\n}\n");
  // The pointers are 36 and 8 bytes into the array, so the difference of 28 divided by the element
  // size of 4 is 7. The second check has a negative difference, -16, which must stay signed across
  // both words. The third fixes the array at offset 0: index 3 is byte 12.
  EXPECT_EQ(join(eval({{9}, {2}}, "n")), 7u);
  EXPECT_EQ(join(eval({{1}, {5}}, "n")), uint64_t(-4));
  EXPECT_EQ(join(eval({{3}, {0}}, "pi")), 12u);
}

//===----------------------------------------------------------------------===//
// Memory
//===----------------------------------------------------------------------===//

TEST_F(Instructions, NarrowStoresKeepTheirNeighbours) {
  translate("define void @k(i8 addrspace(1)* %pc, i16 addrspace(1)* %ph,\n"
            "    <2 x i8> addrspace(1)* %p2, <4 x i8> addrspace(1)* %p4,\n"
            "    <4 x i16> addrspace(1)* %p8, i8 %c, i16 %h) {\n"
            "  store i8 %c, i8 addrspace(1)* %pc\n"
            "  store i16 %h, i16 addrspace(1)* %ph\n"
            "  %v2a = insertelement <2 x i8> undef, i8 1, i32 0\n"
            "  %v2 = insertelement <2 x i8> %v2a, i8 %c, i32 1\n"
            "  store <2 x i8> %v2, <2 x i8> addrspace(1)* %p2\n"
            "  %v4a = insertelement <4 x i8> undef, i8 1, i32 0\n"
            "  %v4b = insertelement <4 x i8> %v4a, i8 2, i32 1\n"
            "  %v4c = insertelement <4 x i8> %v4b, i8 %c, i32 2\n"
            "  %v4 = insertelement <4 x i8> %v4c, i8 4, i32 3\n"
            "  store <4 x i8> %v4, <4 x i8> addrspace(1)* %p4\n"
            "  %v8a = insertelement <4 x i16> undef, i16 1, i32 0\n"
            "  %v8b = insertelement <4 x i16> %v8a, i16 2, i32 1\n"
            "  %v8c = insertelement <4 x i16> %v8b, i16 3, i32 2\n"
            "  %v8 = insertelement <4 x i16> %v8c, i16 %h, i32 3\n"
            "  store <4 x i16> %v8, <4 x i16> addrspace(1)* %p8\n"
            "  %l4 = load <4 x i8>, <4 x i8> addrspace(1)* %p4\n"
            "  %l8 = load <4 x i16>, <4 x i16> addrspace(1)* %p8\n"
            "  ret void\n}\n");
  vxeval::Machine Mach;
  const uint64_t Bases[] = {0x100, 0x200, 0x300, 0x400, 0x500};
  // Each pointer argument is two words. The bases fit in the low one, so the high one is set to 0.
  for (unsigned A = 0; A < 5; ++A) {
    VarnexOperand *Op = G->GetValueOperand(arg(A));
    poke(Mach, Op, 0, uint32_t(Bases[A]));
    poke(Mach, Op, 1, 0);
  }
  // The narrow arguments are poked sign-extended, as 0xFFFFFFAB and 0xFFFFBEEF, so a store that
  // wrote more than its own width would put 0xFF into the neighbouring bytes.
  poke(Mach, G->GetValueOperand(arg(5)), 0, uint32_t(int32_t(int8_t(0xAB))));
  poke(Mach, G->GetValueOperand(arg(6)), 0, uint32_t(int32_t(int16_t(0xBEEF))));
  // Fills twelve bytes from two below each base before the run. The widest store covers eight
  // bytes, so at least two marker bytes remain on either side of it.
  for (uint64_t B : Bases)
    for (unsigned K = 0; K < 12; ++K)
      Mach.storeByte(B - 2 + K, 0x5A);
  run(Mach);

  // Reads from two bytes below the base, so the first two entries, and the last ones, are markers
  // that must still be 0x5A. Halfwords show their low byte first: 0xBEEF reads as 0xEF, 0xBE.
  auto Bytes = [&](uint64_t Base, unsigned N) {
    std::vector<unsigned> Out;
    for (unsigned K = 0; K < N; ++K)
      Out.push_back(Mach.loadByte(Base - 2 + K));
    return Out;
  };
  using V = std::vector<unsigned>;
  EXPECT_EQ(Bytes(0x100, 6), (V{0x5A, 0x5A, 0xAB, 0x5A, 0x5A, 0x5A}));
  EXPECT_EQ(Bytes(0x200, 6), (V{0x5A, 0x5A, 0xEF, 0xBE, 0x5A, 0x5A}));
  EXPECT_EQ(Bytes(0x300, 6), (V{0x5A, 0x5A, 0x01, 0xAB, 0x5A, 0x5A}));
  EXPECT_EQ(Bytes(0x400, 8), (V{0x5A, 0x5A, 1, 2, 0xAB, 4, 0x5A, 0x5A}));
  EXPECT_EQ(Bytes(0x500, 12),
            (V{0x5A, 0x5A, 1, 0, 2, 0, 3, 0, 0xEF, 0xBE, 0x5A, 0x5A}));

  VarnexOperand *L4 = G->FindValueOperand(inst("l4"));
  VarnexOperand *L8 = G->FindValueOperand(inst("l8"));
  ASSERT_TRUE(L4 && L8);
  // The loads come after the stores in the kernel and read back what those wrote. Bytes must
  // arrive zero-filled, while the 16-bit lanes are compared on their low half and the rest of the
  // component is left open.
  EXPECT_EQ(peek(Mach, L4, 2), 0xABu);
  EXPECT_EQ(peek(Mach, L4, 3), 4u);
  EXPECT_EQ(peek(Mach, L8, 0) & 0xFFFF, 1u);
  EXPECT_EQ(peek(Mach, L8, 3) & 0xFFFF, 0xBEEFu);
}

TEST_F(Instructions, Float3RoundTrip) {
  translate("define void @k(<3 x float> addrspace(1)* %p,\n"
            "    <3 x float> addrspace(1)* %q) {\n"
            "  %l = load <3 x float>, <3 x float> addrspace(1)* %p\n"
            "  store <3 x float> %l, <3 x float> addrspace(1)* %q\n"
            "  ret void\n}\n");
  vxeval::Machine Mach;
  poke(Mach, G->GetValueOperand(arg(0)), 0, 0x100);
  poke(Mach, G->GetValueOperand(arg(0)), 1, 0);
  poke(Mach, G->GetValueOperand(arg(1)), 0, 0x200);
  poke(Mach, G->GetValueOperand(arg(1)), 1, 0);
  // Four words are written though the vector has three lanes. If the fourth were copied as well,
  // the marker at 0x20C would turn into 4.0.
  for (unsigned K = 0; K < 4; ++K)
    Mach.storeWord(0x100 + 4 * K, bitsOf(float(K + 1)));
  Mach.storeWord(0x20C, 0xCAFEF00Du);
  run(Mach);
  for (unsigned K = 0; K < 3; ++K)
    EXPECT_EQ(Mach.loadWord(0x200 + 4 * K), bitsOf(float(K + 1)));
  EXPECT_EQ(Mach.loadWord(0x20C), 0xCAFEF00Du); // the padding is not written
}

TEST_F(Instructions, StructsFollowTheirMemoryLayout) {
  translate("%S = type { i8, i64, float }\n"
            "define void @k(%S addrspace(1)* %p, %S addrspace(1)* %q) {\n"
            "  %v = load %S, %S addrspace(1)* %p\n"
            "  store %S %v, %S addrspace(1)* %q\n"
            "  ret void\n}\n");
  vxeval::Machine Mach;
  poke(Mach, G->GetValueOperand(arg(0)), 0, 0x100);
  poke(Mach, G->GetValueOperand(arg(0)), 1, 0);
  poke(Mach, G->GetValueOperand(arg(1)), 0, 0x200);
  poke(Mach, G->GetValueOperand(arg(1)), 1, 0);
  // i8 at 0, i64 at 8, float at 16: components 0, 1 and 2, 3.
  Mach.storeByte(0x100, 0x7E);
  // The i64 is stored low word first and must appear in that order in components 1 and 2. The
  // seven bytes between the i8 and the i64 are padding and take no component.
  Mach.storeWord(0x108, 0x89ABCDEFu);
  Mach.storeWord(0x10C, 0x01234567u);
  Mach.storeWord(0x110, bitsOf(2.5f));
  run(Mach);
  VarnexOperand *V = G->FindValueOperand(inst("v"));
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(peek(Mach, V, 0), 0x7Eu);
  EXPECT_EQ(peek(Mach, V, 1), 0x89ABCDEFu);
  EXPECT_EQ(peek(Mach, V, 2), 0x01234567u);
  EXPECT_EQ(peek(Mach, V, 3), bitsOf(2.5f));
  EXPECT_EQ(Mach.loadByte(0x200), 0x7Eu);
  EXPECT_EQ(Mach.loadWord(0x208), 0x89ABCDEFu);
  EXPECT_EQ(Mach.loadWord(0x20C), 0x01234567u);
  EXPECT_EQ(Mach.loadWord(0x210), bitsOf(2.5f));
}

// A lane named at run time, read and written: every lane, the last
// included, for 32-bit lanes and for 64-bit lanes of two words.
TEST_F(Instructions, VariableLanesReachEveryLane) {
  // The two-lane vector is indexed with Lane % 2, so each of its lanes is visited twice during the
  // four rounds.
  for (unsigned Lane = 0; Lane < 4; ++Lane) {
    translate("define void @k(<4 x i32> %v, i32 %i, i32 %e, <2 x i64> %w, "
              "i32 %j, i64 %f) {\n"
              "  %x = extractelement <4 x i32> %v, i32 %i\n"
              "  %y = insertelement <4 x i32> %v, i32 %e, i32 %i\n"
              "  %xw = extractelement <2 x i64> %w, i32 %j\n"
              "  %yw = insertelement <2 x i64> %w, i64 %f, i32 %j\n"
              "  ret void\n}\n");
    vxeval::Machine Mach;
    // Each word carries its own position, so a wrong result shows which component was read
    // instead. The <2 x i64> argument also has four components, two for each lane.
    for (unsigned K = 0; K < 4; ++K) {
      poke(Mach, G->GetValueOperand(arg(0)), K, 0x100 + K);
      poke(Mach, G->GetValueOperand(arg(3)), K, 0x200 + K);
    }
    poke(Mach, G->GetValueOperand(arg(1)), 0, Lane);
    poke(Mach, G->GetValueOperand(arg(2)), 0, 0xE0);
    poke(Mach, G->GetValueOperand(arg(4)), 0, Lane % 2);
    poke(Mach, G->GetValueOperand(arg(5)), 0, 0xF0);
    poke(Mach, G->GetValueOperand(arg(5)), 1, 0xF1);
    run(Mach);
    auto Value = [&](const char *Name) {
      VarnexOperand *Op = G->FindValueOperand(inst(Name));
      EXPECT_NE(Op, nullptr) << Name;
      return Op;
    };
    EXPECT_EQ(peek(Mach, Value("x"), 0), 0x100 + Lane) << "lane " << Lane;
    // The insertion must replace the named lane and leave the other three with the values of the
    // argument.
    for (unsigned K = 0; K < 4; ++K)
      EXPECT_EQ(peek(Mach, Value("y"), K), K == Lane ? 0xE0 : 0x100 + K)
          << "lane " << Lane << ", component " << K;
    // A 64-bit lane begins at component 2 * Wide. For lane 1 the extract must give 0x202 and
    // 0x203, and the insert must leave 0x200, 0x201, 0xF0, 0xF1.
    unsigned Wide = Lane % 2;
    for (unsigned W = 0; W < 2; ++W)
      EXPECT_EQ(peek(Mach, Value("xw"), W), 0x200 + 2 * Wide + W)
          << "lane " << Wide << ", word " << W;
    for (unsigned K = 0; K < 4; ++K)
      EXPECT_EQ(peek(Mach, Value("yw"), K),
                K / 2 == Wide ? 0xF0 + K % 2 : 0x200 + K)
          << "lane " << Wide << ", component " << K;
  }
}

} // namespace
