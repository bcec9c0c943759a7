//===- CompileBench.cpp - What a compile costs ----------------------------===//
//
//   vx-compile-bench [Google Benchmark options]
//
// Measures on the same generated kernels in one run: the whole compile
// (driver with the OpenCL pipeline, then CodeGenKernel for every kernel),
// LLVM's level-3 module pipeline alone (the floor: the compile runs it),
// and the compile time per IR instruction for kernels of growing size.
// At the end it prints, per size, the compile's time over the floor's.
//
//===----------------------------------------------------------------------===//

#include "CodeGenKernel.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetOptions.h"
#include "llvm/Transforms/IPO.h"
#include "llvm/Transforms/IPO/PassManagerBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace llvm;

namespace {

// A kernel of about Instructions IR instructions: loads from a global
// buffer feed a float chain that LLVM cannot fold without fast-math flags,
// in a few blocks so that control flow is part of the work. The element
// index comes from an argument, so no built-in is involved.
std::string makeKernel(unsigned Instructions) {
  std::string IR = R"(
define void @k(float addrspace(1)* %a, float addrspace(1)* %c, i32 %n) {
entry:
  %gid = shl i32 %n, 2
  %v0 = uitofp i32 %gid to float
)";
  const unsigned PerStep = 6, StepsPerBlock = 64;
  unsigned Steps = Instructions / PerStep;
  char Line[512];
  for (unsigned S = 1; S <= Steps; ++S) {
    snprintf(Line, sizeof(Line),
             "  %%i%u = add i32 %%gid, %u\n"
             "  %%p%u = getelementptr inbounds float, float addrspace(1)* "
             "%%a, i32 %%i%u\n"
             "  %%x%u = load float, float addrspace(1)* %%p%u, align 4\n"
             "  %%m%u = fmul float %%v%u, %%x%u\n"
             "  %%v%u = fadd float %%m%u, 1.500000e+00\n",
             S, S, S, S, S, S, S, S - 1, S, S, S);
    IR += Line;
    if (S % StepsPerBlock == 0 && S != Steps) {
      snprintf(Line, sizeof(Line),
               "  %%t%u = icmp slt i32 %%i%u, %%n\n"
               "  br i1 %%t%u, label %%b%u, label %%b%u\n"
               "b%u:\n",
               S, S, S, S, S, S);
      IR += Line;
    }
  }
  snprintf(Line, sizeof(Line),
           "  %%pc = getelementptr inbounds float, float addrspace(1)* %%c, "
           "i32 %%gid\n"
           "  store float %%v%u, float addrspace(1)* %%pc, align 4\n"
           "  ret void\n}\n",
           Steps);
  IR += Line;
  IR += R"(
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!7}
!0 = !{void (float addrspace(1)*, float addrspace(1)*, i32)* @k, !1, !2, !3, !4, !5, !6}
!1 = !{!"kernel_arg_addr_space", i32 1, i32 1, i32 0}
!2 = !{!"kernel_arg_access_qual", !"none", !"none", !"none"}
!3 = !{!"kernel_arg_type", !"float*", !"float*", !"int"}
!4 = !{!"kernel_arg_type_qual", !"", !"", !""}
!5 = !{!"kernel_arg_name", !"a", !"c", !"n"}
!6 = !{!"kernel_arg_base_type", !"float*", !"float*", !"int"}
!7 = !{i32 1, i32 2}
)";
  return IR;
}

const std::string &kernelText(unsigned Instructions) {
  static std::map<unsigned, std::string> Texts;
  std::string &T = Texts[Instructions];
  if (T.empty())
    T = makeKernel(Instructions);
  return T;
}

std::unique_ptr<Module> parse(LLVMContext &Ctx, const std::string &Text) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Err, Ctx);
  if (!M)
    Err.print("vx-compile-bench", errs());
  return M;
}

unsigned countInstructions(const Module &M) {
  unsigned N = 0;
  for (const Function &F : M)
    N += F.getInstructionCount();
  return N;
}

// The floor: the level-3 module pipeline as the OpenCL pipeline sets it
// up, with the target's library information and cost model.
void runLevelThree(Module &M) {
  InitialiseVXWriter();
  std::unique_ptr<TargetMachine> TM(
      FindTargetByName("zrc64")->createTargetMachine(
          "zrc64", "", "CL", TargetOptions(), None, None));
  auto &ZTM = static_cast<ZRCTargetMachine &>(*TM);
  M.setDataLayout(ZTM.createDataLayout());
  legacy::PassManager PM;
  PM.add(new TargetLibraryInfoWrapperPass(ZTM.getLibraryInfo()));
  PM.add(createTargetTransformInfoWrapperPass(ZTM.getTargetIRAnalysis()));
  PassManagerBuilder Builder;
  Builder.OptLevel = 3;
  Builder.DisableUnrollLoops = false;
  Builder.LoopVectorize = false;
  Builder.SLPVectorize = false;
  Builder.Inliner = createFunctionInliningPass(50);
  Builder.populateModulePassManager(PM);
  PM.run(M);
}

// Seconds per iteration of each benchmark and size, for the closing ratios.
std::map<std::string, std::map<unsigned, double>> Seconds;

template <typename Body>
void measure(benchmark::State &State, const char *Name, Body Run) {
  unsigned Size = static_cast<unsigned>(State.range(0));
  const std::string &Text = kernelText(Size);
  double Total = 0;
  unsigned Instructions = 0;
  for (auto _ : State) {
    State.PauseTiming();
    LLVMContext Ctx;
    std::unique_ptr<Module> M = parse(Ctx, Text);
    if (!M) {
      State.SkipWithError("the generated kernel does not parse");
      return;
    }
    Instructions = countInstructions(*M);
    State.ResumeTiming();
    auto Start = std::chrono::steady_clock::now();
    if (!Run(*M)) {
      State.SkipWithError("the compile failed");
      return;
    }
    Total +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start)
            .count();
    State.PauseTiming();
    M.reset();
    State.ResumeTiming();
  }
  State.counters["instructions"] = Instructions;
  State.counters["ns/instruction"] =
      Instructions && State.iterations()
          ? Total * 1e9 / State.iterations() / Instructions
          : 0;
  Seconds[Name][Size] = State.iterations() ? Total / State.iterations() : 0;
}

void BM_WholeCompile(benchmark::State &State) {
  measure(State, "compile", [](Module &M) {
    ComputeProgram P = {};
    ZRCTargetMachine::ZRCTMOptions Options = {};
    bool Ok = RunVarnexGenerator(M, P, "CL", TargetOptions(), Options);
    for (uint32_t I = 0; Ok && I < P.KernelCount; ++I)
      Ok = CodeGenKernel(&P, I) == 0;
    vxtools::releaseProgram(P);
    return Ok;
  });
}

void BM_LevelThreeAlone(benchmark::State &State) {
  measure(State, "level 3", [](Module &M) {
    runLevelThree(M);
    return true;
  });
}

void sizes(benchmark::internal::Benchmark *B) {
  for (int N : {1024, 4096, 16384, 65536})
    B->Arg(N);
  B->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_WholeCompile)->Apply(sizes);
BENCHMARK(BM_LevelThreeAlone)->Apply(sizes);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  auto &Compile = Seconds["compile"];
  auto &Floor = Seconds["level 3"];
  if (!Compile.empty() && !Floor.empty())
    printf("\n%10s %14s %14s %8s\n", "size", "compile ms", "level 3 ms",
           "ratio");
  for (const auto &[Size, Time] : Compile) {
    auto It = Floor.find(Size);
    if (It == Floor.end() || It->second <= 0)
      continue;
    printf("%10u %14.2f %14.2f %8.2f\n", Size, Time * 1e3, It->second * 1e3,
           Time / It->second);
  }
  // Growth of the compile per instruction from the smallest to the
  // largest kernel: 1 means linear.
  if (Compile.size() > 1) {
    auto First = *Compile.begin(), Last = *Compile.rbegin();
    if (First.second > 0)
      printf("compile time per instruction, %u over %u: %.2f\n", Last.first,
             First.first,
             (Last.second / Last.first) / (First.second / First.first));
  }
  return 0;
}
