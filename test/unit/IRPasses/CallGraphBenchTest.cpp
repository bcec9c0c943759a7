//===- CallGraphBenchTest.cpp - Call-graph passes keep what kernels do ----===//

#include "passes/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/unit/IRPasses/CallGraphFixture.h"

#include "llvm/IR/Function.h"
#include "llvm/Transforms/IPO/AlwaysInliner.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace llvm;

namespace {

TEST(CallGraphPasses, SameResultsOnTheBench) {
  LLVMContext Ctx;
  auto M = vxtest::compileKernel(Ctx, "test/diff/callgraph.cl");
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Before(*M);
  ASSERT_TRUE(Before.ok()) << Before.error();

  vxtest::runPasses(
      *M, {createDuplicateKernelsPass(), createFunctionCallInliningPass(),
           createAlwaysInlinerLegacyPass(), createRemoveDeadFunctionsPass()});
  // outer calls scale twice, so it stays; mix and once are called once by
  // each kernel and by the kernel copy, which is inlined first; the copy
  // and the unused helper go.
  std::vector<std::string> Defined;
  for (Function &F : *M)
    if (!F.isDeclaration())
      Defined.push_back(F.getName().str());
  EXPECT_EQ(Defined, std::vector<std::string>({"scale", "inner", "outer"}));

  vxbench::ExecutionBench After(*M);
  ASSERT_TRUE(After.ok()) << After.error();
  const unsigned N = 96;
  std::vector<int32_t> In(N);
  for (unsigned I = 0; I < N; ++I)
    In[I] = int32_t(I * 7919u) - 300000;
  for (const char *Kernel : {"inner", "outer"}) {
    std::vector<int32_t> OutOld(N), OutNew(N);
    Before.launch(Kernel, vxbench::NDRange({N}, {32}), OutOld.data(),
                  In.data());
    After.launch(Kernel, vxbench::NDRange({N}, {32}), OutNew.data(), In.data());
    EXPECT_EQ(OutNew, OutOld) << Kernel;
  }
}

} // namespace
