//===- PipeBenchTest.cpp - Pipe built-ins run on the host -----------------===//

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "opencl2/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"
#include "test/common/TestSizes.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Linker/Linker.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace llvm;

namespace {

// A real lock, so host threads contend as work-items do.
const char *const Models = R"(
@pipelock = global i32 0
define void @"::KVT:MutexLock"(i32 %n) {
entry:
  br label %try
try:
  %r = cmpxchg i32* @pipelock, i32 0, i32 1 seq_cst seq_cst
  %ok = extractvalue { i32, i1 } %r, 1
  br i1 %ok, label %done, label %try
done:
  ret void
}
define void @"::KVT:MutexRelease"(i32 %n) {
  store atomic i32 0, i32* @pipelock seq_cst, align 4
  ret void
}
)";

#pragma pack(push, 1)
struct Pipe {
  uint64_t Buffer;
  int32_t Read, Write, Free, Capacity, Committed;
};
#pragma pack(pop)
static_assert(sizeof(Pipe) == 28, "the pipe object is 28 bytes");

struct Written {
  LLVMContext C;
  std::unique_ptr<Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  Written() {
    vxtest::KernelOptions Options;
    Options.Standard = "CL2.0";
    M = vxtest::compileKernel(C, "test/unit/Pipes/Inputs/pipes.cl", Options);
    if (!M)
      return;
    BuiltinsWriterPass::InstallWriterState(false, false, false);
    {
      legacy::PassManager PM;
      PM.add(createPipeSupportPass());
      PM.add(new BuiltinsWriterPass());
      PM.run(*M);
    }
    std::unique_ptr<Module> H = vxtest::parseIR(C, Models);
    if (!H || Linker::linkModules(*M, std::move(H)) ||
        verifyModule(*M, &errs()))
      return;
    Bench = std::make_unique<vxbench::ExecutionBench>(*M);
  }
};

#define ASSERT_WRITTEN(W)                                                      \
  ASSERT_TRUE(W.Bench &&W.Bench->ok()) << (W.Bench ? W.Bench->error() : "")

// Words [0, capacity) are the reservation words, the packets follow.
Pipe makePipe(std::vector<int32_t> &Words, int32_t Capacity) {
  Words.assign(2 * std::max(Capacity, 1), 0);
  std::fill(Words.begin() + Capacity, Words.end(), -1);
  return {reinterpret_cast<uint64_t>(Words.data() + Capacity),
          0,
          0,
          Capacity,
          Capacity,
          0};
}

using Transfer = void(Pipe *, int32_t *, int32_t *);

// Four writes fill a capacity-4 pipe, the fifth fails and leaves the free
// count at 0; the reads give the packets back in order, and one more read
// of the empty pipe fails with the free count at the capacity.
TEST(PipeBench, CapacityFourSingleThreaded) {
  Written W;
  ASSERT_WRITTEN(W);
  std::vector<int32_t> Slots;
  Pipe P = makePipe(Slots, 4);
  int32_t Src[5] = {10, 11, 12, 13, 14}, Res[5] = {};
  W.Bench->launch("put", vxbench::NDRange({5}, {1}), &P, Src, Res);
  EXPECT_EQ(std::vector<int32_t>(Res, Res + 5),
            std::vector<int32_t>({0, 0, 0, 0, -1}));
  EXPECT_EQ(P.Free, 0);
  EXPECT_EQ(P.Write, 0); // wrapped, kept below the capacity
  int32_t Counts[2];
  W.Bench->launch("counts", vxbench::NDRange({1}), &P, Counts);
  EXPECT_EQ(Counts[0], 4);
  EXPECT_EQ(Counts[1], 4);
  int32_t Dst[5] = {}, RRes[5] = {};
  W.Bench->launch("get", vxbench::NDRange({5}, {1}), &P, Dst, RRes);
  EXPECT_EQ(std::vector<int32_t>(RRes, RRes + 5),
            std::vector<int32_t>({0, 0, 0, 0, -1}));
  EXPECT_EQ(std::vector<int32_t>(Dst, Dst + 4),
            std::vector<int32_t>({10, 11, 12, 13}));
  EXPECT_EQ(P.Free, 4);
}

// A reservation larger than the free slots fails and changes nothing; one
// that fits returns a valid id and takes its slots.
TEST(PipeBench, Reservations) {
  Written W;
  ASSERT_WRITTEN(W);
  struct Case {
    int32_t Free, N, Valid, FreeAfter;
  } Cases[] = {{2, 3, 0, 2}, {3, 3, 1, 0}, {4, 1, 1, 3}};
  for (const Case &K : Cases) {
    SCOPED_TRACE(std::to_string(K.N) + " of " + std::to_string(K.Free));
    std::vector<int32_t> Slots;
    Pipe P = makePipe(Slots, 4);
    P.Free = K.Free;
    P.Write = P.Committed = 4 - K.Free;
    int32_t Res[1] = {-5};
    W.Bench->launch("rsv", vxbench::NDRange({1}), &P, Res, K.N);
    EXPECT_EQ(Res[0], K.Valid);
    EXPECT_EQ(P.Free, K.FreeAfter);
    if (K.Valid) {
      EXPECT_EQ(Slots[4 + 4 - K.Free], K.N); // packet 0 of the reservation
      EXPECT_EQ(P.Write, (4 - K.Free + K.N) % 4);
      // Committed: readable, its word taken in.
      EXPECT_EQ(P.Committed, 4 - K.Free + K.N);
      EXPECT_EQ(Slots[4 - K.Free], 0);
    }
  }
}

// A reservation's packets become readable, and a read reservation's slots
// free, at its commit and only in ring order: a later reservation committed
// first waits for the earlier one. Ids and indices that name no reserved
// packet fail.
TEST(PipeBench, CommitsTakeEffectInRingOrder) {
  Written W;
  ASSERT_WRITTEN(W);
  const std::vector<int32_t> Expected[2] = {
      {2, 0,  0, 0,  0,  -1, -1, 0,  10, 0, 11,
       0, 20, 0, 21, -1, -1, 33, 30, 0,  3, 1},
      {2, 0,  0, 0,  0, -1, -1, -1, -1, 0, 10,
       0, 11, 0, 20, 0, 21, 33, 30, -1, 4, 0}};
  for (int32_t LaterFirst = 0; LaterFirst != 2; ++LaterFirst) {
    SCOPED_TRACE(LaterFirst ? "later first" : "in ring order");
    std::vector<int32_t> Words;
    Pipe P = makePipe(Words, 4);
    std::vector<int32_t> Res(22, 99);
    W.Bench->launch("commits", vxbench::NDRange({1}), &P, &P, Res.data(),
                    LaterFirst);
    EXPECT_EQ(Res, Expected[LaterFirst]);
    // Every reservation word is taken in again.
    EXPECT_EQ(std::vector<int32_t>(Words.begin(), Words.begin() + 4),
              std::vector<int32_t>(4, 0));
    EXPECT_EQ(P.Free + P.Committed, 4);
  }
}

// A pipe of capacity 0 fails every operation instead of dividing by zero.
TEST(PipeBench, CapacityZeroFails) {
  Written W;
  ASSERT_WRITTEN(W);
  std::vector<int32_t> Slots;
  Pipe P = makePipe(Slots, 0);
  int32_t Src[1] = {1}, Res[1] = {};
  W.Bench->launch("put", vxbench::NDRange({1}), &P, Src, Res);
  EXPECT_EQ(Res[0], -1);
  W.Bench->launch("get", vxbench::NDRange({1}), &P, Src, Res);
  EXPECT_EQ(Res[0], -1);
  W.Bench->launch("rsv", vxbench::NDRange({1}), &P, Res, 1);
  EXPECT_EQ(Res[0], 0);
  EXPECT_EQ(P.Free, 0);
}

// Writers and readers of one small pipe run as concurrent threads: every
// packet arrives exactly once and the counters end where they began.
TEST(PipeBench, ConcurrentWritersAndReaders) {
  Written W;
  ASSERT_WRITTEN(W);
  const size_t Pairs = 128;
  std::vector<int32_t> Slots;
  Pipe P = makePipe(Slots, 4);
  std::vector<int32_t> Src(Pairs), Dst(Pairs, -1);
  for (size_t I = 0; I != Pairs; ++I)
    Src[I] = int32_t(I);
  for (int Round = 0; Round != 4; ++Round)
    W.Bench->launch("mixed", vxbench::NDRange({2 * Pairs}, {64}), &P, &P,
                    Src.data(), Dst.data());
  std::vector<int32_t> Got = Dst;
  std::sort(Got.begin(), Got.end());
  EXPECT_EQ(Got, Src);
  EXPECT_EQ(P.Free, 4);
  EXPECT_EQ(P.Read, P.Write);
}

// A producer launch of many work-groups, then a consumer launch: 10,000
// packets (1,000 under the sanitizers) move through a pipe that holds them
// all, none lost or doubled.
TEST(PipeBench, ProducerThenConsumer) {
  Written W;
  ASSERT_WRITTEN(W);
  const size_t N = vxtest::testSize(10000, 1000);
  std::vector<int32_t> Slots;
  Pipe P = makePipe(Slots, int32_t(N));
  std::vector<int32_t> Src(N), Dst(N, -1), Res(N, 7);
  for (size_t I = 0; I != N; ++I)
    Src[I] = int32_t(3 * I + 1);
  W.Bench->launch("put", vxbench::NDRange({N}, {100}), &P, Src.data(),
                  Res.data());
  EXPECT_EQ(std::count(Res.begin(), Res.end(), 0), int64_t(N));
  W.Bench->launch("get", vxbench::NDRange({N}, {100}), &P, Dst.data(),
                  Res.data());
  EXPECT_EQ(std::count(Res.begin(), Res.end(), 0), int64_t(N));
  std::sort(Dst.begin(), Dst.end());
  EXPECT_EQ(Dst, Src);
  EXPECT_EQ(P.Free, int32_t(N));
}

} // namespace
