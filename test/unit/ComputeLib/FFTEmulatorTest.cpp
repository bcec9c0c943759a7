//===- FFTEmulatorTest.cpp - The transforms on the emulator ---------------===//
//
// The driver kernels of test/diff/kvtfft.cl built with -DVX_KVT (the
// kernels call "__KVT_FFT" and "__KVT_IFFT"), compiled whole and launched
// on the emulator, are checked against a DFT computed on the host in
// double, on the impulse and the constant row, and on FFT then IFFT as
// row passes. The differential runs compare the same kernels with plain
// OpenCL C on the CPU device.
//
//===----------------------------------------------------------------------===//

#include "test/common/TestSizes.h"
#include "test/unit/ComputeLib/DriverEmulator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

using vxeval::LaunchArgument;

namespace {

using Complex = std::complex<double>;

// (N, local size) pairs: K = N / (4 lsz) is 1 for the first of each N.
struct Shape {
  unsigned N, Lsz;
};
const Shape Shapes[] = {{4, 1},  {16, 4}, {16, 2},   {16, 1},   {64, 16},
                        {64, 4}, {64, 2}, {256, 64}, {256, 16}, {256, 8}};

unsigned stages(unsigned N) {
  unsigned S = 0;
  for (; N > 1; N /= 4)
    ++S;
  return S;
}

class FFTEmulator : public vxtest::DriverEmulator {
public:
  void SetUp() override { build("test/diff/kvtfft.cl"); }

  // One pass over the first Rows rows (all for 0) of Mats matrices of N x
  // N complex values (float pairs): row r of each becomes its column r.
  std::vector<float> pass(bool Inverse, const Shape &Sh, unsigned Mats,
                          const std::vector<float> &In, uint32_t Seed = 0,
                          unsigned Rows = 0) {
    const unsigned K = Sh.N / (4 * Sh.Lsz);
    std::string Name = (Inverse ? "ifft_k" : "fft_k") + std::to_string(K);
    std::vector<LaunchArgument> Args = {
        vxtest::bufferOf(In),
        vxtest::bufferOf(std::vector<float>(In.size(), -7.0f)),
        vxtest::scalarOf(int32_t(Sh.N)),
        vxtest::scalarOf(int32_t(stages(Sh.N))), vxtest::localOf(8 * Sh.N)};
    vxeval::NDRange R;
    R.Dimensions = 3;
    R.Global[0] = R.Local[0] = Sh.Lsz;
    R.Global[1] = Rows ? Rows : Sh.N;
    R.Global[2] = Mats;
    if (!launch(Name, R, Args, Seed))
      return {};
    return vxtest::contents<float>(Args[1]);
  }
};

std::vector<float> randomMatrices(unsigned N, unsigned Mats, unsigned Seed) {
  std::mt19937 Rng(Seed);
  std::uniform_real_distribution<float> D(-1, 1);
  std::vector<float> V(2 * N * N * Mats);
  for (float &X : V)
    X = D(Rng);
  return V;
}

Complex at(const std::vector<float> &V, size_t I) {
  return Complex(V[2 * I], V[2 * I + 1]);
}

double maxMagnitude(const std::vector<float> &V) {
  double M = 0;
  for (size_t I = 0; I < V.size() / 2; ++I)
    M = std::max(M, std::abs(at(V, I)));
  return M;
}

// The largest distance between element i of row r < Rows of each input
// matrix's DFT (divided by N for the inverse) and element (i, r) of the
// result.
double distanceFromDFT(const std::vector<float> &In,
                       const std::vector<float> &Out, unsigned N, unsigned Rows,
                       bool Inverse) {
  const double Pi = 3.14159265358979323846;
  const double Sign = Inverse ? 1 : -1;
  double Worst = 0;
  for (size_t Base = 0; Base < In.size() / 2; Base += size_t(N) * N)
    for (unsigned R = 0; R < Rows; ++R)
      for (unsigned I = 0; I < N; ++I) {
        Complex Sum = 0;
        for (unsigned J = 0; J < N; ++J)
          Sum +=
              at(In, Base + R * N + J) *
              std::polar(1.0, Sign * 2 * Pi * double(uint64_t(I) * J % N) / N);
        if (Inverse)
          Sum /= N;
        Worst = std::max(Worst, std::abs(Sum - at(Out, Base + I * N + R)));
      }
  return Worst;
}

TEST_F(FFTEmulator, RowsTransformLikeTheDFT) {
  for (const Shape &Sh : Shapes)
    for (bool Inverse : {false, true}) {
      SCOPED_TRACE(std::string(Inverse ? "inverse, N " : "N ") +
                   std::to_string(Sh.N) + ", lsz " + std::to_string(Sh.Lsz));
      unsigned Mats = Sh.N < 256 ? 2 : 1;
      std::vector<float> In = randomMatrices(Sh.N, Mats, Sh.N + Sh.Lsz);
      // The largest matrices in part: the rows are alike.
      unsigned Rows = std::min(Sh.N, 16u);
      std::vector<float> Out = pass(Inverse, Sh, Mats, In, 0, Rows);
      ASSERT_EQ(Out.size(), In.size());
      double Bound = 1e-5 * Sh.N * maxMagnitude(In) / (Inverse ? Sh.N : 1);
      EXPECT_LE(distanceFromDFT(In, Out, Sh.N, Rows, Inverse), Bound);
    }
}

// Row 0 an impulse at element 0, row 1 a constant 1.5 - 0.5i: their
// transforms are ones and N times the constant at element 0, zeros
// elsewhere (the inverse divides by N).
TEST_F(FFTEmulator, ImpulseGivesOnesConstantGivesItsSum) {
  for (const Shape &Sh : Shapes)
    for (bool Inverse : {false, true}) {
      SCOPED_TRACE(std::string(Inverse ? "inverse, N " : "N ") +
                   std::to_string(Sh.N) + ", lsz " + std::to_string(Sh.Lsz));
      const unsigned N = Sh.N;
      std::vector<float> In(2 * N * N, 0.0f);
      In[0] = 1;
      for (unsigned J = 0; J < N; ++J) {
        In[2 * (N + J)] = 1.5f;
        In[2 * (N + J) + 1] = -0.5f;
      }
      std::vector<float> Out = pass(Inverse, Sh, 1, In, 0, 2);
      ASSERT_EQ(Out.size(), In.size());
      const double Scale = Inverse ? 1.0 / N : 1.0;
      const double Tolerance = 1e-5 * N * Scale * 1.6;
      for (unsigned I = 0; I < N; ++I) {
        EXPECT_LE(std::abs(at(Out, I * N) - Complex(Scale, 0)), Tolerance)
            << "impulse, element " << I;
        Complex Want = I ? Complex(0, 0) : Complex(1.5, -0.5) * double(N);
        EXPECT_LE(std::abs(at(Out, I * N + 1) - Want * Scale), Tolerance)
            << "constant, element " << I;
      }
    }
}

// FFT twice (rows, then the rows of the transposed result: the 2-D
// transform), then IFFT twice: the input comes back, for one shape of each
// N, K = 1 and K > 1 among them; every other one under a random schedule,
// with the race check on.
TEST_F(FFTEmulator, ForwardThenInverseGivesTheInputBack) {
  // Under the sanitizers the largest round trip is N = 64 with K = 4.
  const Shape RoundTrips[] = {{4, 1},
                              {16, 2},
                              {64, 16},
                              vxtest::testSize(Shape{256, 16}, Shape{64, 4})};
  for (const Shape &Sh : RoundTrips) {
    uint32_t Seed = Sh.N % 32 ? 0 : 7 + Sh.N;
    SCOPED_TRACE("N " + std::to_string(Sh.N) + ", lsz " +
                 std::to_string(Sh.Lsz) + ", seed " + std::to_string(Seed));
    unsigned Mats = Sh.N < 256 ? 2 : 1;
    std::vector<float> X = randomMatrices(Sh.N, Mats, 3 * Sh.N + Sh.Lsz);
    std::vector<float> Y = pass(false, Sh, Mats, X, Seed);
    Y = pass(false, Sh, Mats, Y, Seed);
    Y = pass(true, Sh, Mats, Y, Seed);
    Y = pass(true, Sh, Mats, Y, Seed);
    ASSERT_EQ(Y.size(), X.size());
    double Worst = 0;
    for (size_t I = 0; I < X.size() / 2; ++I)
      Worst = std::max(Worst, std::abs(at(X, I) - at(Y, I)));
    EXPECT_LE(Worst, 1e-5 * maxMagnitude(X));
  }
}

} // namespace
