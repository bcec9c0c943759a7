//===- ComputeLibTest.cpp - The compute-library tables and blocks ---------===//

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "builtins/computelib/KernelHelpers.h"

#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"

#include "gtest/gtest.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// The class writers, then the table writers, as the OpenCL pipeline runs
// them.
void writeBlocks(Module &M) {
  BuiltinsWriterPass::InstallWriterState(false, false, false);
  legacy::PassManager PM;
  PM.add(createBuiltinClassWritersPass());
  PM.add(new BuiltinsWriterPass());
  PM.run(M);
}

std::unique_ptr<Module> compileDrivers(LLVMContext &Ctx, bool Pointers32) {
  vxtest::KernelOptions Opts;
  Opts.Pointers32 = Pointers32;
  Opts.ClangArgs = {"-DVX_KVT"};
  return vxtest::compileKernel(Ctx, "test/diff/kvt.cl", Opts);
}

TEST(ComputeLibDrivers, EveryBlockIsWrittenAndVerifies) {
  for (bool Ptr32 : {false, true}) {
    LLVMContext Ctx;
    auto M = compileDrivers(Ctx, Ptr32);
    ASSERT_TRUE(M);
    writeBlocks(*M);
    ASSERT_EQ(vxtest::verify(*M), "");
    for (Function &F : *M)
      if (F.getName().contains("__KVT_"))
        EXPECT_FALSE(F.isDeclaration()) << F.getName().str();
  }
}

} // namespace
