//===- vxc.cpp - Run the compile driver on a module from the command line -===//
//
//   vxc [--api CL|RS] [--ptr32] [-O0] [--print-module] input.ll|input.bc
//
// Runs one compile and reports what it produced.
//
//===----------------------------------------------------------------------===//

#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"

#include "llvm/IR/LLVMContext.h"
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
  errs() << "usage: vxc [--api CL|RS] [--ptr32] [-O0] [--print-module] "
            "input.ll|input.bc\n";
}

void releaseProgram(ComputeProgram &Program) {
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    free(Program.Kernels[I].Name);
  free(Program.Kernels);
}
} // namespace

int main(int argc, char **argv) {
  std::string Api = "CL";
  std::string Input;
  bool PrintModule = false;
  ZRCTargetMachine::ZRCTMOptions Options = {};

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
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseIRFile(Input, Err, Context);
  if (!M) {
    Err.print("vxc", errs());
    return 1;
  }

  ComputeProgram Program = {};
  TargetOptions TargetOpts;
  bool Ok = RunVarnexGenerator(*M, Program, Api, TargetOpts, Options);

  outs() << "api: " << Api << "\n";
  outs() << "triple: " << (Options.Pointers32 ? "zrc" : "zrc64") << "\n";
  outs() << "data layout: " << M->getDataLayoutStr() << "\n";
  outs() << "kernels: " << Program.KernelCount << "\n";
  if (!Program.Kernels)
    outs() << "kernel records: none (no kernel was generated)\n";
  outs() << "result: " << (Ok ? "success" : "failure") << "\n";
  if (PrintModule)
    M->print(outs(), nullptr);

  releaseProgram(Program);
  return Ok ? 0 : 1;
}
