//===- UsedIdsRoadTest.cpp - Used work-item values reach the kernel records
//===//
//
// The pipeline marks the queries each kernel reaches before the built-in
// writers give them bodies; the generator turns the marks into the kernel
// record's flags.
//
//===----------------------------------------------------------------------===//

#include "ComputeProgram.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"
#include "test/common/ClangKernel.h"

#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <cstring>
#include <map>
#include <string>

using namespace llvm;

namespace {

TEST(UsedIdsRoad, KernelRecordsCarryTheQueriesTheyReach) {
  LLVMContext Ctx;
  auto M = vxtest::compileKernel(Ctx, "test/unit/IRPasses/Inputs/used-ids.cl");
  ASSERT_TRUE(M);
  ComputeProgram Program = {};
  ZRCTargetMachine::ZRCTMOptions Options = {};
  ASSERT_TRUE(RunVarnexGenerator(*M, Program, "CL", TargetOptions(), Options));
  const uint32_t IdBits = VX_USES_LOCAL_ID | VX_USES_GLOBAL_ID |
                          VX_USES_GROUP_ID | VX_USES_LOCAL_SIZE |
                          VX_USES_GLOBAL_SIZE | VX_USES_GLOBAL_OFFSET |
                          VX_USES_WORK_DIM;
  std::map<std::string, uint32_t> Bits;
  for (uint32_t I = 0; I < Program.KernelCount; ++I)
    Bits[Program.Kernels[I].Name] = Program.Kernels[I].UsesBits & IdBits;
  vxtools::releaseProgram(Program);
  EXPECT_EQ(Bits["a"], VX_USES_LOCAL_SIZE | VX_USES_WORK_DIM);
  EXPECT_EQ(Bits["b"],
            VX_USES_GLOBAL_ID | VX_USES_GROUP_ID | VX_USES_LOCAL_SIZE);
  EXPECT_EQ(Bits["c"], 0u);
}

} // namespace
