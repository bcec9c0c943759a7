//===- WholeRoadTest.cpp - The work-item kernel through the whole compile -===//
//
// A clang-14 kernel whose work-item built-ins only the pipeline's writer
// pass gives bodies takes the whole road to a Varnex program and hardware
// code.
//
//===----------------------------------------------------------------------===//

#include "CodeGenKernel.h"
#include "ComputeProgram.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"
#include "test/common/ClangKernel.h"

#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <map>

using namespace llvm;

namespace {

TEST(WholeRoad, WorkItemKernelGetsAProgram) {
  LLVMContext Ctx;
  vxtest::KernelOptions Opts;
  Opts.Standard = "CL2.0";
  auto M =
      vxtest::compileKernel(Ctx, "test/unit/IRWriter/Inputs/workitem.cl", Opts);
  ASSERT_TRUE(M);
  // Released however the test ends.
  struct OwnedProgram {
    ComputeProgram P = {};
    ~OwnedProgram() { vxtools::releaseProgram(P); }
  } Owned;
  ComputeProgram &Program = Owned.P;
  TargetOptions TargetOpts;
  ZRCTargetMachine::ZRCTMOptions Options = {};
  bool Ok = RunVarnexGenerator(*M, Program, "CL", TargetOpts, Options);
  ASSERT_TRUE(Ok);
  ASSERT_EQ(Program.KernelCount, 1u);
  VarnexKernelRecord &K = Program.Kernels[0];
  ASSERT_NE(K.InputInstructions, nullptr);
  std::map<uint32_t, unsigned> Opcodes;
  for (VarnexInputInst *I = K.InputInstructions; I; I = I->Next)
    ++Opcodes[I->Opcode];
  // The eight adjacent words are stored by one burst; nothing fell back to
  // the untranslated record.
  EXPECT_EQ(Opcodes[187], 1u);
  EXPECT_EQ(Opcodes.count(157), 0u);
  EXPECT_EQ(CodeGenKernel(&Program, 0), uint32_t(VX_CODEGEN_OK));
}

} // namespace
