//===- IntrinsicEvalTest.cpp - Integer intrinsics give the host's values --===//
//
// Each sequence is run by the evaluator over edge inputs of its width and
// compared with the host's overflow builtins and 128-bit arithmetic.
//
//===----------------------------------------------------------------------===//

#include "test/unit/Handlers/HandlerFixture.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace llvm;
using namespace vxtest;

namespace {

const int32_t Edge32[] = {0,
                          1,
                          -1,
                          2,
                          std::numeric_limits<int32_t>::max(),
                          std::numeric_limits<int32_t>::min(),
                          0x12345678,
                          -0x12345678,
                          0x7FFF,
                          0x10000};

const int64_t Edge64[] = {0,
                          1,
                          -1,
                          std::numeric_limits<int64_t>::max(),
                          std::numeric_limits<int64_t>::min(),
                          0x00000000FFFFFFFFll,
                          0x0000000100000000ll,
                          -0x0000000100000000ll,
                          0x123456789ABCDEFll};

// The edge values of one width, sign-extended.
std::vector<int64_t> edges(unsigned Bits) {
  std::vector<int64_t> Out;
  if (Bits == 64) {
    Out.assign(std::begin(Edge64), std::end(Edge64));
    return Out;
  }
  int64_t Min = -(int64_t(1) << (Bits - 1)),
          Max = (int64_t(1) << (Bits - 1)) - 1;
  for (int64_t V : {int64_t(0), int64_t(1), int64_t(-1), int64_t(2), Min, Max,
                    Min + 1, Max - 1, int64_t(0x55), int64_t(-0x56)})
    Out.push_back(V);
  if (Bits == 32)
    Out.insert(Out.end(), std::begin(Edge32), std::end(Edge32));
  return Out;
}

uint64_t mask(unsigned Bits) {
  return Bits == 64 ? ~uint64_t(0) : (uint64_t(1) << Bits) - 1;
}

class IntrinsicEval : public HandlerFixture {
protected:
  // Translates "%r = call <Ret> @<Callee>(<Ty> %a, <Ty> %b[, <Ty> %c])",
  // runs it on the operands and returns the result words.
  std::vector<uint32_t> runCall(const std::string &Ret, const std::string &Ty,
                                const std::string &Callee,
                                const std::vector<uint64_t> &Args) {
    std::string Params, Operands;
    for (unsigned K = 0; K < Args.size(); ++K) {
      Params += (K ? ", " : "") + Ty + " %a" + std::to_string(K);
      Operands += (K ? ", " : "") + Ty + " %a" + std::to_string(K);
    }
    std::string Decl = "declare " + Ret + " @" + Callee + "(";
    for (unsigned K = 0; K < Args.size(); ++K)
      Decl += (K ? ", " : "") + Ty;
    Decl += ")\n";
    translate("define void @k(" + Params + ") {\n  %r = call " + Ret + " @" +
              Callee + "(" + Operands + ")\n  ret void\n}\n" + Decl);
    vxeval::Machine Mach;
    bool Wide = Ty == "i64";
    for (unsigned K = 0; K < Args.size(); ++K) {
      VarnexOperand *Op = G->GetValueOperand(arg(K));
      poke(Mach, Op, 0, uint32_t(Args[K]));
      if (Wide)
        poke(Mach, Op, 1, uint32_t(Args[K] >> 32));
    }
    run(Mach);
    VarnexOperand *R = G->FindValueOperand(inst("r"));
    std::vector<uint32_t> Out;
    if (!R)
      return Out;
    for (unsigned K = 0; K < R->ComponentCount; ++K)
      Out.push_back(peek(Mach, R, K));
    return Out;
  }

  // The result read back as a value of Bits bits (two words for 64).
  static uint64_t value(const std::vector<uint32_t> &W, unsigned Bits) {
    if (W.empty())
      return ~uint64_t(0);
    uint64_t V = W[0];
    if (Bits == 64 && W.size() > 1)
      V |= uint64_t(W[1]) << 32;
    return V & mask(Bits);
  }
};

std::string intType(unsigned Bits) { return "i" + std::to_string(Bits); }

//===----------------------------------------------------------------------===//
// Overflow-checking arithmetic
//===----------------------------------------------------------------------===//

struct OverflowCase {
  const char *Name;
  bool Signed;
  std::function<bool(int32_t, int32_t, int32_t &)> Host;
};

TEST_F(IntrinsicEval, OverflowIntrinsicsMatchHostBuiltins) {
  const OverflowCase Cases[] = {
      {"sadd", true,
       [](int32_t A, int32_t B, int32_t &R) {
         return __builtin_add_overflow(A, B, &R);
       }},
      {"ssub", true,
       [](int32_t A, int32_t B, int32_t &R) {
         return __builtin_sub_overflow(A, B, &R);
       }},
      {"usub", false,
       [](int32_t A, int32_t B, int32_t &R) {
         uint32_t U;
         bool O = __builtin_sub_overflow(uint32_t(A), uint32_t(B), &U);
         R = int32_t(U);
         return O;
       }},
  };
  for (const OverflowCase &C : Cases)
    for (int32_t A : Edge32)
      for (int32_t B : Edge32) {
        std::string Callee =
            std::string("llvm.") + C.Name + ".with.overflow.i32";
        std::vector<uint32_t> W =
            runCall("{i32, i1}", "i32", Callee, {uint32_t(A), uint32_t(B)});
        ASSERT_EQ(W.size(), 2u) << C.Name;
        int32_t Expected = 0;
        bool Overflow = C.Host(A, B, Expected);
        EXPECT_EQ(int32_t(W[0]), Expected) << C.Name << " " << A << ", " << B;
        EXPECT_EQ(W[1], uint32_t(Overflow)) << C.Name << " " << A << ", " << B;
      }
}

// Every width the evaluator can run: the wrapped result and whether the
// exact one fits, from 128-bit arithmetic.
TEST_F(IntrinsicEval, OverflowIntrinsicsAtEveryWidth) {
  const struct {
    const char *Name;
    bool Signed;
    char Op;
    std::vector<unsigned> Widths;
  } Cases[] = {
      {"sadd", true, '+', {8, 16, 64}}, {"uadd", false, '+', {8, 16, 64}},
      {"ssub", true, '-', {8, 16, 64}}, {"usub", false, '-', {8, 16, 64}},
      {"smul", true, '*', {8, 16}},     {"umul", false, '*', {8, 16}},
  };
  for (const auto &C : Cases)
    for (unsigned Bits : C.Widths) {
      std::vector<int64_t> In = edges(Bits);
      for (int64_t A : In)
        for (int64_t B : In) {
          auto Extend = [&](int64_t V) -> __int128 {
            return C.Signed ? __int128(V) : __int128(uint64_t(V) & mask(Bits));
          };
          __int128 X = Extend(A), Y = Extend(B);
          __int128 E = C.Op == '+' ? X + Y : C.Op == '-' ? X - Y : X * Y;
          __int128 Lo = C.Signed ? -(__int128(1) << (Bits - 1)) : 0;
          __int128 Hi = C.Signed ? (__int128(1) << (Bits - 1)) - 1
                                 : (__int128(1) << Bits) - 1;
          bool Overflow = E < Lo || E > Hi;
          std::string T = intType(Bits);
          std::string Name =
              std::string("llvm.") + C.Name + ".with.overflow." + T;
          std::vector<uint32_t> W =
              runCall("{" + T + ", i1}", T, Name,
                      {uint64_t(A) & mask(Bits), uint64_t(B) & mask(Bits)});
          unsigned BitAt = Bits == 64 ? 2 : 1;
          ASSERT_GT(W.size(), BitAt) << Name;
          EXPECT_EQ(value(W, Bits), uint64_t(E) & mask(Bits))
              << Name << " " << A << ", " << B;
          EXPECT_EQ(W[BitAt], uint32_t(Overflow))
              << Name << " " << A << ", " << B;
        }
    }
}

TEST_F(IntrinsicEval, SubtractionWithOverflowLeavesItsOperand) {
  translate(
      "define void @k(i32 %a, i32 %b) {\n"
      "  %r = call {i32, i1} @llvm.usub.with.overflow.i32(i32 %a, i32 %b)\n"
      "  %s = call {i32, i1} @llvm.ssub.with.overflow.i32(i32 %a, i32 %b)\n"
      "  %u = add i32 %b, 0\n"
      "  ret void\n}\n"
      "declare {i32, i1} @llvm.usub.with.overflow.i32(i32, i32)\n"
      "declare {i32, i1} @llvm.ssub.with.overflow.i32(i32, i32)\n");
  vxeval::Machine Mach;
  poke(Mach, G->GetValueOperand(arg(0)), 0, 5);
  poke(Mach, G->GetValueOperand(arg(1)), 0, 7);
  run(Mach);
  EXPECT_EQ(peek(Mach, G->FindValueOperand(inst("u")), 0), 7u);
}

//===----------------------------------------------------------------------===//
// High and low halves at 8, 16, 32 and 64 bits
//===----------------------------------------------------------------------===//

struct HalfCase {
  const char *Intrinsic;
  unsigned Args;
  // Exact result of the double-width operation on sign- or zero-extended
  // operands; the checked value is its low or high Bits bits.
  bool Signed;
  bool High;
  std::function<__int128(__int128, __int128, __int128)> Exact;
  std::vector<unsigned> Widths;
};

TEST_F(IntrinsicEval, HalvesMatchDoubleWidthArithmetic) {
  auto Add = [](__int128 A, __int128 B, __int128) { return A + B; };
  auto Sub = [](__int128 A, __int128 B, __int128) { return A - B; };
  auto Mul = [](__int128 A, __int128 B, __int128) { return A * B; };
  auto Mad = [](__int128 A, __int128 B, __int128 C) { return A * B + C; };
  const HalfCase Cases[] = {
      {"addhi", 2, true, true, Add, {8, 16}},
      {"uaddhi", 2, false, true, Add, {8, 16}},
      {"addlo", 2, true, false, Add, {8, 16}},
      {"subhi", 2, true, true, Sub, {8, 16, 32, 64}},
      {"usubhi", 2, false, true, Sub, {8, 16, 32, 64}},
      {"usublo", 2, false, false, Sub, {8, 16}},
      {"mulhi", 2, true, true, Mul, {8, 16}},
      {"umulhi", 2, false, true, Mul, {8, 16}},
      {"mullo", 2, true, false, Mul, {8, 16, 32, 64}},
      {"madhi", 3, true, true, Mad, {8, 16}},
      {"umadhi", 3, false, true, Mad, {8, 16}},
      {"madlo", 3, true, false, Mad, {8, 16, 32, 64}},
  };
  for (const HalfCase &C : Cases)
    for (unsigned Bits : C.Widths) {
      std::vector<int64_t> In = edges(Bits);
      for (int64_t A : In)
        for (int64_t B : In) {
          int64_t Third = C.Args == 3 ? In[size_t(A ^ B) % In.size()] : 0;
          auto Extend = [&](int64_t V) -> __int128 {
            return C.Signed ? __int128(V) : __int128(uint64_t(V) & mask(Bits));
          };
          __int128 E = C.Exact(Extend(A), Extend(B), Extend(Third));
          uint64_t Expected = uint64_t(C.High ? (E >> Bits) : E) & mask(Bits);
          std::vector<uint64_t> Args = {uint64_t(A), uint64_t(B)};
          if (C.Args == 3)
            Args.push_back(uint64_t(Third));
          std::string Name =
              std::string("llvm.zrc.") + C.Intrinsic + "." + intType(Bits);
          uint64_t Got =
              value(runCall(intType(Bits), intType(Bits), Name, Args), Bits);
          EXPECT_EQ(Got, Expected)
              << Name << " " << A << ", " << B << ", " << Third;
        }
    }
}

//===----------------------------------------------------------------------===//
// Minimum, maximum and absolute value of 64-bit integers
//===----------------------------------------------------------------------===//

TEST_F(IntrinsicEval, WordPairMinMaxAbs) {
  for (int64_t A : Edge64)
    for (int64_t B : Edge64) {
      uint64_t UA = uint64_t(A), UB = uint64_t(B);
      EXPECT_EQ(value(runCall("i64", "i64", "llvm.zrc.max.i64", {UA, UB}), 64),
                uint64_t(A > B ? A : B));
      EXPECT_EQ(value(runCall("i64", "i64", "llvm.zrc.min.i64", {UA, UB}), 64),
                uint64_t(A < B ? A : B));
      EXPECT_EQ(value(runCall("i64", "i64", "llvm.zrc.umax.i64", {UA, UB}), 64),
                UA > UB ? UA : UB);
      EXPECT_EQ(value(runCall("i64", "i64", "llvm.zrc.umin.i64", {UA, UB}), 64),
                UA < UB ? UA : UB);
    }
  for (int64_t A : Edge64) {
    // The absolute value of the most negative number wraps to itself.
    uint64_t Expected = A < 0 ? 0 - uint64_t(A) : uint64_t(A);
    EXPECT_EQ(
        value(runCall("i64", "i64", "llvm.zrc.abs.i64", {uint64_t(A)}), 64),
        Expected);
  }
}

} // namespace
