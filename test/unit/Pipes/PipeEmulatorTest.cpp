//===- PipeEmulatorTest.cpp - Pipe kernels launched on the emulator -------===//
//
// The kernels of Inputs/pipes.cl compiled whole and run through the
// launcher, the pipe kept between launches as a runtime keeps it.
//
//===----------------------------------------------------------------------===//

#include "CodeGenKernel.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"
#include "platform/vxeval/Launcher.h"
#include "test/common/ClangKernel.h"
#include "test/common/TestSizes.h"

#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace llvm;
using vxeval::LaunchArgument;

namespace {

class PipeEmulator : public ::testing::Test {
public:
  LLVMContext Ctx;
  ComputeProgram P = {};

  void SetUp() override {
    vxtest::KernelOptions Options;
    Options.Standard = "CL2.0";
    auto M =
        vxtest::compileKernel(Ctx, "test/unit/Pipes/Inputs/pipes.cl", Options);
    ASSERT_TRUE(M);
    ZRCTargetMachine::ZRCTMOptions TM = {};
    TM.WorkGroupsSpanTasks = 1;
    ASSERT_TRUE(RunVarnexGenerator(*M, P, "CL", TargetOptions(), TM));
    for (uint32_t I = 0; I < P.KernelCount; ++I)
      ASSERT_EQ(CodeGenKernel(&P, I), 0u) << P.Kernels[I].Name;
  }
  void TearDown() override { vxtools::releaseProgram(P); }

  const VarnexKernelRecord *kernel(const char *Name) const {
    for (uint32_t I = 0; I < P.KernelCount; ++I)
      if (P.Kernels[I].Name && std::strcmp(P.Kernels[I].Name, Name) == 0)
        return &P.Kernels[I];
    return nullptr;
  }

  bool launch(const char *Name, uint64_t Global, uint64_t Local,
              std::vector<LaunchArgument> &Args, uint32_t Seed = 0) {
    const VarnexKernelRecord *K = kernel(Name);
    if (!K) {
      ADD_FAILURE() << "no kernel " << Name;
      return false;
    }
    vxeval::NDRange R;
    R.Global[0] = Global;
    R.Local[0] = Local;
    vxeval::LaunchOptions O;
    O.RandomSchedule = Seed != 0;
    O.ScheduleSeed = Seed;
    std::string Error;
    bool Ok = vxeval::launchKernel(*K, R, Args, Error, &P, nullptr, O);
    EXPECT_TRUE(Ok) << Name << ": " << Error;
    return Ok;
  }
};

LaunchArgument buffer(const std::vector<int32_t> &Values) {
  LaunchArgument A;
  A.Kind = LaunchArgument::Buffer;
  A.Bytes.resize(Values.size() * 4);
  std::memcpy(A.Bytes.data(), Values.data(), A.Bytes.size());
  return A;
}

std::vector<int32_t> values(const LaunchArgument &A) {
  std::vector<int32_t> V(A.Bytes.size() / 4);
  std::memcpy(V.data(), A.Bytes.data(), A.Bytes.size());
  return V;
}

LaunchArgument samePipe(size_t Index) {
  LaunchArgument A;
  A.Kind = LaunchArgument::Pipe;
  A.SamePipeAs = int(Index);
  return A;
}

// A producer launch of 100 work-groups fills a pipe, a consumer launch of
// as many drains it: each of the 10,000 packets (10 groups and 1,000
// packets under the sanitizers) arrives once, and the pipe ends as it
// began. The pipe object carries the state between launches.
TEST_F(PipeEmulator, ProducerLaunchThenConsumerLaunch) {
  const int32_t N = vxtest::testSize(10000, 1000);
  for (uint32_t Seed : {0u, 9u}) {
    SCOPED_TRACE(Seed ? "random schedule" : "lockstep");
    std::vector<int32_t> Src(N);
    for (int32_t I = 0; I < N; ++I)
      Src[I] = 7 * I + 3;
    std::vector<LaunchArgument> Put = {vxeval::makePipeArgument(4, N),
                                       buffer(Src),
                                       buffer(std::vector<int32_t>(N, 5))};
    ASSERT_TRUE(launch("put", N, 100, Put, Seed));
    EXPECT_EQ(values(Put[2]), std::vector<int32_t>(N, 0));
    const vxeval::PipeState &S = Put[0].Ring;
    EXPECT_EQ(S.FreeSlots, 0);
    EXPECT_EQ(S.Committed, N);
    EXPECT_EQ(S.WriteIndex, 0);

    std::vector<LaunchArgument> Get = {Put[0],
                                       buffer(std::vector<int32_t>(N, -1)),
                                       buffer(std::vector<int32_t>(N, 5))};
    ASSERT_TRUE(launch("get", N, 100, Get, Seed));
    EXPECT_EQ(values(Get[2]), std::vector<int32_t>(N, 0));
    std::vector<int32_t> Got = values(Get[1]);
    std::sort(Got.begin(), Got.end());
    EXPECT_EQ(Got, Src);
    const vxeval::PipeState &T = Get[0].Ring;
    EXPECT_EQ(T.FreeSlots, N);
    EXPECT_EQ(T.Committed, 0);
    EXPECT_EQ(T.ReadIndex, T.WriteIndex);
    EXPECT_EQ(T.Reservations, std::vector<uint32_t>(N, 0));
  }
}

// Writers and readers of one pipe of capacity 4 in one launch, their slots
// interleaved at random: none of the 256 packets is lost or doubled, and
// the counters stay within the capacity.
TEST_F(PipeEmulator, ConcurrentWritersAndReadersUnderRandomSchedule) {
  const int32_t N = 256;
  std::vector<int32_t> Src(N);
  for (int32_t I = 0; I < N; ++I)
    Src[I] = 1000 + I;
  for (uint32_t Seed : {1u, 2u, 77u}) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::vector<LaunchArgument> Args = {vxeval::makePipeArgument(4, 4),
                                        samePipe(0), buffer(Src),
                                        buffer(std::vector<int32_t>(N, -1))};
    ASSERT_TRUE(launch("slots", 2 * N, 128, Args, Seed));
    std::vector<int32_t> Got = values(Args[3]);
    std::sort(Got.begin(), Got.end());
    EXPECT_EQ(Got, Src);
    const vxeval::PipeState &S = Args[0].Ring;
    EXPECT_EQ(S.FreeSlots, 4);
    EXPECT_EQ(S.Committed, 0);
    EXPECT_EQ(S.ReadIndex, S.WriteIndex);
    EXPECT_EQ(S.Reservations, std::vector<uint32_t>(4, 0));
  }
}

// Commits out of ring order, on one pipe passed as writer and reader.
TEST_F(PipeEmulator, CommitsTakeEffectInRingOrder) {
  const std::vector<int32_t> Expected[2] = {
      {2, 0,  0, 0,  0,  -1, -1, 0,  10, 0, 11,
       0, 20, 0, 21, -1, -1, 33, 30, 0,  3, 1},
      {2, 0,  0, 0,  0, -1, -1, -1, -1, 0, 10,
       0, 11, 0, 20, 0, 21, 33, 30, -1, 4, 0}};
  for (int32_t LaterFirst = 0; LaterFirst != 2; ++LaterFirst) {
    SCOPED_TRACE(LaterFirst ? "later first" : "in ring order");
    LaunchArgument Flag;
    Flag.Bytes = {uint8_t(LaterFirst), 0, 0, 0};
    std::vector<LaunchArgument> Args = {
        vxeval::makePipeArgument(4, 4), samePipe(0),
        buffer(std::vector<int32_t>(22, 99)), Flag};
    ASSERT_TRUE(launch("commits", 1, 1, Args));
    EXPECT_EQ(values(Args[2]), Expected[LaterFirst]);
    EXPECT_EQ(Args[0].Ring.Reservations, std::vector<uint32_t>(4, 0));
  }
}

} // namespace
