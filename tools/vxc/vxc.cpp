//===- vxc.cpp - Run the compile driver on a module from the command line -===//
//
//   vxc [--api CL|RS|GL] [--gl-flags N] [--ptr32] [-O0]
//       [-g [--print-debug-info]] [--adapt]
//       [--print-module]
//       [--generator-only] [--span-tasks|--no-span-tasks]
//       [--coefficient-update]
//       [--print-input] [--opencl-c-header] [-cl-std=CLx.y]
//       [-D NAME[=VALUE]] [-I DIR]
//       [-cl-kernel-arg-info] [-cl-fast-relaxed-math]
//       [-cl-unsafe-math-optimizations] [-cl-finite-math-only]
//       [--run RUNFILE [--warn-unwritten] [--warn-races]
//                      [--schedule lockstep|random:SEED]]
//       [--rs-recompile A,B,C] [--rs-runtime-info NAME:TYPE:X,Y,Z,SX,SY,F,F,F]
//       input.cl|input.rs|input.ll|input.bc
//
// --api GL compiles a GLSL or SPIR-V module through the graphics pipeline
// with the flag word of --gl-flags and prints each entry record; a compute
// entry is compiled to hardware code too, and --run launches it with the
// globals a graphics run file binds by name (platform/vxeval/GLDriver.h).
//
// A RenderScript script (.rs, C99 against tools/rs/rs_device.h) is compiled
// by clang-14 for the ARM ABI of the pointer width and adapted by the
// adapter's RenderScript step; the two --rs- options add the driver's
// recompile and runtime-information rows.
//
// Runs one compile and reports what it produced. An OpenCL C source is
// compiled by clang-14 first and adapted to the driver's layout; -D, -I,
// -cl-std= and -cl-kernel-arg-info go to clang as they would on clang's own
// command line. The three floating-point options go to clang too and set
// the library's: -cl-unsafe-math-optimizations the unsafe-math (and no
// signed zeros) option, -cl-finite-math-only the no-infinities and no-NaNs
// options, -cl-fast-relaxed-math all of them, as OpenCL defines it.
// --adapt adapts a module that clang wrote earlier. -g has clang write
// debug information (-debug-info-kind=limited), sets the library's debug
// information option and the driver flag that hands each kernel's record
// chain to the shader compiler library; --print-debug-info prints each
// kernel's chain after its program.
// Every OpenCL kernel record is then compiled to hardware code as a driver
// would (CodeGenKernel), and its code size and constant table are printed.
// --generator-only runs the Varnex generator alone, without the pipeline, on
// a module already in the generator's shape; --span-tasks sets the option
// that lets work-groups span tasks (dispatch mode 2); --run sets it, as a
// driver would, when the run's work-groups exceed one task of 32 work-items,
// unless --no-span-tasks keeps it clear. --coefficient-update
// the option that turns coefficient update on (get_local_size then gives the
// size of a smaller last group). --print-input prints the module as the
// driver would receive it and stops. --opencl-c-header has clang parse its
// whole OpenCL header instead of declaring the built-ins from its tables
// (slower; the module is the same). --run compiles the kernel that RUNFILE
// names, launches it on the emulator as RUNFILE describes and prints only the
// buffers RUNFILE asks for; a read of a register or local or private
// memory that nothing wrote stops the run, or with --warn-unwritten is
// reported and reads 0. Two work-items that race on a byte of global or a
// component of local memory stop the run with both named, or with
// --warn-races are reported. --schedule random:SEED interleaves the slots of a
// work-group record by record, and orders the work-groups, as drawn from
// SEED, so that races show; lockstep (the default) runs each slot until it
// waits.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "CodeGenKernel.h"
#include "ComputeProgram.h"
#include "GLCompile.h"
#include "ModuleReader.h"
#include "ProgramRelease.h"
#include "RSCompile.h"
#include "RSRunFile.h"
#include "RefusedBuiltins.h"
#include "ZRCTargetMachine.h"
#include "generator/VarnexGenerator.h"
#include "handoff/renderscript/RSKernelStream.h"
#include "platform/android/log.h"
#include "platform/vxeval/GLDriver.h"
#include "platform/vxeval/Launcher.h"
#include "platform/vxeval/Printf.h"
#include "platform/vxeval/RSDriver.h"
#include "platform/vxeval/RunFile.h"
#include "platform/zrc/ProgramPrinter.h"
#include "platform/zrc/zrc.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetOptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace llvm;

namespace {
void usage() {
  errs() << "usage: vxc [--api CL|RS|GL] [--gl-flags N] [--ptr32] [-O0] [-g "
            "[--print-debug-info]] [--adapt] [--print-module]\n"
            "           [--api RS -o STREAM] [--rs-checksum-library PATH]\n"
            "           [--rs-recompile A,B,C] "
            "[--rs-runtime-info NAME:TYPE:X,Y,Z,SX,SY,F7,F8,F9|run]\n"
            "           [--generator-only] [--span-tasks|--no-span-tasks] "
            "[--coefficient-update]\n"
            "           [--print-input] [--opencl-c-header] [-cl-std=CLx.y]\n"
            "           [-D NAME[=VALUE]] [-I DIR]\n"
            "           [-cl-kernel-arg-info] [-cl-fast-relaxed-math]\n"
            "           [-cl-unsafe-math-optimizations] "
            "[-cl-finite-math-only] [--run RUNFILE "
            "[--warn-unwritten] [--warn-races]\n"
            "           [--schedule lockstep|random:SEED] "
            "[--rerun lockstep|random:SEED=FILE]...]\n"
            "           input.cl|input.ll|input.bc\n";
}

const char *constantKindName(uint32_t Kind) {
  static const char *const Names[] = {"library value",
                                      "argument",
                                      "static constant",
                                      "image/sampler argument",
                                      "image state pair",
                                      "library value",
                                      "",
                                      "initialiser address",
                                      "sampler state",
                                      "image state",
                                      "library flag",
                                      "library flag",
                                      "memory offset",
                                      "work-group constant",
                                      "child range",
                                      "global data address",
                                      "agent buffer address"};
  return Kind < std::size(Names) ? Names[Kind] : "";
}

// Hands a record to CodeGenKernel unless it already holds hardware code: the
// generator compiles an enqueued child before its parent reads the child's
// constant table.
uint32_t compileOnce(ComputeProgram &Program, uint32_t Index) {
  if (Program.Kernels[Index].HwOutput.LibraryMemory)
    return 0;
  return CodeGenKernel(&Program, Index);
}

// Compiles one kernel record to hardware code and prints what the driver
// gets: the result, the code size and the constant table.
void compileAndPrint(ComputeProgram &Program, uint32_t Index) {
  uint32_t Result = compileOnce(Program, Index);
  VarnexKernelRecord &K = Program.Kernels[Index];
  outs() << "hand-off " << K.Name << ": result " << Result << "\n";
  if (Result != 0)
    return;
  outs() << "  hardware code: " << DXMVarnexWriteHWBinary(nullptr, &K.HwOutput)
         << " bytes\n";
  outs() << "  constant table: " << K.ConstantRegisterEntries
         << " register entries, " << K.ConstantMemoryEntries
         << " memory entries\n";
  for (uint32_t I = 0; K.ConstantTable &&
                       I < K.ConstantRegisterEntries + K.ConstantMemoryEntries;
       ++I) {
    const KernelConstantEntry &E = K.ConstantTable[I];
    outs() << "    [" << I << "] kind " << E.Kind << " ("
           << constantKindName(E.Kind) << ") a=" << E.A << " b=" << E.B
           << " c=" << E.C << "\n";
  }
}

// Releases what a caller releases. The records live in one array while
// The generator alone over the module, with the driver's target machine.
bool runGeneratorOnly(Module &M, ComputeProgram &Program, StringRef Api,
                      const ZRCTargetMachine::ZRCTMOptions &Options) {
  InitialiseVXWriter();
  StringRef TripleName = Options.Pointers32 ? "zrc" : "zrc64";
  const Target *T = FindTargetByName(TripleName);
  if (!T)
    return false;
  std::unique_ptr<TargetMachine> Machine(T->createTargetMachine(
      TripleName, "", Api, TargetOptions(), None, None, CodeGenOpt::None));
  if (!Machine)
    return false;
  auto &TM = static_cast<ZRCTargetMachine &>(*Machine);
  TM.setProgram(&Program);
  TM.setOptions(Options);
  M.setDataLayout(TM.createDataLayout());
  formatted_raw_ostream Discard(nulls());
  legacy::PassManager PM;
  PM.add(new VarnexGenerator(&TM, &Discard));
  PM.run(M);
  if (TM.compileFailed())
    return false;
  if (Program.KernelCount == 0)
    return true;
  return Program.Kernels &&
         Program.Kernels[Program.KernelCount - 1].InputInstructions;
}

// The launch of --run for a script: its kernel stream run by the
// emulator's RenderScript driver, as a device's driver runs it.
// The records of the printf and rsDebug buffers, formatted with the
// strings that Listing (the stream that lists the globals) numbers.
bool formatScriptRecords(const std::string &Listing,
                         const std::vector<uint8_t> &Printf,
                         const std::vector<uint8_t> &Debug,
                         const std::map<uint32_t, uint32_t> &DebugWords,
                         std::string &Out, std::string &Error) {
  std::map<uint32_t, std::string> Texts;
  if (!vxeval::readRSStrings(
          std::vector<uint8_t>(Listing.begin(), Listing.end()), Texts, Error))
    return false;
  std::vector<const char *> Strings(Texts.empty() ? 0 : Texts.rbegin()->first);
  for (const auto &T : Texts)
    Strings[T.first - 1] = T.second.c_str();
  uint32_t Count = uint32_t(Strings.size());
  return vxeval::formatRSPrintfBuffer(Printf, Strings.data(), Count, Out,
                                      Error) &&
         vxeval::formatRSDebugBuffer(Debug, Strings.data(), Count, DebugWords,
                                     Out, Error);
}

int runScript(const std::string &Stream, vxrs::Launch &L, StringRef RunPath,
              bool Pointers32, vxeval::LaunchOptions Options,
              const std::map<uint32_t, uint32_t> &DebugWords,
              const std::string &Listing,
              const std::map<std::string, uint32_t> *KnownIndices = nullptr) {
  vxeval::RSLaunch R;
  if (KnownIndices)
    R.KnownIndices = *KnownIndices;
  R.Kernel = L.Run.Kernel;
  R.Pointers32 = Pointers32;
  R.HasLocal = L.Run.HasLocal;
  for (unsigned D = 0; D < 3; ++D)
    R.Local[D] = L.Run.Range.Local[D];
  for (unsigned A = 0; A < L.Run.Args.size(); ++A) {
    vxeval::RSAllocationBinding B;
    B.Arg = A;
    L.dims(A, B.Dims);
    B.ElementSize = L.elementSize(A);
    B.Type = L.Run.Types[A];
    unsigned Lane = vxrs::typeSize(B.Type);
    B.Lanes = Lane && B.ElementSize % Lane == 0 ? B.ElementSize / Lane : 0;
    bool Bound = false;
    for (const vxrs::Binding &G : L.Bindings)
      if (G.Arg == A) {
        B.Global = G.Global;
        R.Globals.push_back(B);
        Bound = true;
      }
    if (!Bound)
      R.KernelAllocations.push_back(B);
  }
  for (const vxrs::Setting &S : L.Settings)
    R.Values.push_back({S.Global, S.Bytes});
  std::vector<uint8_t> Bytes(Stream.begin(), Stream.end());
  std::string Error;
  std::vector<std::string> Warnings;
  Options.Warnings = &Warnings;
  std::vector<uint8_t> Printf, Debug;
  Options.RSDebugBytes = L.DebugBytes;
  Options.RSDebug = &Debug;
  bool Ran =
      vxeval::launchRSStream(Bytes, R, L.Run.Args, Error, &Printf, Options);
  for (const std::string &W : Warnings)
    errs() << "vxc: kernel '" << R.Kernel << "': warning: " << W << "\n";
  std::string Printed;
  if (Ran)
    Ran =
        formatScriptRecords(Listing, Printf, Debug, DebugWords, Printed, Error);
  if (!Ran) {
    outs() << Printed;
    errs() << "vxc: " << RunPath << ": kernel '" << R.Kernel << "': " << Error
           << "\n";
    return 1;
  }
  // The records come first, as a driver prints them before the buffers
  // are read back.
  outs() << Printed << vxeval::printBuffers(L.Run);
  return 0;
}

// The launch of --run: compiles the kernel the run file names, runs it on
// the emulator and prints the buffers the file asks for.
int runKernel(ComputeProgram &Program, vxeval::RunFile &Run, StringRef RunPath,
              vxeval::LaunchOptions Launch, raw_ostream &Out) {
  uint32_t Index = Program.KernelCount;
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    if (Program.Kernels[I].Name && Run.Kernel == Program.Kernels[I].Name)
      Index = I;
  if (Index == Program.KernelCount) {
    errs() << "vxc: " << RunPath << ": no compiled kernel '" << Run.Kernel
           << "'\n";
    return 1;
  }
  uint32_t Result = compileOnce(Program, Index);
  if (Result != 0) {
    errs() << "vxc: kernel '" << Run.Kernel << "': hand-off result " << Result
           << "\n";
    return 1;
  }
  // Every child the launch may enqueue is built, as a driver builds the
  // whole program: a child chosen at run time was not built for its parent.
  for (uint32_t I = 0; I < Program.KernelCount; ++I)
    if (Program.Kernels[I].IsEnqueued && compileOnce(Program, I) != 0) {
      errs() << "vxc: child kernel '"
             << (Program.Kernels[I].Name ? Program.Kernels[I].Name : "")
             << "': hand-off failed\n";
      return 1;
    }
  std::string Error;
  std::vector<uint8_t> PrintfBuffer;
  const VarnexKernelRecord &K = Program.Kernels[Index];
  if (!vxeval::checkLaunch(Run, vxeval::emulatorSignature(K), Error)) {
    errs() << "vxc: " << RunPath << ": " << Error << "\n";
    return 1;
  }
  std::vector<std::string> Warnings;
  Launch.Warnings = &Warnings;
  std::vector<vxeval::PrintfLaunch> PrintfLaunches;
  Launch.PrintfLaunches = &PrintfLaunches;
  bool Ran = vxeval::launchKernel(K, Run.Range, Run.Args, Error, &Program,
                                  &PrintfBuffer, Launch);
  for (const std::string &W : Warnings)
    errs() << "vxc: kernel '" << Run.Kernel << "': warning: " << W << "\n";
  if (!Ran) {
    errs() << "vxc: kernel '" << Run.Kernel << "': " << Error << "\n";
    return 1;
  }
  // printf output comes first, as a device's would before the buffers are
  // read back.
  // Each launch's records name its own kernel's strings.
  std::string Printed;
  if (!vxeval::formatPrintfLaunches(PrintfBuffer, PrintfLaunches, Printed,
                                    Error)) {
    Out << Printed;
    errs() << "vxc: kernel '" << Run.Kernel << "': " << Error << "\n";
    return 1;
  }
  Out << Printed << vxeval::printBuffers(Run);
  return 0;
}

// Sets the schedule of --schedule and --rerun; false for anything else.
bool parseSchedule(StringRef Schedule, vxeval::LaunchOptions &Launch) {
  unsigned Seed = 0;
  if (Schedule == "lockstep") {
    Launch.RandomSchedule = false;
    return true;
  }
  if (!Schedule.consume_front("random:") || Schedule.getAsInteger(10, Seed))
    return false;
  Launch.RandomSchedule = true;
  Launch.ScheduleSeed = Seed;
  return true;
}

// A launch of --run once more, from the run file's buffers, under another
// schedule: it shares the first launch's compile.
struct Rerun {
  vxeval::LaunchOptions Launch;
  std::string OutputPath;
};

int runKernelAgain(ComputeProgram &Program, const vxeval::RunFile &Initial,
                   StringRef RunPath, const Rerun &R) {
  std::error_code EC;
  raw_fd_ostream File(R.OutputPath, EC);
  if (EC) {
    errs() << "vxc: cannot write " << R.OutputPath << ": " << EC.message()
           << "\n";
    return 1;
  }
  vxeval::RunFile Run = Initial;
  return runKernel(Program, Run, RunPath, R.Launch, File);
}

// The work-group of a compute entry's launch: the size the entry fixes,
// which a run file's local line may repeat but not change, or, for an
// entry that fixes none, the local line's.
bool chooseGLWorkGroup(const vxtools::GLComputeShape &Shape,
                       vxeval::RunFile &Run, StringRef RunPath) {
  if (!Shape.Compute) {
    errs() << "vxc: " << RunPath
           << ": --run launches compute shaders; the module's entry is "
              "another stage\n";
    return false;
  }
  if (!Shape.Size[0]) {
    if (Run.HasLocal)
      return true;
    errs() << "vxc: " << RunPath
           << ": the entry fixes no work-group size: give it with a 'local' "
              "line\n";
    return false;
  }
  for (unsigned D = 0; D < 3; ++D) {
    bool Given = Run.HasLocal && D < Run.Range.Dimensions;
    if ((Given && Run.Range.Local[D] != Shape.Size[D]) ||
        (D >= Run.Range.Dimensions && Shape.Size[D] != 1)) {
      errs() << "vxc: " << RunPath << ": the entry's work-group is "
             << Shape.Size[0] << " x " << Shape.Size[1] << " x "
             << Shape.Size[2] << ", which the run's range does not take\n";
      return false;
    }
    Run.Range.Local[D] = Shape.Size[D];
  }
  return true;
}

// The launch of --run for a graphics compute entry: the record compiled by
// CodeGenKernel, its globals bound by name.
int runGLEntry(ComputeProgram &Program, vxeval::RunFile &Run,
               const std::vector<std::string> &Names, StringRef RunPath,
               vxeval::LaunchOptions Launch) {
  uint32_t Index = Program.KernelCount;
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    if (Program.Kernels[I].Name && Run.Kernel == Program.Kernels[I].Name)
      Index = I;
  if (Index == Program.KernelCount) {
    errs() << "vxc: " << RunPath << ": no compiled entry '" << Run.Kernel
           << "'\n";
    return 1;
  }
  if (uint32_t Result = compileOnce(Program, Index)) {
    errs() << "vxc: entry '" << Run.Kernel << "': hand-off result " << Result
           << "\n";
    return 1;
  }
  std::string Error;
  std::vector<std::string> Warnings;
  Launch.Warnings = &Warnings;
  bool Ran = vxeval::launchGLEntry(Program.Kernels[Index], Run, Names, Error,
                                   nullptr, Launch);
  for (const std::string &W : Warnings)
    errs() << "vxc: entry '" << Run.Kernel << "': warning: " << W << "\n";
  if (!Ran) {
    errs() << "vxc: entry '" << Run.Kernel << "': " << Error << "\n";
    return 1;
  }
  outs() << vxeval::printBuffers(Run);
  return 0;
}

unsigned claimedRecords(const ComputeProgram &Program) {
  unsigned N = 0;
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    N += Program.Kernels[I].Name != nullptr;
  return N;
}

std::vector<std::string> kernelNames(const Module &M) {
  std::vector<std::string> Names;
  if (const NamedMDNode *Kernels = M.getNamedMetadata("opencl.kernels"))
    for (const MDNode *Node : Kernels->operands())
      if (Node->getNumOperands())
        if (auto *VM = dyn_cast_or_null<ValueAsMetadata>(Node->getOperand(0)))
          Names.push_back(VM->getValue()->getName().str());
  return Names;
}

// The kernels the module lists for the driver, by name.
std::string listedKernels(const Module &M, unsigned &Count) {
  std::string Names;
  Count = 0;
  const NamedMDNode *Kernels = M.getNamedMetadata("opencl.kernels");
  if (!Kernels)
    return Names;
  for (const MDNode *Node : Kernels->operands()) {
    ++Count;
    auto *VM = Node->getNumOperands()
                   ? dyn_cast_or_null<ValueAsMetadata>(Node->getOperand(0))
                   : nullptr;
    Names += Names.empty() ? "" : ", ";
    Names += VM ? VM->getValue()->getName().str() : "?";
  }
  return Names;
}
} // namespace

int main(int argc, char **argv) {
  std::string Api = "CL";
  unsigned GLFlags = vxtools::DefaultGLFlags;
  std::string Input, RunPath, StreamPath;
  // --run compiles twice, the second time with the run's allocations as
  // runtime information.
  bool RuntimeInfoFromRun = false;
  int SpanTasks = -1; // -1: chosen from the run's work-group size
  bool PrintModule = false, Adapt = false, GeneratorOnly = false,
       PrintInput = false, PrintDebugInfo = false;
  ZRCTargetMachine::ZRCTMOptions Options = {};
  vxadapter::ClangOptions Clang;
  vxadapter::RSOptions Script;
  vxeval::LaunchOptions Launch;
  std::vector<Rerun> Reruns;
  TargetOptions TargetOpts;
  auto unsafeMath = [&] {
    TargetOpts.UnsafeFPMath = TargetOpts.NoSignedZerosFPMath = true;
  };
  auto finiteMath = [&] {
    TargetOpts.NoInfsFPMath = TargetOpts.NoNaNsFPMath = true;
  };

  for (int I = 1; I < argc; ++I) {
    StringRef Arg = argv[I];
    if (Arg == "--api" && I + 1 < argc)
      Api = argv[++I];
    else if (Arg.startswith("--api="))
      Api = Arg.drop_front(6).str();
    else if (Arg == "--gl-flags" && I + 1 < argc) {
      if (StringRef(argv[++I]).getAsInteger(0, GLFlags)) {
        errs() << "vxc: --gl-flags takes a number\n";
        return 2;
      }
    } else if (Arg == "--ptr32")
      Options.Pointers32 = 1;
    else if (Arg == "-O0")
      Options.DisableOptimisation = 1;
    else if (Arg == "-g")
      Options.DebugInformation = 1;
    else if (Arg == "--print-debug-info")
      PrintDebugInfo = true;
    else if (Arg == "--generator-only")
      GeneratorOnly = true;
    else if (Arg == "--span-tasks")
      SpanTasks = 1;
    else if (Arg == "--no-span-tasks")
      SpanTasks = 0;
    else if (Arg == "--coefficient-update")
      Options.EnableCoefficientUpdate = 1;
    else if (Arg == "--run" && I + 1 < argc)
      RunPath = argv[++I];
    else if (Arg == "-o" && I + 1 < argc)
      StreamPath = argv[++I];
    else if (Arg == "--rs-checksum-library" && I + 1 < argc)
      zeved::SetChecksumLibrary(argv[++I]);
    else if (Arg == "--warn-unwritten")
      Launch.WarnUnwritten = true;
    else if (Arg == "--warn-races")
      Launch.WarnRaces = true;
    else if ((Arg == "--schedule" && I + 1 < argc) ||
             Arg.startswith("--schedule=")) {
      StringRef Schedule =
          Arg == "--schedule" ? StringRef(argv[++I]) : Arg.drop_front(11);
      if (!parseSchedule(Schedule, Launch)) {
        errs() << "vxc: --schedule takes lockstep or random:SEED, not '"
               << Schedule << "'\n";
        return 2;
      }
    } else if (Arg == "--rerun" && I + 1 < argc) {
      auto [Schedule, Path] = StringRef(argv[++I]).split('=');
      Reruns.push_back({Launch, Path.str()});
      if (Path.empty() || !parseSchedule(Schedule, Reruns.back().Launch)) {
        errs() << "vxc: --rerun takes lockstep|random:SEED=FILE, not '"
               << argv[I] << "'\n";
        return 2;
      }
    } else if (Arg == "--rs-recompile" && I + 1 < argc) {
      SmallVector<StringRef, 3> Parts;
      StringRef(argv[++I]).split(Parts, ',');
      Script.HasRecompile = Parts.size() == 3;
      for (unsigned P = 0; P < Parts.size() && P < 3; ++P)
        Script.HasRecompile &= !Parts[P].getAsInteger(10, Script.Recompile[P]);
      if (!Script.HasRecompile) {
        errs() << "vxc: --rs-recompile takes three numbers A,B,C\n";
        return 2;
      }
    } else if (Arg == "--rs-runtime-info" && I + 1 < argc &&
               StringRef(argv[I + 1]) == "run") {
      RuntimeInfoFromRun = true;
      ++I;
    } else if (Arg == "--rs-runtime-info" && I + 1 < argc) {
      // NAME:TYPE:DIMX,DIMY,DIMZ,STRIDEX,STRIDEY,F7,F8,F9
      SmallVector<StringRef, 3> Fields;
      SmallVector<StringRef, 8> Values;
      StringRef(argv[++I]).split(Fields, ':');
      vxadapter::RSRuntimeInfoRow Row;
      bool Good = Fields.size() == 3;
      if (Good) {
        Row.Global = Fields[0].str();
        Row.Element = Fields[1].str();
        Fields[2].split(Values, ',');
        Good = Values.size() == 8;
        for (unsigned V = 0; Good && V < 8; ++V)
          Good = !Values[V].getAsInteger(10, Row.Values[V]);
      }
      if (!Good) {
        errs() << "vxc: --rs-runtime-info takes NAME:TYPE:eight numbers\n";
        return 2;
      }
      Script.RuntimeInfo.push_back(Row);
    } else if (Arg == "--print-module")
      PrintModule = true;
    else if (Arg == "--opencl-c-header")
      Clang.FullHeader = true;
    else if (Arg == "--print-input")
      PrintInput = true;
    else if (Arg == "--adapt")
      Adapt = true;
    else if (Arg.startswith("-cl-std="))
      Clang.Standard = Arg.drop_front(8).str();
    else if (Arg == "-cl-kernel-arg-info")
      Clang.ExtraArgs.push_back(Arg.str());
    else if (Arg == "-cl-fast-relaxed-math" ||
             Arg == "-cl-unsafe-math-optimizations" ||
             Arg == "-cl-finite-math-only") {
      Clang.ExtraArgs.push_back(Arg.str());
      if (Arg != "-cl-finite-math-only")
        unsafeMath();
      if (Arg != "-cl-unsafe-math-optimizations")
        finiteMath();
    } else if ((Arg == "-D" || Arg == "-I") && I + 1 < argc) {
      Clang.ExtraArgs.push_back(Arg.str());
      Clang.ExtraArgs.push_back(argv[++I]);
    } else if ((Arg.startswith("-D") || Arg.startswith("-I")) && Arg.size() > 2)
      Clang.ExtraArgs.push_back(Arg.str());
    else if (Arg == "-h" || Arg == "--help") {
      usage();
      return 0;
    } else if (!Arg.startswith("-") && Input.empty())
      Input = Arg.str();
    else {
      errs() << "vxc: unknown argument '" << Arg << "'\n";
      usage();
      return 2;
    }
  }
  if (Input.empty()) {
    usage();
    return 2;
  }
  bool IsScript = StringRef(Input).endswith(".rs");
  if (Options.DebugInformation && IsScript) {
    Clang.ExtraArgs.push_back("-g"); // clang's driver compiles scripts
  } else if (Options.DebugInformation) {
    // clang -cc1's compile unit otherwise names its input "<stdin>".
    Clang.ExtraArgs.insert(Clang.ExtraArgs.end(),
                           {"-debug-info-kind=limited", "-main-file-name",
                            sys::path::filename(Input).str()});
  }

  // A bad run file is reported before anything is compiled.
  vxeval::RunFile Run;
  std::vector<std::string> GLGlobalNames;
  vxrs::Launch ScriptLaunch;
  bool ScriptRun = !RunPath.empty() && StringRef(Input).endswith(".rs");
  if (ScriptRun) {
    auto Text = MemoryBuffer::getFile(RunPath);
    std::string Error;
    if (!Text) {
      errs() << "vxc: cannot read " << RunPath << "\n";
      return 1;
    }
    if (!vxrs::parseLaunch((*Text)->getBuffer().str(), ScriptLaunch, Error)) {
      errs() << "vxc: " << RunPath << ": " << Error << "\n";
      return 1;
    }
  } else if (!RunPath.empty()) {
    auto Text = MemoryBuffer::getFile(RunPath);
    if (!Text) {
      errs() << "vxc: cannot read " << RunPath << ": "
             << Text.getError().message() << "\n";
      return 1;
    }
    std::string Error;
    bool Parsed =
        Api == "GL"
            ? vxeval::parseGLRunFile((*Text)->getBuffer().str(), Run,
                                     GLGlobalNames, Error)
            : vxeval::parseRunFile((*Text)->getBuffer().str(), Run, Error);
    if (!Parsed) {
      errs() << "vxc: " << RunPath << ": " << Error << "\n";
      return 1;
    }
    // Without a local size every work-item is its own group; a graphics
    // entry's group is its own, known once the module is read.
    if (!Run.HasLocal && Api != "GL")
      for (uint64_t &L : Run.Range.Local)
        L = 1;
  }

  LLVMContext Context;
  std::unique_ptr<Module> M;
  if (IsScript) {
    Script.Pointers32 = Options.Pointers32;
    Script.ExtraArgs = Clang.ExtraArgs;
    std::string Error;
    M = vxadapter::compileRenderScript(Context, Input, Script, Error);
    if (!M) {
      errs() << "vxc: " << Error << "\n";
      return 1;
    }
  } else if (StringRef(Input).endswith(".cl")) {
    Clang.Pointers32 = Options.Pointers32;
    std::string Error;
    M = vxadapter::compileOpenCL(Context, Input, Clang, Error);
    if (!M) {
      errs() << "vxc: " << Error << "\n";
      return 1;
    }
    Adapt = true;
  } else {
    std::string Error;
    M = vxtools::readModule(Input, Context, Error);
    if (!M) {
      errs() << "vxc: " << Error << "\n";
      return 1;
    }
  }
  // clang's own output reads as the driver's once adapted, as a .cl source
  // does.
  if (!IsScript && Api != "RS" && (Adapt || vxadapter::needsAdapting(*M)))
    vxadapter::adaptClangModule(*M);
  if (PrintInput) {
    M->print(outs(), nullptr);
    return 0;
  }
  if (Api == "GL" && !RunPath.empty() &&
      !chooseGLWorkGroup(vxtools::readGLComputeShape(*M), Run, RunPath))
    return 1;
  if (!RunPath.empty() && !ScriptRun) {
    uint64_t GroupItems = 1;
    for (unsigned D = 0; D < Run.Range.Dimensions && D < 3; ++D)
      GroupItems *= Run.Range.Local[D];
    if (SpanTasks < 0 && GroupItems > 32)
      SpanTasks = 1;
  }
  Options.WorkGroupsSpanTasks = SpanTasks > 0;

  if (ScriptRun) {
    auto compileOrReport = [&](Module &Script, std::string &Stream) {
      vxlog_clear();
      if (vxtools::compileRenderScriptStream(Script, TargetOpts, Options,
                                             Stream))
        return true;
      for (size_t I = 0, E = vxlog_count(); I < E; ++I)
        if (vxlog_priority(I) == ANDROID_LOG_ERROR)
          errs() << "error: " << vxlog_line(I) << "\n";
      errs() << "vxc: the compile failed\n";
      return false;
    };
    // What the front end knows of the script's rsDebug calls, before the
    // compile rewrites them.
    std::map<uint32_t, uint32_t> DebugWords;
    std::string Error;
    if (!vxadapter::rsDebugLayouts(*M, DebugWords, Error)) {
      errs() << "vxc: " << Input << ": " << Error << "\n";
      return 1;
    }
    std::string Stream;
    if (!compileOrReport(*M, Stream))
      return 1;
    if (!RuntimeInfoFromRun)
      return runScript(Stream, ScriptLaunch, RunPath, Options.Pointers32,
                       Launch, DebugWords, Stream);
    // As a driver recompiles once it knows the bound allocations: the
    // second stream lists no globals, so their indices (and the format
    // strings) are the first's.
    std::map<std::string, uint32_t> Indices;
    if (!vxeval::readRSGlobalIndices(
            std::vector<uint8_t>(Stream.begin(), Stream.end()), Indices,
            Error)) {
      errs() << "vxc: " << Error << "\n";
      return 1;
    }
    for (const vxrs::Binding &B : ScriptLaunch.Bindings) {
      vxadapter::RSRuntimeInfoRow Row;
      Row.Global = B.Global;
      vxeval::RunFile &Run = ScriptLaunch.Run;
      uint32_t Size = ScriptLaunch.elementSize(B.Arg);
      unsigned Lane = vxrs::typeSize(Run.Types[B.Arg]);
      Row.Element = vxeval::elementTypeName(Run.Types[B.Arg]);
      if (Lane && Size / Lane > 1)
        Row.Element += std::to_string(Size / Lane);
      for (unsigned D = 0; D < 3; ++D)
        Row.Values[D] = B.Dims[D];
      Row.Values[3] = B.Dims[0] * Size;
      Row.Values[4] = B.Dims[0] * B.Dims[1] * Size;
      std::copy(std::begin(B.Flags), std::end(B.Flags), Row.Values + 5);
      Script.RuntimeInfo.push_back(Row);
    }
    LLVMContext Second;
    std::unique_ptr<Module> Recompiled =
        vxadapter::compileRenderScript(Second, Input, Script, Error);
    if (!Recompiled) {
      errs() << "vxc: " << Error << "\n";
      return 1;
    }
    std::string Stream2;
    if (!compileOrReport(*Recompiled, Stream2))
      return 1;
    return runScript(Stream2, ScriptLaunch, RunPath, Options.Pointers32, Launch,
                     DebugWords, Stream, &Indices);
  }
  if (!StreamPath.empty()) {
    if (Api != "RS") {
      errs() << "vxc: -o writes a RenderScript kernel stream: give --api RS\n";
      return 2;
    }
    vxlog_clear();
    std::string Stream;
    bool Ok =
        vxtools::compileRenderScriptStream(*M, TargetOpts, Options, Stream);
    for (size_t I = 0, E = vxlog_count(); I < E; ++I)
      if (vxlog_priority(I) == ANDROID_LOG_ERROR)
        errs() << "error: " << vxlog_line(I) << "\n";
    if (!Ok) {
      errs() << "vxc: the compile failed; no stream written\n";
      return 1;
    }
    std::error_code EC;
    raw_fd_ostream File(StreamPath, EC);
    if (EC) {
      errs() << "vxc: cannot write " << StreamPath << ": " << EC.message()
             << "\n";
      return 1;
    }
    File << Stream;
    outs() << "stream: " << Stream.size() << " bytes\n";
    return 0;
  }

  // A compute entry's record goes to the hand-off as a kernel's does.
  bool GLCompute = Api == "GL" && vxtools::readGLComputeShape(*M).Compute;
  ComputeProgram Program = {};
  if (Options.DebugInformation)
    Program.DriverFlags |= VX_DRIVER_DEBUG_INFO;
  vxlog_clear();
  bool Ok =
      GeneratorOnly ? runGeneratorOnly(*M, Program, Api, Options)
      : Api == "GL"
          ? vxtools::runGLCompile(*M, Program, TargetOpts, Options, GLFlags)
          : RunVarnexGenerator(*M, Program, Api, TargetOpts, Options);
  if (!RunPath.empty()) {
    int Code = 1;
    if (!Ok)
      errs() << "vxc: the compile failed\n";
    else if (Api == "GL")
      Code = runGLEntry(Program, Run, GLGlobalNames, RunPath, Launch);
    else {
      vxeval::RunFile Initial;
      if (!Reruns.empty())
        Initial = Run;
      Code = runKernel(Program, Run, RunPath, Launch, outs());
      for (Rerun &R : Reruns) {
        if (Code)
          break;
        R.Launch.WarnUnwritten = Launch.WarnUnwritten;
        R.Launch.WarnRaces = Launch.WarnRaces;
        Code = runKernelAgain(Program, Initial, RunPath, R);
      }
    }
    for (size_t I = 0, E = vxlog_count(); Code && I < E; ++I)
      if (vxlog_priority(I) == ANDROID_LOG_ERROR)
        errs() << "error: " << vxlog_line(I) << "\n";
    vxtools::releaseProgram(Program);
    return Code;
  }

  unsigned Listed = 0;
  std::string ListedNames = listedKernels(*M, Listed);
  outs() << "api: " << Api << "\n";
  outs() << "triple: " << (Options.Pointers32 ? "zrc" : "zrc64") << "\n";
  outs() << "data layout: " << M->getDataLayoutStr() << "\n";
  outs() << "kernels: " << Program.KernelCount << "\n";
  outs() << "module kernels: " << Listed;
  if (Listed)
    outs() << " (" << ListedNames << ")";
  outs() << "\n";
  if (!Program.Kernels)
    outs() << "kernel records: none\n";
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    if (Program.Kernels[I].Name) {
      printVarnexKernel(outs(), Program.Kernels[I]);
      if (PrintDebugInfo) {
        outs() << "debug information of " << Program.Kernels[I].Name << ":\n";
        if (Program.Kernels[I].DebugInfo)
          printDebugChain(outs(), *Program.Kernels[I].DebugInfo);
        else
          outs() << "  none\n";
      }
      if (Api == "CL" || GLCompute)
        compileAndPrint(Program, I);
    }
  if (Api == "GL")
    vxtools::printGLEntryRecords(outs(), Program);
  for (uint32_t I = 0; Program.Globals && I < Program.GlobalCount; ++I) {
    const ComputeGlobalRecord &G = Program.Globals[I];
    outs() << "global " << G.Name << ": offset " << G.Offset << ", size "
           << G.Size << ", align " << G.Alignment
           << (G.InAgentBuffer ? ", agent buffer" : "") << "\n";
  }
  if (Program.GlobalCount) {
    outs() << "global data:";
    for (uint32_t I = 0; I < Program.GlobalDataSize; ++I)
      outs() << (I % 4 ? "" : " ")
             << format_hex_no_prefix(Program.GlobalData[I], 2);
    outs() << "\nrelocations:";
    for (uint32_t I = 0; I < Program.RelocationCount; ++I)
      outs() << " " << Program.Relocations[I];
    outs() << "\n";
  }
  // A failed kernel claims no record; the log says why it failed.
  std::vector<std::string> Failed;
  if (Program.Kernels)
    for (const std::string &Name : kernelNames(*M)) {
      bool Found = false;
      for (uint32_t I = 0; I < Program.KernelCount && !Found; ++I)
        Found = Program.Kernels[I].Name && Name == Program.Kernels[I].Name;
      if (!Found) {
        outs() << "failed kernel: " << Name << "\n";
        Failed.push_back(Name);
      }
    }
  std::vector<std::string> Errors;
  for (size_t I = 0, E = vxlog_count(); I < E; ++I)
    if (vxlog_priority(I) == ANDROID_LOG_ERROR)
      Errors.push_back(vxlog_line(I));
  for (const std::string &Line : Errors)
    outs() << "error: " << Line << "\n";
  // The log names a refused built-in as the module does; say which kernel
  // called it and what the source wrote.
  for (const std::string &Line :
       vxtools::refusedBuiltinLines(*M, Failed, Errors))
    outs() << "error: " << Line << "\n";
  // An OpenCL compile that gives the driver nothing to launch is no success.
  if (Api == "CL" && !claimedRecords(Program)) {
    Ok = false;
    outs() << "error: no kernel compiled: "
           << (Listed ? "every kernel failed"
                      : "\"opencl.kernels\" lists no kernel (clang's "
                        "spir_kernel functions are listed when they carry "
                        "their argument metadata)")
           << "\n";
  }
  outs() << "result: " << (Ok ? "success" : "failure") << "\n";
  if (PrintModule)
    M->print(outs(), nullptr);

  vxtools::releaseProgram(Program);
  return Ok ? 0 : 1;
}
