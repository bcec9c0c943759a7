//===- vxc.cpp - Run the compile driver on a module from the command line -===//
//
//   vxc [--api CL|RS] [--ptr32] [-O0] [--adapt] [--print-module]
//       [-cl-std=CLx.y] [-D NAME[=VALUE]] [-I DIR] [-cl-kernel-arg-info]
//       input.cl|input.ll|input.bc
//
// Runs one compile and reports what it produced. An OpenCL C source is
// compiled by clang-14 first and adapted to the driver's layout; -D, -I,
// -cl-std= and -cl-kernel-arg-info go to clang as they would on clang's own
// command line. --adapt adapts a module that clang wrote earlier.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "ComputeProgram.h"
#include "platform/zrc/ProgramPrinter.h"
#include "ZRCTargetMachine.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetOptions.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace llvm;

namespace {
void usage() {
  errs() << "usage: vxc [--api CL|RS] [--ptr32] [-O0] [--adapt] "
            "[--print-module]\n"
            "           [-cl-std=CLx.y] [-D NAME[=VALUE]] [-I DIR] "
            "[-cl-kernel-arg-info]\n"
            "           input.cl|input.ll|input.bc\n";
}

void releaseProgram(ComputeProgram &Program) {
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    free(Program.Kernels[I].Name);
  free(Program.Kernels);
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
  std::string Input;
  bool PrintModule = false, Adapt = false;
  ZRCTargetMachine::ZRCTMOptions Options = {};
  vxadapter::ClangOptions Clang;

  for (int I = 1; I < argc; ++I) {
    StringRef Arg = argv[I];
    if (Arg == "--api" && I + 1 < argc)
      Api = argv[++I];
    else if (Arg.startswith("--api="))
      Api = Arg.drop_front(6).str();
    else if (Arg == "--ptr32")
      Options.Pointers32 = 1;
    else if (Arg == "-O0")
      Options.DisableOptimisation = 1;
    else if (Arg == "--print-module")
      PrintModule = true;
    else if (Arg == "--adapt")
      Adapt = true;
    else if (Arg.startswith("-cl-std="))
      Clang.Standard = Arg.drop_front(8).str();
    else if (Arg == "-cl-kernel-arg-info")
      Clang.ExtraArgs.push_back(Arg.str());
    else if ((Arg == "-D" || Arg == "-I") && I + 1 < argc) {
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

  LLVMContext Context;
  std::unique_ptr<Module> M;
  if (StringRef(Input).endswith(".cl")) {
    Clang.Pointers32 = Options.Pointers32;
    std::string Error;
    M = vxadapter::compileOpenCL(Context, Input, Clang, Error);
    if (!M) {
      errs() << "vxc: " << Error << "\n";
      return 1;
    }
    Adapt = true;
  } else {
    SMDiagnostic Err;
    M = parseIRFile(Input, Err, Context);
    if (!M) {
      Err.print("vxc", errs());
      return 1;
    }
  }
  if (Adapt)
    vxadapter::adaptClangModule(*M);

  ComputeProgram Program = {};
  TargetOptions TargetOpts;
  bool Ok = RunVarnexGenerator(*M, Program, Api, TargetOpts, Options);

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
    outs() << "kernel records: none ("
           << (Listed ? "no Varnex generator ran" : "no kernel was generated")
           << ")\n";
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    printVarnexKernel(outs(), Program.Kernels[I]);
  outs() << "result: " << (Ok ? "success" : "failure") << "\n";
  if (PrintModule)
    M->print(outs(), nullptr);

  releaseProgram(Program);
  return Ok ? 0 : 1;
}
