//===- DriverEmulator.cpp - Driver kernels of the blocks on the emulator --===//

#include "test/unit/ComputeLib/DriverEmulator.h"

#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"
#include "test/common/ClangKernel.h"

#include "llvm/Target/TargetOptions.h"

using namespace llvm;
using vxeval::LaunchArgument;

namespace vxtest {

// Compiles one OpenCL file into P and launches its kernels by name. build fills P and generates
// code for each of its kernels, so it has to run before launch, which searches P.Kernels. Failures
// go to gtest, with launch also returning false. P lives as long as the fixture and is released
// here.
DriverEmulator::~DriverEmulator() { vxtools::releaseProgram(P); }

void DriverEmulator::build(const char *File) {
  KernelOptions Options;
  Options.ClangArgs = {"-DVX_KVT"};
  auto M = compileKernel(Ctx, File, Options);
  // A failing ASSERT returns from build at once, so a null M is never dereferenced below.
  ASSERT_TRUE(M) << File;
  ZRCTargetMachine::ZRCTMOptions TM = {};
  TM.WorkGroupsSpanTasks = 1;
  ASSERT_TRUE(RunVarnexGenerator(*M, P, "CL", TargetOptions(), TM)) << File;
  for (uint32_t I = 0; I < P.KernelCount; ++I)
    ASSERT_EQ(CodeGenKernel(&P, I), 0u) << P.Kernels[I].Name;
}

bool DriverEmulator::launch(const std::string &Name, const vxeval::NDRange &R,
                            std::vector<LaunchArgument> &Args, uint32_t Seed) {
  const VarnexKernelRecord *Kernel = nullptr;
  // Entries without a name are skipped, since comparing a std::string with a null pointer is
  // undefined.
  for (uint32_t I = 0; I < P.KernelCount; ++I)
    if (P.Kernels[I].Name && Name == P.Kernels[I].Name)
      Kernel = &P.Kernels[I];
  if (!Kernel) {
    ADD_FAILURE() << "no kernel " << Name;
    return false;
  }
  vxeval::LaunchOptions O;
  O.RandomSchedule = Seed != 0;
  O.ScheduleSeed = Seed;
  std::string Error;
  // Args is updated in place: the tests read a kernel's output from their buffer argument after
  // this returns.
  if (vxeval::launchKernel(*Kernel, R, Args, Error, &P, nullptr, O))
    return true;
  ADD_FAILURE() << Name << ": " << Error;
  return false;
}

LaunchArgument scalarOf(int32_t V) {
  LaunchArgument A;
  A.Kind = LaunchArgument::Scalar;
  A.Bytes.resize(4);
  std::memcpy(A.Bytes.data(), &V, 4);
  return A;
}

LaunchArgument localOf(uint64_t Bytes) {
  LaunchArgument A;
  A.Kind = LaunchArgument::Local;
  A.LocalBytes = Bytes;
  return A;
}

} // namespace vxtest
