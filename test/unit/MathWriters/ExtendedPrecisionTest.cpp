//===- ExtendedPrecisionTest.cpp - Float pairs and exponent edits, run ----===//

#include "MathBench.h"

#include "builtins/math/ExtendedPrecision.h"

#include "gtest/gtest.h"

#include <cmath>
#include <iterator>

using namespace llvm;
using namespace LLVMIRWriter;
using namespace MathHelpers;
using mathtest::bits;
using mathtest::fromBits;

namespace {

using Args = SmallVector<var, 16>;

// Pair helpers: the high part is returned, the low part stored.
template <void (*Helper)(var &, var &, const Register &, const Register &)>
void two(Args &A) {
  // P and E are outputs of the helper. A[2] is the caller's pointer for the low part, since a
  // function returns one float.
  var P(0.0f), E(0.0f);
  Helper(P, E, A[0], A[1]);
  Inst::Store(E, A[2]);
  Inst::Return(P);
}

void productAdd(Args &A) {
  // The result is A[0] * (A[1] + A[2]): the last two arguments form a pair, as the expected value
  // in PairArithmetic shows.
  var Hi(0.0f), Lo(0.0f);
  TwoProductAdd(Hi, Lo, A[0], A[1], A[2]);
  Inst::Store(Lo, A[3]);
  Inst::Return(Hi);
}

template <void (*Helper)(var &, var &, const Register &, const Register &,
                         const Register &, const Register &)>
void four(Args &A) {
  // The output pair is the first input pair, as the callers pass it.
  var Hi = A[0], Lo = A[1];
  Helper(Hi, Lo, Hi, Lo, A[2], A[3]);
  Inst::Store(Lo, A[4]);
  Inst::Return(Hi);
}

void rescale(Args &A) {
  // PairRescale updates all three in place, so they are copied out of the arguments first and
  // stored or returned afterwards.
  var Hi = A[0], Lo = A[1], Count = A[2];
  PairRescale(Hi, Lo, Count);
  Inst::Store(Lo, A[3]);
  Inst::Store(Count, A[4]);
  Inst::Return(Hi);
}

void oddInteger(Args &A) {
  // The predicate is widened to the declared i32 with a zero extension, so true arrives as 1; a
  // sign extension would give -1.
  Inst::Return(Register(Internal::Builder().CreateZExt(
      IsOddInteger(A[0]).GetValue(), Internal::Builder().getInt32Ty())));
}
// The operand type comes from the declaration, so this one wrapper serves truncf and trunch;
// addExponent likewise serves both widths.
void truncIntegral(Args &A) { Inst::Return(TruncToIntegral(A[0])); }
void addExponent(Args &A) { Inst::Return(AddToExponent(A[0], A[1])); }

// Names act as prefixes: truncf and trunch both reach the trunc row. Since padd is a prefix of
// paddo, keep paddo ahead of it, or a lookup taking the first match would bind paddo to PairAdd.
const BuiltinWriterEntry Rows[] = {
    {"dekker", two<DekkerSplit>, 0, 0}, {"twosum", two<TwoSum>, 0, 0},
    {"tpa", productAdd, 0, 0},          {"paddo", four<PairAddOrdered>, 0, 0},
    {"padd", four<PairAdd>, 0, 0},      {"pmul", four<PairMultiply>, 0, 0},
    {"rescale", rescale, 0, 0},         {"odd", oddInteger, 0, 0},
    {"trunc", truncIntegral, 0, 0},     {"addexp", addExponent, 0, 0},
};
const BuiltinWriterTable Table{Rows, std::size(Rows)};

// The tests call the float helpers by their declared names. @uses is not run; it gives those
// declarations call sites. The half versions are reached through run_trunch and run_addexph, which
// pass halves as i16 bit patterns.
const char *Module = R"(
declare float @dekker(float, float, float*)
declare float @twosum(float, float, float*)
declare float @tpa(float, float, float, float*)
declare float @padd(float, float, float, float, float*)
declare float @paddo(float, float, float, float, float*)
declare float @pmul(float, float, float, float, float*)
declare float @rescale(float, float, i32, float*, i32*)
declare i32 @odd(float)
declare float @truncf(float)
declare half @trunch(half)
declare float @addexpf(float, i32)
declare half @addexph(half, i32)
define void @uses() {
  call float @dekker(float undef, float undef, float* undef)
  call float @twosum(float undef, float undef, float* undef)
  call float @tpa(float undef, float undef, float undef, float* undef)
  call float @padd(float undef, float undef, float undef, float undef, float* undef)
  call float @paddo(float undef, float undef, float undef, float undef, float* undef)
  call float @pmul(float undef, float undef, float undef, float undef, float* undef)
  call float @rescale(float undef, float undef, i32 undef, float* undef, i32* undef)
  call i32 @odd(float undef)
  call float @truncf(float undef)
  call float @addexpf(float undef, i32 undef)
  ret void
}
define i16 @run_trunch(i16 %b) {
  %h = bitcast i16 %b to half
  %r = call half @trunch(half %h)
  %o = bitcast half %r to i16
  ret i16 %o
}
define i16 @run_addexph(i16 %b, i32 %n) {
  %h = bitcast i16 %b to half
  %r = call half @addexph(half %h, i32 %n)
  %o = bitcast half %r to i16
  ret i16 %o
}
)";

struct Pair {
  float Hi, Lo;
};

// The same cases hold when the bodies are written under the compile's
// fast-math flags and optimised: the helpers' arithmetic carries none.
class ExtendedPrecision : public ::testing::TestWithParam<mathtest::Flags> {
protected:
  void SetUp() override {
    // GetParam supplies the flags, so a test body runs against modules written in both modes.
    W = std::make_unique<mathtest::Written>(
        Module, ArrayRef<const BuiltinWriterTable *>{&Table},
        ArrayRef<const BuiltinClassWriterTable *>{}, GetParam());
    ASSERT_EQ(W->Error, "");
  }
  Pair run2(const char *Name, float A, float B) {
    Pair P;
    // The call fills both halves of P: Hi by its return value, Lo through the pointer.
    P.Hi = W->bench().call<float(float, float, float *)>(Name, A, B, &P.Lo);
    return P;
  }
  Pair run4(const char *Name, float A, float B, float C, float D) {
    Pair P;
    P.Hi = W->bench().call<float(float, float, float, float, float *)>(
        Name, A, B, C, D, &P.Lo);
    return P;
  }
  std::unique_ptr<mathtest::Written> W;
};

TEST_P(ExtendedPrecision, DekkerSplitIsTheExactProduct) {
  // 0x3eaaaaab is one third rounded up, 11184811 * 2^-25. Three times that is 1 + 2^-25, so the
  // high part is 1 and the low part 2^-25, about 2.98e-8.
  Pair P = run2("dekker", 3.0f, fromBits(0x3eaaaaab));
  EXPECT_EQ(P.Hi, 1.0f);
  EXPECT_EQ(P.Lo, 2.98023224e-08f);
  // On random operands the pair is the product to the last bit.
  for (float A : {1.1f, -7.3e5f, 3.3e-3f, 0.999999f})
    for (float B : {9.7f, 1.0f / 3, -2.2e-7f, 12345.678f}) {
      Pair Q = run2("dekker", A, B);
      // Two 24-bit significands multiply to at most 48 bits, which a double holds exactly, so
      // equality is the right test here rather than a tolerance.
      EXPECT_EQ(double(Q.Hi) + double(Q.Lo), double(A) * double(B))
          << A << " * " << B;
    }
}

TEST_P(ExtendedPrecision, TwoSumKeepsTheErrorOnlyInOrder) {
  // 2^-30 is far below the spacing of floats at 1, so the sum rounds to 1 and the whole small
  // operand becomes the error.
  Pair P = run2("twosum", 1.0f, 0x1p-30f);
  EXPECT_EQ(P.Hi, 1.0f);
  EXPECT_EQ(P.Lo, 9.31322575e-10f);
  // With the smaller operand first, the error b - (s - a) becomes 1 - 1 = 0 because s - a rounds
  // to 1, and 2^-30 is lost. The operand of larger magnitude has to come first.
  Pair Q = run2("twosum", 0x1p-30f, 1.0f);
  EXPECT_EQ(Q.Hi, 1.0f);
  EXPECT_EQ(Q.Lo, 0.0f);
}

TEST_P(ExtendedPrecision, PairArithmetic) {
  float Lo = 0;
  float Hi = W->bench().call<float(float, float, float, float *)>(
      "tpa", 3.0f, fromBits(0x3eaaaaab), 1e-9f, &Lo);
  // The third argument contributes 3e-9. Read as 3 * x + c it would contribute 1e-9, and the
  // tolerance 2^-46, about 1.4e-14, tells the two apart.
  EXPECT_NEAR(double(Hi) + double(Lo),
              3.0 * (double(fromBits(0x3eaaaaab)) + double(1e-9f)), 0x1p-46);

  // Both additions agree when the larger high part comes first.
  Pair A = run4("padd", 1.0f, 1e-9f, 0x1p-20f, 1e-14f);
  Pair B = run4("paddo", 1.0f, 1e-9f, 0x1p-20f, 1e-14f);
  // Compared as encodings: both forms must give the same pair, not merely the same sum.
  EXPECT_EQ(bits(A.Hi), bits(B.Hi));
  EXPECT_EQ(bits(A.Lo), bits(B.Lo));
  const double Sum = 1.0 + double(1e-9f) + 0x1p-20 + double(1e-14f);
  EXPECT_NEAR(double(A.Hi) + double(A.Lo), Sum, 0x1p-46);
  // The ordered form keeps the sum when the smaller comes first.
  Pair C = run4("paddo", 0x1p-20f, 1e-14f, 1.0f, 1e-9f);
  EXPECT_NEAR(double(C.Hi) + double(C.Lo), Sum, 0x1p-46);

  // The square of 1 + 2^-12 is 1 + 2^-11 + 2^-24, and its last term does not fit in a float near
  // 1. The low part has to hold it together with the 2^-30 from the first operand's low part.
  Pair M = run4("pmul", 1.0f + 0x1p-12f, 0x1p-30f, 1.0f + 0x1p-12f, 0.0f);
  double Want = (1.0 + 0x1p-12 + 0x1p-30) * (1.0 + 0x1p-12);
  EXPECT_NEAR(double(M.Hi) + double(M.Lo), Want, 0x1p-46);
}

TEST_P(ExtendedPrecision, PairRescaleHasAsymmetricThresholds) {
  // Hi * 2^Count stays the same. 2^70 is scaled by 2^-64 and the count rises to 64; 2^-45 is
  // scaled by 2^64 and the count goes from 10 to -54. The low part takes the same factor. 2^63 and
  // 2^-39 pass through unchanged, so the upper threshold lies above 2^63 and the lower one below
  // 2^-39.
  struct Case {
    float Hi, Lo;
    int32_t Count;
    float WantHi, WantLo;
    int32_t WantCount;
  } Cases[] = {
      {0x1p70f, 0x1p40f, 0, 0x1p6f, 0x1p-24f, 64},
      {0x1p-45f, 0x1p-70f, 10, 0x1p19f, 0x1p-6f, -54},
      {0x1p63f, 1.0f, 3, 0x1p63f, 1.0f, 3},
      {0x1p-39f, 0.0f, 0, 0x1p-39f, 0.0f, 0},
  };
  for (const Case &C : Cases) {
    float Lo = 0;
    int32_t Count = 0;
    float Hi =
        W->bench().call<float(float, float, int32_t, float *, int32_t *)>(
            "rescale", C.Hi, C.Lo, C.Count, &Lo, &Count);
    EXPECT_EQ(Hi, C.WantHi) << C.Hi;
    EXPECT_EQ(Lo, C.WantLo) << C.Hi;
    EXPECT_EQ(Count, C.WantCount) << C.Hi;
  }
}

TEST_P(ExtendedPrecision, IsOddInteger) {
  // 8388609 is 2^23 + 1, whose units bit is the last bit of the significand. From 2^24 on all
  // floats are even, so 16777216 and 16777218 give 0, as do fractions, infinity and NaN.
  struct Case {
    float X;
    int Odd;
  } Cases[] = {{3.0f, 1},  {-5.0f, 1},     {8388609.0f, 1}, {1.0f, 1},
               {4.0f, 0},  {2.5f, 0},      {0.0f, 0},       {16777216.0f, 0},
               {0.5f, 0},  {INFINITY, 0},  {NAN, 0},        {16777218.0f, 0},
               {-1.0f, 1}, {8388607.0f, 1}};
  for (const Case &C : Cases)
    EXPECT_EQ(W->bench().call<int(float)>("odd", C.X), C.Odd) << C.X;
}

TEST_P(ExtendedPrecision, TruncToIntegralAndAddToExponent) {
  auto &B = W->bench();
  // Rounding is toward zero: a floor would give -3.
  EXPECT_EQ(B.call<float(float)>("truncf", -2.7f), -2.0f);
  EXPECT_EQ(B.call<float(float)>("truncf", 2.5f), 2.0f);
  EXPECT_EQ(B.call<float(float)>("truncf", 123456.9f), 123456.0f);
  EXPECT_EQ(B.call<uint16_t(uint16_t)>("run_trunch", 0xC170), 0xC000)
      << "half -2.72 truncates to -2";

  // Adding 3 to the exponent multiplies by 8, so 1.5 becomes 12; adding -3 divides by 8 and leaves
  // the sign alone.
  EXPECT_EQ(B.call<float(float, int32_t)>("addexpf", 1.5f, 3), 12.0f);
  EXPECT_EQ(B.call<float(float, int32_t)>("addexpf", -1.5f, -3), -0.1875f);
  // Out of range: the all-ones exponent with the significand of 1.5.
  EXPECT_EQ(bits(B.call<float(float, int32_t)>("addexpf", 1.5f, 200)),
            0x7FC00000u);
  // Going below the range gives the same pattern as going above it, not zero, so a caller has to
  // keep the exponent in range.
  EXPECT_EQ(bits(B.call<float(float, int32_t)>("addexpf", 1.5f, -200)),
            0x7FC00000u);
  // 0x3E00 is half 1.5. 1.5 * 2^20 exceeds the largest half, 65504, and the result is infinity,
  // unlike the NaN pattern of the float case.
  EXPECT_EQ(B.call<uint16_t(uint16_t, int32_t)>("run_addexph", 0x3E00, 20),
            0x7C00);
  // 1.5 * 4 is 6, which is 0x4600 as a half.
  EXPECT_EQ(B.call<uint16_t(uint16_t, int32_t)>("run_addexph", 0x3E00, 2),
            0x4600);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExtendedPrecision,
                         ::testing::Values(mathtest::Flags{},
                                           mathtest::relaxedO3()),
                         [](const auto &I) {
                           // The mode's name becomes the suffix of the test name, so a failure
                           // tells which flags were in force.
                           return mathtest::modeName(I.param);
                         });

} // namespace
