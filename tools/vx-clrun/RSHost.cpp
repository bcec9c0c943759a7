//===- RSHost.cpp - A RenderScript launch on the host ---------------------===//
//
// The script is compiled by clang-14 twice: once as the GPU compile sees it
// (by vx-rs-shape, through the adapter, to learn the kernel's parameters), and
// once for the host, together with a small driver written here that calls
// the kernel for one element with the element addresses of its inputs and
// output. The launcher binds the script's allocation globals to host
// arrays, sets its other globals and calls the driver once per element, x
// fastest.
//
//===----------------------------------------------------------------------===//

#include "RSHost.h"

#include "RSRunFile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

extern char **environ;

namespace {
int fail(const std::string &Message) {
  std::fprintf(stderr, "vx-clrun: %s\n", Message.c_str());
  return 1;
}

// Runs the program with the arguments, its standard output into the file
// when one is given; true when it exits with 0.
bool run(const std::vector<std::string> &Args, const char *Output = nullptr) {
  std::vector<char *> Argv;
  for (const std::string &A : Args)
    Argv.push_back(const_cast<char *>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (Output)
    posix_spawn_file_actions_addopen(&Actions, 1, Output,
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t Pid;
  int Status = -1;
  bool Started =
      posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&Actions);
  if (!Started || waitpid(Pid, &Status, 0) != Pid)
    return false;
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// A temporary file that is removed again.
struct TempFile {
  std::string Path;
  explicit TempFile(const char *Suffix) {
    const char *Dir = std::getenv("TMPDIR");
    std::string Pattern =
        std::string(Dir && *Dir ? Dir : "/tmp") + "/vx-rs-XXXXXX" + Suffix;
    std::vector<char> Name(Pattern.begin(), Pattern.end());
    Name.push_back(0);
    int Fd = mkstemps(Name.data(), int(std::strlen(Suffix)));
    if (Fd >= 0) {
      close(Fd);
      Path = Name.data();
    }
  }
  ~TempFile() {
    if (!Path.empty())
      std::remove(Path.c_str());
  }
};

// How the driver passes the kernel its parameters (vx-rs-shape's line).
struct KernelShape {
  bool KernelForm = false, Output = false;
  unsigned Inputs = 0;
  std::vector<std::string> Rest; // after inputs and output, in order
};

bool shapeOf(const std::string &Script, const std::string &Kernel,
             KernelShape &Shape, std::string &Error) {
  TempFile Out(".txt");
  if (Out.Path.empty() ||
      !run({VX_RS_SHAPE, Script, Kernel}, Out.Path.c_str())) {
    Error =
        "cannot read the foreach signature of '" + Kernel + "' in " + Script;
    return false;
  }
  std::ifstream In(Out.Path);
  std::string Form;
  In >> Form >> Shape.Inputs >> Shape.Output;
  Shape.KernelForm = Form == "kernel";
  for (std::string Word; In >> Word;)
    Shape.Rest.push_back(Word);
  return true;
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
    << "uint32_t vx_rs_global_id[3], vx_rs_global_size[3];\n"
    << "uint32_t vx_rs_debug_fill = 8, vx_rs_debug_size, "
       "vx_rs_debug_dropped;\n"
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

  KernelShape Shape;
  if (!shapeOf(Script, L.Run.Kernel, Shape, Error))
    return fail(Error);
  unsigned Needed = Shape.Inputs + (Shape.Output ? 1 : 0);
  if (L.Run.Args.size() < Needed)
    return fail(RunPath + ": '" + L.Run.Kernel + "' takes " +
                std::to_string(Needed) + " allocations");

  TempFile Driver(".c"), Library(".so");
  char Absolute[PATH_MAX];
  if (Driver.Path.empty() || Library.Path.empty() ||
      !realpath(Script.c_str(), Absolute))
    return fail("cannot prepare the host build of " + Script);
  if (!writeDriver(Driver.Path, Absolute, L.Run.Kernel, Shape, L, Error))
    return fail(Error);
  std::string HostHeader = std::string(VX_RS_HEADER_DIR) + "/rs_host.h";
  // compiler-rt gives the conversions of half, which libgcc lacks.
  if (!run({VX_RS_CLANG, "-std=c99", "-ffreestanding", "-O1", "-fPIC",
            "-shared", "-rtlib=compiler-rt", "-include", HostHeader,
            Driver.Path, "-o", Library.Path, "-lm"}))
    return fail("clang failed on the host build of " + Script);

  void *Handle = dlopen(Library.Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle)
    return fail(dlerror());
  auto *Run =
      reinterpret_cast<void (*)(void *const *, void *, uint32_t, uint32_t,
                                uint32_t)>(dlsym(Handle, "vx_rs_run"));
  std::vector<vxrs::HostAllocation> Bound(L.Bindings.size());
  int Result = 0;
  for (size_t I = 0; I < L.Bindings.size() && !Result; ++I) {
    const vxrs::Binding &B = L.Bindings[I];
    void **Global = static_cast<void **>(dlsym(Handle, B.Global.c_str()));
    if (!Global || B.Arg >= L.Run.Args.size()) {
      Result = fail("no allocation global '" + B.Global + "' to bind");
      break;
    }
    Bound[I] = L.hostAllocation(B.Arg);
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
  // The launch's size and debug buffer, for rsDebug's records.
  auto *Size = static_cast<uint32_t *>(dlsym(Handle, "vx_rs_global_size"));
  auto *DebugSize = static_cast<uint32_t *>(dlsym(Handle, "vx_rs_debug_size"));
  auto *Dropped = static_cast<uint32_t *>(dlsym(Handle, "vx_rs_debug_dropped"));
  if (!Result && (!Size || !DebugSize || !Dropped))
    Result = fail("the host build of " + Script + " has no launch state");
  if (!Result) {
    std::memcpy(Size, L.Dims, sizeof(L.Dims));
    *DebugSize = L.DebugBytes;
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
    // The script printed with the host's stdio, which this shares.
    if (*Dropped)
      std::printf("rsDebug dropped %u\n", *Dropped);
    std::fputs(vxeval::printBuffers(L.Run).c_str(), stdout);
  }
  dlclose(Handle);
  return Result;
}
