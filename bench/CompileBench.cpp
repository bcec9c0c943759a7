//===- CompileBench.cpp - What a compile costs against opt -O3 ------------===//
//
//   vx-compile-bench [--vx-seconds=S] [--vx-max-size=N] [--vx-filter=TEXT]
//                    [--vx-dump=DIR] [--vx-digest] [--vx-slope-check]
//                    [Google Benchmark options]
//
// The yardstick is what `opt-14 -O3` does to the same module: LLVM's
// default<O3> pipeline of the new pass manager, run in this process. Both
// sides start from a fresh parse of the same text in every repetition, and
// the two sides alternate, so load on the machine hits both alike. Times are
// the calling thread's processor time; each input is warmed up, then
// repeated until it has used about S seconds (at least nine repetitions),
// and the medians are compared.
//
// The inputs are the differential suite's kernels as the adapter gives them
// to the driver, each alone and all linked into one module, three families
// of generated kernels of 1k to 64k IR instructions: "generated", loops with
// built-in calls, branches and memory traffic, "straight", one float chain
// over global loads, and "unit loops", one kernel of a loop per unit, each
// given as the front end's SPIR module and again in the driver's own triple
// and layout ("drv"); and scaling rows of four sizes each (vector lanes,
// blocks, kernels) with the slope of each. Peak memory is measured for each
// side in a child process of its own: after a warm-up compile of another
// module the heap is trimmed and the kernel's high-water mark reset, so the
// figure is the peak resident growth of parsing and compiling that input
// alone.
//
// The closing table gives per input the library's whole compile (pipeline,
// built-in writing, lowering, generator, hand-off of every kernel) and the
// -O3 pipeline in ms and their ratio, both peaks in MB, the slope of
// log(time) over log(instructions) on each generated family, and the fixed
// cost per compile: a compile of a module with no functions, and building
// and tearing down the target machine with the OpenCL pipeline alone.
// --vx-digest prints a digest of each input's Varnex program instead;
// --vx-slope-check only checks that the linear families stay linear (a
// ctest).
// VX_BENCH_LLVM_OPTIONS passes LLVM's own options (-time-passes prints its
// report after a --vx-peak run).
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "CodeGenKernel.h"
#include "ComputeProgram.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassTimingInfo.h"
#include "llvm/Linker/Linker.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetOptions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

using namespace llvm;

namespace {

double SecondsPerInput = 1.5;
unsigned MaxSize = 65536;
std::string Filter;
std::string DumpDir;
bool Digest = false;
bool SlopeCheck = false;

double threadSeconds() {
  timespec T;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return T.tv_sec + T.tv_nsec * 1e-9;
}

std::unique_ptr<Module> parse(LLVMContext &Ctx, StringRef Text) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M =
      parseAssemblyString(Text, Err, Ctx, /*Slots=*/nullptr);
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

std::string printModule(const Module &M) {
  std::string Text;
  raw_string_ostream OS(Text);
  M.print(OS, nullptr);
  return OS.str();
}

// The library's whole compile, as a driver runs it.
bool compileWithLibrary(Module &M) {
  ComputeProgram P = {};
  ZRCTargetMachine::ZRCTMOptions Options = {};
  bool Ok = RunVarnexGenerator(M, P, "CL", TargetOptions(), Options);
  for (uint32_t I = 0; Ok && I < P.KernelCount; ++I)
    Ok = CodeGenKernel(&P, I) == 0;
  vxtools::releaseProgram(P);
  return Ok;
}

// FNV-1a over a program's Varnex records, every field but the list links and
// the LLVM scope pointers, which are addresses; then the global data.
uint64_t digestProgram(const ComputeProgram &P) {
  uint64_t H = 1469598103934665603ull;
  auto Mix = [&H](const void *Bytes, size_t N) {
    for (size_t I = 0; I < N; ++I)
      H = (H ^ static_cast<const uint8_t *>(Bytes)[I]) * 1099511628211ull;
  };
  for (uint32_t K = 0; K < P.KernelCount; ++K) {
    const VarnexKernelRecord &R = P.Kernels[K];
    Mix(R.Name, strlen(R.Name));
    Mix(&R.ArgumentCount, sizeof(R.ArgumentCount));
    Mix(&R.UsesBits, sizeof(R.UsesBits));
    for (const VarnexInputInst *I = R.InputInstructions; I; I = I->Next) {
      Mix(I, offsetof(VarnexInputInst, Next));
      Mix(&I->TypeBits, offsetof(VarnexInputInst, Scope) -
                            offsetof(VarnexInputInst, TypeBits));
    }
  }
  Mix(P.GlobalData, P.GlobalDataSize);
  return H;
}

// What `opt-14 -O3` runs, pipeline building included as opt pays it.
bool compileWithO3(Module &M) {
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  ModulePassManager MPM =
      PB.buildPerModuleDefaultPipeline(OptimizationLevel::O3);
  MPM.run(M, MAM);
  return true;
}

enum class Side { Library, O3 };

bool runSide(Side S, Module &M) {
  return S == Side::Library ? compileWithLibrary(M) : compileWithO3(M);
}

// Seconds of processor time one side takes on a fresh parse of Text; the
// parse and the module's destruction are not counted. Negative on failure.
double timeSide(Side S, StringRef Text) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = parse(Ctx, Text);
  if (!M)
    return -1;
  double Start = threadSeconds();
  bool Ok = runSide(S, *M);
  double Time = threadSeconds() - Start;
  return Ok ? Time : -1;
}

struct Input {
  std::string Name;
  std::string Text;
  unsigned Instructions = 0;
  // The generated family, empty for other inputs; one slope each.
  std::string Family;
  std::string Shape; // a scaling row: the slope is taken over its sizes
  unsigned Size = 0; // lanes, blocks or kernels
  std::vector<double> Library, O3; // seconds, one per repetition
  double LibraryMB = -1, O3MB = -1;
};

std::vector<Input> Inputs;

double median(std::vector<double> V) {
  if (V.empty())
    return 0;
  std::sort(V.begin(), V.end());
  size_t N = V.size();
  return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

// --- Inputs --------------------------------------------------------------

std::unique_ptr<Module> compileSource(LLVMContext &Ctx, StringRef Path) {
  std::string Error;
  for (const char *Standard : {"CL1.2", "CL2.0"}) {
    vxadapter::ClangOptions Options;
    Options.Standard = Standard;
    if (std::unique_ptr<Module> M =
            vxadapter::compileOpenCL(Ctx, Path, Options, Error)) {
      vxadapter::adaptClangModule(*M);
      return M;
    }
  }
  errs() << "vx-compile-bench: " << Path << ": " << Error << "\n";
  return nullptr;
}

// A name used by both modules would make the linker merge or refuse them;
// the later module's definitions take its own suffix.
void renameClashes(Module &Into, Module &From, StringRef Suffix) {
  for (GlobalValue &GV : From.global_values())
    if (!GV.isDeclaration() && !GV.hasLocalLinkage() && GV.hasName())
      if (GlobalValue *Old = Into.getNamedValue(GV.getName()))
        if (!Old->isDeclaration())
          GV.setName(GV.getName() + "." + Suffix);
}

void addDiffKernels() {
  std::error_code EC;
  std::vector<std::string> Paths;
  for (sys::fs::directory_iterator It(VX_DIFF_DIR, EC), End; It != End && !EC;
       It.increment(EC))
    if (sys::path::extension(It->path()) == ".cl")
      Paths.push_back(It->path());
  std::sort(Paths.begin(), Paths.end());

  LLVMContext LinkCtx;
  std::unique_ptr<Module> Linked;
  for (const std::string &Path : Paths) {
    LLVMContext Ctx;
    std::unique_ptr<Module> M = compileSource(Ctx, Path);
    if (!M)
      continue;
    Input In;
    In.Name = sys::path::stem(Path).str();
    In.Text = printModule(*M);
    In.Instructions = countInstructions(*M);
    std::unique_ptr<Module> Copy = parse(LinkCtx, In.Text);
    if (!Linked) {
      Linked = std::move(Copy);
    } else {
      renameClashes(*Linked, *Copy, In.Name);
      if (Linker::linkModules(*Linked, std::move(Copy)))
        errs() << "vx-compile-bench: " << In.Name << " does not link\n";
    }
    Inputs.push_back(std::move(In));
  }
  if (Linked) {
    Input In;
    In.Name = "all linked";
    In.Text = printModule(*Linked);
    In.Instructions = countInstructions(*Linked);
    Inputs.push_back(std::move(In));
  }
}

// Blocks blocks, eight to a kernel: a program grows by kernels, as real
// ones do (a single function with thousands of loops is quadratic in LLVM's
// loop passes, on both sides). Each block is a loop whose trip count the
// kernel reads at run time, with a data-dependent branch, loads and stores at
// computed indexes and calls of built-ins; the blocks differ in their
// constants and built-ins, so nothing folds them together. The built-ins are
// those the library writes or lowers today (work-item queries, conversions,
// reinterpretations).
std::string generatedSource(unsigned Blocks) {
  static const char *const FloatCalls[] = {
      "acc * 0.5f + convert_float_rtz(convert_int_sat(x * 8.0f))",
      "acc + x * (float)get_local_id(0)",
      "convert_float_rtp(convert_int_rte(acc + x)) * 0.75f",
      "x - acc / ((float)get_local_size(0) + 1.0f)",
      "as_float(as_uint(acc) ^ 1u) + x",
      "acc * x + (float)get_group_id(0)"};
  static const char *const IntCalls[] = {
      "convert_short_sat(ic + j) ^ (ic << 3)",
      "convert_int_sat_rtn(acc) + (ic >> 2)",
      "(int)convert_uchar_sat(ic - j) + ic * 5",
      "(ic < j ? ic : j) + (int)get_local_id(0)"};
  const unsigned PerKernel = 8;
  std::string S;
  char Line[1024];
  for (unsigned B = 0; B < Blocks; ++B) {
    if (B % PerKernel == 0) {
      if (B)
        S += "  b[gid] = acc;\n}\n";
      snprintf(Line, sizeof(Line),
               "__kernel void generated%u(__global float *a, __global float "
               "*b, __global int *c, int n) {\n"
               "  int gid = (int)get_global_id(0);\n"
               "  float acc = a[gid];\n"
               "  int ic = c[gid];\n",
               B / PerKernel);
      S += Line;
    }
    const char *F1 = FloatCalls[B % std::size(FloatCalls)];
    const char *F2 = FloatCalls[(B / 2 + 3) % std::size(FloatCalls)];
    const char *I1 = IntCalls[B % std::size(IntCalls)];
    snprintf(Line, sizeof(Line),
             "  for (int j = 0; j < (c[(gid + %u) %% n] & 7) + %u; ++j) {\n"
             "    float x = a[(gid + j * %u) %% n] * %u.25f;\n"
             "    if (x > acc)\n"
             "      acc = %s;\n"
             "    else\n"
             "      acc = %s;\n"
             "    ic = %s;\n"
             "    if ((ic & %u) == 0)\n"
             "      b[(gid + ic) %% n] = acc;\n"
             "  }\n"
             "  c[(gid + %u) %% n] = ic;\n",
             B, B % 5 + 1, B * 7 + 3, B % 9 + 1, F1, F2, I1, (B % 6) + 1,
             B + 1);
    S += Line;
  }
  S += "  b[gid] = acc;\n}\n";
  return S;
}

// Units units of one float chain over global loads: the straight-line
// shape of a large unrolled kernel, one basic block.
std::string straightSource(unsigned Units) {
  std::string S = "__kernel void straight(__global const float *a, __global "
                  "float *b) {\n  float acc = a[0];\n";
  char Line[128];
  for (unsigned U = 1; U <= Units; ++U) {
    snprintf(Line, sizeof(Line), "  acc = acc * a[%u] + %u.5f;\n", U, U % 7);
    S += Line;
  }
  S += "  b[get_global_id(0)] = acc;\n}\n";
  return S;
}

// One kernel of Units loops one after the other, each a multiply-add over
// global loads with a built-in: LLVM's loop passes see every loop of the
// function at once.
std::string loopsSource(unsigned Units) {
  std::string S = "__kernel void loops(__global const float *in, __global "
                  "float *out, int m) {\n  size_t g = get_global_id(0);\n"
                  "  float a = in[g], b = in[g + 1];\n";
  char Line[256];
  for (unsigned U = 0; U < Units; ++U) {
    unsigned K = U * 7 % 61 + 2;
    snprintf(Line, sizeof(Line),
             "  for (int j = 0; j < m; ++j) {\n"
             "    a = a * in[g + j + %u] + %u.5f;\n"
             "    b = fmax(b, a - in[g + %u]);\n"
             "  }\n",
             K, U % 9, K);
    S += Line;
  }
  S += "  out[g] = a + b;\n}\n";
  return S;
}

std::unique_ptr<Module> compileGenerated(LLVMContext &Ctx,
                                         std::string (*Source)(unsigned),
                                         unsigned Units) {
  SmallString<128> Path;
  if (sys::fs::createTemporaryFile("vx-bench", "cl", Path))
    return nullptr;
  {
    std::ofstream Out(Path.c_str());
    Out << Source(Units);
  }
  std::unique_ptr<Module> M = compileSource(Ctx, Path);
  sys::fs::remove(Path);
  return M;
}

// The front end's module is a SPIR module (spir64 triple and layout,
// "opencl.spir.version"), which the import retargets; a driver may also
// hand over a module already in the target's triple and layout, which the
// import leaves as it is.
void moveToDriverLayout(Module &M) {
  M.setTargetTriple("zrc64");
  M.setDataLayout(ZRCTargetMachine::getDataLayoutFor("", /*Is64Bit=*/true));
  if (NamedMDNode *Spir = M.getNamedMetadata("opencl.spir.version"))
    M.eraseNamedMetadata(Spir);
}

// Each family (all when Only is empty) at 1k to MaxSize instructions, or at
// the given sizes, as SPIR modules and in the driver's layout.
void addGeneratedKernels(const std::vector<std::string> &Only = {},
                         std::vector<unsigned> Sizes = {}) {
  if (Sizes.empty())
    for (unsigned Size = 1024; Size <= MaxSize; Size *= 2)
      Sizes.push_back(Size);
  struct FamilyRow {
    const char *Name;
    std::string (*Source)(unsigned);
  };
  static const FamilyRow Families[] = {{"generated", generatedSource},
                                       {"straight", straightSource},
                                       {"unit loops", loopsSource}};
  for (const FamilyRow &Family : Families) {
    if (!Only.empty() &&
        std::find(Only.begin(), Only.end(), Family.Name) == Only.end())
      continue;
    // Instructions per unit and outside the units, from two small kernels.
    unsigned Eight, SixtyFour;
    {
      LLVMContext Ctx;
      std::unique_ptr<Module> A = compileGenerated(Ctx, Family.Source, 8);
      std::unique_ptr<Module> B = compileGenerated(Ctx, Family.Source, 64);
      if (!A || !B)
        continue;
      Eight = countInstructions(*A);
      SixtyFour = countInstructions(*B);
    }
    double PerUnit = (SixtyFour - Eight) / 56.0, Fixed = Eight - 8 * PerUnit;
    std::vector<Input> InLayout;
    for (unsigned Size : Sizes) {
      unsigned Units = std::max(
          1u, static_cast<unsigned>(std::lround((Size - Fixed) / PerUnit)));
      LLVMContext Ctx;
      std::unique_ptr<Module> M = compileGenerated(Ctx, Family.Source, Units);
      if (!M)
        continue;
      Input In;
      In.Name =
          std::string(Family.Name) + " " + std::to_string(Size / 1024) + "k";
      In.Text = printModule(*M);
      In.Instructions = countInstructions(*M);
      In.Family = Family.Name;
      moveToDriverLayout(*M);
      Input Driver;
      Driver.Name = In.Name + " drv";
      Driver.Text = printModule(*M);
      Driver.Instructions = In.Instructions;
      Driver.Family = In.Family + " drv";
      Inputs.push_back(std::move(In));
      InLayout.push_back(std::move(Driver));
    }
    for (Input &In : InLayout)
      Inputs.push_back(std::move(In));
  }
}

// Scaling rows, four sizes of each shape, whose slope shows whether a
// compile grows faster than its input: one kernel multiplying vectors of N
// lanes (the memory optimisations' alias walk), one kernel of N blocks
// joined by unconditional branches as a front end leaves them (GVN's block
// merging), and N one-line kernels in one source (per-kernel queries).
std::string wideVectorModule(unsigned Lanes) {
  std::string V = "<" + std::to_string(Lanes) + " x i32>";
  std::string P = V + " addrspace(1)*";
  return "target triple = \"spir64-unknown-unknown\"\n"
         "define spir_kernel void @k(" +
         P +
         " %a) {\n"
         "  %p1 = getelementptr " +
         V + ", " + P +
         " %a, i64 1\n"
         "  %p2 = getelementptr " +
         V + ", " + P +
         " %a, i64 2\n"
         "  %x = load " +
         V + ", " + P +
         " %p1\n"
         "  %y = load " +
         V + ", " + P +
         " %p2\n"
         "  %m = mul " +
         V +
         " %x, %y\n"
         "  store " +
         V + " %m, " + P +
         " %a\n"
         "  ret void\n}\n"
         "!opencl.kernels = !{!0}\n!0 = !{void (" +
         P +
         ")* @k}\n"
         "!opencl.ocl.version = !{!1}\n!opencl.spir.version = !{!1}\n"
         "!1 = !{i32 1, i32 2}\n";
}

std::string chainedBlocksModule(unsigned Blocks) {
  std::string S = "target triple = \"spir64-unknown-unknown\"\n"
                  "define spir_kernel void @k(i32 addrspace(1)* %a, i32 %n) "
                  "{\nentry:\n  %v0 = add i32 %n, 1\n  br label %b0\n";
  char Line[1024];
  for (unsigned I = 0; I < Blocks; ++I) {
    snprintf(Line, sizeof(Line),
             "b%u:\n  %%x%u = mul i32 %%v%u, %u\n  %%y%u = xor i32 %%x%u, %u\n"
             "  %%z%u = add i32 %%y%u, %%n\n  %%s%u = lshr i32 %%z%u, %u\n"
             "  %%t%u = sub i32 %%z%u, %%s%u\n  %%u%u = and i32 %%t%u, %u\n"
             "  %%p%u = getelementptr i32, i32 addrspace(1)* %%a, i32 %u\n"
             "  store i32 %%u%u, i32 addrspace(1)* %%p%u\n"
             "  %%v%u = or i32 %%t%u, %%u%u\n  br label %%b%u\n",
             I, I, I, 3 + I % 7, I, I, I, I, I, I, I, 1 + I % 5, I, I, I, I, I,
             I * 37 % 1000 + 1, I, I % 64, I, I, I + 1, I, I, I + 1);
    S += Line;
  }
  S += "b" + std::to_string(Blocks) +
       ":\n  ret void\n}\n"
       "!opencl.kernels = !{!0}\n"
       "!0 = !{void (i32 addrspace(1)*, i32)* @k}\n"
       "!opencl.ocl.version = !{!1}\n!opencl.spir.version = !{!1}\n"
       "!1 = !{i32 1, i32 2}\n";
  return S;
}

std::string oneLineKernels(unsigned Kernels) {
  std::string S;
  char Line[128];
  for (unsigned I = 0; I < Kernels; ++I) {
    snprintf(Line, sizeof(Line),
             "kernel void k%u(global int *a) { a[%u] = %u; }\n", I, I % 64, I);
    S += Line;
  }
  return S;
}

void addScalingRows() {
  struct Shape {
    const char *Name;
    unsigned First;
    bool Source; // OpenCL C, compiled by clang; IR text otherwise
    std::string (*Make)(unsigned);
  };
  const Shape Shapes[] = {
      {"lanes", 8192, false, wideVectorModule},
      {"blocks", 2500, false, chainedBlocksModule},
      {"kernels", 1250, true, oneLineKernels},
  };
  for (const Shape &Sh : Shapes)
    for (unsigned Size = Sh.First, K = 0; K < 4; Size *= 2, ++K) {
      LLVMContext Ctx;
      std::unique_ptr<Module> M;
      std::string Text = Sh.Make(Size);
      if (Sh.Source) {
        SmallString<128> Path;
        if (sys::fs::createTemporaryFile("vx-bench", "cl", Path))
          continue;
        std::ofstream(Path.c_str()) << Text;
        M = compileSource(Ctx, Path);
        sys::fs::remove(Path);
      } else {
        M = parse(Ctx, Text);
      }
      if (!M)
        continue;
      Input In;
      In.Name = std::string(Sh.Name) + " " + std::to_string(Size);
      In.Text = printModule(*M);
      In.Instructions = countInstructions(*M);
      In.Shape = Sh.Name;
      In.Size = Size;
      Inputs.push_back(std::move(In));
    }
}

// --vx-digest: the digest of every input's program, one line per input, to
// show that a change of the library's insides leaves its output as it was.
int printDigests() {
  for (const Input &In : Inputs) {
    if (!Filter.empty() && In.Name.find(Filter) == std::string::npos)
      continue;
    LLVMContext Ctx;
    std::unique_ptr<Module> M = parse(Ctx, In.Text);
    ComputeProgram P = {};
    ZRCTargetMachine::ZRCTMOptions Options = {};
    bool Ok = M && RunVarnexGenerator(*M, P, "CL", TargetOptions(), Options);
    printf("%-14s %016llx%s\n", In.Name.c_str(),
           static_cast<unsigned long long>(Ok ? digestProgram(P) : 0),
           Ok ? "" : " (failed)");
    vxtools::releaseProgram(P);
  }
  return 0;
}

// --- Peak memory in a child process ---------------------------------------

long statusKB(const char *Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  size_t Len = strlen(Field);
  while (std::getline(Status, Line))
    if (Line.compare(0, Len, Field) == 0)
      return atol(Line.c_str() + Len + 1);
  return -1;
}

std::string readFile(const char *Path) {
  std::ifstream In(Path);
  return std::string(std::istreambuf_iterator<char>(In),
                     std::istreambuf_iterator<char>());
}

// vx-compile-bench --vx-peak lib|o3 WARMUP INPUT: prints the growth of the
// resident high-water mark, in kB, over parsing and compiling INPUT.
int peakChild(int argc, char **argv) {
  if (argc != 5)
    return 2;
  Side S = strcmp(argv[2], "lib") == 0 ? Side::Library : Side::O3;
  std::string Warm = readFile(argv[3]), Text = readFile(argv[4]);
  if (timeSide(S, Warm) < 0)
    return 1;
  malloc_trim(0);
  {
    std::ofstream Clear("/proc/self/clear_refs");
    Clear << "5";
  }
  long Base = statusKB("VmRSS:");
  if (timeSide(S, Text) < 0)
    return 1;
  long Peak = statusKB("VmHWM:");
  printf("%ld\n", Peak - Base);
  reportAndResetTimings();
  return 0;
}

double peakMB(Side S, const std::string &Warm, const std::string &Text) {
  SmallString<128> WarmPath, TextPath;
  if (sys::fs::createTemporaryFile("vx-bench-warm", "ll", WarmPath) ||
      sys::fs::createTemporaryFile("vx-bench-input", "ll", TextPath))
    return -1;
  std::ofstream(WarmPath.c_str()) << Warm;
  std::ofstream(TextPath.c_str()) << Text;
  std::string Command = "'" + sys::fs::getMainExecutable(nullptr, nullptr) +
                        "' --vx-peak " + (S == Side::Library ? "lib" : "o3") +
                        " '" + WarmPath.str().str() + "' '" +
                        TextPath.str().str() + "'";
  double MB = -1;
  if (FILE *P = popen(Command.c_str(), "r")) {
    long KB;
    if (fscanf(P, "%ld", &KB) == 1)
      MB = KB / 1024.0;
    if (pclose(P) != 0)
      MB = -1;
  }
  sys::fs::remove(WarmPath);
  sys::fs::remove(TextPath);
  return MB;
}

// --- Timing -------------------------------------------------------------

void BM_Input(benchmark::State &State, Input *In) {
  // Warm-up: both sides twice, untimed.
  for (int I = 0; I < 2; ++I)
    if (timeSide(Side::Library, In->Text) < 0 ||
        timeSide(Side::O3, In->Text) < 0) {
      State.SkipWithError("a compile failed");
      return;
    }
  In->Library.clear();
  In->O3.clear();
  unsigned Rep = 0;
  for (auto _ : State) {
    // Alternate which side goes first.
    double L, O;
    if (Rep++ % 2 == 0) {
      L = timeSide(Side::Library, In->Text);
      O = timeSide(Side::O3, In->Text);
    } else {
      O = timeSide(Side::O3, In->Text);
      L = timeSide(Side::Library, In->Text);
    }
    In->Library.push_back(L);
    In->O3.push_back(O);
    State.SetIterationTime(L + O);
  }
  double L = median(In->Library), O = median(In->O3);
  State.counters["instructions"] = In->Instructions;
  State.counters["library_ms"] = L * 1e3;
  State.counters["O3_ms"] = O * 1e3;
  State.counters["ratio"] = O > 0 ? L / O : 0;
}

// Repetitions for about SecondsPerInput seconds, from one untimed compile of
// each side.
int repetitions(const Input &In) {
  double Once = timeSide(Side::Library, In.Text) + timeSide(Side::O3, In.Text);
  int N = Once > 0 ? static_cast<int>(SecondsPerInput / Once) : 9;
  return std::clamp(N, 9, 201);
}

// The fixed cost of a compile: a module with no functions, and building and
// tearing down the machine and the OpenCL pipeline without running it.
struct FixedCost {
  double EmptyCompile = 0, BuildAlone = 0;
};

FixedCost measureFixedCost() {
  const char *Empty = "target triple = \"spir64-unknown-unknown\"\n"
                      "!opencl.ocl.version = !{!0}\n"
                      "!opencl.spir.version = !{!0}\n"
                      "!0 = !{i32 1, i32 2}\n";
  std::vector<double> E, B;
  InitialiseVXWriter();
  for (int I = 0; I < 105; ++I) {
    double T = timeSide(Side::Library, Empty);
    double Start = threadSeconds();
    {
      std::unique_ptr<TargetMachine> TM(
          FindTargetByName("zrc64")->createTargetMachine(
              "zrc64", "", "CL", TargetOptions(), None, None,
              CodeGenOpt::None));
      auto &ZTM = static_cast<ZRCTargetMachine &>(*TM);
      legacy::PassManager PM;
      PM.add(new TargetLibraryInfoWrapperPass(ZTM.getLibraryInfo()));
      PM.add(createTargetTransformInfoWrapperPass(ZTM.getTargetIRAnalysis()));
      formatted_raw_ostream Discard(nulls());
      ZTM.addPassesToEmitOpenCL(PM, Discard);
    }
    double Build = threadSeconds() - Start;
    if (I >= 5) {
      E.push_back(T);
      B.push_back(Build);
    }
  }
  return {median(E), median(B)};
}

// Least-squares slope of log(time) over log(instructions).
double slope(const std::vector<std::pair<double, double>> &Points) {
  double N = Points.size(), SX = 0, SY = 0, SXX = 0, SXY = 0;
  for (auto [X, Y] : Points) {
    double LX = std::log(X), LY = std::log(Y);
    SX += LX;
    SY += LY;
    SXX += LX * LX;
    SXY += LX * LY;
  }
  double D = N * SXX - SX * SX;
  return D != 0 ? (N * SXY - SX * SY) / D : 0;
}

void printTable(const FixedCost &Fixed) {
  printf("\n%-20s %8s %10s %10s %7s %9s %9s %7s\n", "input", "instr",
         "library ms", "-O3 ms", "ratio", "lib MB", "-O3 MB", "mem");
  double SumL = 0, SumO = 0, VaddL = 0;
  // Per generated family, in the order met: (instructions, seconds).
  std::vector<std::string> Families;
  std::map<std::string, std::vector<std::pair<double, double>>> LibPoints,
      O3Points;
  for (const Input &In : Inputs) {
    if (In.Library.empty())
      continue;
    double L = median(In.Library), O = median(In.O3);
    printf("%-20s %8u %10.3f %10.3f %7.2f %9.1f %9.1f %7.2f\n", In.Name.c_str(),
           In.Instructions, L * 1e3, O * 1e3, L / O, In.LibraryMB, In.O3MB,
           In.O3MB > 0 ? In.LibraryMB / In.O3MB : 0.0);
    if (!In.Family.empty()) {
      if (!LibPoints.count(In.Family))
        Families.push_back(In.Family);
      LibPoints[In.Family].push_back({double(In.Instructions), L});
      O3Points[In.Family].push_back({double(In.Instructions), O});
    } else if (In.Name != "all linked" && In.Shape.empty()) {
      SumL += L;
      SumO += O;
      if (In.Name == "vadd")
        VaddL = L;
    }
  }
  if (SumO > 0)
    printf("%-20s %8s %10.3f %10.3f %7.2f\n", "kernels summed", "", SumL * 1e3,
           SumO * 1e3, SumL / SumO);
  for (const std::string &Family : Families)
    if (LibPoints[Family].size() > 1)
      printf("slope of log(ms) over log(instructions), %s: library %.3f, "
             "-O3 %.3f\n",
             Family.c_str(), slope(LibPoints[Family]), slope(O3Points[Family]));
  for (const char *Shape : {"lanes", "blocks", "kernels"}) {
    std::vector<std::pair<double, double>> Lib, O3;
    for (const Input &In : Inputs)
      if (In.Shape == Shape && !In.Library.empty()) {
        Lib.push_back({double(In.Size), median(In.Library)});
        O3.push_back({double(In.Size), median(In.O3)});
      }
    if (Lib.size() > 1)
      printf("slope of log(ms) over log(%s): library %.3f, -O3 %.3f\n", Shape,
             slope(Lib), slope(O3));
  }
  printf("fixed cost per compile: module without functions %.3f ms; "
         "building and tearing down the machine and pipeline %.3f ms",
         Fixed.EmptyCompile * 1e3, Fixed.BuildAlone * 1e3);
  if (VaddL > 0)
    printf(" (vadd's compile %.3f ms: %.1f%% and %.1f%%)", VaddL * 1e3,
           100 * Fixed.EmptyCompile / VaddL, 100 * Fixed.BuildAlone / VaddL);
  printf("\n");
}

// --vx-slope-check: the library's compile of the families that grow
// linearly, at 2k and 8k instructions, the fastest of a few repetitions of
// each after a warm-up; fails when a family's slope passes a bound halfway
// between linear and quadratic growth, which load on the machine, slowing
// both sizes alike, does not reach.
int slopeCheck() {
  const double Bound = 1.5;
  addGeneratedKernels({"generated", "straight"}, {2048, 8192});
  std::vector<std::string> Families;
  std::map<std::string, std::vector<std::pair<double, double>>> Points;
  for (const Input &In : Inputs) {
    double Best = timeSide(Side::Library, In.Text);
    for (int I = 0; I < 3 && Best >= 0; ++I) {
      double T = timeSide(Side::Library, In.Text);
      Best = T < 0 ? T : std::min(Best, T);
    }
    if (Best < 0) {
      errs() << "vx-compile-bench: " << In.Name << " does not compile\n";
      return 1;
    }
    if (!Points.count(In.Family))
      Families.push_back(In.Family);
    Points[In.Family].push_back({double(In.Instructions), Best});
  }
  bool Ok = Families.size() == 4;
  for (const std::string &Family : Families) {
    const auto &P = Points[Family];
    double S = slope(P);
    printf("%-14s slope %.3f (", Family.c_str(), S);
    for (auto [N, T] : P)
      printf(" %.0f instructions %.1f ms", N, T * 1e3);
    printf(" )%s\n", S > Bound ? " above the bound" : "");
    Ok &= P.size() == 2 && S <= Bound;
  }
  return Ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  // LLVM's own options (-time-passes, -stats) for profiling by hand.
  cl::ParseCommandLineOptions(1, argv, "", nullptr, "VX_BENCH_LLVM_OPTIONS");
  if (argc > 1 && strcmp(argv[1], "--vx-peak") == 0)
    return peakChild(argc, argv);

  std::vector<char *> Args;
  for (int I = 0; I < argc; ++I) {
    StringRef A(argv[I]);
    if (A.consume_front("--vx-seconds="))
      SecondsPerInput = atof(A.str().c_str());
    else if (A.consume_front("--vx-max-size="))
      MaxSize = atoi(A.str().c_str());
    else if (A.consume_front("--vx-filter="))
      Filter = A.str();
    else if (A.consume_front("--vx-dump="))
      DumpDir = A.str();
    else if (A == "--vx-digest")
      Digest = true;
    else if (A == "--vx-slope-check")
      SlopeCheck = true;
    else
      Args.push_back(argv[I]);
  }
  if (SlopeCheck)
    return slopeCheck();
  int Argc = Args.size();
  benchmark::Initialize(&Argc, Args.data());
  if (benchmark::ReportUnrecognizedArguments(Argc, Args.data()))
    return 1;

  addDiffKernels();
  addGeneratedKernels();
  addScalingRows();
  if (Inputs.empty()) {
    errs() << "vx-compile-bench: no inputs\n";
    return 1;
  }
  if (Digest)
    return printDigests();
  const std::string &Warm = Inputs.front().Text;
  if (!DumpDir.empty()) {
    // For profiling one side by hand: --vx-peak lib|o3 WARMUP INPUT.
    for (const Input &In : Inputs) {
      std::string Name = In.Name;
      std::replace(Name.begin(), Name.end(), ' ', '-');
      std::ofstream(DumpDir + "/" + Name + ".ll") << In.Text;
    }
    return 0;
  }
  for (Input &In : Inputs) {
    if (!Filter.empty() && In.Name.find(Filter) == std::string::npos)
      continue;
    In.LibraryMB = peakMB(Side::Library, Warm, In.Text);
    In.O3MB = peakMB(Side::O3, Warm, In.Text);
    benchmark::RegisterBenchmark(("compile/" + In.Name).c_str(), BM_Input, &In)
        ->Iterations(repetitions(In))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  FixedCost Fixed = measureFixedCost();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable(Fixed);
  return 0;
}
