//===- ConstantOffsetTest.cpp - Constants moved outward, run --------------===//

#include "RSFixture.h"

#include "renderscript/Passes.h"
#include "test/bench/ExecutionBench.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <random>
#include <string>

using namespace llvm;

namespace {

struct Case {
  const char *Name;
  // The instructions alone, through the ret; the test adds the define line and the closing brace.
  const char *Body; // of f(i64 %x, i64 %y, i64 %i)
  // Compared as exact text, so value names, operand order and numbered temporaries such as %1 all
  // count.
  const char *After;
};

// The constants follow from the arithmetic. TwoIterations: (i + 1) * 16 + x + 4 is i * 16 + x +
// 20. WrapsAtTheWidth: 200 + 100 = 300, which is 44 in i8. The last two cases pin what must stay
// untouched: additions whose result is unused, and a product over a sub.
const Case Cases[] = {
    {"ProductOfASum", R"(
  %a = add i64 %i, 1
  %m = mul i64 %a, 4
  ret i64 %m)",
     "  %m = mul i64 %i, 4\n"
     "  %a1 = add i64 %m, 4\n"
     "  ret i64 %a1\n"},
    {"ChainThenVariable", R"(
  %a = add i64 %x, 4
  %b = add i64 %a, 8
  %c = add i64 %b, %y
  ret i64 %c)",
     "  %1 = add i64 %x, %y\n"
     "  %c = add i64 %1, 12\n"
     "  ret i64 %c\n"},
    {"ChainOfConstants", R"(
  %a = add i64 %x, 4
  %b = add i64 %a, 8
  ret i64 %b)",
     "  %b = add i64 %x, 12\n"
     "  ret i64 %b\n"},
    {"ConstantOnTheLeft", R"(
  %a = add i64 %x, 4
  %b = add i64 3, %a
  ret i64 %b)",
     "  %b = add i64 %x, 7\n"
     "  ret i64 %b\n"},
    {"TwoIterations", R"(
  %a = add i64 %i, 1
  %m = mul i64 %a, 16
  %s = add i64 %x, %m
  %r = add i64 %s, 4
  ret i64 %r)",
     "  %m = mul i64 %i, 16\n"
     "  %1 = add i64 %m, %x\n"
     "  %r = add i64 %1, 20\n"
     "  ret i64 %r\n"},
    {"WrapsAtTheWidth", R"(
  %t = trunc i64 %x to i8
  %a = add i8 %t, 200
  %b = add i8 %a, 100
  %z = zext i8 %b to i64
  ret i64 %z)",
     "  %t = trunc i64 %x to i8\n"
     "  %b = add i8 %t, 44\n"
     "  %z = zext i8 %b to i64\n"
     "  ret i64 %z\n"},
    {"UnusedAdditionStays", R"(
  %a = add i64 %x, 4
  %b = add i64 %a, 8
  ret i64 %y)",
     "  %a = add i64 %x, 4\n"
     "  %b = add i64 %a, 8\n"
     "  ret i64 %y\n"},
    {"ProductsWithoutAConstantSum", R"(
  %m = mul i64 %x, %y
  %s = sub i64 %x, 2
  %n = mul i64 %s, 3
  %r = add i64 %m, %n
  ret i64 %r)",
     "  %m = mul i64 %x, %y\n"
     "  %s = sub i64 %x, 2\n"
     "  %n = mul i64 %s, 3\n"
     "  %r = add i64 %m, %n\n"
     "  ret i64 %r\n"},
};

TEST(ConstantOffsetSimplifier, ExamplesRunTheSame) {
  for (const Case &C : Cases) {
    // Declared before the module and the benches, so it is destroyed after them.
    LLVMContext Ctx;
    auto S = vxtest::parseScript(
        Ctx, std::string("define i64 @f(i64 %x, i64 %y, i64 %i) {\n") + C.Body +
                 "\n}\n");
    ASSERT_TRUE(S.M) << C.Name;
    // Has to be built ahead of the pass, which rewrites the same module in place; otherwise both
    // benches would run the simplified code.
    vxbench::ExecutionBench Before(*S.M);
    vxtest::runPasses(*S.M, {createConstantOffsetSimplifierPass()});
    EXPECT_EQ(vxtest::verify(*S.M), "") << C.Name;
    EXPECT_EQ(vxtest::bodyText(*S.fn("f")), C.After) << C.Name;
    vxbench::ExecutionBench After(*S.M);
    ASSERT_TRUE(Before.ok() && After.ok()) << C.Name;
    // The fixed seed gives each case the same inputs on every run, so a failure can be repeated.
    std::mt19937_64 Random(115);
    for (int K = 0; K < 16; ++K) {
      uint64_t X = Random(), Y = Random(), I = Random() % 1024;
      EXPECT_EQ(
          (After.call<uint64_t(uint64_t, uint64_t, uint64_t)>("f", X, Y, I)),
          (Before.call<uint64_t(uint64_t, uint64_t, uint64_t)>("f", X, Y, I)))
          << C.Name;
    }
  }
}

// Addresses of an unrolled neighbourhood loop keep one constant each.
TEST(ConstantOffsetSimplifier, UnrolledAddresses) {
  LLVMContext Ctx;
  auto S = vxtest::parseScript(Ctx, R"(
define i64 @f(i64 %x, i64 %y, i64 %i) {
  %i1 = add i64 %i, 1
  %o1 = mul i64 %i1, 16
  %p1 = add i64 %x, %o1
  %q1 = add i64 %p1, 4
  %i2 = add i64 %i1, 1
  %o2 = mul i64 %i2, 16
  %p2 = add i64 %x, %o2
  %q2 = add i64 %p2, 8
  %r = xor i64 %q1, %q2
  ret i64 %r
}
)");
  ASSERT_TRUE(S.M);
  vxbench::ExecutionBench Before(*S.M);
  vxtest::runPasses(*S.M, {createConstantOffsetSimplifierPass()});
  ASSERT_EQ(vxtest::verify(*S.M), "");
  vxbench::ExecutionBench After(*S.M);
  // V serves as both x and i, and y is 0 because the function ignores it. For 7, q1 is 112 + 7 +
  // 20 = 139 and q2 is 159, so both benches should return 139 xor 159 = 20.
  for (uint64_t V : {0ull, 7ull, 1ull << 40})
    EXPECT_EQ(
        (After.call<uint64_t(uint64_t, uint64_t, uint64_t)>("f", V, 0, V)),
        (Before.call<uint64_t(uint64_t, uint64_t, uint64_t)>("f", V, 0, V)));
  // Each address is (i * 16 + x) + constant.
  for (const char *Name : {"q1", "q2"}) {
    // The lookup goes by name, so the pass has to leave the final additions called q1 and q2.
    Value *Q = nullptr;
    for (Instruction &I : instructions(*S.fn("f")))
      if (I.getName() == Name)
        Q = &I;
    ASSERT_NE(Q, nullptr) << Name << "\n" << vxtest::bodyText(*S.fn("f"));
    auto *Add = cast<BinaryOperator>(Q);
    // The constant is expected as the right operand, where the pass is meant to gather it.
    auto *K = dyn_cast<ConstantInt>(Add->getOperand(1));
    ASSERT_NE(K, nullptr) << vxtest::bodyText(*S.fn("f"));
    // q1 is (i + 1) * 16 + 4, giving 16 + 4 = 20; q2 is (i + 2) * 16 + 8, giving 32 + 8 = 40.
    EXPECT_EQ(K->getZExtValue(), std::string(Name) == "q1" ? 20u : 40u);
  }
}

} // namespace
