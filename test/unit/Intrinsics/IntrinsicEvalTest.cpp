//===- IntrinsicEvalTest.cpp - Integer intrinsics give the host's values --===//
//
// Each sequence is run by the evaluator over edge inputs of its width and
// compared with the host's overflow builtins and 128-bit arithmetic.
//
//===----------------------------------------------------------------------===//

#include "test/unit/Handlers/HandlerFixture.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace llvm;
using namespace vxtest;

namespace {

// The last two values sit at the 16-bit boundary: 0x7FFF is the greatest signed half and 0x10000
// the first value with an empty low half.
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

// Several values test the seam between the two 32-bit words: 0xFFFFFFFF plus 1 must carry into the
// high word, and 0x0000000100000000 minus 1 must borrow from it.
const int64_t Edge64[] = {0,
                          1,
                          -1,
                          std::numeric_limits<int64_t>::max(),
                          std::numeric_limits<int64_t>::min(),
                          0x00000000FFFFFFFFll,
                          0x0000000100000000ll,
                          -0x0000000100000000ll,
                          0x123456789ABCDEFll};

// The edge values of one width, sign-extended: the limits, mixed signs and
// halves whose products land on, one below and one above a limit.
std::vector<int64_t> edges(unsigned Bits) {
  std::vector<int64_t> Out;
  // The general formula below cannot serve 64 bits, since negating int64_t(1) << 63 would
  // overflow.
  if (Bits == 64) {
    Out.assign(std::begin(Edge64), std::end(Edge64));
    // Together with 0x100000000 from the table, 0x80000000 gives the product 2^63, one above the
    // signed maximum, and -0x80000000 gives exactly the minimum.
    for (int64_t V : {int64_t(0x80000000ll), int64_t(-0x80000000ll),
                      int64_t(0x100000001ll), int64_t(0x7FFFFFFFFFFFFFFEll)})
      Out.push_back(V);
    return Out;
  }
  // For 8 bits, Min is -128, Max 127 and H 16. Then H * (H / 2) = 128 is one above Max, -H * (H /
  // 2) = -128 lands on Min, and (H + 1) * (H - 1) = 255 lands on the unsigned maximum.
  int64_t Min = -(int64_t(1) << (Bits - 1)),
          Max = (int64_t(1) << (Bits - 1)) - 1, H = int64_t(1) << (Bits / 2);
  for (int64_t V : {int64_t(0), int64_t(1), int64_t(-1), int64_t(2), Min, Max,
                    Min + 1, Max - 1, int64_t(0x55), int64_t(-0x56), H, H / 2,
                    -H, -H / 2, H + 1, H - 1})
    Out.push_back(V);
  // Some of these values are in the list already. The repeats only make a few operand pairs run
  // twice.
  if (Bits == 32)
    Out.insert(Out.end(), std::begin(Edge32), std::end(Edge32));
  return Out;
}

// Width 64 is a case of its own because shifting a 64-bit value by 64 is undefined. For 8 bits the
// result is 0xFF.
uint64_t mask(unsigned Bits) {
  return Bits == 64 ? ~uint64_t(0) : (uint64_t(1) << Bits) - 1;
}

std::string intType(unsigned Bits) { return "i" + std::to_string(Bits); }

// Tests an intrinsic by running it: a helper writes a small IR function around the call, has the
// fixture translate it, puts the operands into the evaluator's registers, runs the program and
// reads the result. The operands come from the graph G, so they must be looked up after
// translate() and before the next one.
class IntrinsicEval : public HandlerFixture {
protected:
  // Translates "%r = call <Ret> @<Callee>(<Ty> %a, <Ty> %b[, <Ty> %c])",
  // runs it on the operands and returns the result words.
  // A non-empty Flag adds the constant operand "i1 <Flag>" after them.
  std::vector<uint32_t> runCall(const std::string &Ret, const std::string &Ty,
                                const std::string &Callee,
                                const std::vector<uint64_t> &Args,
                                const std::string &Flag = "") {
    // Params and Operands start out the same, since a call writes its arguments as type and name
    // just as a definition does. They differ only when a Flag is added, which goes to the call
    // alone.
    std::string Params, Operands;
    for (unsigned K = 0; K < Args.size(); ++K) {
      Params += (K ? ", " : "") + Ty + " %a" + std::to_string(K);
      Operands += (K ? ", " : "") + Ty + " %a" + std::to_string(K);
    }
    std::string Decl = "declare " + Ret + " @" + Callee + "(";
    for (unsigned K = 0; K < Args.size(); ++K)
      Decl += (K ? ", " : "") + Ty;
    // The flag is written into the call as a literal, because intrinsics such as llvm.ctlz demand
    // a constant there and would reject a function parameter.
    if (!Flag.empty()) {
      Operands += ", i1 " + Flag;
      Decl += ", i1";
    }
    Decl += ")\n";
    translate("define void @k(" + Params + ") {\n  %r = call " + Ret + " @" +
              Callee + "(" + Operands + ")\n  ret void\n}\n" + Decl);
    vxeval::Machine Mach;
    // A 64-bit operand takes two components, low word first; other types use component 0 only.
    bool Wide = Ty == "i64";
    for (unsigned K = 0; K < Args.size(); ++K) {
      VarnexOperand *Op = G->GetValueOperand(arg(K));
      // The operand's own format decides how a narrow value is extended, so callers may pass the
      // value with or without its sign bits.
      poke(Mach, Op, 0, registerBits(Args[K], Op->Format));
      if (Wide)
        poke(Mach, Op, 1, uint32_t(Args[K] >> 32));
    }
    run(Mach);
    VarnexOperand *R = G->FindValueOperand(inst("r"));
    std::vector<uint32_t> Out;
    // With no operand for %r the result is empty. Callers either assert the size or go through
    // value(), which handles the empty case.
    if (!R)
      return Out;
    // The members of a returned struct follow each other: {i32, i1} gives two words, and {i64, i1}
    // gives three with the flag last.
    for (unsigned K = 0; K < R->ComponentCount; ++K)
      Out.push_back(peek(Mach, R, K));
    return Out;
  }

  // The same for vectors of Lanes integers of Bits bits: Args[k][lane]; the
  // result lane by lane.
  std::vector<uint64_t>
  runLanes(unsigned Bits, unsigned Lanes, const std::string &Intrinsic,
           const std::vector<std::vector<uint64_t>> &Args) {
    // Four lanes of 32 bits give the type <4 x i32> and the name suffix v4i32.
    std::string T = "<" + std::to_string(Lanes) + " x " + intType(Bits) + ">";
    std::string Suffix = "v" + std::to_string(Lanes) + intType(Bits);
    std::string Callee = Intrinsic + "." + Suffix, Params, Types;
    for (unsigned K = 0; K < Args.size(); ++K) {
      Params += (K ? ", " : "") + T + " %a" + std::to_string(K);
      Types += (K ? ", " : "") + T;
    }
    // Params serves twice, as the parameter list of @k and as the operand list of the call. The
    // declaration needs the types alone.
    translate("define void @k(" + Params + ") {\n  %r = call " + T + " @" +
              Callee + "(" + Params + ")\n  ret void\n}\ndeclare " + T + " @" +
              Callee + "(" + Types + ")\n");
    vxeval::Machine Mach;
    unsigned Words = Bits == 64 ? 2 : 1;
    for (unsigned K = 0; K < Args.size(); ++K) {
      VarnexOperand *Op = G->GetValueOperand(arg(K));
      // Lanes are packed one after the other. With 64-bit elements lane 1 takes components 2 and
      // 3, low word first.
      for (unsigned L = 0; L < Lanes; ++L)
        for (unsigned W = 0; W < Words; ++W)
          poke(Mach, Op, L * Words + W,
               registerBits(Args[K][L] >> (32 * W), Op->Format));
    }
    run(Mach);
    std::vector<uint64_t> Out;
    VarnexOperand *R = G->FindValueOperand(inst("r"));
    // An empty result differs from any expected lane list, so a missing result fails the caller's
    // comparison.
    if (!R)
      return Out;
    for (unsigned L = 0; L < Lanes; ++L) {
      uint64_t V = peek(Mach, R, L * Words);
      if (Words == 2)
        V |= uint64_t(peek(Mach, R, L * Words + 1)) << 32;
      Out.push_back(V & mask(Bits));
    }
    return Out;
  }

  // A narrow value as its register holds it: extended by its format's sign.
  static uint32_t registerBits(uint64_t V, uint32_t Format) {
    // The value 0xFF becomes 0xFFFFFFFF under format 9 and stays 0xFF under format 10. All other
    // formats take the low word as it is, so the high word of a 64-bit value has to be written
    // separately.
    switch (Format) {
    case 6:
      return uint32_t(int32_t(int16_t(V)));
    case 7:
      return uint32_t(V & 0xFFFF);
    case 9:
      return uint32_t(int32_t(int8_t(V)));
    case 10:
      return uint32_t(V & 0xFF);
    default:
      return uint32_t(V);
    }
  }

  // The result read back as a value of Bits bits (two words for 64).
  static uint64_t value(const std::vector<uint32_t> &W, unsigned Bits) {
    // A missing result reads as 64 one bits, left unmasked, which no expected value narrower than
    // 64 bits can equal.
    if (W.empty())
      return ~uint64_t(0);
    uint64_t V = W[0];
    if (Bits == 64 && W.size() > 1)
      V |= uint64_t(W[1]) << 32;
    // The mask removes the extension a narrow result has in its register: an i8 of -1 may be held
    // as 0xFFFFFFFF and is compared as 0xFF.
    return V & mask(Bits);
  }
};

//===----------------------------------------------------------------------===//
// Overflow-checking arithmetic
//===----------------------------------------------------------------------===//

struct OverflowCase {
  // The part of the intrinsic's name between "llvm." and ".with.overflow".
  const char *Name;
  bool Signed;
  // Stores the wrapped result in the last argument and returns whether the exact one did not fit.
  std::function<bool(int32_t, int32_t, int32_t &)> Host;
};

TEST_F(IntrinsicEval, OverflowIntrinsicsMatchHostBuiltins) {
  const OverflowCase Cases[] = {
      {"sadd", true,
       [](int32_t A, int32_t B, int32_t &R) {
         // The builtin stores the wrapped result even when it reports overflow: the maximum plus 1
         // gives the minimum and true.
         return __builtin_add_overflow(A, B, &R);
       }},
      {"ssub", true,
       [](int32_t A, int32_t B, int32_t &R) {
         return __builtin_sub_overflow(A, B, &R);
       }},
      {"usub", false,
       [](int32_t A, int32_t B, int32_t &R) {
         // The type of the destination decides what counts as overflow, so the unsigned cases go
         // through a uint32_t. 0 - 1 then gives 0xFFFFFFFF and true, though -1 would fit a signed
         // result.
         uint32_t U;
         bool O = __builtin_sub_overflow(uint32_t(A), uint32_t(B), &U);
         R = int32_t(U);
         return O;
       }},
      {"uadd", false,
       [](int32_t A, int32_t B, int32_t &R) {
         uint32_t U;
         bool O = __builtin_add_overflow(uint32_t(A), uint32_t(B), &U);
         R = int32_t(U);
         return O;
       }},
      {"smul", true,
       [](int32_t A, int32_t B, int32_t &R) {
         return __builtin_mul_overflow(A, B, &R);
       }},
      {"umul", false,
       [](int32_t A, int32_t B, int32_t &R) {
         uint32_t U;
         bool O = __builtin_mul_overflow(uint32_t(A), uint32_t(B), &U);
         R = int32_t(U);
         return O;
       }},
  };
  std::vector<int64_t> In = edges(32);
  for (const OverflowCase &C : Cases)
    for (int32_t A : In)
      for (int32_t B : In) {
        std::string Callee =
            std::string("llvm.") + C.Name + ".with.overflow.i32";
        std::vector<uint32_t> W =
            runCall("{i32, i1}", "i32", Callee, {uint32_t(A), uint32_t(B)});
        // Checked with an assertion because both words are read below.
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
      {"sadd", true, '+', {8, 16, 32, 64}},
      {"uadd", false, '+', {8, 16, 32, 64}},
      {"ssub", true, '-', {8, 16, 32, 64}},
      {"usub", false, '-', {8, 16, 32, 64}},
      {"smul", true, '*', {8, 16, 32, 64}},
      {"umul", false, '*', {8, 16, 32, 64}},
  };
  for (const auto &C : Cases)
    for (unsigned Bits : C.Widths) {
      std::vector<int64_t> In = edges(Bits);
      for (int64_t A : In)
        for (int64_t B : In) {
          // The edge values are sign-extended. For an unsigned case the low Bits bits are read
          // anew, so -1 at 8 bits counts as 255.
          auto Extend = [&](int64_t V) -> __int128 {
            return C.Signed ? __int128(V) : __int128(uint64_t(V) & mask(Bits));
          };
          // Wrapping 128-bit arithmetic: the product of two unsigned 64-bit
          // operands overflows a signed one. An unsigned difference below 0
          // wraps above the range.
          using U128 = unsigned __int128;
          U128 X = U128(Extend(A)), Y = U128(Extend(B));
          U128 E = C.Op == '+' ? X + Y : C.Op == '-' ? X - Y : X * Y;
          __int128 Lo = C.Signed ? -(__int128(1) << (Bits - 1)) : 0;
          __int128 Hi = C.Signed ? (__int128(1) << (Bits - 1)) - 1
                                 : (__int128(1) << Bits) - 1;
          // For sadd.i8, 127 + 1 = 128 is above 127 and overflows, with the wrapped result 0x80.
          // For usub.i8, 0 - 1 wraps to 2^128 - 1, which is above 255 and overflows, with the
          // result 0xFF.
          bool Overflow = C.Signed ? __int128(E) < Lo || __int128(E) > Hi
                                   : E > U128(Hi);
          std::string T = intType(Bits);
          std::string Name =
              std::string("llvm.") + C.Name + ".with.overflow." + T;
          std::vector<uint32_t> W =
              runCall("{" + T + ", i1}", T, Name,
                      {uint64_t(A) & mask(Bits), uint64_t(B) & mask(Bits)});
          // The flag follows the value, which takes two words at 64 bits and one at the other
          // widths.
          unsigned BitAt = Bits == 64 ? 2 : 1;
          ASSERT_GT(W.size(), BitAt) << Name;
          EXPECT_EQ(value(W, Bits), uint64_t(E) & mask(Bits))
              << Name << " " << A << ", " << B;
          EXPECT_EQ(W[BitAt], uint32_t(Overflow))
              << Name << " " << A << ", " << B;
        }
    }
}

// A subtraction can be carried out by adding the negated second operand. The negation must not
// reach the register of %b itself, so %u reads %b again after both a signed and an unsigned
// subtraction.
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
  // 5 - 7 goes below zero, so the unsigned call overflows while the signed one does not.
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
  // Chooses the bits above the operand width instead of those within it.
  bool High;
  // Takes three operands in every case; the two-operand functions ignore the last.
  std::function<__int128(__int128, __int128, __int128)> Exact;
};

TEST_F(IntrinsicEval, HalvesMatchDoubleWidthArithmetic) {
  // Wrapping 128-bit arithmetic: the 64-bit unsigned multiply-add can pass
  // the signed range.
  using U128 = unsigned __int128;
  auto Add = [](__int128 A, __int128 B, __int128) {
    return __int128(U128(A) + U128(B));
  };
  auto Sub = [](__int128 A, __int128 B, __int128) {
    return __int128(U128(A) - U128(B));
  };
  auto Mul = [](__int128 A, __int128 B, __int128) {
    return __int128(U128(A) * U128(B));
  };
  auto Mad = [](__int128 A, __int128 B, __int128 C) {
    return __int128(U128(A) * U128(B) + U128(C));
  };
  const HalfCase Cases[] = {
      {"addhi", 2, true, true, Add},  {"uaddhi", 2, false, true, Add},
      {"addlo", 2, true, false, Add}, {"uaddlo", 2, false, false, Add},
      {"subhi", 2, true, true, Sub},  {"usubhi", 2, false, true, Sub},
      {"sublo", 2, true, false, Sub}, {"usublo", 2, false, false, Sub},
      {"mulhi", 2, true, true, Mul},  {"umulhi", 2, false, true, Mul},
      {"mullo", 2, true, false, Mul}, {"umullo", 2, false, false, Mul},
      {"madhi", 3, true, true, Mad},  {"umadhi", 3, false, true, Mad},
      {"madlo", 3, true, false, Mad}, {"umadlo", 3, false, false, Mad},
  };
  for (const HalfCase &C : Cases)
    for (unsigned Bits : {8u, 16u, 32u, 64u}) {
      std::vector<int64_t> In = edges(Bits);
      for (int64_t A : In)
        for (int64_t B : In) {
          // The third operand is picked from the pair, which varies it without a third loop. The
          // cast to size_t turns a negative A ^ B into a large positive number, so the index stays
          // in range. At 8 bits, 1 and 2 give index 3 and the value 2.
          int64_t Third = C.Args == 3 ? In[size_t(A ^ B) % In.size()] : 0;
          auto Extend = [&](int64_t V) -> __int128 {
            return C.Signed ? __int128(V) : __int128(uint64_t(V) & mask(Bits));
          };
          __int128 E = C.Exact(Extend(A), Extend(B), Extend(Third));
          // For umulhi.i8, 255 * 255 = 0xFE01 gives 0xFE, and umullo takes 0x01. For uaddhi.i8,
          // 255 + 1 = 256 gives the carry, 1. For addhi.i8, -1 + 0 stays negative, so the high
          // half is 0xFF.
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
// Saturation
//===----------------------------------------------------------------------===//

TEST_F(IntrinsicEval, SaturationClampsTheExactResult) {
  const struct {
    const char *Intrinsic;
    bool Signed;
    char Op;
  } Cases[] = {
      {"addsat", true, '+'},   {"uaddsat", false, '+'}, {"subsat", true, '-'},
      {"usubsat", false, '-'}, {"madsat", true, 'm'},   {"umadsat", false, 'm'},
  };
  for (const auto &C : Cases)
    for (unsigned Bits : {8u, 16u, 32u}) {
      // Up to 32 bits even the exact product plus the third operand fits a signed 128-bit value,
      // so plain signed arithmetic is enough here.
      std::vector<int64_t> In = edges(Bits);
      __int128 Lo = C.Signed ? -(__int128(1) << (Bits - 1)) : 0;
      __int128 Hi = C.Signed ? (__int128(1) << (Bits - 1)) - 1
                             : (__int128(1) << Bits) - 1;
      for (int64_t A : In)
        for (int64_t B : In) {
          int64_t Third = C.Op == 'm' ? In[size_t(A ^ B) % In.size()] : 0;
          auto Extend = [&](int64_t V) -> __int128 {
            return C.Signed ? __int128(V) : __int128(uint64_t(V) & mask(Bits));
          };
          __int128 X = Extend(A), Y = Extend(B), Z = Extend(Third);
          __int128 E = C.Op == '+' ? X + Y : C.Op == '-' ? X - Y : X * Y + Z;
          // The exact result has to keep its sign for this. usubsat.i8 of 0 and 1 gives -1, which
          // is clamped to 0; addsat.i8 of 127 and 1 gives 128, which is clamped to 127.
          E = E < Lo ? Lo : E > Hi ? Hi : E;
          std::vector<uint64_t> Args = {uint64_t(A), uint64_t(B)};
          if (C.Op == 'm')
            Args.push_back(uint64_t(Third));
          std::string Name =
              std::string("llvm.zrc.") + C.Intrinsic + "." + intType(Bits);
          EXPECT_EQ(
              value(runCall(intType(Bits), intType(Bits), Name, Args), Bits),
              uint64_t(E) & mask(Bits))
              << Name << " " << A << ", " << B << ", " << Third;
        }
    }
}

//===----------------------------------------------------------------------===//
// Rotation, bit counts and narrow minimum and maximum
//===----------------------------------------------------------------------===//

TEST_F(IntrinsicEval, RotateMatchesHostAtEveryWidth) {
  for (unsigned Bits : {8u, 16u, 32u, 64u}) {
    std::vector<int64_t> Values = edges(Bits);
    std::vector<int64_t> Counts = Values;
    // These counts lie around the width, where a rotation by Bits must change nothing and one by
    // Bits + 1 must act like 1. The last one moves bits by more than half the width.
    for (int64_t N : {int64_t(Bits - 1), int64_t(Bits), int64_t(Bits + 1),
                      int64_t(3), int64_t(Bits / 2 + 1)})
      Counts.push_back(N);
    for (int64_t A : Values)
      for (int64_t B : Counts) {
        uint64_t V = uint64_t(A) & mask(Bits);
        // The count is read as unsigned and reduced by the width: -1 at 8 bits is 255, and 255 % 8
        // = 7.
        unsigned N = unsigned((uint64_t(B) & mask(Bits)) % Bits);
        // Zero is handled apart because V >> (Bits - 0) would shift by 64 at the greatest width,
        // which is undefined. At 8 bits, 0x81 rotated by 1 gives 0x03.
        uint64_t Expected = N ? ((V << N) | (V >> (Bits - N))) & mask(Bits) : V;
        std::string Name = "llvm.zrc.rotl." + intType(Bits);
        EXPECT_EQ(value(runCall(intType(Bits), intType(Bits), Name,
                                {uint64_t(A), uint64_t(B)}),
                        Bits),
                  Expected)
            << Name << " " << A << ", " << B;
      }
  }
}

TEST_F(IntrinsicEval, BitCountsMatchHostAtEveryWidth) {
  for (unsigned Bits : {8u, 16u, 32u, 64u}) {
    std::vector<int64_t> Values = edges(Bits);
    // Each value has a single bit set. One that is too wide for the type masks to zero, as 0x100
    // does at 8 bits, and repeats the zero case.
    for (int64_t V : {int64_t(0x80), int64_t(0x100), int64_t(0x8000),
                      int64_t(0x40000000), int64_t(0x10)})
      Values.push_back(V);
    for (int64_t A : Values) {
      uint64_t V = uint64_t(A) & mask(Bits);
      unsigned Pop = unsigned(__builtin_popcountll(V));
      // The host builtin counts from bit 63, so the bits above the type are taken off: 0x10 at 8
      // bits gives 59 - 56 = 3. It is undefined for zero, where the intrinsics are expected to
      // return the width.
      unsigned Lead = V ? unsigned(__builtin_clzll(V)) - (64 - Bits) : Bits;
      unsigned Trail = V ? unsigned(__builtin_ctzll(V)) : Bits;
      std::string T = intType(Bits);
      EXPECT_EQ(value(runCall(T, T, "llvm.ctpop." + T, {uint64_t(A)}), Bits),
                Pop)
          << "ctpop " << T << " " << A;
      // The flag "false" makes a zero input defined, with the width as its result; with "true"
      // there would be nothing to compare.
      EXPECT_EQ(
          value(runCall(T, T, "llvm.ctlz." + T, {uint64_t(A)}, "false"), Bits),
          Lead)
          << "ctlz " << T << " " << A;
      EXPECT_EQ(
          value(runCall(T, T, "llvm.cttz." + T, {uint64_t(A)}, "false"), Bits),
          Trail)
          << "cttz " << T << " " << A;
    }
  }
}

TEST_F(IntrinsicEval, NarrowMinMaxMatchHost) {
  for (unsigned Bits : {8u, 16u, 32u}) {
    std::vector<int64_t> In = edges(Bits);
    std::string T = intType(Bits);
    for (int64_t A : In)
      for (int64_t B : In) {
        // The signed checks compare the sign-extended values and the unsigned ones the masked
        // values. For -1 and 1 at 8 bits, max is 1 but umax is 255.
        uint64_t UA = uint64_t(A) & mask(Bits), UB = uint64_t(B) & mask(Bits);
        const struct {
          const char *Name;
          uint64_t Expected;
        } Checks[] = {
            {"max", uint64_t(A > B ? A : B) & mask(Bits)},
            {"min", uint64_t(A < B ? A : B) & mask(Bits)},
            {"umax", UA > UB ? UA : UB},
            {"umin", UA < UB ? UA : UB},
        };
        for (const auto &C : Checks) {
          std::string Name = std::string("llvm.zrc.") + C.Name + "." + T;
          EXPECT_EQ(
              value(runCall(T, T, Name, {uint64_t(A), uint64_t(B)}), Bits),
              C.Expected)
              << Name << " " << A << ", " << B;
        }
      }
  }
}

//===----------------------------------------------------------------------===//
// Vectors: the second destinations and the per-element loops
//===----------------------------------------------------------------------===//

TEST_F(IntrinsicEval, VectorLanesEachGetTheirOwnResult) {
  using U128 = unsigned __int128;
  const struct {
    const char *Intrinsic;
    unsigned Args;
    bool Signed;
    char Op; // '+' high of the sum, '*' high of the product, 'm' of a*b+c
  } Cases[] = {
      {"llvm.zrc.addhi", 2, true, '+'}, {"llvm.zrc.uaddhi", 2, false, '+'},
      {"llvm.zrc.mulhi", 2, true, '*'}, {"llvm.zrc.umulhi", 2, false, '*'},
      {"llvm.zrc.madhi", 3, true, 'm'}, {"llvm.zrc.umadhi", 3, false, 'm'},
  };
  for (const auto &C : Cases)
    for (unsigned Bits : {32u, 64u}) {
      // Both shapes fill four 32-bit components, either as four single words or as two word pairs.
      unsigned Lanes = Bits == 64 ? 2 : 4;
      std::vector<int64_t> In = edges(Bits);
      std::vector<std::vector<uint64_t>> Args(C.Args);
      std::vector<uint64_t> Expected;
      for (unsigned L = 0; L < Lanes; ++L) {
        // The three operands step through the edge values at different strides, so each lane takes
        // its operands from other places in the list. A result computed from a neighbouring lane's
        // operands can then show up as a mismatch.
        int64_t V[3] = {In[(3 + 5 * L) % In.size()],
                        In[(4 + 7 * L) % In.size()],
                        In[(5 + 3 * L) % In.size()]};
        __int128 X[3];
        for (unsigned K = 0; K < 3; ++K)
          X[K] =
              C.Signed ? __int128(V[K]) : __int128(uint64_t(V[K]) & mask(Bits));
        // The unsigned type lets the 64-bit multiply-add wrap without undefined behaviour; the
        // high half is cut out afterwards.
        U128 E = C.Op == '+'   ? U128(X[0]) + U128(X[1])
                 : C.Op == '*' ? U128(X[0]) * U128(X[1])
                               : U128(X[0]) * U128(X[1]) + U128(X[2]);
        Expected.push_back(uint64_t(__int128(E) >> Bits) & mask(Bits));
        for (unsigned K = 0; K < C.Args; ++K)
          Args[K].push_back(uint64_t(V[K]) & mask(Bits));
      }
      EXPECT_EQ(runLanes(Bits, Lanes, C.Intrinsic, Args), Expected)
          << C.Intrinsic << " " << Bits;
    }
}

//===----------------------------------------------------------------------===//
// Negation, burst transfers
//===----------------------------------------------------------------------===//

TEST_F(IntrinsicEval, NegationNegatesTheValue) {
  // The expected value is computed in unsigned arithmetic, because negating the minimum as a
  // signed value would overflow. The minimum maps to itself.
  for (int64_t A : edges(32))
    EXPECT_EQ(
        value(runCall("i32", "i32", "llvm.zrc.neg.i32", {uint64_t(A)}), 32),
        uint64_t(0 - uint32_t(A)))
        << A;
  // Floats are compared as bit patterns, so 0.0 must become 0x80000000. Subtracting from zero
  // would give positive zero and fail here.
  for (float F : {0.0f, 1.5f, -2.25f, 3.0e38f}) {
    uint32_t Bits;
    std::memcpy(&Bits, &F, 4);
    EXPECT_EQ(value(runCall("float", "float", "llvm.zrc.neg.f32", {Bits}), 32),
              uint64_t(Bits ^ 0x80000000u))
        << F;
  }
}

TEST_F(IntrinsicEval, BurstLoadStartsAtItsWordOffset) {
  translate("define void @k(i32 addrspace(1)* %p) {\n"
            "  %l = call <16 x i32> @llvm.zrc.burstload.v16i32.p1i32("
            "i32 addrspace(1)* %p, i32 4, i32 2)\n"
            "  call void @llvm.zrc.burststore.p1i32.v16i32("
            "i32 addrspace(1)* %p, i32 4, i32 8, <16 x i32> %l)\n"
            "  ret void\n}\n"
            "declare <16 x i32> @llvm.zrc.burstload.v16i32.p1i32("
            "i32 addrspace(1)*, i32, i32)\n"
            "declare void @llvm.zrc.burststore.p1i32.v16i32("
            "i32 addrspace(1)*, i32, i32, <16 x i32>)\n");
  // The pointer is 0x100 with a zero high word. The load starts 2 words in, at 0x108, and the
  // store 8 words in, at 0x120. Only 4 words are moved, although the IR type has 16 elements.
  vxeval::Machine Mach;
  poke(Mach, G->GetValueOperand(arg(0)), 0, 0x100);
  poke(Mach, G->GetValueOperand(arg(0)), 1, 0);
  for (unsigned K = 0; K < 8; ++K)
    Mach.storeWord(0x100 + 4 * K, 0xA0 + K);
  run(Mach);
  // Words 2 to 5 are loaded and stored back at word 8 on.
  for (unsigned K = 0; K < 4; ++K)
    EXPECT_EQ(Mach.loadWord(0x120 + 4 * K), 0xA2 + K) << K;
  // The first word past the four stored ones must still be zero, or the store ran too far.
  EXPECT_EQ(Mach.loadWord(0x130), 0u);
}

// A work-group copy into local memory and back out gives the data back,
// word by word and in bursts.
TEST_F(IntrinsicEval, WorkGroupCopyRoundTripsThroughLocalMemory) {
  // Words is the copy length in 32-bit words: three vectors of four make 12.
  const struct {
    const char *Type;
    unsigned Count, Words;
  } Rows[] = {{"i32", 6, 6}, {"<4 x i32>", 3, 12}};
  for (const auto &Row : Rows)
    for (bool Bursts : {false, true}) {
      std::string T = Row.Type;
      std::string M = T == "i32" ? "i32" : "v4i32";
      std::string N = std::to_string(Row.Count);
      translate("define void @k(" + T + " addrspace(3)* %l, " + T +
                " addrspace(1)* align 16 %g, " + T +
                " addrspace(1)* align 16 %o) {\n"
                "  %e = call i32 @llvm.zrc.asynccopy.p3" +
                M + ".p1" + M + "(" + T + " addrspace(3)* %l, " + T +
                " addrspace(1)* %g, i32 " + N +
                ")\n  %f = call i32 @llvm.zrc.asynccopy.p1" + M + ".p3" + M +
                "(" + T + " addrspace(1)* %o, " + T +
                " addrspace(3)* %l, i32 " + N + ")\n  ret void\n}\n" +
                "declare i32 @llvm.zrc.asynccopy.p3" + M + ".p1" + M + "(" + T +
                " addrspace(3)*, " + T + " addrspace(1)*, i32)\n" +
                "declare i32 @llvm.zrc.asynccopy.p1" + M + ".p3" + M + "(" + T +
                " addrspace(1)*, " + T + " addrspace(3)*, i32)\n");
      // translate() has already run with the earlier API setting, so both calls are translated
      // again after it is changed.
      if (Bursts) {
        CI->mAPI = ComputeInfo::API_RenderScript; // bursts whatever the shape
        keepInstructions(1);
        G->TranslateInstruction(*inst("e"));
        G->TranslateInstruction(*inst("f"));
      }
      std::string Ops = opcodes();
      // The burst opcodes must appear when bursts are on and must be absent when they are off.
      // Without this check both rounds could take the same path unnoticed.
      EXPECT_EQ(Ops.find("(232)") != std::string::npos, Bursts) << Ops;
      EXPECT_EQ(Ops.find("(233)") != std::string::npos, Bursts) << Ops;
      vxeval::Machine Mach;
      // The local pointer is given one word, at offset 0. The global pointers get two each: the
      // source %g is at 0x1000 and the destination %o at 0x2000.
      poke(Mach, G->GetValueOperand(arg(0)), 0, 0);
      for (unsigned A : {1, 2}) {
        poke(Mach, G->GetValueOperand(arg(A)), 0, A * 0x1000);
        poke(Mach, G->GetValueOperand(arg(A)), 1, 0);
      }
      // Each word has its own nonzero value, so swapped, repeated and unwritten words all show in
      // the comparison.
      for (unsigned K = 0; K < Row.Words; ++K)
        Mach.storeWord(0x1000 + 4 * K, 0x5EED0000u + K);
      run(Mach);
      for (unsigned K = 0; K < Row.Words; ++K)
        EXPECT_EQ(Mach.loadWord(0x2000 + 4 * K), 0x5EED0000u + K)
            << T << (Bursts ? " bursts" : " words") << " word " << K;
      // The word after the copy must stay zero. For six words that is 0x2018.
      EXPECT_EQ(Mach.loadWord(0x2000 + 4 * Row.Words), 0u) << T;
    }
}

// The burst copies between global and local memory, as the work-group copy
// emits them: 232 fills local components, 233 writes them back.
TEST(VarnexEvaluator, BurstCopiesRoundTripThroughLocalMemory) {
  // Builds an immediate operand, whose Register field holds the value itself.
  auto Imm = [](uint32_t V) {
    VarnexInputOperand O = {};
    O.RegisterType = 22;
    O.Register = V;
    return O;
  };
  // The two instructions are built by hand, so the evaluator is tested apart from the translation.
  // Src[1] is the global address and Src[2] the number of words.
  VarnexInputInst Load = {}, Store = {};
  Load.Opcode = 232;
  Load.Dest.RegisterType = 28;
  // The five words fill local components 4 to 8 and so run past the four components of this
  // register into the next.
  Load.Dest.Register = 1; // components 4 on
  Load.Dest.WriteMask = 1;
  Load.Src[0] = Imm(0);
  Load.Src[1] = Imm(0x100);
  Load.Src[2] = Imm(5);
  Store.Opcode = 233;
  Store.Src[0] = Imm(0);
  Store.Src[1] = Imm(0x200);
  Store.Src[2] = Imm(5);
  Store.Src[3].RegisterType = 28;
  Store.Src[3].Register = 1;
  // The evaluator gets the first instruction and reaches the second through Next. The zero
  // initialisation leaves the Next of Store null, which ends the list.
  Load.Next = &Store;
  Store.Prev = &Load;
  vxeval::Machine Mach;
  // Six words are set but five are copied, so a copy that runs one word too far would carry the
  // sixth to 0x214.
  for (unsigned K = 0; K < 6; ++K)
    Mach.storeWord(0x100 + 4 * K, 0x11110000u + K);
  std::string Error;
  ASSERT_TRUE(Mach.run(&Load, &Error)) << Error;
  for (unsigned K = 0; K < 5; ++K)
    EXPECT_EQ(Mach.loadWord(0x200 + 4 * K), 0x11110000u + K) << K;
  EXPECT_EQ(Mach.loadWord(0x214), 0u);
}

//===----------------------------------------------------------------------===//
// Minimum, maximum and absolute value of 64-bit integers
//===----------------------------------------------------------------------===//

TEST_F(IntrinsicEval, WordPairMinMaxAbs) {
  // Two-word comparisons must weigh the high word first: 0x100000000 is greater than 0xFFFFFFFF
  // although its low word is smaller. The pair -1 and 1 tells the signed forms from the unsigned
  // ones.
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
  // For -0x100000000 the low word is zero, so negating it must carry into the high word to give
  // 0x100000000.
  for (int64_t A : Edge64) {
    // The absolute value of the most negative number wraps to itself.
    uint64_t Expected = A < 0 ? 0 - uint64_t(A) : uint64_t(A);
    EXPECT_EQ(
        value(runCall("i64", "i64", "llvm.zrc.abs.i64", {uint64_t(A)}), 64),
        Expected);
  }
}

} // namespace
