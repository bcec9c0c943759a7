//===- ExpandNewerIntrinsicsTest.cpp - Same results, older forms ----------===//

#include "passes/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Pass.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using namespace llvm;

namespace {

// Checks that a pass replaces calls to a group of LLVM intrinsics with other instructions that
// compute the same values. The main test generates one function per intrinsic, builds a bench from
// the module before and after the pass, and compares both on edge values for i8 to i64. Further
// tests cover hints that simply vanish, the bit reverse that has to survive, vector forms, and a
// module with nothing to expand.
bool runExpand(Module &M) {
  legacy::PassManager PM;
  PM.add(createExpandNewerIntrinsicsPass());
  return PM.run(M);
}

// Counts calls, so declarations the pass may leave behind do not matter.
unsigned countIntrinsicCalls(Module &M) {
  unsigned N = 0;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      N += isa<IntrinsicInst>(I);
  return N;
}

// One function per intrinsic: "@NAME(a, b, c)" calls it on its operands.
struct ExpandCase {
  const char *Name;
  const char *Intrinsic; // the name without the type suffix
  // How many of %a, %b and %c the call uses. The generated function takes three parameters
  // regardless, so one host signature fits every case.
  unsigned Operands;
  // Pasted directly after the last argument, so a nonempty value must start with its own comma.
  const char *Extra; // a trailing immediate operand, or ""
};

const ExpandCase Cases[] = {
    {"smin", "llvm.smin", 2, ""},
    {"smax", "llvm.smax", 2, ""},
    {"umin", "llvm.umin", 2, ""},
    {"umax", "llvm.umax", 2, ""},
    {"abs", "llvm.abs", 1, ", i1 false"},
    {"abs_poison", "llvm.abs", 1, ", i1 true"},
    {"fshl", "llvm.fshl", 3, ""},
    {"fshr", "llvm.fshr", 3, ""},
    {"uadd_sat", "llvm.uadd.sat", 2, ""},
    {"usub_sat", "llvm.usub.sat", 2, ""},
    {"sadd_sat", "llvm.sadd.sat", 2, ""},
    {"ssub_sat", "llvm.ssub.sat", 2, ""},
};

// For 8 bits the smin entry becomes "define i8 @smin(i8 %a, i8 %b, i8 %c)" around "call i8
// @llvm.smin.i8(i8 %a, i8 %b)".
std::string moduleFor(unsigned Bits) {
  std::string T = "i" + std::to_string(Bits), IR;
  for (const ExpandCase &C : Cases) {
    std::string Callee = std::string(C.Intrinsic) + "." + T;
    std::string Params, Args;
    for (unsigned I = 0; I < 3; ++I) {
      Params += (I ? ", " : "") + T + " %" + char('a' + I);
      if (I < C.Operands)
        Args += (I ? ", " : "") + T + " %" + char('a' + I);
    }
    std::string Decl = "declare " + T + " @" + Callee + "(";
    for (unsigned I = 0; I < C.Operands; ++I)
      Decl += (I ? ", " : "") + T;
    Decl += std::string(*C.Extra ? ", i1" : "") + ")\n";
    // Both abs entries need the same declaration, and the parser rejects a second one.
    if (IR.find(Decl) == std::string::npos)
      IR += Decl;
    IR += "define " + T + " @" + C.Name + "(" + Params + ") {\n  %r = call " +
          T + " @" + Callee + "(" + Args + C.Extra + ")\n  ret " + T +
          " %r\n}\n";
  }
  return IR;
}

template <typename T> std::vector<T> edgeValues() {
  using L = std::numeric_limits<T>;
  // The values around the width serve as funnel shift counts, which are taken modulo the width:
  // for i8, 8 and 16 act as 0 and 9 acts as 1. A shift by the full width is where a plain
  // shift-and-or expansion would go wrong.
  constexpr T Bits = T(sizeof(T) * 8);
  return {T(0),
          T(1),
          T(-1),
          L::min(),
          L::max(),
          T(L::min() + 1),
          T(L::max() - 1),
          T(Bits),
          T(Bits - 1),
          T(Bits + 1),
          T(2 * Bits),
          T(0x5A),
          T(T(-1) / 3),
          T(-7)};
}

template <typename T> void checkWidth() {
  constexpr unsigned Bits = sizeof(T) * 8;
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, moduleFor(Bits));
  ASSERT_TRUE(M);
  // Built before the pass rewrites the module in place. The comparison needs this bench to go on
  // running the old form.
  vxbench::ExecutionBench Before(*M);
  ASSERT_TRUE(Before.ok()) << Before.error();

  EXPECT_TRUE(runExpand(*M));
  EXPECT_EQ(vxtest::verify(*M), "");
  EXPECT_EQ(countIntrinsicCalls(*M), 0u);
  vxbench::ExecutionBench After(*M);
  ASSERT_TRUE(After.ok()) << After.error();

  std::vector<T> Values = edgeValues<T>();
  for (const ExpandCase &C : Cases) {
    // The cast must match the three-parameter shape moduleFor gives to every function.
    auto *Old = reinterpret_cast<T (*)(T, T, T)>(Before.lookup(C.Name));
    auto *New = reinterpret_cast<T (*)(T, T, T)>(After.lookup(C.Name));
    ASSERT_TRUE(Old && New) << C.Name;
    // The third operand varies only for the funnel shifts, giving 14 * 14 * 14 calls each.
    // Elsewhere it is unused and a single 0 does.
    for (T A : Values)
      for (T B : Values)
        for (T S : C.Operands == 3 ? Values : std::vector<T>{T(0)})
          EXPECT_EQ(New(A, B, S), Old(A, B, S))
              << C.Name << ".i" << Bits << "(" << int64_t(A) << ", "
              << int64_t(B) << ", " << int64_t(S) << ")";
  }
}

TEST(ExpandNewerIntrinsics, SameResultsAtTheEdgesForEveryWidth) {
  checkWidth<int8_t>();
  checkWidth<int16_t>();
  checkWidth<int32_t>();
  checkWidth<int64_t>();
}

// The hints carry no code: expect gives its operand, the rest vanish; the
// 32-bit bit reverse is the target's own and stays.
TEST(ExpandNewerIntrinsics, DropsHintsAndKeepsBitReverse) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
    declare i64 @llvm.expect.i64(i64, i64)
    declare void @llvm.assume(i1)
    declare void @llvm.experimental.noalias.scope.decl(metadata)
    declare i32 @llvm.bitreverse.i32(i32)
    define i32 @f(i64 %a, i32 %b) {
      %c = icmp sgt i32 %b, 0
      call void @llvm.assume(i1 %c)
      call void @llvm.experimental.noalias.scope.decl(metadata !0)
      %e = call i64 @llvm.expect.i64(i64 %a, i64 1)
      %t = trunc i64 %e to i32
      %r = call i32 @llvm.bitreverse.i32(i32 %b)
      %s = add i32 %t, %r
      ret i32 %s
    }
    !0 = !{!1}
    !1 = distinct !{!1, !2}
    !2 = distinct !{!2}
  )");
  ASSERT_TRUE(M);
  EXPECT_TRUE(runExpand(*M));
  EXPECT_EQ(vxtest::verify(*M), "");
  Function *F = M->getFunction("f");
  std::vector<std::string> Callees;
  for (Instruction &I : instructions(*F))
    if (auto *CI = dyn_cast<CallInst>(&I))
      Callees.push_back(CI->getCalledFunction()->getName().str());
  EXPECT_EQ(Callees, std::vector<std::string>{"llvm.bitreverse.i32"});
  // The first instruction is now the trunc, so the compare, the assumption, the scope declaration
  // and the expect ahead of it are gone. With the bit reverse, the add and the return, that leaves
  // four.
  auto *Trunc = cast<TruncInst>(&*std::next(F->getEntryBlock().begin(), 0));
  EXPECT_EQ(Trunc->getOperand(0), F->getArg(0));
  // The compare fed only the assumption.
  EXPECT_EQ(F->getEntryBlock().size(), 4u);
}

TEST(ExpandNewerIntrinsics, VectorsAndNoIntrinsics) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
    declare <4 x i32> @llvm.smin.v4i32(<4 x i32>, <4 x i32>)
    declare <2 x i16> @llvm.fshl.v2i16(<2 x i16>, <2 x i16>, <2 x i16>)
    declare <3 x i8> @llvm.ssub.sat.v3i8(<3 x i8>, <3 x i8>)
    define void @f(<4 x i32>* %p, <2 x i16>* %q, <3 x i8>* %s) {
      %a = load <4 x i32>, <4 x i32>* %p
      %m = call <4 x i32> @llvm.smin.v4i32(<4 x i32> %a, <4 x i32> <i32 0, i32 1, i32 -1, i32 -2147483648>)
      store <4 x i32> %m, <4 x i32>* %p
      %b = load <2 x i16>, <2 x i16>* %q
      %r = call <2 x i16> @llvm.fshl.v2i16(<2 x i16> %b, <2 x i16> %b, <2 x i16> <i16 0, i16 17>)
      store <2 x i16> %r, <2 x i16>* %q
      %c = load <3 x i8>, <3 x i8>* %s
      %d = call <3 x i8> @llvm.ssub.sat.v3i8(<3 x i8> %c, <3 x i8> <i8 1, i8 -1, i8 127>)
      store <3 x i8> %d, <3 x i8>* %s
      ret void
    }
    define i32 @plain(i32 %a) {
      ret i32 %a
    }
  )");
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Before(*M);
  ASSERT_TRUE(Before.ok()) << Before.error();
  EXPECT_TRUE(runExpand(*M));
  EXPECT_EQ(vxtest::verify(*M), "");
  EXPECT_EQ(countIntrinsicCalls(*M), 0u);
  vxbench::ExecutionBench After(*M);
  ASSERT_TRUE(After.ok()) << After.error();

  // The 16-byte alignment is for the load of four i32 at P. S has a fourth byte beyond the three
  // lanes, which is not compared.
  struct alignas(16) Data {
    int32_t P[4];
    int16_t Q[2];
    int8_t S[4];
  };
  // The minimum turns P into -5, 1, -1 and -2147483648. The funnel shift of a value with itself is
  // a rotate: a count of 0 keeps 0x8001, and 17 acts as 1 and turns 0x1234 into 0x2468. The
  // saturating subtraction gives -128, 127 and -128.
  const Data In = {
      {-5, 7, 3, 12}, {int16_t(0x8001), 0x1234}, {-128, 127, -1, 0}};
  Data Old = In, New = In;
  Before.call<void(int32_t *, int16_t *, int8_t *)>("f", Old.P, Old.Q, Old.S);
  After.call<void(int32_t *, int16_t *, int8_t *)>("f", New.P, New.Q, New.S);
  EXPECT_EQ(std::vector<int32_t>(New.P, New.P + 4),
            std::vector<int32_t>(Old.P, Old.P + 4));
  EXPECT_EQ(std::vector<int16_t>(New.Q, New.Q + 2),
            std::vector<int16_t>(Old.Q, Old.Q + 2));
  EXPECT_EQ(std::vector<int8_t>(New.S, New.S + 3),
            std::vector<int8_t>(Old.S, Old.S + 3));

  LLVMContext Ctx2;
  auto Plain =
      vxtest::parseIR(Ctx2, "define i32 @g(i32 %a) {\n ret i32 %a\n}\n");
  ASSERT_TRUE(Plain);
  // With nothing to expand, the pass must report that it left the module unchanged.
  EXPECT_FALSE(runExpand(*Plain));
}

} // namespace
