//===- IntegerWritersTest.cpp - Integer built-in bodies, run on the bench -===//
//
// The differential kernels of test/diff/integer-relational.cl call every
// integer built-in at every width; here their bodies, written by the integer
// table, run on the bench and must give what the OpenCL C definitions give
// (tools/vx-clrun/BuiltinReference.h): every pair of 8-bit operands at every
// width, edge pairs and random values at 16, 32 and 64 bits.
//
//===----------------------------------------------------------------------===//

#include "WrittenKernels.h"

#include "tools/vx-clrun/BuiltinReference.h"

#include "gtest/gtest.h"

#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace llvm;

namespace {

using irwtest::Buffer;

// The type's kernel alone, written and on the bench.
std::unique_ptr<irwtest::WrittenKernels> kernelOf(const std::string &Type) {
  return std::make_unique<irwtest::WrittenKernels>(
      "test/diff/integer-relational.cl",
      std::vector<std::string>{"-DVX_ONLY_" + Type});
}

const char *const SlotNames[] = {
    "abs",      "abs_diff", "add_sat",  "hadd",      "rhadd",  "clz",
    "ctz",      "mad_hi",   "mad_sat",  "mul_hi",    "rotate", "sub_sat",
    "popcount", "select",   "select_u", "bitselect", "mul24",  "mad24",
    "min",      "max",      "clamp"};

// Where element E of o lies: slot, width, element i and lane.
std::string placeOf(uint64_t E, uint64_t N) {
  uint64_t S = 16 * N, Slot = E / S;
  if (Slot < 126) {
    unsigned W = vxref::Widths[Slot % 6];
    uint64_t At = E % S;
    return std::string(SlotNames[Slot / 6]) + " width " + std::to_string(W) +
           " element " + std::to_string(At / W) + " lane " +
           std::to_string(At % W);
  }
  return (Slot < 142 ? "shuffle " : "shuffle2 ") +
         std::to_string((Slot - 126) % 16) + " at " + std::to_string(E % S);
}

template <typename T, typename UpT>
void runKernel(vxbench::ExecutionBench &Bench, const std::string &Name,
               const Buffer<T> &A, const Buffer<T> &B, const Buffer<T> &C,
               uint64_t N) {
  uint64_t S = 16 * N;
  Buffer<T> O(158 * S), WantO(158 * S);
  Buffer<UpT> Up(6 * S), WantUp(6 * S);
  Buffer<int32_t> R(12 * N), WantR(12 * N);
  Bench.call<void(const T *, const T *, const T *, T *, UpT *, int32_t *,
                  uint32_t)>(Name, A.data(), B.data(), C.data(), O.data(),
                             Up.data(), R.data(), uint32_t(N));
  vxref::integerKernel<T, UpT>(A.data(), B.data(), C.data(), WantO.data(),
                               WantUp.data(), WantR.data(), N);
  // Slots the kernel does not write for this type stay zero on both sides.
  irwtest::expectSameElements(WantO, O,
                              [&](size_t E) { return placeOf(E, N); });
  irwtest::expectSameElements(
      WantUp, Up, [](size_t E) { return "upsample at " + std::to_string(E); });
  irwtest::expectSameElements(
      WantR, R, [](size_t E) { return "any/all at " + std::to_string(E); });
}

// Every 8-bit pair at every width: lane k meets a = k mod 256 and
// b = k / 256, shifted by 16 per round, so each width, which reads at
// least the first 4096 lanes, sees every b in some round.
template <typename T, typename UpT> void exhaustive(const std::string &Type) {
  auto Kernels = kernelOf(Type);
  ASSERT_TRUE(Kernels->ok()) << Kernels->Problem;
  std::string Name = "integer_" + Type;
  const uint64_t N = 4096, S = 16 * N;
  for (unsigned Round = 0; Round < 16; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    Buffer<T> A(S), B(S), C(S);
    for (uint64_t K = 0; K < S; ++K) {
      A[K] = T(K);
      B[K] = T((K >> 8) + 16 * Round);
      C[K] = T((K * 2654435761u) >> 13);
    }
    runKernel<T, UpT>(*Kernels->Bench, Name, A, B, C, N);
    if (::testing::Test::HasFailure())
      return;
  }
}

// Every pair of the type's edge values, then random values.
template <typename T, typename UpT>
void edgesAndRandom(const std::string &Type) {
  auto Kernels = kernelOf(Type);
  ASSERT_TRUE(Kernels->ok()) << Kernels->Problem;
  std::string Name = "integer_" + Type;
  using L = std::numeric_limits<T>;
  const unsigned W = vxref::bitsOf<T>();
  const T Edges[] = {T(0),
                     T(1),
                     T(2),
                     T(-1),
                     L::min(),
                     L::max(),
                     T(L::min() + 1),
                     T(L::max() - 1),
                     T(W - 1),
                     T(W),
                     T(W + 1),
                     T(0x55),
                     T(0x800000),
                     T(0x7FFFFF),
                     T(0xFFFFFF),
                     T(-0x800000)};
  const uint64_t N = 64, S = 16 * N;
  std::mt19937_64 Random(W);
  Buffer<T> A(S), B(S), C(S);
  for (uint64_t K = 0; K < S; ++K) {
    bool Edge = K < 256;
    A[K] = Edge ? Edges[K % 16] : T(Random());
    B[K] = Edge ? Edges[K / 16] : T(Random());
    C[K] = Edge ? Edges[(K * 7) % 16] : T(Random());
  }
  runKernel<T, UpT>(*Kernels->Bench, Name, A, B, C, N);
}

// The signed 32-bit saturating forms return from a branch: their vectors
// call one helper per lane. The unsigned ones are straight vector code.
TEST(IntegerKernels, SignedSaturationGoesLaneByLane) {
  auto Kernels = kernelOf("int");
  ASSERT_TRUE(Kernels->M);
  for (const char *Name :
       {"_Z7add_satDv4_iS_", "_Z7sub_satDv4_iS_", "_Z7mad_satDv4_iS_S_"}) {
    auto Calls = irwtest::callsOf(*Kernels->M, Name);
    EXPECT_EQ(Calls["__KVT_GeneratedBuiltinFunction"], 4u) << Name;
    EXPECT_EQ(Calls.size(), 1u) << Name;
  }
  Kernels = kernelOf("uint");
  ASSERT_TRUE(Kernels->M);
  auto Calls = irwtest::callsOf(*Kernels->M, "_Z7add_satDv4_jS_");
  EXPECT_EQ(Calls["__KVT_GeneratedBuiltinFunction"], 0u);
}

TEST(IntegerKernels, EveryCharPair) { exhaustive<int8_t, int16_t>("char"); }
TEST(IntegerKernels, EveryUcharPair) { exhaustive<uint8_t, uint16_t>("uchar"); }
TEST(IntegerKernels, Short) { edgesAndRandom<int16_t, int32_t>("short"); }
TEST(IntegerKernels, Ushort) { edgesAndRandom<uint16_t, uint32_t>("ushort"); }
TEST(IntegerKernels, Int) { edgesAndRandom<int32_t, int64_t>("int"); }
TEST(IntegerKernels, Uint) { edgesAndRandom<uint32_t, uint64_t>("uint"); }
TEST(IntegerKernels, Long) { edgesAndRandom<int64_t, int64_t>("long"); }
TEST(IntegerKernels, Ulong) { edgesAndRandom<uint64_t, uint64_t>("ulong"); }

} // namespace
