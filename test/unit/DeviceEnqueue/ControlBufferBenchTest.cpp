//===- ControlBufferBenchTest.cpp - Reservations and control words --------===//

#include "opencl2/DeviceEnqueue/DeviceEnqueue.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <cstdint>

using namespace llvm;
using namespace enqueue;

namespace {

const char *const Models = R"(
%opencl.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32 }
@locks = global i32 0
define void @"::KVT:MutexLock"(i32 %n) {
  %o = atomicrmw add i32* @locks, i32 1 monotonic
  ret void
}
define void @"::KVT:MutexRelease"(i32 %n) {
  %o = atomicrmw sub i32* @locks, i32 1 monotonic
  ret void
}
define i32 @"::KVT:GetLowPart"(i8 addrspace(5)* %p) {
  %i = ptrtoint i8 addrspace(5)* %p to i64
  %r = trunc i64 %i to i32
  ret i32 %r
}
)";

struct Written {
  std::unique_ptr<LLVMContext> C = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  Written() {
    M = vxtest::parseIR(*C, Models);
    if (!M)
      return;
    EnqueueRuntimeFunctions Table;
    Table.fill(*M, StructType::getTypeByName(*C, "opencl.ndrange_t"));
    WriteCbufGetBufferSpace(Table[CbufGetBufferSpace], Table);
    WriteCbufWriteCtrlStream(Table[CbufWriteCtrlStream], Table);
    if (verifyModule(*M, &errs()))
      return;
    Bench = std::make_unique<vxbench::ExecutionBench>(*M);
  }
};

using Reserve = uint32_t(uint32_t *, uint32_t, uint32_t, uint32_t *, int32_t *,
                         uint32_t, int32_t);

// Size in words, alignment in bytes; the offset advances by the size
// rounded up to the alignment and the old offset comes back in words. A
// reservation past the buffer's end takes nothing and reports its error.
TEST(ControlBufferBench, ReservationsAdvanceByTheAlignedSize) {
  Written W;
  ASSERT_TRUE(W.Bench && W.Bench->ok()) << (W.Bench ? W.Bench->error() : "");
  struct Case {
    uint32_t Offset, Capacity, Size, Align;
    uint32_t Result, NewOffset;
    int32_t Error;
  } Cases[] = {
      {64, 1024, 5, 16, 16, 96, 0},      // 20 bytes in 16-byte steps
      {64, 1024, 5, 1, 16, 84, 0},       // exactly Size * 4
      {12, 1024, 1, 64, 3, 76, 0},       // the start is not realigned
      {0, 32, 8, 16, 0, 32, 0},          // fills the buffer exactly
      {0, 32, 9, 1, ~0u, 0, -7},         // one word too many
      {16, 32, 5, 16, ~0u, 16, -7},      // no room behind what is taken
      {0, 8, 0x40000001, 1, ~0u, 0, -7}, // a size whose bytes wrap
  };
  auto *Fn = reinterpret_cast<Reserve *>(
      W.Bench->lookup("::KVT::CBUF_GetBufferSpace"));
  ASSERT_TRUE(Fn) << W.Bench->error();
  uint32_t *Locks = static_cast<uint32_t *>(W.Bench->lookup("locks"));
  for (const Case &K : Cases) {
    SCOPED_TRACE(std::to_string(K.Size) + " words, align " +
                 std::to_string(K.Align) + ", at " + std::to_string(K.Offset));
    uint32_t Record[2] = {K.Offset, K.Capacity};
    int32_t Error = 0;
    EXPECT_EQ(Fn(Record, K.Size, 8, nullptr, &Error, K.Align, -7), K.Result);
    EXPECT_EQ(Record[0], K.NewOffset);
    EXPECT_EQ(Record[1], K.Capacity);
    EXPECT_EQ(Error, K.Error);
    EXPECT_EQ(*Locks, 0u); // released on both paths
  }
}

using WriteStream = void(uint32_t *, const uint32_t *, uint32_t, uint32_t,
                         uint32_t *, const uint32_t *, uint32_t);

// The entry is the prebuilt one with the launch's words patched: the
// coefficients in word 0, the tagged data address, the piece's group
// counts, field 8 at bit 27 of word 14 and the work-group size in 9-bit
// fields.
TEST(ControlBufferBench, ControlWordsArePatched) {
  Written W;
  ASSERT_TRUE(W.Bench && W.Bench->ok()) << (W.Bench ? W.Bench->error() : "");
  auto *Fn = reinterpret_cast<WriteStream *>(
      W.Bench->lookup("::KVT::CBUF_WriteCtrlStream"));
  ASSERT_TRUE(Fn) << W.Bench->error();
  struct Case {
    uint32_t Local[3], Groups[3], Field8, DataLow;
    uint32_t Word15, DataWord;
  } Cases[] = {
      {{64, 1, 1}, {3, 2, 1}, 0, 0xFF, 63u << 18, 0xF2},
      {{32, 2, 3}, {1, 1, 1}, 1, 0x40, (31u << 18) | (1u << 9) | 2, 0x42},
  };
  alignas(256) static uint32_t Data[256];
  for (const Case &K : Cases) {
    uint32_t Pre[20], Space[20] = {};
    for (unsigned I = 0; I != 20; ++I)
      Pre[I] = 100 + I;
    uint32_t Range[25];
    for (unsigned I = 0; I != 25; ++I)
      Range[I] = 1;
    for (unsigned D = 0; D != 3; ++D) {
      Range[3 + D] = K.Local[D];
      Range[15 + D] = K.Groups[D];
    }
    Range[24] = K.Field8;
    uint32_t *Address = reinterpret_cast<uint32_t *>(
        (reinterpret_cast<uintptr_t>(Data) & ~uintptr_t(0xFF)) | K.DataLow);
    Fn(Space, Pre, 18, 5, Address, Range, 77);
    uint32_t High = uint32_t(reinterpret_cast<uintptr_t>(Data)) & ~0xFFu;
    EXPECT_EQ(Space[0], 77u);
    EXPECT_EQ(Space[5], High | K.DataWord);
    EXPECT_EQ(Space[11], K.Groups[0] - 1);
    EXPECT_EQ(Space[12], K.Groups[1] - 1);
    EXPECT_EQ(Space[13], K.Groups[2] - 1);
    EXPECT_EQ(Space[14], 114u | (K.Field8 << 27));
    EXPECT_EQ(Space[15], K.Word15);
    EXPECT_EQ(Space[17], 117u);
    EXPECT_EQ(Space[18], 0u); // past the copied words
  }
}

} // namespace
