//===- HalfConversionTest.cpp - Half loads and stores against the host ----===//
//
// The written half stores and loads run on the host and are compared bit for
// bit with the host's F16C conversions. CI runs a stratified sample of 2^20
// floats with every half boundary; VX_HALF_SWEEP=1 sweeps all 2^32 floats.
//
//===----------------------------------------------------------------------===//

#include "WriterHarness.h"

#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/ADT/bit.h"

#include "gtest/gtest.h"

#include <cstdlib>
#include <immintrin.h>
#include <random>
#include <vector>

using namespace llvm;

namespace {

// One sweep per rounding: out[i] = vstore_half_<mode>(in[i]); and the load.
const char *HalfModule = R"(
declare void @_Z15vstore_half_rtzfmPDh(float, i64, half*)
declare void @_Z15vstore_half_rtefmPDh(float, i64, half*)
declare void @_Z15vstore_half_rtpfmPDh(float, i64, half*)
declare void @_Z15vstore_half_rtnfmPDh(float, i64, half*)
declare void @_Z11vstore_halffmPDh(float, i64, half*)
declare float @_Z10vload_halfmPKDh(i64, half*)

define void @sweep(i32 %mode, float* %in, half* %out, i64 %n) {
entry:
  %none = icmp eq i64 %n, 0
  br i1 %none, label %done, label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %next, %latch ]
  %p = getelementptr float, float* %in, i64 %i
  %x = load float, float* %p
  switch i32 %mode, label %rtz [ i32 0, label %rte
                                 i32 1, label %rtn
                                 i32 2, label %rtp
                                 i32 4, label %plain ]
rte:
  call void @_Z15vstore_half_rtefmPDh(float %x, i64 %i, half* %out)
  br label %latch
rtn:
  call void @_Z15vstore_half_rtnfmPDh(float %x, i64 %i, half* %out)
  br label %latch
rtp:
  call void @_Z15vstore_half_rtpfmPDh(float %x, i64 %i, half* %out)
  br label %latch
plain:
  call void @_Z11vstore_halffmPDh(float %x, i64 %i, half* %out)
  br label %latch
rtz:
  call void @_Z15vstore_half_rtzfmPDh(float %x, i64 %i, half* %out)
  br label %latch
latch:
  %next = add i64 %i, 1
  %end = icmp eq i64 %next, %n
  br i1 %end, label %done, label %loop
done:
  ret void
}

define void @loads(half* %in, float* %out, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %next, %loop ]
  %x = call float @_Z10vload_halfmPKDh(i64 %i, half* %in)
  %p = getelementptr float, float* %out, i64 %i
  store float %x, float* %p
  %next = add i64 %i, 1
  %end = icmp eq i64 %next, %n
  br i1 %end, label %done, label %loop
done:
  ret void
}
)";

using SweepFn = void(int32_t, const float *, uint16_t *, uint64_t);
using LoadsFn = void(const uint16_t *, float *, uint64_t);

// The F16C rounding immediates: nearest, down, up, toward zero.
__attribute__((target("f16c"))) uint16_t hostHalf(float X, int Mode) {
  // The intrinsic takes its rounding mode as an immediate, which must be a compile-time constant,
  // so each mode needs a call of its own. Any value beyond 2 rounds toward zero.
  switch (Mode) {
  case 0:
    return _cvtss_sh(X, 0);
  case 1:
    return _cvtss_sh(X, 1);
  case 2:
    return _cvtss_sh(X, 2);
  default:
    return _cvtss_sh(X, 3);
  }
}

// The target attribute allows the intrinsic here without enabling F16C for the rest of the code.
// Running it still needs a processor that has it, so it may be called only after the check in
// SetUp.
__attribute__((target("f16c"))) float hostFloat(uint16_t H) {
  return _cvtsh_ss(H);
}

// These two move the bits unchanged, so tests can step through encodings and compare values that
// == would confuse, such as the two zeros.
float fromBits(uint32_t U) { return llvm::bit_cast<float>(U); }
uint32_t toBits(float F) { return llvm::bit_cast<uint32_t>(F); }

class HalfConversion : public ::testing::Test {
protected:
  void SetUp() override {
    // This comes first because the host conversions would be illegal instructions without F16C. A
    // skip in SetUp also keeps the test body from running.
    if (!__builtin_cpu_supports("f16c"))
      GTEST_SKIP() << "the host has no F16C";
    M = vxtest::parseIR(Ctx, HalfModule);
    ASSERT_TRUE(M);
    ASSERT_TRUE(irwtest::runWriter(*M, {&MemoryBuiltinTable}));
    ASSERT_EQ(vxtest::verify(*M), "");
    Bench = std::make_unique<vxbench::ExecutionBench>(*M);
    ASSERT_TRUE(Bench->ok()) << Bench->error();
    // The casts must agree with the IR signatures, which nothing checks: an i32 mode, two pointers
    // and an i64 count for sweep. A half is passed as the uint16_t that holds its bits.
    Sweep = reinterpret_cast<SweepFn *>(Bench->lookup("sweep"));
    Loads = reinterpret_cast<LoadsFn *>(Bench->lookup("loads"));
    ASSERT_TRUE(Sweep && Loads) << Bench->error();
  }

  // Every mismatch of one rounding over the inputs, the first few reported.
  void expectAgrees(const std::vector<float> &In, int Mode, int HostMode) {
    // Mode is the selector of the switch in @sweep, and HostMode the immediate for hostHalf. The
    // two differ for the plain store.
    std::vector<uint16_t> Out(In.size(), 0);
    Sweep(Mode, In.data(), Out.data(), In.size());
    unsigned Bad = 0;
    for (size_t I = 0; I < In.size(); ++I) {
      uint16_t Want = hostHalf(In[I], HostMode);
      // Results are compared as integers, so the sign of zero and the bits of a NaN count as well.
      // Bad grows on every mismatch, but only the first eight are printed; the check after the
      // loop reports the total.
      if (Out[I] != Want && ++Bad <= 8)
        ADD_FAILURE() << "mode " << Mode << " of 0x" << std::hex
                      << toBits(In[I]) << ": 0x" << Out[I] << ", F16C 0x"
                      << Want;
    }
    EXPECT_EQ(Bad, 0u) << "mode " << Mode;
  }

  // The order matters on destruction: the bench goes before the module, and the module before its
  // context.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  SweepFn *Sweep = nullptr;
  LoadsFn *Loads = nullptr;
};

// Each half value as a float, the neighbours of it and of the midpoint to
// the next half, plus a stratified sample of the whole float range.
std::vector<float> sampleInputs() {
  std::vector<float> In;
  In.reserve(1u << 20);
  for (uint32_t H = 0; H < 0x10000; ++H) {
    // Leaves out the 2046 NaN encodings, whose exponent bits are all set and whose fraction is not
    // zero. Both infinities stay in.
    if ((H & 0x7C00) == 0x7C00 && (H & 0x3FF))
      continue;
    uint32_t U = toBits(hostFloat(uint16_t(H)));
    // The step is taken on the bits, so it reaches the adjacent floats. For +0 the step of -1
    // wraps to 0xFFFFFFFF, a NaN, which is just one more input.
    for (int D = -1; D <= 1; ++D)
      In.push_back(fromBits(U + D));
    // Only a finite half has a next one to form a midpoint with. A half has 11 significant bits,
    // so the midpoint fits easily into the 24 of a float.
    if ((H & 0x7FFF) < 0x7C00) {
      // The midpoint, exact in float, and its neighbours.
      uint32_t Mid =
          toBits((hostFloat(uint16_t(H)) + hostFloat(uint16_t(H + 1))) * 0.5f);
      // After the largest half, 65504, comes infinity, and the average would be infinite too. The
      // midpoint is therefore taken with 65536, the value the next step would have: (65504 +
      // 65536) / 2 = 65520, whose bits are 0x477FF000.
      if ((H & 0x7FFF) == 0x7BFF)
        Mid = (H & 0x8000 ? 0x80000000u : 0u) | 0x477FF000u;
      for (int D = -1; D <= 1; ++D)
        In.push_back(fromBits(Mid + D));
    }
  }
  const uint32_t Specials[] = {0x00000000, 0x80000000, 0x00000001, 0x807FFFFF,
                               0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000,
                               0x7F800001, 0xFFBFFFFF, 0x7F7FFFFF, 0x33000000,
                               0x33000001, 0xB3000000, 0x477FE000, 0x477FF000,
                               0x47800000, 0xC77FF000, 0x387FE000, 0x387FF000};
  for (uint32_t S : Specials)
    In.push_back(fromBits(S));
  // The fixed seed makes every run test the same inputs, so a failure can be repeated.
  std::mt19937 Rng(26);
  // The strata fill whatever the boundary values left of 2^20, so the list has exactly that
  // length. It now holds 380954 entries, which leaves 667622 strata of 6433 encodings each. The
  // width is rounded down, so the last stratum ends below 2^32 and the cast does not wrap.
  const uint32_t Strata = (1u << 20) - uint32_t(In.size());
  const uint64_t Width = (uint64_t(1) << 32) / Strata;
  for (uint32_t K = 0; K < Strata; ++K)
    In.push_back(fromBits(uint32_t(K * Width + Rng() % Width)));
  return In;
}

// Pairs the selector of @sweep with the host's rounding. Selector 3 has no case of its own and
// reaches the default, toward zero. Selector 4 is the store without a rounding suffix, which has
// to round to nearest like selector 0.
const struct {
  int Mode, HostMode;
} Modes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}};

TEST_F(HalfConversion, EveryRoundingAgreesWithTheHost) {
  std::vector<float> In = sampleInputs();
  // Guards the sample's size, which depends on the strata count in sampleInputs filling the list
  // exactly.
  ASSERT_EQ(In.size(), 1u << 20);
  for (const auto &Mo : Modes)
    expectAgrees(In, Mo.Mode, Mo.HostMode);
}

TEST_F(HalfConversion, FullSweep) {
  if (!std::getenv("VX_HALF_SWEEP"))
    GTEST_SKIP() << "set VX_HALF_SWEEP=1 for all 2^32 floats";
  // One block holds 2^24 floats, or 64 MiB, and 256 blocks cover all encodings. Base has 64 bits
  // because the limit 2^32 does not fit into 32, and the loop would never end.
  std::vector<float> In(1u << 24);
  for (uint64_t Base = 0; Base < (uint64_t(1) << 32); Base += In.size()) {
    for (size_t I = 0; I < In.size(); ++I)
      In[I] = fromBits(uint32_t(Base + I));
    for (const auto &Mo : Modes)
      expectAgrees(In, Mo.Mode, Mo.HostMode);
    // Stops after the first block with a mismatch, which otherwise could add up to eight messages
    // per mode for each later block.
    if (HasFailure())
      return;
  }
}

TEST_F(HalfConversion, LoadsAgreeWithTheHostAndInvertTheStores) {
  std::vector<uint16_t> Halves(0x10000);
  for (uint32_t H = 0; H < 0x10000; ++H)
    Halves[H] = uint16_t(H);
  std::vector<float> Floats(0x10000);
  // @loads tests its count only at the end of the loop, so it must be given at least one element.
  Loads(Halves.data(), Floats.data(), Halves.size());
  std::vector<float> Exact;
  std::vector<uint16_t> ExactHalves;
  for (uint32_t H = 0; H < 0x10000; ++H) {
    float Want = hostFloat(uint16_t(H));
    // Only a NaN differs from itself. The loaded value then has to be a NaN too, but its bits are
    // not compared, and it is left out of the round trip below.
    if (Want != Want) {
      EXPECT_NE(Floats[H], Floats[H]) << std::hex << H;
      continue;
    }
    // Comparing bits also tells -0 from +0.
    ASSERT_EQ(toBits(Floats[H]), toBits(Want)) << std::hex << H;
    Exact.push_back(Floats[H]);
    ExactHalves.push_back(uint16_t(H));
  }
  // Every value left is exactly a half, so no rounding takes place and all five stores have to
  // return the encoding it was loaded from.
  for (const auto &Mo : Modes) {
    std::vector<uint16_t> Back(Exact.size());
    Sweep(Mo.Mode, Exact.data(), Back.data(), Exact.size());
    EXPECT_EQ(Back, ExactHalves) << "mode " << Mo.Mode;
  }
}

} // namespace
