//===- CoefficientUpdateTest.cpp - Finding tasks and their kernels --------===//

#include "analysis/CoefficientUpdate.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include "gtest/gtest.h"

using namespace llvm;
using namespace CoefficientUpdate;

namespace {

// Checks how coefficient update tasks are recognised and matched to their kernels, on a small
// module parsed from text. The module pairs @k with its task in metadata and adds a task without a
// pair and an ordinary function, so that recognition by name and pairing by metadata can be told
// apart.
const char *const Paired = R"(
define void @k(i32 addrspace(1)* %a, i32 addrspace(3)* %l) {
  call void @__KVT_CoefficientUpdateTask_k(i32 addrspace(1)* %a, i32 addrspace(3)* undef)
  ret void
}
define void @__KVT_CoefficientUpdateTask_k(i32 addrspace(1)* %a, i32 addrspace(3)* %l) {
  store i32 0, i32 addrspace(1)* %a
  ret void
}
define void @other() {
  ret void
}
define void @__KVT_CoefficientUpdateTask_unpaired() {
  ret void
}
!__KVT_CoefficientUpdateTasks = !{!0}
!0 = !{void (i32 addrspace(1)*, i32 addrspace(3)*)* @k, void (i32 addrspace(1)*, i32 addrspace(3)*)* @__KVT_CoefficientUpdateTask_k}
)";

// A parse error is reported with its message but does not end the test, so callers assert the
// module before using it.
std::unique_ptr<Module> parse(LLVMContext &Ctx, const char *IR) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Ctx);
  EXPECT_TRUE(M) << Err.getMessage().str();
  return M;
}

TEST(CoefficientUpdateQueries, PairsByMetadataAndTasksByName) {
  LLVMContext Ctx;
  auto M = parse(Ctx, Paired);
  ASSERT_TRUE(M);
  Function *K = M->getFunction("k");
  Function *Task = M->getFunction("__KVT_CoefficientUpdateTask_k");
  Function *Other = M->getFunction("other");
  Function *Unpaired = M->getFunction("__KVT_CoefficientUpdateTask_unpaired");

  EXPECT_TRUE(isCoefficientUpdateTask(*Task));
  // The name prefix is enough here, although no metadata mentions this function.
  EXPECT_TRUE(isCoefficientUpdateTask(*Unpaired));
  EXPECT_FALSE(isCoefficientUpdateTask(*K));

  EXPECT_EQ(getCoefficientUpdateTaskFunction(*K), Task);
  EXPECT_EQ(getKernelFunction(*Task), K);
  EXPECT_EQ(getCoefficientUpdateTaskFunction(*Other), nullptr);
  EXPECT_EQ(getKernelFunction(*Unpaired), nullptr);
  // The lookup runs from task to kernel; given the kernel itself, it finds nothing.
  EXPECT_EQ(getKernelFunction(*K), nullptr);

  EXPECT_TRUE(isArgUsedInCoefficientUpdateTask(*K, 0));
  // The kernel passes undef for this argument and the task's body does not touch it, while
  // argument 0 is passed through and stored to.
  EXPECT_FALSE(isArgUsedInCoefficientUpdateTask(*K, 1));
  EXPECT_FALSE(isArgUsedInCoefficientUpdateTask(*Other, 0));
}

TEST(CoefficientUpdateQueries, NothingWithoutTheMetadata) {
  LLVMContext Ctx;
  // The kernel exists but the module has no task list at all, so both queries must come back empty
  // instead of failing.
  auto M = parse(Ctx, "define void @k(i32 %x) {\n  ret void\n}\n");
  ASSERT_TRUE(M);
  Function *K = M->getFunction("k");
  EXPECT_EQ(getCoefficientUpdateTaskFunction(*K), nullptr);
  EXPECT_FALSE(isArgUsedInCoefficientUpdateTask(*K, 0));
}

} // namespace
