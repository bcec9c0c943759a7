//===- PipelineReuseTest.cpp - A kept pipeline compiles like a fresh one --===//
//
// The driver keeps one pipeline per thread and option set and runs it on
// module after module. Every differential kernel is compiled once by a
// pipeline made for it alone; then all of them go through the kept
// pipelines, forwards, backwards and each twice in a row, alternating two
// option sets, each from a fresh parse in a fresh context, so that new
// values land at addresses an earlier module freed; and one after another
// in one context. Every compile must give the program the fresh pipeline
// gave.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "ComputeProgram.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"

#include "platform/zrc/ProgramPrinter.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"
#include "test/common/TestSizes.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace llvm;

namespace {

struct Kernel {
  std::string Name;
  std::string Text; // the adapted clang output
};

// The differential suite's kernels as the driver receives them.
std::vector<Kernel> diffKernels() {
  std::vector<std::string> Paths;
  std::error_code EC;
  for (sys::fs::directory_iterator It(vxtest::sourcePath("test/diff"), EC), End;
       It != End && !EC; It.increment(EC))
    if (sys::path::extension(It->path()) == ".cl")
      Paths.push_back(It->path());
  std::sort(Paths.begin(), Paths.end());
  // Under the sanitizers every second file: the same orders over half the
  // modules.
  if (vxtest::smallTests()) {
    size_t Kept = 0;
    for (size_t I = 0; I < Paths.size(); I += 2)
      Paths[Kept++] = Paths[I];
    Paths.resize(Kept);
  }

  std::vector<Kernel> Kernels;
  for (const std::string &Path : Paths) {
    LLVMContext Ctx;
    std::unique_ptr<Module> M;
    std::string Error;
    // Kernels with work-group functions need OpenCL C 2.0.
    for (const char *Standard : {"CL1.2", "CL2.0"}) {
      vxadapter::ClangOptions Options;
      Options.Standard = Standard;
      if ((M = vxadapter::compileOpenCL(Ctx, Path, Options, Error)))
        break;
    }
    if (!M) {
      ADD_FAILURE() << Path << ": " << Error;
      continue;
    }
    vxadapter::adaptClangModule(*M);
    Kernel K{sys::path::stem(Path).str(), ""};
    raw_string_ostream OS(K.Text);
    M->print(OS, nullptr);
    OS.flush();
    Kernels.push_back(std::move(K));
  }
  return Kernels;
}

ZRCTargetMachine::ZRCTMOptions optionSet(unsigned Set) {
  ZRCTargetMachine::ZRCTMOptions O = {};
  O.DisableOptimisation = Set == 1;
  return O;
}

// The result and every kernel's program as text; a fresh pipeline when
// Fresh (a caller's pass, even one that does nothing, keeps the pipeline
// from being kept).
std::string compile(LLVMContext &Ctx, const Kernel &K, unsigned Set,
                    bool Fresh) {
  std::unique_ptr<Module> M = vxtest::parseIR(Ctx, K.Text);
  if (!M)
    return "no module";
  ComputeProgram P = {};
  PassCallback Callback;
  if (Fresh)
    Callback = [](legacy::PassManager &, ZRCTargetMachine &) {};
  bool Ok = RunVarnexGenerator(*M, P, "CL", TargetOptions(), optionSet(Set),
                               Callback);
  std::string Out;
  raw_string_ostream OS(Out);
  OS << (Ok ? "ok\n" : "failed\n");
  for (uint32_t I = 0; P.Kernels && I < P.KernelCount; ++I)
    printVarnexKernel(OS, P.Kernels[I]);
  OS.flush();
  vxtools::releaseProgram(P);
  return Out;
}

std::string compile(const Kernel &K, unsigned Set, bool Fresh) {
  LLVMContext Ctx;
  return compile(Ctx, K, Set, Fresh);
}

TEST(PipelineReuse, KeptPipelinesCompileLikeFreshOnesInAnyOrder) {
  std::vector<Kernel> Kernels = diffKernels();
  ASSERT_GE(Kernels.size(), 2u);

  std::vector<std::string> Expected[2];
  for (unsigned Set : {0u, 1u})
    for (const Kernel &K : Kernels)
      Expected[Set].push_back(compile(K, Set, /*Fresh=*/true));

  // (kernel, option set) in the orders the kept pipelines see them.
  std::vector<std::pair<size_t, unsigned>> Order;
  for (size_t I = 0; I < Kernels.size(); ++I)
    Order.push_back({I, unsigned(I % 2)});
  for (size_t I = Kernels.size(); I-- > 0;)
    Order.push_back({I, unsigned(I % 2 ^ 1)});
  for (size_t I = 0; I < Kernels.size(); ++I) {
    Order.push_back({(I * 7) % Kernels.size(), 0});
    Order.push_back({(I * 7) % Kernels.size(), 0});
  }

  for (auto [I, Set] : Order)
    EXPECT_EQ(compile(Kernels[I], Set, /*Fresh=*/false), Expected[Set][I])
        << Kernels[I].Name << " with option set " << Set;
}

} // namespace

// A driver may keep one context for many modules: types then keep their
// addresses from one module to the next, so a table keyed by type that
// outlives its module hands the next one a function of the freed module.
TEST(PipelineReuse, ModulesOfOneContextCompileLikeFreshOnes) {
  std::vector<Kernel> Kernels = diffKernels();
  ASSERT_GE(Kernels.size(), 2u);
  LLVMContext Ctx;
  for (const Kernel &K : Kernels) {
    std::string Expected = compile(K, 0, /*Fresh=*/true);
    for (int Round = 0; Round < 2; ++Round)
      EXPECT_EQ(compile(Ctx, K, 0, /*Fresh=*/false), Expected)
          << K.Name << ", round " << Round;
  }
}

namespace {
// A kernel of one block: Steps loads, multiplies and stores at distinct
// addresses, about three instructions each after the pipeline.
Kernel straightLineKernel(unsigned Steps) {
  std::string T = "target triple = \"spir64-unknown-unknown\"\n"
                  "define spir_kernel void @k(float addrspace(1)* %a, "
                  "float addrspace(1)* %c) {\n"
                  "  %g = call spir_func i64 @_Z13get_global_idj(i32 0)\n";
  for (unsigned I = 0; I < Steps; ++I) {
    std::string N = std::to_string(I);
    std::string Base = I % 50 ? "%i" + std::to_string(I - 1) : "%g";
    T += "  %i" + N + " = add i64 " + Base + ", " + std::to_string(7 * I + 1) +
         "\n  %p" + N +
         " = getelementptr float, float addrspace(1)* %a, i64 %i" + N +
         "\n  %v" + N + " = load float, float addrspace(1)* %p" + N + "\n  %m" +
         N + " = fmul float %v" + N + ", 3.0\n  %q" + N +
         " = getelementptr float, float addrspace(1)* %c, i64 %i" + N +
         "\n  store float %m" + N + ", float addrspace(1)* %q" + N + "\n";
  }
  T += "  ret void\n}\n"
       "declare spir_func i64 @_Z13get_global_idj(i32)\n"
       "!opencl.ocl.version = !{!0}\n!opencl.spir.version = !{!0}\n"
       "!opencl.kernels = !{!1}\n!0 = !{i32 1, i32 2}\n"
       "!1 = !{void (float addrspace(1)*, float addrspace(1)*)* @k, !2, !3, "
       "!4, !5, !6}\n"
       "!2 = !{!\"kernel_arg_addr_space\", i32 1, i32 1}\n"
       "!3 = !{!\"kernel_arg_access_qual\", !\"none\", !\"none\"}\n"
       "!4 = !{!\"kernel_arg_type\", !\"float*\", !\"float*\"}\n"
       "!5 = !{!\"kernel_arg_type_qual\", !\"const\", !\"\"}\n"
       "!6 = !{!\"kernel_arg_base_type\", !\"float*\", !\"float*\"}\n";
  return {"straight line of " + std::to_string(Steps), T};
}
} // namespace

// The tables LLVM's passes grew on a large function would stay with a kept
// pipeline for the thread's life: after such a module the pipeline goes, and
// the compile is still the fresh pipeline's.
TEST(PipelineReuse, APipelineIsNotKeptAfterALargeFunction) {
  Kernel Small = straightLineKernel(4), Large = straightLineKernel(1000);
  std::string ExpectedSmall = compile(Small, 0, /*Fresh=*/true);
  std::string ExpectedLarge = compile(Large, 0, /*Fresh=*/true);
  ASSERT_EQ(ExpectedSmall.rfind("ok\n", 0), 0u) << ExpectedSmall;
  ASSERT_EQ(ExpectedLarge.rfind("ok\n", 0), 0u);
  // A thread of its own starts with no kept pipelines.
  std::thread([&] {
    EXPECT_EQ(KeptVarnexPipelineCount(), 0u);
    EXPECT_EQ(compile(Small, 0, /*Fresh=*/false), ExpectedSmall);
    EXPECT_EQ(KeptVarnexPipelineCount(), 1u);
    EXPECT_EQ(compile(Large, 0, /*Fresh=*/false), ExpectedLarge);
    EXPECT_EQ(KeptVarnexPipelineCount(), 0u);
    EXPECT_EQ(compile(Small, 0, /*Fresh=*/false), ExpectedSmall);
    EXPECT_EQ(KeptVarnexPipelineCount(), 1u);
    // A caller's pipeline is never kept, large function or not.
    EXPECT_EQ(compile(Large, 0, /*Fresh=*/true), ExpectedLarge);
    EXPECT_EQ(KeptVarnexPipelineCount(), 1u);
  }).join();
}
