//===- DriverEmulator.h - Driver kernels of the blocks on the emulator ----===//
//
// A differential driver file of the compute library (test/diff/kvt*.cl)
// built with -DVX_KVT, so that its kernels call the "__KVT_" blocks,
// compiled whole and launched on the emulator: for checks that need more
// than one launch or a host computation the run files cannot express.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_COMPUTELIB_DRIVEREMULATOR_H
#define VX_TEST_UNIT_COMPUTELIB_DRIVEREMULATOR_H

#include "CodeGenKernel.h"
#include "platform/vxeval/Launcher.h"

#include "llvm/IR/LLVMContext.h"

#include "gtest/gtest.h"

#include <cstring>
#include <string>
#include <vector>

namespace vxtest {

class DriverEmulator : public ::testing::Test {
protected:
  ~DriverEmulator() override;
  // Compiles File with -DVX_KVT; work-groups may span tasks, as a driver
  // lets groups of more than 32 work items.
  void build(const char *File);
  // Launches kernel Name over R. Seed 0 runs the slots in lockstep, others
  // in an order drawn from it; races and accesses outside every buffer
  // stop the launch, which then fails the test.
  bool launch(const std::string &Name, const vxeval::NDRange &R,
              std::vector<vxeval::LaunchArgument> &Args, uint32_t Seed = 0);

  llvm::LLVMContext Ctx;
  ComputeProgram P = {};
};

template <typename T>
vxeval::LaunchArgument bufferOf(const std::vector<T> &Values) {
  vxeval::LaunchArgument A;
  A.Kind = vxeval::LaunchArgument::Buffer;
  A.Bytes.resize(Values.size() * sizeof(T));
  std::memcpy(A.Bytes.data(), Values.data(), A.Bytes.size());
  return A;
}

vxeval::LaunchArgument scalarOf(int32_t V);
vxeval::LaunchArgument localOf(uint64_t Bytes);

template <typename T> std::vector<T> contents(const vxeval::LaunchArgument &A) {
  std::vector<T> V(A.Bytes.size() / sizeof(T));
  std::memcpy(V.data(), A.Bytes.data(), V.size() * sizeof(T));
  return V;
}

} // namespace vxtest

#endif
