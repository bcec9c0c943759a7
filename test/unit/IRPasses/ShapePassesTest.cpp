//===- ShapePassesTest.cpp - Shape clean-ups compute the same -------------===//
//
// Each fixture runs on the bench before and after its pass over a table of
// inputs; the cases the rewrites must leave alone sit among them.
//
//===----------------------------------------------------------------------===//

#include "BeforeAfter.h"
#include "passes/Passes.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <string>

using namespace llvm;
using vxtest::BeforeAfter;
using vxtest::edges;

namespace {

// Compares what small IR functions return before and after a clean-up pass. Each test gives a
// BeforeAfter one IR text and one pass, then calls functions by name through expectSame with edge
// values or a short list of arguments. The C++ signature in each call has to match the function's
// IR types, as the name alone does not carry them. A few tests also check the result after the
// pass against a literal, since two equal results could still both be wrong.
const char *const SpuriousIR = R"(
  define i32 @shift_pairs(i32 %x) {
    %l16 = shl i32 %x, 16
    %r16 = ashr i32 %l16, 16
    %l8 = shl i32 %x, 8
    %r8 = ashr i32 %l8, 8
    %a = add i32 %r16, %r8
    ret i32 %a
  }
  define i16 @division(i16 %a, i16 %b) {
    %wa = sext i16 %a to i32
    %wb = sext i16 %b to i32
    %q = sdiv i32 %wa, %wb
    %t = trunc i32 %q to i16
    %d = sdiv i32 %wa, 7
    %t7 = trunc i32 %d to i16
    %r = add i16 %t, %t7
    ret i16 %r
  }
  define i16 @narrowed(i16 %a) {
    %w = sext i16 %a to i32
    %s = add nsw i32 %w, 5
    %t = trunc i32 %s to i16
    %sh = shl nsw i32 %w, 3
    %t3 = trunc i32 %sh to i16
    %r = add i16 %t, %t3
    ret i16 %r
  }
  ; trunc (shl nuw (zext a), 16) is 0; a 16-bit shift by 16 is poison.
  define i16 @wide_shift(i16 %a) {
    %z = zext i16 %a to i32
    %s = shl nuw i32 %z, 16
    %t = trunc i32 %s to i16
    %o = or i16 %t, 1
    ret i16 %o
  }
  ; The offset the address computation takes: an unsigned product may wrap.
  define i64 @index(i8* %p, i32 %i) {
    %m = mul i32 %i, 4
    %d = udiv i32 %m, 4
    %q = getelementptr i8, i8* %p, i32 %d
    %a = ptrtoint i8* %p to i64
    %b = ptrtoint i8* %q to i64
    %r = sub i64 %b, %a
    ret i64 %r
  }
  define i64 @index_nuw(i8* %p, i32 %i) {
    %m = mul nuw i32 %i, 8
    %d = lshr i32 %m, 3
    %q = getelementptr i8, i8* %p, i32 %d
    %a = ptrtoint i8* %p to i64
    %b = ptrtoint i8* %q to i64
    %r = sub i64 %b, %a
    ret i64 %r
  }
  define i32 @forwarding(i32 %a, i32 %b, i32 %i) {
    %e = insertelement <4 x i32> <i32 1, i32 2, i32 3, i32 4>, i32 %a, i32 %i
    %x = extractelement <4 x i32> %e, i32 %i
    %o = insertelement <4 x i32> %e, i32 %b, i32 %i
    %y = extractelement <4 x i32> %o, i32 3
    %r = mul i32 %x, %y
    ret i32 %r
  }

  ; Conversion bodies as the built-in writers give them.
  define i32 @_Z11convert_intc(i8 %c) {
    %r = sext i8 %c to i32
    ret i32 %r
  }
  define i8 @_Z17convert_uchar_sati(i32 %x) {
    %neg = icmp slt i32 %x, 0
    %big = icmp sgt i32 %x, 255
    %t = trunc i32 %x to i8
    %h = select i1 %big, i8 -1, i8 %t
    %r = select i1 %neg, i8 0, i8 %h
    ret i8 %r
  }
  define i8 @_Z13convert_uchari(i32 %x) {
    %r = trunc i32 %x to i8
    ret i8 %r
  }
  define i32 @_Z15convert_int_satj(i32 %x) {
    %big = icmp slt i32 %x, 0
    %r = select i1 %big, i32 2147483647, i32 %x
    ret i32 %r
  }
  define i32 @_Z12convert_uinti(i32 %x) {
    ret i32 %x
  }
  define i8 @uchar_sat_of_int(i8 %c) {
    %i = call i32 @_Z11convert_intc(i8 %c)
    %r = call i8 @_Z17convert_uchar_sati(i32 %i)
    ret i8 %r
  }
  define i8 @uchar_of_int(i8 %c) {
    %i = call i32 @_Z11convert_intc(i8 %c)
    %r = call i8 @_Z13convert_uchari(i32 %i)
    ret i8 %r
  }
  define i32 @uint_of_int_sat(i32 %u) {
    %i = call i32 @_Z15convert_int_satj(i32 %u)
    %r = call i32 @_Z12convert_uinti(i32 %i)
    ret i32 %r
  }
)";

// Covers shift pairs, narrowed arithmetic, address offsets, vector element forwarding and chains
// of conversions. Inputs that would make the original IR undefined or poison are kept out, because
// a comparison on them would mean nothing.
TEST(ReplaceSpuriousOps, SameResultsOnEdgeValues) {
  BeforeAfter B(SpuriousIR, createReplaceSpuriousOpsPass());
  ASSERT_PREPARED(B);
  // Shifting by 16 and back sign-extends the low 16 bits, while shifting by 8 and back keeps 24
  // bits, which is no ordinary integer width. For 0x00018000 the first pair gives -32768 and the
  // second 98304, so the sum is 65536.
  for (int32_t X : edges<int32_t>())
    B.expectSame<int32_t(int32_t)>("shift_pairs", X);
  // The divisor 0 is skipped because sdiv by zero is undefined.
  for (int16_t A : edges<int16_t>()) {
    // The 32-bit add and shift cannot overflow, but their 16-bit forms can, so nsw must not be
    // carried over when they are narrowed. For 32767 the add gives 32772, which truncates to
    // -32764, and the shift gives 262136, which truncates to -8.
    B.expectSame<int16_t(int16_t)>("narrowed", A);
    // The truncated shift is 0 whatever the input, so the function returns 1 for each value.
    B.expectSame<int16_t(int16_t)>("wide_shift", A);
    // -32768 / -1 among them: 32768 in 32 bits, -32768 once truncated.
    for (int16_t D : edges<int16_t>())
      if (D != 0)
        B.expectSame<int16_t(int16_t, int16_t)>("division", A, D);
  }
  // Only the address is used; nothing is loaded or stored, so the offsets may go far past the 16
  // bytes. The functions return the difference from the base, which makes the result independent
  // of where the buffer lies.
  static char Buffer[16];
  for (int32_t I : edges<int32_t>())
    B.expectSame<int64_t(char *, int32_t)>("index", Buffer, I);
  // The nuw product must fit in 32 unsigned bits or it is poison, which rules out negative indices
  // and those above 0x1FFFFFFF. The largest one here gives 0x7FFFFFF8.
  for (int32_t I : {0, 1, 5, 1000, 0x0FFFFFFF})
    B.expectSame<int64_t(char *, int32_t)>("index_nuw", Buffer, I);
  // An index outside the four lanes would be poison. Reading lane %i back yields 7 each time, but
  // lane 3 of the second vector depends on %i: it is 4 for lanes 0 to 2, giving 28, and -3 for
  // lane 3, giving -21.
  for (int32_t I = 0; I < 4; ++I)
    B.expectSame<int32_t(int32_t, int32_t, int32_t)>("forwarding", 7, -3, I);
  // The two chains differ for negative input: -1 saturates to 0 but truncates to 255. Joining the
  // conversions into one must therefore keep both the source's sign and the saturation.
  for (int8_t C : edges<int8_t>()) {
    B.expectSame<uint8_t(int8_t)>("uchar_sat_of_int", C);
    B.expectSame<uint8_t(int8_t)>("uchar_of_int", C);
  }
  // The bits are read as unsigned, so a negative value here stands for one above 2147483647 and is
  // clamped to that. For -1 the result is 2147483647; dropping both conversions would return -1.
  for (int32_t U : edges<int32_t>())
    B.expectSame<int32_t(int32_t)>("uint_of_int_sat", U);
  EXPECT_EQ(B.After->call<uint8_t(int8_t)>("uchar_sat_of_int", int8_t(-1)), 0u);
  EXPECT_EQ(B.After->call<int16_t(int16_t)>("wide_shift", int16_t(0x1234)), 1);
  // 0x40000001 times 4 wraps to 4, and 4 divided by 4 is 1. Cancelling the multiplication against
  // the division would give 0x40000001 instead.
  EXPECT_EQ(
      B.After->call<int64_t(char *, int32_t)>("index", Buffer, 0x40000001), 1);
}

// The phis list their edges in a different order from the branches, so a rewrite that moves the
// phi onto the inserted scalars has to pair each scalar with its block and not with its position.
// In @triangle one of the incoming blocks is the entry itself.
const char *const PhiIR = R"(
  define float @diamond(float %a, float %b, i1 %c, i32 %lane) {
  entry:
    %ia = insertelement <2 x float> <float 1.0, float 2.0>, float %a, i32 1
    %ib = insertelement <2 x float> <float 1.0, float 2.0>, float %b, i32 1
    br i1 %c, label %t, label %f
  t:
    br label %join
  f:
    br label %join
  join:
    %p = phi <2 x float> [ %ib, %f ], [ %ia, %t ]
    %r = extractelement <2 x float> %p, i32 1
    ret float %r
  }
  define i32 @triangle(i32 %a, i32 %b, i1 %c) {
  entry:
    %ib = insertelement <4 x i32> zeroinitializer, i32 %b, i32 2
    %ia = insertelement <4 x i32> zeroinitializer, i32 %a, i32 2
    br i1 %c, label %t, label %join
  t:
    br label %join
  join:
    %p = phi <4 x i32> [ %ib, %entry ], [ %ia, %t ]
    %r = extractelement <4 x i32> %p, i32 2
    ret i32 %r
  }
)";

TEST(OptimisePhis, PhisOfInsertionsKeepTheirEdges) {
  BeforeAfter B(PhiIR, createOptimisePhisPass());
  ASSERT_PREPARED(B);
  for (bool C : {false, true}) {
    // True selects 3 and false selects 4, so swapped edges show at once. The IR never reads %lane;
    // the final 1 just fills the signature.
    B.expectSame<float(float, float, bool, int32_t)>("diamond", 3.0f, 4.0f, C,
                                                     1);
    B.expectSame<int32_t(int32_t, int32_t, bool)>("triangle", 5, 6, C);
  }
}

// Writes one function per predicate, named after it, that returns %b when the comparison holds and
// %a otherwise. "sgt" and "ugt" therefore give the minimum and "slt" and "ult" the maximum: sgt(5,
// 3) is 3 and slt(5, 3) is 5.
template <typename T> std::string minMaxIR() {
  std::string Ty = "i" + std::to_string(sizeof(T) * 8), IR;
  const char *Preds[] = {"sgt", "ugt", "slt", "ult"};
  for (const char *P : Preds)
    IR += "define " + Ty + " @" + P + "(" + Ty + " %a, " + Ty +
          " %b) {\n  %c = icmp " + P + " " + Ty +
          " %a, %b\n  %s = select i1 "
          "%c, " +
          Ty + " %b, " + Ty + " %a\n  ret " + Ty + " %s\n}\n";
  return IR;
}

// Tries each pair of edge values, equal ones included. The unsigned predicates get the same signed
// arguments and read their bits as unsigned: in 8 bits, ugt(-1, 1) compares 255 with 1 and returns
// 1.
template <typename T> void checkMinMax() {
  std::string IR = minMaxIR<T>();
  BeforeAfter B(IR.c_str(), createOptimisePhisPass());
  ASSERT_PREPARED(B);
  for (T A : edges<T>())
    for (T C : edges<T>())
      for (const char *P : {"sgt", "ugt", "slt", "ult"})
        B.expectSame<T(T, T)>(P, A, C);
}

TEST(OptimisePhis, MinMaxForEveryWidth) {
  checkMinMax<int8_t>();
  checkMinMax<int16_t>();
  checkMinMax<int32_t>();
  checkMinMax<int64_t>();
}

// Masking with 1 leaves 0 or 1, so neither case 2 nor the default is ever taken. Both still lead
// from %sw to %dflt, and a phi needs one entry per edge, hence the two 9s. A pass that drops one
// of these edges must drop its entry as well, and keep the 7 that arrives from %other.
const char *const SwitchIR = R"(
  define i32 @bit(i32 %x, i1 %c) {
  entry:
    br i1 %c, label %other, label %sw
  sw:
    %b = and i32 %x, 1
    switch i32 %b, label %dflt [ i32 0, label %zero
                                 i32 1, label %one
                                 i32 2, label %dflt ]
  other:
    br label %dflt
  zero:
    br label %join
  one:
    br label %join
  dflt:
    %pd = phi i32 [ 7, %other ], [ 9, %sw ], [ 9, %sw ]
    br label %join
  join:
    %r = phi i32 [ 10, %one ], [ 20, %zero ], [ %pd, %dflt ]
    ret i32 %r
  }
)";

TEST(OptimiseSwitches, SameDestinations) {
  BeforeAfter B(SwitchIR, createOptimiseSwitchesPass());
  ASSERT_PREPARED(B);
  // A true %c gives 7; otherwise even values give 20 and odd ones 10. A 9 would mean the default
  // had been reached.
  for (int32_t X : edges<int32_t>())
    for (bool C : {false, true})
      B.expectSame<int32_t(int32_t, bool)>("bit", X, C);
}

// In @one the lanes are scaled by 1, 100, 10000 and 1000000, so that elements landing in the wrong
// lane change the sum. %lane both places %a in the source and picks the result lane: with %a = -5
// and lane 1 the shuffle gives (-5, 13, 12, 10) and the result is 1300 - 5. The mask element -1
// selects lane 3, as its low two bits are both set.
const char *const ShuffleIR = R"(
  ; Bodies as OpenCL defines them: each mask element read modulo the lanes.
  define <4 x i32> @_Z7shuffleDv4_iDv4_j(<4 x i32> %x, <4 x i32> %m) {
    %k = and <4 x i32> %m, <i32 3, i32 3, i32 3, i32 3>
    %r0 = extractelement <4 x i32> %k, i32 0
    %r1 = extractelement <4 x i32> %k, i32 1
    %r2 = extractelement <4 x i32> %k, i32 2
    %r3 = extractelement <4 x i32> %k, i32 3
    %e0 = extractelement <4 x i32> %x, i32 %r0
    %e1 = extractelement <4 x i32> %x, i32 %r1
    %e2 = extractelement <4 x i32> %x, i32 %r2
    %e3 = extractelement <4 x i32> %x, i32 %r3
    %v0 = insertelement <4 x i32> undef, i32 %e0, i32 0
    %v1 = insertelement <4 x i32> %v0, i32 %e1, i32 1
    %v2 = insertelement <4 x i32> %v1, i32 %e2, i32 2
    %v3 = insertelement <4 x i32> %v2, i32 %e3, i32 3
    ret <4 x i32> %v3
  }
  define <2 x i32> @_Z8shuffle2Dv2_iS_Dv2_j(<2 x i32> %x, <2 x i32> %y, <2 x i32> %m) {
    %xy = shufflevector <2 x i32> %x, <2 x i32> %y, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
    %k = and <2 x i32> %m, <i32 3, i32 3>
    %r0 = extractelement <2 x i32> %k, i32 0
    %r1 = extractelement <2 x i32> %k, i32 1
    %e0 = extractelement <4 x i32> %xy, i32 %r0
    %e1 = extractelement <4 x i32> %xy, i32 %r1
    %v0 = insertelement <2 x i32> undef, i32 %e0, i32 0
    %v1 = insertelement <2 x i32> %v0, i32 %e1, i32 1
    ret <2 x i32> %v1
  }
  define i32 @one(i32 %a, i32 %lane) {
    %x = insertelement <4 x i32> <i32 10, i32 11, i32 12, i32 13>, i32 %a, i32 %lane
    %s = call <4 x i32> @_Z7shuffleDv4_iDv4_j(<4 x i32> %x, <4 x i32> <i32 5, i32 -1, i32 2, i32 12>)
    %t = mul <4 x i32> %s, <i32 1, i32 100, i32 10000, i32 1000000>
    %e = extractelement <4 x i32> %t, i32 %lane
    %w = extractelement <4 x i32> %t, i32 0
    %r = add i32 %e, %w
    ret i32 %r
  }
  define i32 @two(i32 %a, i32 %lane) {
    %x = insertelement <2 x i32> <i32 10, i32 11>, i32 %a, i32 %lane
    %s = call <2 x i32> @_Z8shuffle2Dv2_iS_Dv2_j(<2 x i32> %x, <2 x i32> <i32 20, i32 21>, <2 x i32> <i32 7, i32 4>)
    %e0 = extractelement <2 x i32> %s, i32 0
    %e1 = extractelement <2 x i32> %s, i32 1
    %h = mul i32 %e0, 100
    %r = add i32 %h, %e1
    ret i32 %r
  }
)";

TEST(LowerShuffle, ConstantMasksReadTheLowBits) {
  BeforeAfter B(ShuffleIR, createLowerShufflePass());
  ASSERT_PREPARED(B);
  // The lane must stay within the vector, so @one runs over four lanes and @two over two.
  for (int32_t Lane = 0; Lane < 4; ++Lane)
    B.expectSame<int32_t(int32_t, int32_t)>("one", -5, Lane);
  for (int32_t Lane = 0; Lane < 2; ++Lane)
    B.expectSame<int32_t(int32_t, int32_t)>("two", -5, Lane);
  // Lanes 1, 3, 2, 0 of (10, 11, 12, 13) with lane 0 = -5.
  EXPECT_EQ(B.After->call<int32_t(int32_t, int32_t)>("one", -5, 0), 11 + 11);
  // Lanes 3 and 0 of (-5, 11, 20, 21).
  EXPECT_EQ(B.After->call<int32_t(int32_t, int32_t)>("two", -5, 0), 2100 - 5);
}

// %second puts the invariant product over a lane that changes with %i, so hoisting it means
// exchanging the two insertions. %keep and %shared have the same shape, but %keep is also read by
// %k0, so its own value must survive any such exchange. Lane 0 of %keep is 5 on each pass, and
// lane 1 of %shared is %i.
const char *const LoopIR = R"(
  define i32 @sum(i32 %a, i32 %b, i32 %n) {
  entry:
    br label %loop
  loop:
    %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
    %acc = phi <2 x i32> [ zeroinitializer, %entry ], [ %next, %loop ]
    %inv = mul i32 %a, %b
    %first = insertelement <2 x i32> <i32 3, i32 4>, i32 %i, i32 0
    %second = insertelement <2 x i32> %first, i32 %inv, i32 1
    %next = add <2 x i32> %acc, %second
    %keep = insertelement <2 x i32> <i32 5, i32 6>, i32 %i, i32 1
    %shared = insertelement <2 x i32> %keep, i32 %a, i32 0
    %k0 = extractelement <2 x i32> %keep, i32 0
    %s1 = extractelement <2 x i32> %shared, i32 1
    %i1 = add i32 %i, 1
    %c = icmp slt i32 %i1, %n
    br i1 %c, label %loop, label %exit
  exit:
    %x = extractelement <2 x i32> %next, i32 0
    %y = extractelement <2 x i32> %next, i32 1
    %y3 = mul i32 %y, 3
    %r0 = add i32 %x, %y3
    %r1 = mul i32 %k0, 1000
    %r2 = add i32 %r0, %r1
    %r = add i32 %r2, %s1
    ret i32 %r
  }
)";

TEST(ExtractLoopInvariantOps, HoistedInsertionsSumTheSame) {
  BeforeAfter B(LoopIR, createExtractLoopInvariantOpsPass());
  ASSERT_PREPARED(B);
  // The loop tests at its end, so the body runs at least once, and 1 covers the single pass. For 2
  // the sum is 1 - 72 + 5000 + 1 = 4930.
  for (int32_t N : {1, 2, 5})
    B.expectSame<int32_t(int32_t, int32_t, int32_t)>("sum", 3, -4, N);
}

} // namespace
