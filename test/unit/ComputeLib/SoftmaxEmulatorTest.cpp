//===- SoftmaxEmulatorTest.cpp - Softmax as its three blocks in a row -----===//
//
// Softmax over 100,001 elements (2,049 under the sanitizers, with as many
// launches) as the compute library runs it, on the emulator with the driver
// kernels of test/diff/kvtvec.cl built with -DVX_KVT: the exponents' group
// sums ("__KVT_ParallelExponentAndPartSum"), the sum of those sums
// ("__KVT_ParallelSumReduction", launched until one is left), then the
// division by the total ("__KVT_SoftmaxFun"). The last group of each launch
// lies partly beyond n, and the buffers hold exactly what the blocks may
// touch, so that a read past n stops the emulator.
//
//===----------------------------------------------------------------------===//

#include "test/common/TestSizes.h"
#include "test/unit/ComputeLib/DriverEmulator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using vxeval::LaunchArgument;

namespace {

class SoftmaxEmulator : public vxtest::DriverEmulator {
public:
  void SetUp() override { build("test/diff/kvtvec.cl"); }

  // Kernel Name over n elements of In in groups of Lsz; the group sums,
  // one a group.
  std::vector<float> groupSums(const char *Name, const std::vector<float> &In,
                               uint32_t Seed) {
    const size_t Lsz = 32, Groups = (In.size() + Lsz - 1) / Lsz;
    std::vector<LaunchArgument> Args = {
        vxtest::bufferOf(In),
        vxtest::bufferOf(std::vector<float>(Groups, -7.0f)),
        vxtest::scalarOf(int32_t(In.size()))};
    vxeval::NDRange R;
    R.Global[0] = Groups * Lsz;
    R.Local[0] = Lsz;
    if (!launch(Name, R, Args, Seed))
      return {};
    return vxtest::contents<float>(Args[1]);
  }
};

// Inputs in [-20, 20]: exp stays far from overflow without the maximum
// taken off, as the blocks compute it.
TEST_F(SoftmaxEmulator, ThreeBlocksOverManyGroups) {
  // Under the sanitizers 2,049 elements: as many launches of the sum.
  const size_t N = vxtest::testSize(100001, 2 * 32 * 32 + 1);
  std::mt19937 Rng(52);
  std::uniform_real_distribution<float> D(-20, 20);
  std::vector<float> In(N);
  for (float &X : In)
    X = D(Rng);
  double Total = 0;
  for (float X : In)
    Total += std::exp(double(X));

  std::vector<float> Lockstep;
  for (uint32_t Seed : {0u, 29u}) {
    SCOPED_TRACE(Seed ? "random schedule" : "lockstep");
    std::vector<float> Sums = groupSums("exp_partsum", In, Seed);
    ASSERT_EQ(Sums.size(), (N + 31) / 32);
    while (Sums.size() > 1) {
      size_t Before = Sums.size();
      Sums = groupSums("sum_reduce", Sums, Seed);
      ASSERT_EQ(Sums.size(), (Before + 31) / 32);
    }
    // A sum of positive terms: the tree's roundings and exp's error stay
    // within a few units of the last place of the total.
    EXPECT_NEAR(Sums[0], Total, 1e-6 * Total);

    std::vector<LaunchArgument> Args = {
        vxtest::bufferOf(In), vxtest::bufferOf(std::vector<float>(N, -7.0f)),
        vxtest::scalarOf(int32_t(N)), vxtest::bufferOf(Sums)};
    vxeval::NDRange R;
    R.Global[0] = (N + 31) / 32 * 32;
    R.Local[0] = 32;
    ASSERT_TRUE(launch("softmax", R, Args, Seed));
    std::vector<float> Out = vxtest::contents<float>(Args[1]);
    double Worst = 0, Sum = 0;
    for (size_t I = 0; I < N; ++I) {
      double Want = std::exp(double(In[I])) / Total;
      Worst = std::max(Worst, std::abs(Out[I] - Want) / Want);
      Sum += Out[I];
    }
    // exp, the total and the division: a few units of the last place each.
    EXPECT_LE(Worst, 2e-6);
    EXPECT_NEAR(Sum, 1.0, 1e-5);
    // The schedule changes no rounding: every sum keeps its order.
    if (Seed) {
      EXPECT_EQ(Out, Lockstep);
    }
    Lockstep = Out;
  }
}

} // namespace
