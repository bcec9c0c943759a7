//===- ObjectLoweringTest.cpp - Object keys and forwarding functions ------===//

#include "RSFixture.h"

#include "platform/android/log.h"
#include "renderscript/Passes.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"

#include "gtest/gtest.h"

using namespace llvm;
using vxtest::parseScript;

namespace {

// Returns what the pass manager reports, that is, whether the pass claims to have changed the
// module. Form64 selects which shape of runtime declaration the pass accepts: objects by pointer
// when true, as [1 x i32] values when false.
bool runLowering(Module &M, bool Form64) {
  legacy::PassManager PM;
  PM.add(createRSObjectLoweringPass(Form64));
  return PM.run(M);
}

TEST(RSObjectLowering, ModuleWithoutObjectsIsLeftAlone) {
  LLVMContext Ctx;
  // The declaration has the pointer shape that the 64-bit form takes, but the module has no global
  // of an object type. The pass must then report no change and leave the declaration without a
  // body.
  auto S = parseScript(Ctx, R"(
%struct.rs_allocation = type { i32* }
declare i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation*, i32)
define void @k(%struct.rs_allocation* %a) {
  %p = call i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation* %a, i32 0)
  ret void
}
)");
  ASSERT_TRUE(S.M);
  EXPECT_FALSE(runLowering(*S.M, true));
  EXPECT_TRUE(S.fn("_Z14rsGetElementAt13rs_allocationj")->isDeclaration());
}

TEST(RSObjectLowering, WhatIsNotLowered) {
  LLVMContext Ctx;
  // The only object global is a sampler. The three mangled functions taking an allocation are
  // by-value declarations, the shape of the 32-bit form, yet they cannot be lowered without an
  // allocation global; the next test has one and lowers the same rsGetElementAt.
  auto S = parseScript(Ctx, R"(
%struct.rs_sampler = type { i32* }
%struct.rs_allocation = type { i32* }
@s = global %struct.rs_sampler zeroinitializer
declare i8* @_Z14rsGetElementAt13rs_allocationj([1 x i32], i32)
declare i32 @_Z19rsAllocationGetDimX13rs_allocation([1 x i32])
declare <4 x float> @_Z8rsSample13rs_allocation10rs_samplerf([1 x i32], [1 x i32], float)
declare i8* @rsGetElementAtYuv([1 x i32], i32)
define i8* @rsSetElementAt([1 x i32] %a) { ret i8* null }
)");
  ASSERT_TRUE(S.M);
  // The log is compared as a whole, so entries left by earlier runs have to be dropped first.
  vxlog_clear();
  // The pass reports a change even though all three declarations are refused, so a true result
  // does not mean that something was lowered.
  EXPECT_TRUE(runLowering(*S.M, false));
  EXPECT_EQ(
      vxtest::logText(),
      "Unable to lower function \"_Z14rsGetElementAt13rs_allocationj\"\n"
      "Unable to lower function \"_Z19rsAllocationGetDimX13rs_allocation\"\n"
      "Unable to lower function "
      "\"_Z8rsSample13rs_allocation10rs_samplerf\"\n");
  // Neither of these two functions is named in the log: the unmangled Yuv declaration stays a
  // declaration, and the function that already has a body keeps its single block.
  EXPECT_TRUE(S.fn("rsGetElementAtYuv")->isDeclaration());
  EXPECT_EQ(S.fn("rsSetElementAt")->size(), 1u);
  EXPECT_EQ(vxtest::verify(*S.M), "");
}

// Calls through a struct S * parameter, a 32-bit rsSample and a runtime
// declaration without its object parameters all stay valid.
TEST(RSObjectLowering, KeepsForwardingWhereTypesDiffer) {
  for (bool Form64 : {false, true}) {
    SCOPED_TRACE(Form64 ? "64-bit form" : "32-bit form");
    LLVMContext Ctx;
    // viaStruct reaches the allocation as the first field of a %struct.S, so the base pointer has
    // a different type from the forwarding target's parameter. viaAllocation starts from the right
    // type already. noObject calls a query that has no object to forward, which both forms must
    // refuse.
    auto S = parseScript(Ctx, R"(
%struct.rs_allocation = type { i32* }
%struct.rs_sampler = type { i32* }
%struct.S = type { %struct.rs_allocation, i32 }
@a = global %struct.rs_allocation zeroinitializer
@smp = global %struct.rs_sampler zeroinitializer
declare i8* @_Z14rsGetElementAt13rs_allocationj([1 x i32], i32)
declare <4 x float> @_Z8rsSample13rs_allocation10rs_samplerf([1 x i32], [1 x i32], float)
declare i32 @_Z19rsAllocationGetDimXv()
define i8* @viaStruct(%struct.S* %s) {
  %f = getelementptr %struct.S, %struct.S* %s, i32 0, i32 0
  %c = bitcast %struct.rs_allocation* %f to [1 x i32]*
  %v = load [1 x i32], [1 x i32]* %c
  %p = call i8* @_Z14rsGetElementAt13rs_allocationj([1 x i32] %v, i32 0)
  ret i8* %p
}
define i8* @viaAllocation(%struct.rs_allocation* %x) {
  %c = bitcast %struct.rs_allocation* %x to [1 x i32]*
  %v = load [1 x i32], [1 x i32]* %c
  %p = call i8* @_Z14rsGetElementAt13rs_allocationj([1 x i32] %v, i32 0)
  ret i8* %p
}
define <4 x float> @sample(%struct.rs_allocation* %x, [1 x i32] %smp) {
  %c = bitcast %struct.rs_allocation* %x to [1 x i32]*
  %v = load [1 x i32], [1 x i32]* %c
  %r = call <4 x float> @_Z8rsSample13rs_allocation10rs_samplerf([1 x i32] %v, [1 x i32] %smp, float 0.0)
  ret <4 x float> %r
}
define i32 @noObject() {
  %d = call i32 @_Z19rsAllocationGetDimXv()
  ret i32 %d
}
)");
    ASSERT_TRUE(S.M);
    vxlog_clear();
    runLowering(*S.M, Form64);
    // Verification is the main check for both forms: a rewritten call whose operand types no
    // longer match its callee would be reported here.
    EXPECT_EQ(vxtest::verify(*S.M), "") << Form64;
    // The 64-bit form takes objects by pointer: these declarations are not
    // of its form.
    EXPECT_EQ(vxtest::logText(),
              Form64
                  ? "Unable to lower function "
                    "\"_Z14rsGetElementAt13rs_allocationj\"\n"
                    "Unable to lower function "
                    "\"_Z8rsSample13rs_allocation10rs_samplerf\"\n"
                    "Unable to lower function \"_Z19rsAllocationGetDimXv\"\n"
                  : "Unable to lower function \"_Z19rsAllocationGetDimXv\"\n");
    // The 64-bit form refused all three declarations, so there is no rewritten call to look at.
    if (Form64)
      continue;
    // A base of the forwarding target's own type is passed on directly.
    auto *Direct = dyn_cast<CallInst>(
        S.fn("viaAllocation")->getEntryBlock().getTerminator()->getPrevNode());
    // The call stands directly before the ret. Its operand 0 used to be the [1 x i32] loaded
    // through a bitcast and must now be the parameter %x itself, while the callee keeps its old
    // name with the new parameter type.
    ASSERT_NE(Direct, nullptr);
    EXPECT_EQ(Direct->getArgOperand(0), S.fn("viaAllocation")->getArg(0));
    EXPECT_EQ(Direct->getCalledFunction()->getName(),
              "_Z14rsGetElementAt13rs_allocationj");
  }
}

} // namespace
