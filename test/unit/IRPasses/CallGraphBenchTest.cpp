//===- CallGraphBenchTest.cpp - Call-graph passes keep what kernels do ----===//

#include "passes/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/unit/IRPasses/CallGraphFixture.h"

#include "llvm/IR/Function.h"
#include "llvm/Transforms/IPO/AlwaysInliner.h"
#include "llvm/Transforms/Utils.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace llvm;

namespace {

using Names = std::vector<std::string>;

struct BenchCase {
  const char *Fixture;
  std::function<std::vector<Pass *>()> Passes;
  Names Kernels;
  unsigned Buffers; // int buffers each kernel takes, the first written
  Names Defined;    // functions with bodies afterwards
};

std::vector<Pass *> inliningAndRemoval() {
  return {createDuplicateKernelsPass(), createFunctionCallInliningPass(),
          createAlwaysInlinerLegacyPass(), createRemoveDeadFunctionsPass()};
}

TEST(CallGraphPasses, SameResultsOnTheBench) {
  const BenchCase Cases[] = {
      // outer calls scale twice, so it stays; mix and once are called once
      // by each kernel and by the kernel copy, which is inlined first; the
      // copy and the unused helper go.
      {"test/diff/callgraph.cl",
       inliningAndRemoval,
       {"inner", "outer"},
       2,
       {"scale", "inner", "outer"}},
      {"test/lit/passes/FunctionCallInlining/two-kernels.cl",
       inliningAndRemoval,
       {"a", "b"},
       1,
       {"mixed", "twice", "a", "b"}},
      {"test/lit/passes/UserFunctionInliningAnalysis/constant-arguments.cl",
       [] {
         return std::vector<Pass *>{createUserFunctionInliningAnalysisPass(),
                                    createAlwaysInlinerLegacyPass(),
                                    createRemoveDeadFunctionsPass()};
       },
       {"k"},
       1,
       {"scale", "k"}},
  };
  for (const BenchCase &C : Cases) {
    SCOPED_TRACE(C.Fixture);
    LLVMContext Ctx;
    auto M = vxtest::compileKernel(Ctx, C.Fixture);
    ASSERT_TRUE(M);
    vxbench::ExecutionBench Before(*M);
    ASSERT_TRUE(Before.ok()) << Before.error();

    legacy::PassManager PM;
    for (Pass *P : C.Passes())
      PM.add(P);
    PM.run(*M);
    EXPECT_EQ(vxtest::verify(*M), "");
    Names Defined;
    for (Function &F : *M)
      if (!F.isDeclaration())
        Defined.push_back(F.getName().str());
    EXPECT_EQ(Defined, C.Defined);

    vxbench::ExecutionBench After(*M);
    ASSERT_TRUE(After.ok()) << After.error();
    const unsigned N = 96;
    std::vector<int32_t> In(N);
    for (unsigned I = 0; I < N; ++I)
      In[I] = int32_t(I * 7919u) - 300000;
    for (const std::string &Kernel : C.Kernels) {
      std::vector<int32_t> Old = In, New = In;
      vxbench::NDRange Range({N}, {32});
      if (C.Buffers == 2) {
        Before.launch(Kernel, Range, Old.data(), In.data());
        After.launch(Kernel, Range, New.data(), In.data());
      } else {
        // Kernels of one buffer read and write it from work-item 0 only.
        Before.launch(Kernel, vxbench::NDRange({1}), Old.data());
        After.launch(Kernel, vxbench::NDRange({1}), New.data());
      }
      EXPECT_EQ(New, Old) << Kernel;
      EXPECT_NE(Old, In) << Kernel << " writes nothing";
    }
  }
}

} // namespace
