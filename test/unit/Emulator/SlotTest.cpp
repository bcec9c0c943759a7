//===- SlotTest.cpp - Slots of a work-group meeting at barriers -----------===//
//
// Hand-built streams for what real kernels rarely show: the slot count a
// coefficient barrier must give, and local memory seen by every slot after
// it. Real kernels with barriers run through vxc --run in the lit tests.
//
//===----------------------------------------------------------------------===//

#include "Streams.h"
#include "platform/vxeval/Evaluator.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace vxeval;

namespace {

using vxevaltest::dest;
using vxevaltest::imm;
using vxevaltest::reg;

// Local component of work-item i = i + 1; barrier counting Slots; then
// r1.x = the local component of work-item (i + 33) % N, which another slot
// writes: a slot that ran past the barrier would read 0.
struct Stream {
  std::vector<VarnexInputInst> Code;
  explicit Stream(uint32_t Slots, uint32_t N) {
    auto Add = [&](uint32_t Op) -> VarnexInputInst & {
      Code.emplace_back();
      Code.back().Opcode = Op;
      return Code.back();
    };
    // r0.x = instance number + 32 * r2.x (the slot, set by the test)
    VarnexInputInst &Id = Add(5);
    Id.Dest = dest(0, 0);
    Id.Src[0] = reg(0, 2);
    Id.Src[1] = imm(32);
    Id.Src[2] = reg(11, 10);
    // local[r0.x] = r0.x + 1
    VarnexInputInst &Store = Add(0);
    Store.Dest = dest(28, 0);
    Store.Dest.IndexRegisterType = 6;
    Store.Dest.IndexRegister = 0;
    Store.Src[0] = reg(0, 0);
    Store.Src[1] = imm(1);
    VarnexInputInst &Barrier = Add(196);
    Barrier.Src[0] = reg(28, 100);
    Barrier.Src[0].Format = 4;
    Barrier.Src[1] = imm(Slots);
    // r3.x = (r0.x + 33) % N
    VarnexInputInst &Other = Add(0);
    Other.Dest = dest(0, 3);
    Other.Src[0] = reg(0, 0);
    Other.Src[1] = imm(33);
    VarnexInputInst &Mod = Add(177);
    Mod.Dest = dest(0, 4);
    Mod.Dest2 = dest(0, 3);
    Mod.Src[0] = reg(0, 3);
    Mod.Src[1] = imm(N);
    // r1.x = local[r3.x]
    VarnexInputInst &Load = Add(158);
    Load.Dest = dest(0, 1);
    Load.Src[0] = reg(28, 0);
    Load.Src[0].IndexRegisterType = 6;
    Load.Src[0].IndexRegister = 3;
    Add(124);
    for (size_t I = 0; I < Code.size(); ++I)
      Code[I].Next = I + 1 < Code.size() ? &Code[I + 1] : nullptr;
  }
};

TEST(Slots, MeetAtTheCoefficientBarrier) {
  struct Case {
    unsigned Items;
    uint32_t Counted;
    const char *Error; // null: runs
  } Cases[] = {
      {40, 2, nullptr},
      {70, 3, nullptr},
      // A smaller last group that counts the enqueued group's slots would
      // wait for ever on a device.
      {40, 3, "counts 3 slots but the work-group has 2"},
      {40, 1, "counts 1 slots but the work-group has 2"},
  };
  for (const Case &C : Cases) {
    Stream S(C.Counted, C.Items);
    Program P;
    std::string Error;
    ASSERT_TRUE(P.build(&S.Code[0], Error)) << Error;
    Machine M;
    M.startWorkGroup(C.Items);
    for (unsigned K = 0; K < C.Items; ++K) {
      M.selectWorkItem(K);
      M.set(0, 2, 0, K / 32);
    }
    bool Ran = M.runWorkGroup(P, &Error);
    if (C.Error) {
      EXPECT_FALSE(Ran) << C.Items << " items";
      EXPECT_NE(Error.find(C.Error), std::string::npos) << Error;
      continue;
    }
    ASSERT_TRUE(Ran) << Error;
    for (unsigned K = 0; K < C.Items; ++K) {
      M.selectWorkItem(K);
      EXPECT_EQ(M.get(0, 1, 0), (K + 33) % C.Items + 1)
          << "work-item " << K << " of " << C.Items;
    }
  }
}

} // namespace
