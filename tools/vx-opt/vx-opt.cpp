//===- vx-opt.cpp - Run named passes of the library over a module ---------===//
//
//   vx-opt [--adapt] [-PASS ...] [-S] [-o OUT] [--no-verify] input.ll|input.bc
//
// Like opt: the input is verified, the passes run in the order given, the
// module is verified again (unless --no-verify) and printed as text (bitcode
// without -S when writing to a file). --adapt first turns clang-14 output
// into the driver's layout.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "graphics/Passes.h"
#include "ModuleReader.h"
#include "opencl2/Passes.h"
#include "passes/Passes.h"
#include "renderscript/Passes.h"

#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/ToolOutputFile.h"
#include "llvm/Support/raw_ostream.h"

#include <functional>
#include <string>
#include <vector>

using namespace llvm;

namespace {
// Pairs a command-line pass name with a factory. Create builds a fresh object on each call because
// the pass manager owns and deletes what it is given, so a name may appear twice in one pipeline.
struct LibraryPass {
  const char *Name;
  std::function<Pass *()> Create;
};

// The rows come from expanding PassRegistry.def under VX_MODULE_PASS. The closing null row has an
// empty Create, so a search must test Name before it compares or calls.
const LibraryPass LibraryPasses[] = {
#define VX_MODULE_PASS(NAME, CREATE) {NAME, [] { return CREATE; }},
#include "PassRegistry.def"
    {nullptr, nullptr}};

// Looks in the library's table first, so a library pass hides an LLVM pass of the same name.
// Returns null for an unknown name; otherwise the caller owns the pass until it hands it to a pass
// manager.
Pass *createPassByName(StringRef Name) {
  for (const LibraryPass &P : LibraryPasses)
    if (P.Name && Name == P.Name)
      return P.Create();
  const PassInfo *PI = PassRegistry::getPassRegistry()->getPassInfo(Name);
  // A registered pass may have no default constructor; it cannot be built from its name alone and
  // counts as unknown.
  if (PI && PI->getNormalCtor())
    return PI->createPass();
  return nullptr;
}

// Fills the global registry that createPassByName searches, so it has to run before the first
// lookup.
void initialiseLLVMPasses() {
  PassRegistry &R = *PassRegistry::getPassRegistry();
  initializeCore(R);
  initializeAnalysis(R);
  initializeTransformUtils(R);
  initializeScalarOpts(R);
  initializeInstCombine(R);
  initializeIPO(R);
  initializeVectorization(R);
  initializeAggressiveInstCombine(R);
}

void usage() {
  errs() << "usage: vx-opt [--adapt] [-PASS ...] [-S] [-o OUT] [--no-verify] "
            "input.ll|input.bc\n";
}
} // namespace

int main(int argc, char **argv) {
  initialiseLLVMPasses();

  std::vector<std::string> PassNames;
  std::string Input, Output = "-";
  bool Text = false, Verify = true, Adapt = false;
  // Exact options are tested before the general "-" case, which strips all leading dashes: -dce
  // and --dce both give "dce". A lone "-" is an input name.
  for (int I = 1; I < argc; ++I) {
    StringRef Arg = argv[I];
    if (Arg == "--adapt")
      Adapt = true;
    else if (Arg == "-S")
      Text = true;
    else if (Arg == "-o" && I + 1 < argc)
      Output = argv[++I];
    else if (Arg == "--no-verify")
      Verify = false;
    else if (Arg == "-h" || Arg == "--help") {
      usage();
      return 0;
    } else if (Arg.startswith("-") && Arg.size() > 1)
      PassNames.push_back(Arg.ltrim('-').str());
    else if (Input.empty())
      Input = Arg.str();
    else {
      usage();
      return 2;
    }
  }
  if (Input.empty())
    Input = "-";

  // Declared before the module so that it is destroyed after it; a module must not outlive its
  // context.
  LLVMContext Context;
  std::string Error;
  std::unique_ptr<Module> M = vxtools::readModule(Input, Context, Error);
  if (!M) {
    errs() << "vx-opt: " << Error << "\n";
    return 1;
  }
  if (Adapt)
    vxadapter::adaptClangModule(*M);

  legacy::PassManager PM;
  // Adding only queues a pass, so an unknown name ends the tool before any pass has run or the
  // output is opened.
  for (const std::string &Name : PassNames) {
    Pass *P = createPassByName(Name);
    if (!P) {
      errs() << "vx-opt: unknown pass '" << Name << "'\n";
      return 2;
    }
    PM.add(P);
  }
  // Queued last, it checks the final module and not the state between passes.
  if (Verify)
    PM.add(createVerifierPass());
  PM.run(*M);

  std::error_code EC;
  ToolOutputFile Out(
      Output, EC, Text || Output == "-" ? sys::fs::OF_Text : sys::fs::OF_None);
  if (EC) {
    errs() << "vx-opt: " << EC.message() << "\n";
    return 1;
  }
  if (Text || Output == "-")
    M->print(Out.os(), nullptr);
  else
    WriteBitcodeToFile(*M, Out.os());
  // Without this call the destructor of ToolOutputFile deletes the file.
  Out.keep();
  return 0;
}
