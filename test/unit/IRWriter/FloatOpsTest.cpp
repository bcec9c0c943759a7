//===- FloatOpsTest.cpp - Encoding tests, precise ops, rounding calls -----===//

#include "WriterHarness.h"

#include "LLVMIRWriter.h"
#include "platform/kvt/VxFastMath.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Transforms/IPO/PassManagerBuilder.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using namespace llvm;
using namespace LLVMIRWriter;
using Internal::Builder;
using Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

// One word per value: bit 0 ExpZero, 1 IsFinite, 2 IsInfinite, 3 SignBit,
// 4 IsNaN, 5 Lsb, bits 8 to 15 Exponent.
void classify(Args &A) {
  Register X = A[0];
  IRBuilder<> &B = Builder();
  Register Parts[] = {Inst::ExpZero(X), Inst::IsFinite(X), Inst::IsInfinite(X),
                      Inst::SignBit(X), Inst::IsNaN(X),    Inst::Lsb(X)};
  // The exponent comes back as i8, so it must be widened before the shift; shifting an i8 by 8 has
  // no defined result.
  Value *W = B.CreateShl(B.CreateZExt(Inst::Exponent(X).GetValue(),
                                      B.getInt32Ty()),
                         8);
  for (unsigned I = 0; I < 6; ++I) {
    // These expectations run while the body is being written, once for a declaration that classify
    // fills, not once for a tested value.
    EXPECT_TRUE(Parts[I].GetType()->isIntegerTy(1)) << I;
    W = B.CreateOr(W, B.CreateShl(B.CreateZExt(Parts[I].GetValue(),
                                               B.getInt32Ty()),
                                  I));
  }
  EXPECT_TRUE(Inst::Exponent(X).GetType()->isIntegerTy(8));
  Inst::Return(Register(W));
}

void mantissa(Args &A) { Inst::Return(Inst::Mantissa(A[0])); }

// One row serves the i8, i32 and i64 declarations, because the position of the sign follows from
// the operand's type. The i1 is widened to match their common i32 return type.
void signBit(Args &A) {
  Inst::Return(Register(
      Builder().CreateZExt(Inst::SignBit(A[0]).GetValue(),
                           Builder().getInt32Ty())));
}

// The lane results are returned without a cast to the declared <4 x i8>; the test expects a true
// lane to arrive as -1, not 1.
void nanLanes(Args &A) { Inst::Return(Inst::IsNaN(A[0])); }

// Two-sum: the rounding error of a + b, exact when the subtractions are.
void twoSum(Args &A) {
  // With a = 1e8 and b = 1.5, floats near 1e8 are 8 apart, so S rounds to 1e8 and BB is 0. The
  // first term is then 0 and the second 1.5, which is the part the sum lost.
  Register X = A[0], Y = A[1];
  Register S = X + Y;
  // If this could be reassociated, (X + Y) - X would become Y and both error terms would cancel.
  // The two additions use the plain operator and keep the compile's flags.
  Register BB = Inst::SubPrecise(S, X);
  Register Err = Inst::SubPrecise(X, Inst::SubPrecise(S, BB)) +
                 Inst::SubPrecise(Y, BB);
  Inst::Return(Err);
}

void mulPrecise(Args &A) { Inst::Return(Inst::MulPrecise(A[0], A[1])); }

// The compile's flags, then an exact stretch with a block of its own, then
// the flags again.
void exactStretch(Args &A) {
  // The four operators have four different opcodes, which lets the test tell by opcode alone
  // whether an instruction was written inside or outside the scope. S is a var because it is
  // reassigned in a conditional block and read after it.
  var S = A[0] + A[1];
  {
    // The effect lasts as long as this object, so the closing brace has to come before the
    // division is written.
    ExactArithmetic Exact;
    S = S - A[0];
    // The If moves writing into a new basic block, and the multiplication there must still come
    // out exact.
    Inst::If(S > A[1]);
    S = S * A[1];
    Inst::EndIf();
  }
  Inst::Return(S / A[0]);
}

void roundings(Args &A) {
  Register F = A[0], I = A[1];
  // The same conversion is written twice so that the test can see both calls share one
  // declaration.
  Register R1 = CastFPToSI(F, false), R2 = CastFPToSI(F, false);
  Register T = CastFPToSI(F, true);
  // H and G do not feed the returned sum. They are here for the type checks below, and G also for
  // its rounding call, which the test looks up in the module.
  Register H = CastSIToFP(Register(Builder().CreateTrunc(I.GetValue(),
                                                         Builder().getInt16Ty())),
                          true, true);
  Register G = CastSIToFP(I, false, false);
  EXPECT_TRUE(H.GetType()->isHalfTy());
  EXPECT_TRUE(G.GetType()->isFloatTy());
  Inst::Return(R1 + R2 + T);
}

// A row's name is a stem: "sbit" serves sbit8, sbit32 and sbit64. The float and half classifiers
// share one writer, which takes its width from the operand.
const BuiltinWriterEntry Rows[] = {
    {"fcls", classify, 0, 0},   {"hcls", classify, 0, 0},
    {"mant", mantissa, 0, 0},   {"sbit", signBit, 0, 0},
    {"nanv", nanLanes, 0, 0},   {"twosum", twoSum, 0, 0},
    {"mulp", mulPrecise, 0, 0}, {"rounds", roundings, 0, 0},
    {"exact", exactStretch, 0, 0},
};
const BuiltinWriterTable Table{Rows, std::size(Rows)};

// The run functions are the entry points the host calls. runh takes the half as an i16 pattern so
// that no half crosses the call boundary, runv passes its vectors through memory, and runs packs
// the i8, i32 and i64 signs into bits 0, 1 and 2.
const char *ClassModule = R"(
declare i32 @fcls(float)
declare i32 @hcls(half)
declare i32 @mant(float)
declare i32 @sbit8(i8)
declare i32 @sbit32(i32)
declare i32 @sbit64(i64)
declare <4 x i8> @nanv(<4 x float>)
define i32 @runf(float %x) {
  %r = call i32 @fcls(float %x)
  ret i32 %r
}
define i32 @runh(i16 %b) {
  %h = bitcast i16 %b to half
  %r = call i32 @hcls(half %h)
  ret i32 %r
}
define i32 @runm(float %x) {
  %r = call i32 @mant(float %x)
  ret i32 %r
}
define i32 @runs(i8 %a, i32 %b, i64 %c) {
  %x = call i32 @sbit8(i8 %a)
  %y = call i32 @sbit32(i32 %b)
  %z = call i32 @sbit64(i64 %c)
  %y2 = shl i32 %y, 1
  %z2 = shl i32 %z, 2
  %o = or i32 %x, %y2
  %r = or i32 %o, %z2
  ret i32 %r
}
define void @runv(<4 x float>* %p, <4 x i8>* %out) {
  %v = load <4 x float>, <4 x float>* %p
  %r = call <4 x i8> @nanv(<4 x float> %v)
  store <4 x i8> %r, <4 x i8>* %out
  ret void
}
)";

uint32_t floatBits(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

// Copying the bytes keeps the exact pattern, including NaN payloads and the sign of zero, which a
// numeric conversion would not.
float fromBits(uint32_t B) {
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

TEST(FloatOps, ClassificationMatchesTheHost) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, ClassModule);
  ASSERT_TRUE(M);
  // The writer has to run before the bench is built, since until then the called built-ins are
  // declarations without bodies.
  ASSERT_TRUE(irwtest::runWriter(*M, {&Table}));
  ASSERT_EQ(vxtest::verify(*M), "");
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();

  // Both signs of zero and infinity, subnormals at either end of their range, the smallest and
  // largest normal values, and NaNs with the low bit set and clear.
  const uint32_t Floats[] = {
      0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00800000,
      0x3F800000, 0xC0200000, 0x7F7FFFFF, 0x7F800000, 0xFF800000,
      0x7FC00000, 0xFFC00000, 0x7FC00001, 0x7F800001};
  for (uint32_t Bits : Floats) {
    const float F = fromBits(Bits);
    const int C = std::fpclassify(F);
    // ExpZero looks at the exponent field, so it holds for subnormals as well as zeros. 0x807FFFFF
    // is a negative, finite, odd subnormal and wants 1 | 2 | 8 | 32 = 0x2B.
    uint32_t Want = (C == FP_ZERO || C == FP_SUBNORMAL) |
                    (std::isfinite(F) << 1) | (std::isinf(F) << 2) |
                    (std::signbit(F) << 3) | (std::isnan(F) << 4) |
                    ((Bits & 1) << 5) | (((Bits >> 23) & 0xFF) << 8);
    EXPECT_EQ(Bench.call<uint32_t(float)>("runf", F), Want)
        << std::hex << Bits;
    // The mantissa is the stored 23-bit field without the implicit leading one, so 1.0f gives 0.
    EXPECT_EQ(Bench.call<uint32_t(float)>("runm", F), Bits & 0x7FFFFF)
        << std::hex << Bits;
  }

  // binary16 by its definition: 5 exponent bits, 10 mantissa bits.
  const uint16_t Halves[] = {0x0000, 0x8000, 0x0001, 0x83FF, 0x0400, 0x3C00,
                             0x7BFF, 0x7C00, 0xFC00, 0x7E00, 0x7C01, 0xFE01};
  // 0x3C00 has E = 15 and no mantissa, giving 0x0F02. 0xFE01 has E = 31, a nonzero mantissa, the
  // sign and an odd pattern, giving 0x1F38.
  for (uint16_t H : Halves) {
    const unsigned E = (H >> 10) & 31, Man = H & 0x3FF;
    uint32_t Want = (E == 0) | ((E != 31) << 1) | ((E == 31 && !Man) << 2) |
                    ((H >> 15) << 3) | ((E == 31 && Man) << 4) |
                    ((H & 1) << 5) | (E << 8);
    EXPECT_EQ(Bench.call<uint32_t(uint16_t)>("runh", H), Want)
        << std::hex << H;
  }

  struct IntCase {
    int8_t A;
    int32_t B;
    int64_t C;
  };
  // The last row mixes signs, so its result is 2; swapped positions would show there but not in
  // the rows where the three signs agree.
  const IntCase Ints[] = {
      {-1, -1, -1},
      {0, 0, 0},
      {127, std::numeric_limits<int32_t>::max(),
       std::numeric_limits<int64_t>::max()},
      {-128, std::numeric_limits<int32_t>::min(),
       std::numeric_limits<int64_t>::min()},
      {1, -2, 1}};
  for (const IntCase &I : Ints)
    EXPECT_EQ((Bench.call<uint32_t(int8_t, int32_t, int64_t)>("runs", I.A,
                                                              I.B, I.C)),
              uint32_t((I.A < 0) | ((I.B < 0) << 1) | ((I.C < 0) << 2)));

  // The negative infinity shares its exponent with the NaNs but must not count as one, and a NaN
  // must count whatever its sign. The alignment is what the IR's vector load assumes.
  alignas(16) float V[4] = {1.0f, std::nanf(""), -INFINITY, -std::nanf("")};
  int8_t Out[4];
  Bench.call<void(float *, int8_t *)>("runv", V, Out);
  const int8_t WantLanes[4] = {0, -1, 0, -1};
  for (int L = 0; L < 4; ++L)
    EXPECT_EQ(Out[L], WantLanes[L]) << L;
}

// With the fast writer flags and -O3, the literal precise operations (the
// builder's fast flags plus metadata LLVM does not read) fold the error
// term to 0.
TEST(FloatOps, PreciseOperationsKeepTheTwoSumErrorUnderO3) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare float @twosum(float, float)
declare float @mulp(float, float)
define float @run(float %a, float %b) {
  %r = call float @twosum(float %a, float %b)
  ret float %r
}
define float @runmul(float %a, float %b) {
  %r = call float @mulp(float %a, float %b)
  ret float %r
}
)");
  irwtest::Flags Fast;
  Fast.FastMath = true;
  ASSERT_TRUE(irwtest::runWriter(*M, {&Table}, Fast));
  // This looks at the body before the optimizer runs, so it sees what the writer produced. The
  // product has no LLVM fast flags, and its precision is recorded in metadata instead.
  for (Instruction &I : instructions(*M->getFunction("mulp")))
    if (I.getOpcode() == Instruction::FMul) {
      EXPECT_FALSE(I.getFastMathFlags().any());
      EXPECT_EQ(kvt::getVxFastMath(I) & kvt::VXFM_Precise, kvt::VXFM_Precise);
    }
  {
    legacy::PassManager PM;
    PassManagerBuilder PMB;
    PMB.OptLevel = 3;
    PMB.populateModulePassManager(PM);
    PM.run(*M);
  }
  ASSERT_EQ(vxtest::verify(*M), "");
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  struct Case {
    float A, B;
  };
  // The first two sums round the smaller operand away entirely, so the error is that operand; 3 +
  // 4 is exact and its error is 0.
  const Case Cases[] = {{1.0e8f, 1.5f}, {1.0f, 1.0e-8f}, {3.0f, 4.0f}};
  for (const Case &C : Cases) {
    // Volatile makes the host round each intermediate to float and keeps its compiler from
    // simplifying the reference value.
    volatile float S = C.A + C.B;
    volatile float BB = S - C.A;
    const float Err = (C.A - (S - BB)) + (C.B - BB);
    EXPECT_EQ((Bench.call<float(float, float)>("run", C.A, C.B)), Err)
        << C.A << " + " << C.B;
  }
  // Checked against a literal, because the comparison above would also pass if host and generated
  // code both folded the error to 0.
  EXPECT_NE((Bench.call<float(float, float)>("run", 1.0e8f, 1.5f)), 0.0f);
  EXPECT_EQ((Bench.call<float(float, float)>("runmul", 3.0f, -0.5f)), -1.5f);
}

// Only what the scope writes loses the compile's flags; where there were
// flags it is marked precise, and a plain compile gains no mark.
TEST(FloatOps, ExactArithmeticWritesNoFastMathFlags) {
  for (bool FastMath : {true, false}) {
    LLVMContext Ctx;
    auto M = vxtest::parseIR(Ctx, R"(
declare float @exact(float, float)
define float @run(float %a, float %b) {
  %r = call float @exact(float %a, float %b)
  ret float %r
}
)");
    irwtest::Flags F;
    F.FastMath = FastMath;
    ASSERT_TRUE(irwtest::runWriter(*M, {&Table}, F));
    // In a plain compile both expectations are 0, inside the scope and outside it.
    unsigned Fast = FastMath ? unsigned(kvt::VXFM_Fast) : 0u;
    unsigned Exact = FastMath ? unsigned(kvt::VXFM_Precise) : 0u;
    std::map<unsigned, unsigned> Want = {{Instruction::FAdd, Fast},
                                         {Instruction::FSub, Exact},
                                         {Instruction::FMul, Exact},
                                         {Instruction::FDiv, Fast}};
    unsigned Seen = 0;
    for (Instruction &I : instructions(*M->getFunction("exact")))
      if (Want.count(I.getOpcode())) {
        ++Seen;
        EXPECT_EQ(kvt::getVxFastMath(I), Want[I.getOpcode()])
            << I.getOpcodeName() << (FastMath ? " fast" : " plain");
      }
    // Without this count, a body that lacked these opcodes would pass with nothing compared.
    EXPECT_EQ(Seen, 4u);
  }
}

TEST(FloatOps, RoundingConversionsShareTheirDeclarations) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare i32 @rounds(float, i32)
define i32 @run(float %a, i32 %b) {
  %r = call i32 @rounds(float %a, i32 %b)
  ret i32 %r
}
)");
  ASSERT_TRUE(irwtest::runWriter(*M, {&Table}));
  ASSERT_EQ(vxtest::verify(*M), "");
  Function *ToInt = M->getFunction("convert_int_rte_f");
  ASSERT_TRUE(ToInt);
  // The two uses are R1 and R2 in the writer, so the second request found the first one's
  // declaration.
  EXPECT_EQ(ToInt->getNumUses(), 2u);
  EXPECT_TRUE(ToInt->doesNotAccessMemory());
  EXPECT_TRUE(ToInt->getReturnType()->isIntegerTy(32));
  Function *ToFloat = M->getFunction("convert_float_rte_i");
  ASSERT_TRUE(ToFloat);
  EXPECT_TRUE(ToFloat->getReturnType()->isFloatTy());
  unsigned Named = 0, ToZero = 0;
  for (Instruction &I : instructions(*M->getFunction("rounds"))) {
    Named += I.getName().startswith("RTE_conv");
    ToZero += isa<FPToSIInst>(I);
  }
  // The three are R1, R2 and G. T truncates toward zero and is the one plain fptosi in the body.
  EXPECT_EQ(Named, 3u);
  EXPECT_EQ(ToZero, 1u);
}

} // namespace
