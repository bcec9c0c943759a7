//===- KernelArgumentsTest.cpp - Wrappers and element addresses -----------===//

#include "RSFixture.h"

#include "analysis/RSMetadata.h"
#include "platform/android/log.h"
#include "renderscript/Passes.h"
#include "utility/InvalidInput.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

using namespace llvm;
using vxtest::parseScript;

namespace {

// Tests two passes that prepare script kernels. Filterscript conversion puts a wrapper with
// pointer parameters under the name of each kernel that takes or returns values directly, and
// updates its signature. Argument processing adds the globals and declarations that rewritten
// kernels need, and marks a kernel it cannot handle with a message. The tests run a pass on parsed
// IR, then inspect signatures, instructions, globals or messages.
TEST(FilterscriptConversion, ShapesOfKernelFormKernels) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
%struct.Big = type { [8 x i32] }
define void @ptrform(i32* %in, i32* %out) { ret void }
define i32 @byptr(%struct.Big* %in, i32 %x) {
  %p = getelementptr %struct.Big, %struct.Big* %in, i32 0, i32 0, i32 1
  store i32 5, i32* %p
  %v = load i32, i32* %p
  ret i32 %v
}
define void @bare(i32 %x, i32 %y) { ret void }
define void @inv(i32 %a) { ret void }
!#rs_export_func = !{!9}
!#rs_export_foreach_name = !{!0, !1, !2}
!#rs_export_foreach = !{!3, !4, !5}
!0 = !{!"ptrform"}
!1 = !{!"byptr"}
!2 = !{!"bare"}
!3 = !{!"3"}
!4 = !{!"43"}
!5 = !{!"56"}
!9 = !{!"inv"}
)");
  ASSERT_TRUE(S.M);
  // Taken before the pass so that identity can be compared: a wrapper would take over the name but
  // be another Function.
  Function *PtrForm = S.fn("ptrform"), *Inv = S.fn("inv");
  vxtest::runPasses(*S.M, {createFilterscriptFunctionConversionPass()});
  EXPECT_EQ(vxtest::verify(*S.M), "");
  EXPECT_EQ(S.fn("ptrform"), PtrForm);
  EXPECT_EQ(S.fn("inv"), Inv);

  // The input the kernel takes by pointer is copied into a local first.
  Function *W = S.fn("byptr");
  ASSERT_NE(W, nullptr);
  // byptr returns its i32, so the wrapper gains an out pointer between the input and x: in, out,
  // x.
  ASSERT_EQ(W->arg_size(), 3u);
  EXPECT_EQ(W->getArg(1)->getName(), "out");
  // Walks back from the return over one instruction to the call, so the wrapper must end with
  // exactly that sequence.
  auto *Call = dyn_cast<CallInst>(
      W->getEntryBlock().getTerminator()->getPrevNode()->getPrevNode());
  ASSERT_NE(Call, nullptr);
  EXPECT_EQ(Call->getName(), "callwrapper");
  // byptr stores 5 through its input pointer. Handing it a local keeps that write away from the
  // data the wrapper was given.
  EXPECT_TRUE(isa<AllocaInst>(Call->getArgOperand(0)));
  EXPECT_TRUE(
      Call->getCalledFunction()->hasFnAttribute(Attribute::AlwaysInline));
  // The signature loses its 0x20 bit: 43 is 0x2B and becomes 0x0B. In the same way 56, or 0x38,
  // becomes 0x18 for bare. ptrform has 3, without that bit, and is left alone.
  EXPECT_EQ(GetForEachSignature(*W), 0x0Bu);

  // No input, no output: the wrapper only forwards.
  Function *Bare = S.fn("bare");
  ASSERT_NE(Bare, nullptr);
  EXPECT_EQ(Bare->arg_size(), 2u);
  EXPECT_EQ(GetForEachSignature(*Bare), 0x18u);
  // Two instructions are the call and the return, with no load, store or local.
  EXPECT_EQ(Bare->getEntryBlock().size(), 2u);
}

TEST(FilterscriptConversion, NoKernelFormNoChange) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
define void @root(i32* %in, i32* %out) { ret void }
!#rs_export_foreach_name = !{!0}
!#rs_export_foreach = !{!1}
!0 = !{!"root"}
!1 = !{!"3"}
)");
  ASSERT_TRUE(S.M);
  // Uses a PassManager directly because run() tells whether a pass changed the module.
  legacy::PassManager PM;
  PM.add(createFilterscriptFunctionConversionPass());
  EXPECT_FALSE(PM.run(*S.M));
}

TEST(ArgumentProcessing, GetOrCreateGlobal) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
@0 = global i32 0
@.input0 = global float 0.0
)");
  ASSERT_TRUE(S.M);
  Type *I8 = Type::getInt8Ty(Ctx);
  GlobalVariable *A = getOrCreateGlobal(*S.M, I8, ".output0");
  EXPECT_EQ(getOrCreateGlobal(*S.M, I8, ".output0"), A);
  // A new global goes to the end of the module's list, and asking for it again adds nothing.
  EXPECT_EQ(A, &*std::prev(S.M->global_end()));
  EXPECT_TRUE(A->getInitializer()->isNullValue());
  // The existing global is a float, yet it is returned for an i8 request: the name decides and the
  // type is not compared.
  EXPECT_EQ(getOrCreateGlobal(*S.M, I8, ".input0"), S.global(".input0"));
  EXPECT_EQ(getOrCreateGlobal(*S.M, I8, ""), &*S.M->global_begin());
}

TEST(ArgumentProcessing, NoKernelsStillDeclares) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, "define void @f() { ret void }\n");
  ASSERT_TRUE(S.M);
  legacy::PassManager PM;
  PM.add(createArgumentProcessingPass());
  // True even without a kernel, because the pass adds the get_global_id declaration and the
  // allocation type to the module.
  EXPECT_TRUE(PM.run(*S.M));
  EXPECT_NE(S.fn("_Z13get_global_idj"), nullptr);
  EXPECT_NE(StructType::getTypeByName(Ctx, "struct.rs_allocation"), nullptr);
  EXPECT_EQ(vxtest::verify(*S.M), "");
}

// Input the pass cannot handle fails the kernel with a message and leaves
// valid IR.
TEST(ArgumentProcessing, RefusesWhatItCannotRewrite) {
  struct Case {
    const char *Name;
    const char *IR;
    // Compared in full, including the newline that ends the first row's message.
    const char *Message;
  } Cases[] = {
      {"non-pointer input", R"(
define void @root(i32 %in, i32* %out) { ret void }
!#rs_export_foreach_name = !{!0}
!#rs_export_foreach = !{!1}
!0 = !{!"root"}
!1 = !{!"3"}
)",
       "Failed to examine function arguments\n"},
      {"output global of another type", R"(
@.output0 = global float 0.0
define void @root(i32* %in, i32* %out) {
  store i32 1, i32* %out
  ret void
}
!#rs_export_foreach_name = !{!0}
!#rs_export_foreach = !{!1}
!0 = !{!"root"}
!1 = !{!"3"}
)",
       "Global .output0 is not an allocation"},
      {"get_global_id of another type", R"(
declare i64 @_Z13get_global_idj(i32)
define void @root(i32* %in, i32* %out) { ret void }
!#rs_export_foreach_name = !{!0}
!#rs_export_foreach = !{!1}
!0 = !{!"root"}
!1 = !{!"3"}
)",
       "The module declares _Z13get_global_idj with another type"},
  };
  for (const Case &C : Cases) {
    LLVMContext Ctx;
    auto S = parseScript(Ctx, C.IR);
    ASSERT_TRUE(S.M) << C.Name;
    // The log check below is an exact match, so output from an earlier row has to go first.
    vxlog_clear();
    vxtest::runPasses(*S.M, {createArgumentProcessingPass()});
    EXPECT_EQ(vxtest::verify(*S.M), "") << C.Name;
    EXPECT_EQ(Utility::GetInvalidInputMessage(*S.fn("root")), C.Message)
        << C.Name;
    // The log adds one newline to the message, so the first row ends with two.
    EXPECT_EQ(vxtest::logText(), std::string(C.Message) + "\n") << C.Name;
  }
}

} // namespace
