//===- PoclBuild.cpp - One OpenCL program build on the CPU device ---------===//
//
//   vx-pocl-build [-cl-std=CLx.y] [-D..] [-I..] kernel.cl
//
// Builds the source for the machine's OpenCL CPU device with clBuildProgram
// and creates every kernel of it, so that the peers benchmark can time that
// runtime's whole compile as a process of its own (its kernel cache is
// turned off by the caller's environment). Prints the processor time of the
// build and the kernels' creation alone ("build-cpu SECONDS"), without the
// platform's start-up; exits 0 when the build succeeded.
//
//===----------------------------------------------------------------------===//

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
double processorSeconds() {
  rusage U;
  getrusage(RUSAGE_SELF, &U);
  return U.ru_utime.tv_sec + U.ru_stime.tv_sec +
         (U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv) {
  std::string Options, Path;
  for (int I = 1; I < argc; ++I) {
    std::string Arg = argv[I];
    if (Arg[0] == '-')
      Options += (Options.empty() ? "" : " ") + Arg;
    else
      Path = Arg;
  }
  std::ifstream In(Path);
  if (Path.empty() || !In) {
    std::fprintf(stderr, "usage: vx-pocl-build [options] kernel.cl\n");
    return 2;
  }
  std::stringstream Text;
  Text << In.rdbuf();
  std::string Source = Text.str();

  cl_platform_id Platforms[8];
  cl_uint PlatformCount = 0;
  if (clGetPlatformIDs(8, Platforms, &PlatformCount) != CL_SUCCESS)
    PlatformCount = 0;
  cl_device_id Device = nullptr;
  for (cl_uint I = 0; I < PlatformCount && !Device; ++I)
    if (clGetDeviceIDs(Platforms[I], CL_DEVICE_TYPE_CPU, 1, &Device, nullptr) !=
        CL_SUCCESS)
      Device = nullptr;
  if (!Device) {
    std::fprintf(stderr, "vx-pocl-build: no OpenCL CPU device\n");
    return 2;
  }
  cl_int Err = CL_SUCCESS;
  cl_context Context =
      clCreateContext(nullptr, 1, &Device, nullptr, nullptr, &Err);
  double Start = processorSeconds();
  const char *Str = Source.c_str();
  size_t Len = Source.size();
  cl_program Program = clCreateProgramWithSource(Context, 1, &Str, &Len, &Err);
  Err = clBuildProgram(Program, 1, &Device, Options.c_str(), nullptr, nullptr);
  int Code = 0;
  if (Err != CL_SUCCESS) {
    size_t LogSize = 0;
    clGetProgramBuildInfo(Program, Device, CL_PROGRAM_BUILD_LOG, 0, nullptr,
                          &LogSize);
    std::vector<char> Log(LogSize + 1, 0);
    clGetProgramBuildInfo(Program, Device, CL_PROGRAM_BUILD_LOG, LogSize,
                          Log.data(), nullptr);
    std::fprintf(stderr, "vx-pocl-build: build failed (%d)\n%s\n", Err,
                 Log.data());
    Code = 1;
  } else {
    cl_uint Count = 0;
    clCreateKernelsInProgram(Program, 0, nullptr, &Count);
    std::vector<cl_kernel> Kernels(Count);
    if (Count && clCreateKernelsInProgram(Program, Count, Kernels.data(),
                                          nullptr) != CL_SUCCESS)
      Code = 1;
    for (cl_kernel K : Kernels)
      if (K)
        clReleaseKernel(K);
  }
  std::printf("build-cpu %.6f\n", processorSeconds() - Start);
  clReleaseProgram(Program);
  clReleaseContext(Context);
  return Code;
}
