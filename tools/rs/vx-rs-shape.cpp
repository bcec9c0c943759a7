//===- vx-rs-shape.cpp - How a foreach kernel takes its parameters --------===//
//
//   vx-rs-shape script.rs KERNEL
//
// Compiles the script as the GPU compile sees it (the adapter's
// RenderScript step) and prints one line: "kernel" or "pointer" (the
// form), the number of inputs, 1 or 0 for an output, then the parameters
// after them: "0" for usrData and ctxt, "x", "y", "z". vx-clrun --rs calls
// it, so that vx-clrun itself loads no LLVM beside the OpenCL runtime's.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "analysis/RSMetadata.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

int main(int argc, char **argv) {
  if (argc != 3) {
    errs() << "usage: vx-rs-shape script.rs KERNEL\n";
    return 2;
  }
  StringRef Kernel = argv[2];
  LLVMContext Context;
  std::string Error;
  std::unique_ptr<Module> M = vxadapter::compileRenderScript(
      Context, argv[1], vxadapter::RSOptions(), Error);
  if (!M) {
    errs() << "vx-rs-shape: " << Error << "\n";
    return 1;
  }
  const NamedMDNode *Names = M->getNamedMetadata("#rs_export_foreach_name");
  const NamedMDNode *Sigs = M->getNamedMetadata("#rs_export_foreach");
  const Function *F = M->getFunction(Kernel);
  for (unsigned I = 0; F && Names && Sigs && I < Names->getNumOperands() &&
                       I < Sigs->getNumOperands();
       ++I) {
    auto *N = dyn_cast<MDString>(Names->getOperand(I)->getOperand(0));
    auto *S = dyn_cast<MDString>(Sigs->getOperand(I)->getOperand(0));
    unsigned Sig;
    if (!N || !S || N->getString() != Kernel ||
        S->getString().getAsInteger(10, Sig))
      continue;
    bool KernelForm = Sig & RSSig_Kernel, Output = Sig & RSSig_Out;
    std::string Rest;
    unsigned Taken = 0;
    const std::pair<unsigned, const char *> Named[] = {{RSSig_UsrData, "0"},
                                                       {RSSig_Ctxt, "0"},
                                                       {RSSig_X, "x"},
                                                       {RSSig_Y, "y"},
                                                       {RSSig_Z, "z"}};
    for (const auto &P : Named)
      if (Sig & P.first) {
        Rest += std::string(" ") + P.second;
        ++Taken;
      }
    unsigned Params = F->arg_size();
    if (Params && F->hasParamAttribute(0, Attribute::StructRet))
      --Params; // C returns the value
    Taken += Output && !KernelForm ? 1 : 0;
    outs() << (KernelForm ? "kernel" : "pointer") << " "
           << (Params >= Taken ? Params - Taken : 0) << " " << Output << Rest
           << "\n";
    return 0;
  }
  errs() << "vx-rs-shape: '" << Kernel << "' is no foreach kernel of the "
         << "script\n";
  return 1;
}
