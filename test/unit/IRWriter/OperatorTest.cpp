//===- OperatorTest.cpp - Operator, intrinsic and conversion rules, run ---===//
//
// Each row writes one body from two i32 arguments, reshaping them as the row
// needs, and returns an i32; the JIT runs it.
//
//===----------------------------------------------------------------------===//

#include "WriterHarness.h"

#include "LLVMIRWriter.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "gtest/gtest.h"

#include <cstring>
#include <string>

using namespace llvm;
using namespace LLVMIRWriter;
using Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

// Takes the context from the builder in use, so types made by the helpers below belong to the
// module being written.
LLVMContext &ctx() { return Internal::Builder().getContext(); }
// Demoting by 2 halves the width twice, from 32 to 8 bits. The sign is a flag on the register and
// not part of its type, so it is set separately.
Register s8(const Register &R) { return R.Demote(2).AsSigned(); }
Register u8(const Register &R) { return R.Demote(2).AsUnsigned(); }
Register s16(const Register &R) { return R.Demote(1).AsSigned(); }
Register u16(const Register &R) { return R.Demote(1).AsUnsigned(); }
// Reinterprets the argument's bits and converts nothing: a row passes 0x3F800000 to mean 1.0f.
Register fl(const Register &R) { return R.BitCast(Type::getFloatTy(ctx())); }
Register hf(const Register &R) {
  // A bit cast needs equal widths, so the argument is cut to 16 bits first.
  return R.Demote(1).BitCast(Type::getHalfTy(ctx()));
}
void ret(const Register &R) { Inst::Return(R); }
// Returns the float's encoding, so rows compare exact bits and can tell -0.0 from 0.0.
void retBits(const Register &F) { Inst::Return(As<Int>(F)); }

// Copies the bytes, since reading a float through an integer pointer would break the aliasing
// rules.
uint32_t bitsOf(float F) {
  uint32_t U;
  std::memcpy(&U, &F, 4);
  return U;
}

// A and B reach the body as run-time arguments of the compiled function, not as constants in the
// IR. A true comparison comes back as -1, because the one-bit result is sign-extended to i32.
struct Row {
  const char *What;
  BuiltinWriterFn Writer;
  int32_t A, B;
  int32_t Expected;
};

// Where flags differ, the first operand's decides: -6 / 3u is a signed division giving -2, and -1
// < 1u holds, but with the first operand unsigned it does not. The first row adds 0xC8 and 0xFF in
// 8 bits, leaving 0xC7, which is 199. Shifting -8 right by one gives 0x7FFFFFFC, as zeros come in
// at the top. As keeps the bits and To converts the value, so -2.5f becomes -2 through To<Int>.
const Row Rows[] = {
    // Integer widths and signedness.
    {"uchar + signed char: unsigned, zero-extended on return",
     [](Args &A) { ret(u8(A[0]) + s8(A[1])); }, 200, -1, 199},
    {"uchar + int: zero extension, i32 add",
     [](Args &A) { ret(u8(A[0]) + A[1]); }, 200, -1, 199},
    {"short / uint: sdiv after sign extension",
     [](Args &A) { ret(s16(A[0]) / A[1].AsUnsigned()); }, -6, 3, -2},
    {"uint / short: udiv", [](Args &A) { ret(A[0].AsUnsigned() / s16(A[1])); },
     6, -2, 0},
    {"float + int literal adds to the encoding",
     [](Args &A) { retBits(fl(A[0]) + Register(1)); }, int32_t(bitsOf(1.0f)), 0,
     int32_t(bitsOf(1.0f) + 1)},
    {"float & mask keeps the bits as float",
     [](Args &A) { retBits(fl(A[0]) & Register(0x7FFFFF)); },
     int32_t(bitsOf(-1.5f)), 0, 0x400000},
    {">> is logical on signed registers",
     [](Args &A) { ret(A[0] >> Register(1)); }, -8, 0, 0x7FFFFFFC},
    {"AShr is arithmetic", [](Args &A) { ret(Inst::AShr(A[0], Register(1))); },
     -8, 0, -4},
    {"<< by a literal", [](Args &A) { ret(A[0] << Register(31)); }, 1, 0,
     INT32_MIN},
    {"~ keeps the flag", [](Args &A) { ret(~u8(A[0])); }, 5, 0, 250},
    {"!(-0.0) compares the bits", [](Args &A) { ret(!fl(A[0])); },
     int32_t(bitsOf(-0.0f)), 0, 0},
    {"!(0.0) is true", [](Args &A) { ret(!fl(A[0])); }, 0, 0, -1},
    {"&& of non-booleans", [](Args &A) { ret(A[0] && A[1]); }, 2, 0, 0},
    {"|| of non-booleans", [](Args &A) { ret(A[0] || A[1]); }, 2, 0, -1},
    // Comparisons: the first operand's flag decides.
    {"signed < unsigned uses slt",
     [](Args &A) { ret(A[0] < A[1].AsUnsigned()); }, -1, 1, -1},
    {"unsigned < signed uses ult",
     [](Args &A) { ret(A[0].AsUnsigned() < A[1]); }, -1, 1, 0},
    {"unsigned >= signed uses uge",
     [](Args &A) { ret(A[0].AsUnsigned() >= A[1]); }, -1, 1, -1},
    {"NaN != NaN", [](Args &A) { ret(fl(A[0]) != fl(A[0])); }, 0x7FC00000, 0,
     -1},
    {"NaN == NaN", [](Args &A) { ret(fl(A[0]) == fl(A[0])); }, 0x7FC00000, 0,
     0},
    {"float <= float", [](Args &A) { ret(fl(A[0]) <= fl(A[1])); },
     int32_t(bitsOf(1.0f)), int32_t(bitsOf(2.0f)), -1},
    // vars.
    {"postfix returns the old value",
     [](Args &A) {
       var V = A[0];
       // Old must hold the 5 from before the increment while V moves on to 6, giving 5 * 100 + 6.
       Register Old = V++;
       ret(Old * Register(100) + V);
     },
     5, 0, 506},
    {"prefix returns the new value",
     [](Args &A) {
       var V = A[0];
       // Both terms see the incremented value, giving 6 * 100 + 6.
       Register New = ++V;
       ret(New * Register(100) + V);
     },
     5, 0, 606},
    {"unsigned uchar var wraps",
     [](Args &A) {
       var V = u8(A[0]);
       // The addition stays 8 bits wide, so 255 wraps to 0. Done in 32 bits it would return 256.
       ++V;
       ret(V);
     },
     255, 0, 0},
    {"compound assignments",
     [](Args &A) {
       var V = A[0];
       // With 4 and 5 the steps give 9, 27, 26, 229 and 114, each reading what the one before it
       // stored.
       V += A[1];
       V *= Register(3);
       V -= Register(1);
       V ^= Register(0xFF);
       V >>= Register(1);
       ret(V);
     },
     4, 5, int32_t(((((4 + 5) * 3 - 1) ^ 0xFF) >> 1))},
    // Control flow: a copy of a var is a var of its own through a loop,
    // and vars written only on returning paths keep their earlier value.
    {"copies stay apart through a loop",
     [](Args &A) {
       var X = A[0];
       // Y must keep 5 while the loop raises X to 8. S is then 3 * 5 = 15 and the result 1508; if
       // Y followed X, S would be 5 + 6 + 7 = 18.
       var Y = X;
       var S = As<Int>(Register(0));
       var C = As<Int>(Register(0));
       // C++ evaluates the comparison once, before While is called, yet the written loop has to
       // test the updated C on every pass.
       Inst::While(C < Register(3));
       S = S + Y;
       X = X + Register(1);
       C = C + Register(1);
       Inst::EndWhile();
       ret(S * Register(100) + X);
     },
     5, 0, 1508},
    {"an If whose branches all return, taken",
     [](Args &A) {
       var X = A[0];
       Inst::If(A[0] < A[1]);
       // With 5 and 9 the outer branch is taken and this inner test fails, so the row returns 2.
       // Both inner branches return, so control never passes the inner EndIf on this side.
       Inst::If(A[0] < As<Int>(Register(0)));
       X = As<Int>(Register(1));
       ret(X);
       Inst::Else();
       X = As<Int>(Register(2));
       ret(X);
       Inst::EndIf();
       Inst::Else();
       X = X + Register(10);
       Inst::EndIf();
       // Reached only through the outer Else.
       ret(X);
     },
     5, 9, 2},
    {"an If whose branches all return, not taken",
     [](Args &A) {
       var X = A[0];
       // With 5 and 1 this test fails, so X becomes 5 + 10. The 1 and 2 written on the returning
       // paths must not replace the 5 that the Else reads.
       Inst::If(A[0] < A[1]);
       Inst::If(A[0] < As<Int>(Register(0)));
       X = As<Int>(Register(1));
       ret(X);
       Inst::Else();
       X = As<Int>(Register(2));
       ret(X);
       Inst::EndIf();
       Inst::Else();
       X = X + Register(10);
       Inst::EndIf();
       ret(X);
     },
     5, 1, 15},
    {"ElseIf chains, closed by one EndIf",
     [](Args &A) {
       var X = As<Int>(Register(0));
       Inst::If(A[0] < As<Int>(Register(0)));
       X = As<Int>(Register(1));
       // The comparison is evaluated before ElseIf is called, but its result is needed on the path
       // where the earlier branch was skipped. For 50 the first two tests fail and the third
       // holds, giving 3.
       Inst::ElseIf(A[0] < Register(10));
       X = As<Int>(Register(2));
       Inst::ElseIf(A[0] < Register(100));
       X = As<Int>(Register(3));
       Inst::Else();
       X = As<Int>(Register(4));
       // One EndIf closes the whole chain, however many ElseIf calls it has.
       Inst::EndIf();
       ret(X);
     },
     50, 0, 3},
    {"nested loops",
     [](Args &A) {
       var S = As<Int>(Register(0));
       var I = As<Int>(Register(0));
       Inst::While(I < A[0]);
       var J = As<Int>(Register(0));
       Inst::While(J < A[1]);
       S = S + I * J;
       J = J + Register(1);
       Inst::EndWhile();
       I = I + Register(1);
       Inst::EndWhile();
       ret(S);
     },
     4, 3, (0 + 1 + 2 + 3) * (0 + 1 + 2)},
    // Intrinsics and selections.
    {"Select picks by the condition",
     [](Args &A) { ret(Inst::Select(A[0] < A[1], A[0], A[1])); }, 7, 3, 3},
    {"Select widens an unsigned short by zero extension",
     [](Args &A) { ret(Inst::Select(A[0] < A[1], u16(A[0]), A[1])); }, -1, 3,
     0xFFFF},
    {"Max signed", [](Args &A) { ret(Inst::Max(A[0], A[1])); }, -1, 1, 1},
    {"Max unsigned", [](Args &A) { ret(Inst::Max(A[0].AsUnsigned(), A[1])); },
     -1, 1, -1},
    {"Min signed", [](Args &A) { ret(Inst::Min(A[0], A[1])); }, -1, 1, -1},
    {"Clamp",
     [](Args &A) { ret(Inst::Clamp(A[0], As<Int>(Register(0)), A[1])); }, 50,
     10, 10},
    {"Abs of an integer", [](Args &A) { ret(Inst::Abs(A[0])); }, -9, 0, 9},
    {"Abs of an unsigned register changes nothing",
     [](Args &A) { ret(Inst::Abs(A[0].AsUnsigned())); }, -9, 0, -9},
    {"Abs of a float", [](Args &A) { retBits(Inst::Abs(fl(A[0]))); },
     int32_t(bitsOf(-2.5f)), 0, int32_t(bitsOf(2.5f))},
    {"unary minus of an integer", [](Args &A) { ret(-A[0]); }, 7, 0, -7},
    {"unary minus of a float", [](Args &A) { retBits(-fl(A[0])); },
     int32_t(bitsOf(2.0f)), 0, int32_t(bitsOf(-2.0f))},
    {"Mad", [](Args &A) { retBits(Inst::Mad(fl(A[0]), fl(A[1]), fl(A[1]))); },
     int32_t(bitsOf(3.0f)), int32_t(bitsOf(2.0f)), int32_t(bitsOf(8.0f))},
    {"LSBPos of zero is the width", [](Args &A) { ret(Inst::LSBPos(A[0])); }, 0,
     0, 32},
    {"LSBPos", [](Args &A) { ret(Inst::LSBPos(A[0])); }, 8, 0, 3},
    // Conversions.
    {"To<Int>(-2.5f)", [](Args &A) { ret(To<Int>(fl(A[0]))); },
     int32_t(bitsOf(-2.5f)), 0, -2},
    {"To<UChar>(-1.0f) is 255", [](Args &A) { ret(To<UChar>(fl(A[0]))); },
     int32_t(bitsOf(-1.0f)), 0, 255},
    {"To<Float>(uint 2^31) is negative",
     [](Args &A) { retBits(To<Float>(A[0].AsUnsigned())); }, INT32_MIN, 0,
     int32_t(bitsOf(-2147483648.0f))},
    {"To<Float>(ushort 65535)", [](Args &A) { retBits(To<Float>(u16(A[0]))); },
     65535, 0, int32_t(bitsOf(65535.0f))},
    {"To<Half>(ushort 65535) is -1.0",
     [](Args &A) { ret(As<UShort>(To<Half>(u16(A[0])))); }, 65535, 0, 0xBC00},
    {"To<Int>(true) is -1", [](Args &A) { ret(To<Int>(A[0] == A[0])); }, 0, 0,
     -1},
    {"To<Long>(half) then back", [](Args &A) { ret(To<Long>(hf(A[0]))); },
     0xC500, 0, -5},
    {"As<UInt>(half -0.0) sign-extends the pattern",
     [](Args &A) { ret(As<UInt>(hf(A[0]))); }, 0x8000, 0, int32_t(0xFFFF8000)},
    {"As<UShort>(half -0.0)", [](Args &A) { ret(As<UShort>(hf(A[0]))); },
     0x8000, 0, 0x8000},
    {"As<UInt>(short -1)", [](Args &A) { ret(As<UInt>(s16(A[0]))); }, -1, 0,
     0xFFFF},
    {"As<Int>(short -1)", [](Args &A) { ret(As<Int>(s16(A[0]))); }, -1, 0, -1},
    {"As<Float>(0x7f800000 literal) is infinity",
     [](Args &A) { retBits(As<Float>(Register(0x7f800000u))); }, 0, 0,
     0x7F800000},
    {"To<Int>(uint) emits nothing but marks",
     [](Args &A) { ret(To<Int>(A[0].AsUnsigned())); }, -3, 0, -3},
};

// Gives each row a declaration for its writer to fill and a wrapper that calls it, writes and
// compiles them all as one module, then runs the wrappers in turn.
TEST(LanguageRules, CaseTableThroughTheJIT) {
  std::string Text;
  std::vector<BuiltinWriterEntry> Entries;
  std::vector<std::string> Patterns;
  // All names are stored before any pointer to them is taken. The entries keep c_str() pointers,
  // and a growing vector could move its strings and leave those pointers dangling. The closing
  // underscore keeps op1_ from being a prefix of op10_.
  for (size_t I = 0; I < std::size(Rows); ++I)
    Patterns.push_back("op" + std::to_string(I) + "_");
  for (size_t I = 0; I < std::size(Rows); ++I) {
    const std::string &N = Patterns[I];
    Text += "declare i32 @" + N + "(i32, i32)\n";
    // The wrapper has a body of its own, which gives the JIT a function to call under a name apart
    // from the row's pattern.
    Text += "define i32 @entry_" + N + "(i32 %a, i32 %b) {\n  %r = call i32 @" +
            N + "(i32 %a, i32 %b)\n  ret i32 %r\n}\n";
    Entries.push_back({Patterns[I].c_str(), Rows[I].Writer, 0, 0});
  }
  // Declared before the module because a context must outlive the modules made in it.
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, Text);
  ASSERT_TRUE(M);
  // The table only points into Entries, so nothing may be added to that vector from here on.
  BuiltinWriterTable Table = {Entries.data(), Entries.size()};
  EXPECT_TRUE(irwtest::runWriter(*M, {&Table}));
  // An invalid module must not reach the JIT, so this check ends the test, while a false result
  // from the writer is only recorded.
  ASSERT_EQ(vxtest::verify(*M), "");
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  for (size_t I = 0; I < std::size(Rows); ++I) {
    int32_t Got = Bench.call<int32_t(int32_t, int32_t)>("entry_" + Patterns[I],
                                                        Rows[I].A, Rows[I].B);
    // A mismatch is recorded with the row's description and the loop goes on, so one run reports
    // every failing row.
    EXPECT_EQ(Got, Rows[I].Expected) << Rows[I].What;
  }
}

} // namespace
