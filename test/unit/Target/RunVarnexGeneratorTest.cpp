//===- RunVarnexGeneratorTest.cpp - The compile driver's frame and result -===//

#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"

#include "platform/android/log.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace llvm;

namespace {
// Calls the compile driver on small modules and checks its result, the program it fills and the
// data layout it gives the module. The compile helper parses this module, runs the driver and, in
// the driver's callback, checks the target machine's program and options and may add a FillProgram
// pass. That pass writes kernel records during the run, so a test decides what the driver finds
// when it works out its result. This module has no kernel metadata, and without such a pass the
// program stays empty. Records made by makeKernels are on the heap and go back through release.
const char *SmallModule = R"(
define void @k(i32 addrspace(1)* %p) {
  store i32 1, i32 addrspace(1)* %p
  ret void
}
)";

// Stands where the generator will: fills the program as finalisation does.
class FillProgram : public ModulePass {
public:
  // LLVM identifies a pass by the address of this variable; its value does not matter.
  static char ID;
  std::function<void(ComputeProgram &)> Fill;
  FillProgram(std::function<void(ComputeProgram &)> F)
      : ModulePass(ID), Fill(std::move(F)) {}
  // A pass receives only the module, so the program is reached through the current target machine.
  // It returns false because the IR is not changed.
  bool runOnModule(Module &) override {
    Fill(*ZRCTargetMachine::getCurrent()->getProgram());
    return false;
  }
};
char FillProgram::ID = 0;

// The tests need no more than a non-null pointer that free accepts; the contents are zero.
VarnexInputInst *fakeStream() {
  return reinterpret_cast<VarnexInputInst *>(calloc(1, 496));
}

// Kernel records as the generator leaves them: Filled[i] says whether record
// i got its instruction stream.
std::function<void(ComputeProgram &)> makeKernels(std::vector<bool> Filled) {
  // Filled is captured by value because the function runs later, inside the driver, when the
  // parameter is gone.
  return [Filled](ComputeProgram &P) {
    // Zeroed memory leaves the stream of an unfilled record null, which is how it is told from a
    // filled one.
    P.Kernels = static_cast<VarnexKernelRecord *>(
        calloc(Filled.size(), sizeof(VarnexKernelRecord)));
    for (size_t I = 0; I < Filled.size(); ++I)
      if (Filled[I])
        P.Kernels[I].InputInstructions = fakeStream();
    P.KernelCount = Filled.size();
  };
}

// The loop checks Kernels because a program may have a count without an array. Clearing P at the
// end makes a second call harmless.
void release(ComputeProgram &P) {
  for (uint32_t I = 0; P.Kernels && I < P.KernelCount; ++I)
    free(P.Kernels[I].InputInstructions);
  free(P.Kernels);
  P = {};
}

// Holds what outlives the run: the layout is a copy, since the module and its context end with
// compile.
struct CompileRun {
  bool Result;
  ComputeProgram Program;
  std::string Layout;
  bool CallbackRan;
};

CompileRun compile(StringRef Api, ZRCTargetMachine::ZRCTMOptions Opts,
                   std::function<void(ComputeProgram &)> Fill = nullptr) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, SmallModule);
  // Starts zeroed, so a test can tell a field the driver left alone.
  CompileRun R{};
  R.Result = RunVarnexGenerator(
      *M, R.Program, Api, TargetOptions(), Opts,
      [&](legacy::PassManager &PM, ZRCTargetMachine &TM) {
        R.CallbackRan = true;
        EXPECT_EQ(TM.getProgram(), &R.Program);
        EXPECT_EQ(memcmp(&TM.getOptions(), &Opts, sizeof(Opts)), 0);
        // An empty Fill adds no pass. The pass manager takes ownership of the one added here.
        if (Fill)
          PM.add(new FillProgram(Fill));
      });
  R.Layout = M->getDataLayoutStr();
  return R;
}
} // namespace

TEST(RunVarnexGenerator, LayoutFollowsPointerWidth) {
  ZRCTargetMachine::ZRCTMOptions Opts = {};
  Opts.Pointers32 = 1;
  CompileRun R32 = compile("CL", Opts);
  EXPECT_TRUE(R32.Result);
  // Twelve characters cover the byte order and the pointer entry; the rest of the layout is not
  // checked.
  EXPECT_EQ(StringRef(R32.Layout).substr(0, 12), "e-p:32:32:32");
  Opts.Pointers32 = 0;
  Opts.OptionWord = 0xdeadbeef; // read by nothing
  CompileRun R64 = compile("CL", Opts);
  EXPECT_TRUE(R64.Result);
  EXPECT_EQ(StringRef(R64.Layout).substr(0, 12), "e-p:64:64:64");
  EXPECT_TRUE(R64.CallbackRan);
}

TEST(RunVarnexGenerator, RefusesModuleThatDoesNotVerify) {
  // Parsed, but broken: the add is its own operand in a reachable block,
  // which sent GVN into unbounded recursion.
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
define void @k(i32 addrspace(1)* %p) {
entry:
  br label %loop
loop:
  %x = add i32 %x, 1
  store i32 %x, i32 addrspace(1)* %p
  br label %loop
}
!opencl.kernels = !{!0}
!0 = !{void (i32 addrspace(1)*)* @k}
)");
  ASSERT_TRUE(M);
  // Makes sure that the input is broken, as the refusal below would otherwise prove nothing.
  ASSERT_FALSE(vxtest::verify(*M).empty());
  vxlog_set_echo(0);
  vxlog_clear();
  ComputeProgram Program = {};
  bool CallbackRan = false;
  EXPECT_FALSE(RunVarnexGenerator(
      *M, Program, "CL", TargetOptions(), {},
      [&](legacy::PassManager &, ZRCTargetMachine &) { CallbackRan = true; }));
  vxlog_set_echo(1);
  // The refusal comes before the callback, so no pass has seen the module.
  EXPECT_FALSE(CallbackRan);
  EXPECT_EQ(Program.Kernels, nullptr);
  ASSERT_EQ(vxlog_count(), 1u);
  EXPECT_STREQ(vxlog_line(0), "The module does not verify: Only PHI nodes "
                              "may reference their own value!");
}

TEST(RunVarnexGenerator, NoKernelsIsSuccess) {
  CompileRun R = compile("CL", {});
  EXPECT_TRUE(R.Result);
  EXPECT_EQ(R.Program.KernelCount, 0u);
  EXPECT_EQ(R.Program.Kernels, nullptr);
}

TEST(RunVarnexGenerator, ResultReadsLastKernelRecord) {
  struct Case {
    std::vector<bool> Filled;
    bool Expected;
  } Cases[] = {
      {{true}, true},
      {{true, true, true}, true},
      {{true, true, false}, false}, // the second failed: the last is empty
      {{false}, false},
  };
  for (const Case &C : Cases) {
    // With {true, true, false} the count is 3 and the record at index 2 has a null stream, so the
    // result is false although two kernels were filled.
    CompileRun R = compile("CL", {}, makeKernels(C.Filled));
    EXPECT_EQ(R.Result, C.Expected);
    EXPECT_EQ(R.Program.KernelCount, C.Filled.size());
    release(R.Program);
  }
}

TEST(RunVarnexGenerator, CountWithoutArrayIsFailure) {
  // Two kernels are claimed while Kernels stays null; this must come back as a failure, not a read
  // through null. Nothing was allocated, so there is nothing to release.
  CompileRun R =
      compile("CL", {}, [](ComputeProgram &P) { P.KernelCount = 2; });
  EXPECT_FALSE(R.Result);
}

TEST(RunVarnexGenerator, RenderScriptReadsNoCallerArray) {
  // The count names kernels whose records went to the kernel stream.
  CompileRun R =
      compile("RS", {}, [](ComputeProgram &P) { P.KernelCount = 3; });
  EXPECT_TRUE(R.Result);
  EXPECT_EQ(R.Program.Kernels, nullptr);
}

TEST(RunVarnexGenerator, UnknownApiLeavesProgramUntouched) {
  // "cl" and "CLX" show that the name is compared whole and by case. The fill pass is never added,
  // so no records need releasing.
  for (StringRef Api : {"", "GL", "VK", "cl", "CLX"}) {
    CompileRun R = compile(Api, {}, makeKernels({true}));
    EXPECT_FALSE(R.Result) << Api.str();
    EXPECT_FALSE(R.CallbackRan) << Api.str();
    EXPECT_EQ(R.Program.KernelCount, 0u);
    EXPECT_EQ(R.Program.Kernels, nullptr);
  }
}
