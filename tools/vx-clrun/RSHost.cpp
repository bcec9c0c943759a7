//===- RSHost.cpp - A RenderScript launch on the host ---------------------===//
//
// The script is compiled by clang-14 twice: once as the GPU compile sees it
// (through the adapter, only to learn the kernel's foreach signature), and
// once for the host, together with a small driver written here that calls
// the kernel for one element with the element addresses of its inputs and
// output. The launcher binds the script's allocation globals to host
// arrays, sets its other globals and calls the driver once per element, x
// fastest.
//
//===----------------------------------------------------------------------===//

#include "RSHost.h"

#include "Adapter.h"
#include "RSRunFile.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/raw_ostream.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace llvm;

namespace {
// The layout of struct vx_rs_allocation in rs_host.h.
struct HostAllocation {
  char *data;
  uint32_t dimX, dimY, dimZ;
  uint32_t elementSize;
};

int fail(const std::string &Message) {
  std::fprintf(stderr, "vx-clrun: %s\n", Message.c_str());
  return 1;
}

// How the driver passes the kernel its parameters.
struct KernelShape {
  bool KernelForm = false, Output = false;
  unsigned Inputs = 0;
  std::vector<std::string> Rest; // after inputs and output, in order
};

bool shapeOf(const Module &M, const std::string &Name, KernelShape &Shape,
             std::string &Error) {
  const NamedMDNode *Names = M.getNamedMetadata("#rs_export_foreach_name");
  const NamedMDNode *Sigs = M.getNamedMetadata("#rs_export_foreach");
  const Function *F = M.getFunction(Name);
  for (unsigned I = 0; F && Names && Sigs && I < Names->getNumOperands() &&
                       I < Sigs->getNumOperands();
       ++I) {
    auto *N = dyn_cast<MDString>(Names->getOperand(I)->getOperand(0));
    auto *S = dyn_cast<MDString>(Sigs->getOperand(I)->getOperand(0));
    unsigned Sig;
    if (!N || !S || N->getString() != Name ||
        S->getString().getAsInteger(10, Sig))
      continue;
    Shape.KernelForm = Sig & 0x20;
    Shape.Output = Sig & 0x02;
    const std::pair<unsigned, const char *> Named[] = {
        {0x04, "0"}, {0x80, "0"}, {0x08, "x"}, {0x10, "y"}, {0x40, "z"}};
    for (const auto &P : Named)
      if (Sig & P.first)
        Shape.Rest.push_back(P.second);
    unsigned Params = F->arg_size();
    if (Params && F->hasParamAttribute(0, Attribute::StructRet))
      --Params; // C returns the value
    unsigned Taken =
        Shape.Rest.size() + (Shape.Output && !Shape.KernelForm ? 1 : 0);
    Shape.Inputs = Params >= Taken ? Params - Taken : 0;
    return true;
  }
  Error = "'" + Name + "' is no foreach kernel of the script";
  return false;
}

// The C type of an element of the argument in the driver.
std::string cType(const vxrs::Launch &L, unsigned Arg) {
  vxeval::ElementType T = L.Run.Types[Arg];
  unsigned Lanes = L.elementSize(Arg) / vxrs::typeSize(T);
  std::string Name = vxeval::elementTypeName(T);
  if (Lanes == 1)
    return Name;
  if (Lanes == 2 || Lanes == 4)
    return Name + std::to_string(Lanes);
  return "";
}

bool writeDriver(const std::string &Path, const std::string &Script,
                 const std::string &Kernel, const KernelShape &Shape,
                 const vxrs::Launch &L, std::string &Error) {
  std::ostringstream C;
  C << "#include \"" << Script << "\"\n"
    << "uint32_t vx_rs_global_id[3];\n"
    << "void vx_rs_run(void *const *in, void *out, uint32_t x, uint32_t y,\n"
    << "               uint32_t z) {\n"
    << "  vx_rs_global_id[0] = x;\n  vx_rs_global_id[1] = y;\n"
    << "  vx_rs_global_id[2] = z;\n";
  std::vector<std::string> Args;
  for (unsigned I = 0; I < Shape.Inputs; ++I) {
    if (!Shape.KernelForm) {
      Args.push_back("in[" + std::to_string(I) + "]");
      continue;
    }
    std::string T = cType(L, I);
    if (T.empty()) {
      Error = "input " + std::to_string(I) +
              " of a kernel-form kernel needs elements of 1, 2 or 4 values";
      return false;
    }
    Args.push_back("*(const " + T + " *)in[" + std::to_string(I) + "]");
  }
  if (Shape.Output && !Shape.KernelForm)
    Args.push_back("out");
  Args.insert(Args.end(), Shape.Rest.begin(), Shape.Rest.end());
  std::string Call = Kernel + "(";
  for (size_t I = 0; I < Args.size(); ++I)
    Call += (I ? ", " : "") + Args[I];
  Call += ")";
  if (Shape.Output && Shape.KernelForm)
    C << "  __typeof__(" << Call << ") r = " << Call << ";\n"
      << "  __builtin_memcpy(out, &r, sizeof r);\n";
  else
    C << "  " << Call << ";\n";
  C << "}\n";
  std::ofstream Out(Path);
  Out << C.str();
  return bool(Out);
}
} // namespace

int vxclrun::runRenderScript(const std::string &RunPath,
                             const std::string &Script) {
  std::ifstream In(RunPath);
  if (!In)
    return fail("cannot read " + RunPath);
  std::ostringstream Text;
  Text << In.rdbuf();
  vxrs::Launch L;
  std::string Error;
  if (!vxrs::parseLaunch(Text.str(), L, Error))
    return fail(RunPath + ": " + Error);

  LLVMContext Context;
  vxadapter::RSOptions Options;
  std::unique_ptr<Module> M =
      vxadapter::compileRenderScript(Context, Script, Options, Error);
  if (!M)
    return fail(Error);
  KernelShape Shape;
  if (!shapeOf(*M, L.Run.Kernel, Shape, Error))
    return fail(Error);
  unsigned Needed = Shape.Inputs + (Shape.Output ? 1 : 0);
  if (L.Run.Args.size() < Needed)
    return fail(RunPath + ": '" + L.Run.Kernel + "' takes " +
                std::to_string(Needed) + " allocations");

  SmallString<128> Driver, Library;
  sys::fs::createTemporaryFile("vx-rs-driver", "c", Driver);
  sys::fs::createTemporaryFile("vx-rs-host", "so", Library);
  FileRemover RemoveDriver(Driver), RemoveLibrary(Library);
  SmallString<256> Absolute(Script);
  sys::fs::make_absolute(Absolute);
  if (!writeDriver(Driver.str().str(), Absolute.str().str(), L.Run.Kernel,
                   Shape, L, Error))
    return fail(Error);
  std::string Clang = vxadapter::findClang(vxadapter::ClangOptions());
  if (Clang.empty())
    return fail("clang-14 not found");
  std::vector<std::string> Args = {Clang,
                                   "-std=c99",
                                   "-ffreestanding",
                                   "-O1",
                                   "-fPIC",
                                   "-shared",
                                   "-include",
                                   vxadapter::rsHeaderDirectory() +
                                       "/rs_host.h",
                                   Driver.str().str(),
                                   "-o",
                                   Library.str().str(),
                                   "-lm"};
  std::vector<StringRef> Refs(Args.begin(), Args.end());
  if (sys::ExecuteAndWait(Clang, Refs) != 0)
    return fail("clang failed on the host build of " + Script);

  void *Handle = dlopen(Library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle)
    return fail(dlerror());
  auto *Run =
      reinterpret_cast<void (*)(void *const *, void *, uint32_t, uint32_t,
                                uint32_t)>(dlsym(Handle, "vx_rs_run"));
  std::vector<HostAllocation> Bound(L.Bindings.size());
  int Result = 0;
  for (size_t I = 0; I < L.Bindings.size() && !Result; ++I) {
    const vxrs::Binding &B = L.Bindings[I];
    void **Global = static_cast<void **>(dlsym(Handle, B.Global.c_str()));
    if (!Global || B.Arg >= L.Run.Args.size()) {
      Result = fail("no allocation global '" + B.Global + "' to bind");
      break;
    }
    Bound[I] = {reinterpret_cast<char *>(L.Run.Args[B.Arg].Bytes.data()),
                B.Dims[0], B.Dims[1], B.Dims[2], L.elementSize(B.Arg)};
    *Global = &Bound[I];
  }
  for (const vxrs::Setting &S : L.Settings) {
    if (Result)
      break;
    void *Global = dlsym(Handle, S.Global.c_str());
    if (!Global) {
      Result = fail("no script global '" + S.Global + "' to set");
      break;
    }
    std::memcpy(Global, S.Bytes.data(), S.Bytes.size());
  }
  if (!Result) {
    std::vector<void *> Inputs(Shape.Inputs);
    for (uint32_t Z = 0; Z < L.Dims[2]; ++Z)
      for (uint32_t Y = 0; Y < L.Dims[1]; ++Y)
        for (uint32_t X = 0; X < L.Dims[0]; ++X) {
          uint64_t Cell = (uint64_t(Z) * L.Dims[1] + Y) * L.Dims[0] + X;
          for (unsigned I = 0; I < Shape.Inputs; ++I)
            Inputs[I] = L.Run.Args[I].Bytes.data() + Cell * L.elementSize(I);
          void *Out = Shape.Output ? L.Run.Args[Shape.Inputs].Bytes.data() +
                                         Cell * L.elementSize(Shape.Inputs)
                                   : nullptr;
          Run(Inputs.data(), Out, X, Y, Z);
        }
    std::fputs(vxeval::printBuffers(L.Run).c_str(), stdout);
  }
  dlclose(Handle);
  return Result;
}
