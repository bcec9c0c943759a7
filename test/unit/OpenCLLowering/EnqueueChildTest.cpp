//===- EnqueueChildTest.cpp - Offset queries compile the child once -------===//

#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"
#include "generator/VarnexGenerator.h"
#include "platform/android/log.h"
#include "platform/zrc/zrc.h"
#include "tools/common/ProgramRelease.h"

#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <memory>
#include <string>

using namespace llvm;

namespace {

// The child is generated first; the parent asks twice for its offsets.
const char *ChildAndParent = R"(
declare i32 @"::KVT:GetArgSharedOffset"(i32, i32)
declare i32 @"::KVT:GetWGConstSharedOffset"(i32, i32)

define void @child(i32 addrspace(1)* %p, i32 %v) {
  store i32 %v, i32 addrspace(1)* %p
  ret void
}

define void @parent(i32 addrspace(1)* %p) {
  %a = call i32 @"::KVT:GetArgSharedOffset"(i32 0, i32 1)
  store volatile i32 %a, i32 addrspace(1)* %p
  %w = call i32 @"::KVT:GetWGConstSharedOffset"(i32 0, i32 4)
  store volatile i32 %w, i32 addrspace(1)* %p
  ret void
}

!opencl.enqueued_kernels = !{!0}
!opencl.kernels = !{!1}
!0 = !{void (i32 addrspace(1)*, i32)* @child}
!1 = !{void (i32 addrspace(1)*)* @parent}
)";

class EnqueueChild : public ::testing::Test {
protected:
  LLVMContext Ctx;
  ComputeProgram Program = {};

  void SetUp() override {
    vxlog_set_echo(0);
    vxlog_clear();
  }
  void TearDown() override {
    zrcStandInSetFailure(ZRC_STANDIN_NONE);
    vxtools::releaseProgram(Program);
  }

  // An ASSERT in here returns only from this helper, so callers check KernelCount next: it starts
  // at zero and stays there if generation never ran.
  void generate() {
    InitialiseVXWriter();
    const Target *T = FindTargetByName("zrc64");
    ASSERT_NE(T, nullptr);
    std::unique_ptr<TargetMachine> Machine(T->createTargetMachine(
        "zrc64", "", "CL", TargetOptions(), None, None, CodeGenOpt::None));
    ASSERT_NE(Machine, nullptr);
    auto &TM = static_cast<ZRCTargetMachine &>(*Machine);
    // The generator is given only the target machine, so the program to fill must be attached
    // before the pass runs.
    TM.setProgram(&Program);
    auto M = vxtest::parseIR(Ctx, ChildAndParent);
    ASSERT_NE(M, nullptr);
    M->setDataLayout(TM.createDataLayout());
    formatted_raw_ostream Discard(nulls());
    legacy::PassManager PM;
    PM.add(new VarnexGenerator(&TM, &Discard));
    PM.run(*M);
  }

  // Matches a whole log line, not a part of one.
  bool logged(const std::string &Text) {
    for (size_t I = 0; I < vxlog_count(); ++I)
      if (Text == vxlog_line(I))
        return true;
    return false;
  }
};

TEST_F(EnqueueChild, CompiledOnceForBothQueries) {
  int Before = zrcStandInLiveOutputs();
  generate();
  ASSERT_EQ(Program.KernelCount, 2u);
  EXPECT_NE(Program.Kernels[0].HwOutput.LibraryMemory, nullptr);
  // Two offset queries add just one live output; compiling the child per query would add more.
  EXPECT_EQ(zrcStandInLiveOutputs(), Before + 1);
  EXPECT_NE(Program.Kernels[1].InputInstructions, nullptr);
}

TEST_F(EnqueueChild, FailedChildFailsParent) {
  zrcStandInSetFailure(ZRC_STANDIN_FAIL_OTHER);
  generate();
  ASSERT_EQ(Program.KernelCount, 2u);
  // The child's own instructions were generated; only its later compile failed, and that leaves
  // the parent without any.
  EXPECT_NE(Program.Kernels[0].InputInstructions, nullptr);
  EXPECT_EQ(Program.Kernels[1].InputInstructions, nullptr);
  EXPECT_TRUE(logged("An enqueued dependency has failed to codegen"));
}

} // namespace
