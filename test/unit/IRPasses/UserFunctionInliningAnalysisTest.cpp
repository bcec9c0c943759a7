//===- UserFunctionInliningAnalysisTest.cpp - Calls that fold constants ---===//

#include "passes/Passes.h"
#include "test/unit/IRPasses/CallGraphFixture.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace llvm;

namespace {

// Checks which calls the analysis redirects to an always-inline copy of their callee, named with
// the suffix "__inline_duplicate". The first test puts one call at a time into @caller and looks
// at what it calls after the pass; the second has several callers share a callee and counts uses.
// Both add their callers to the functions below, whose bodies differ in how they use their
// arguments.
const char *Callees = R"(
declare i32 @decl(i32)
define i32 @inc(i32 %a, i32 %b) {
  %r = add i32 %a, 1
  %s = icmp eq i32 %b, 0
  ret i32 %r
}
define i32 @sum(i32 %a, i32 %b) {
  %r = add i32 %a, %b
  ret i32 %r
}
define i32 @passive(i32 %a, i32* %p) {
  store i32 %a, i32* %p
  %c = icmp eq i32 %a, 0
  %z = zext i1 %c to i32
  %r = call i32 @decl(i32 %a)
  ret i32 %r
}
define i32 @eight(i32 %a, i32 %b, i32 %c, i32 %d, i32 %e, i32 %f, i32 %g, i32 %h) {
  %r = add i32 %a, 1
  ret i32 %r
}
)";

struct CallCase {
  const char *Call;   // in @caller, with %x a variable
  const char *Callee; // what it calls afterwards
};

TEST(UserFunctionInliningAnalysis, WhichCallsMove) {
  // A constant counts when it lets arithmetic fold: 3 does in @inc's first argument, but in @sum
  // both operands must be constant. Undef and constant expressions qualify. The compare, store and
  // call in @passive do not, and one folding argument out of eight is not enough for @eight.
  const CallCase Cases[] = {
      {"call i32 @inc(i32 3, i32 %x)", "inc__inline_duplicate"},
      {"call i32 @inc(i32 %x, i32 3)", "inc"},
      {"call i32 @sum(i32 3, i32 %x)", "sum"},
      {"call i32 @sum(i32 3, i32 4)", "sum__inline_duplicate"},
      {"call i32 @sum(i32 undef, i32 ptrtoint (i32* @g to i32))",
       "sum__inline_duplicate"},
      {"call i32 @passive(i32 3, i32* @g)", "passive"},
      {"call i32 @decl(i32 3)", "decl"},
      {"call i32 @eight(i32 1, i32 1, i32 1, i32 1, i32 1, i32 1, i32 1, "
       "i32 1)",
       "eight"},
  };
  for (const CallCase &C : Cases) {
    SCOPED_TRACE(C.Call);
    LLVMContext Ctx;
    auto M = vxtest::parseIR(Ctx, std::string(Callees) + "@g = global i32 0\n" +
                                      "define i32 @caller(i32 %x) {\n  %v = " +
                                      C.Call + "\n  ret i32 %v\n}\n");
    ASSERT_TRUE(M);
    const bool Moves = StringRef(C.Callee).endswith("__inline_duplicate");
    EXPECT_EQ(vxtest::runPasses(*M, {createUserFunctionInliningAnalysisPass()}),
              Moves);
    // Fetched after the pass, as the first instruction of @caller.
    auto *Call =
        cast<CallInst>(&M->getFunction("caller")->getEntryBlock().front());
    ASSERT_TRUE(Call->getCalledFunction());
    EXPECT_EQ(Call->getCalledFunction()->getName(), C.Callee);
    if (Moves)
      EXPECT_TRUE(
          Call->getCalledFunction()->hasFnAttribute(Attribute::AlwaysInline));
  }
}

TEST(UserFunctionInliningAnalysis, OneDuplicatePerCallee) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, std::string(Callees) + R"(
define i32 @f1(i32 %x) {
  %a = call i32 @inc(i32 1, i32 %x)
  %b = call i32 @inc(i32 %x, i32 %x)
  %c = call i32 @inc(i32 2, i32 %x)
  ret i32 %a
}
define i32 @f2(i32 %x) {
  %a = call i32 @inc(i32 5, i32 %x)
  %p = call i32 (i32, i32)* @pick()
  %b = call i32 %p(i32 1, i32 2)
  ret i32 %a
}
declare i32 (i32, i32)* @pick()
)");
  ASSERT_TRUE(M);
  EXPECT_TRUE(
      vxtest::runPasses(*M, {createUserFunctionInliningAnalysisPass()}));
  Function *Dup = M->getFunction("inc__inline_duplicate");
  ASSERT_TRUE(Dup);
  // LLVM adds a number to a name already taken, so this would be a second copy.
  EXPECT_FALSE(M->getFunction("inc__inline_duplicate1"));
  // The calls passing 1, 2 and 5, from both functions; the call with a variable first argument
  // stays on @inc.
  EXPECT_EQ(Dup->getNumUses(), 3u);
  EXPECT_EQ(M->getFunction("inc")->getNumUses(), 1u);
}

} // namespace
