//===- MutexTest.cpp - Mutexes held by one work-item ----------------------===//
//
// A slot whose instances contend for a mutex splits at it, in lockstep and
// under the random schedule; a work-item that waits for a mutex nobody can
// let go, or for a signal nobody gives, stops the run, as do a release, a
// wait and a signal without the mutex.
//
//===----------------------------------------------------------------------===//

#include "Streams.h"
#include "platform/vxeval/Evaluator.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace vxeval;
using namespace vxevaltest;

namespace {

enum Shape {
  Locked,
  Unlocked,
  HeldAtBarrier,
  ReleasedUnheld,
  SignalledUnheld,
  WaitedUnheld,
  WaitsForEver
};

// Each work-item adds 1 to local component 0, read and written in two
// records.
Stream counter(Shape S) {
  Stream C;
  if (S == ReleasedUnheld)
    C.add(193, {}, {imm(3)});
  if (S == SignalledUnheld)
    C.add(257, {}, {imm(3)});
  if (S == WaitedUnheld)
    C.add(256, {}, {imm(3)});
  if (S != Unlocked)
    C.add(192, {}, {imm(0)});
  if (S == HeldAtBarrier)
    C.add(196, {}, {reg(28, 100), imm(2)});
  C.add(158, dest(0, 1), {reg(28, 0)});
  C.add(0, dest(28, 0), {reg(0, 1), imm(1)});
  // A wait lets the mutex go; nobody signals it.
  if (S != Unlocked)
    C.add(S == WaitsForEver ? 256 : 193, {}, {imm(0)});
  return C;
}

TEST(Mutexes, ContendingInstancesTakeTurns) {
  struct Case {
    Shape S;
    int Seed; // 0: lockstep
    uint32_t Count;
    const char *Error;
  } Cases[] = {
      {Locked, 0, 40, nullptr},
      {Locked, 5, 40, nullptr},
      {Locked, 99, 40, nullptr},
      // The second slot reads what the first wrote: a race.
      {Unlocked, 0, 0, "data race on local component mem0.x"},
      {HeldAtBarrier, 0, 0, "deadlock: work-items wait for a mutex"},
      {HeldAtBarrier, 5, 0, "deadlock: work-items wait for a mutex"},
      {ReleasedUnheld, 0, 0,
       "mutex 3 released by a work-item that does not hold it"},
      {SignalledUnheld, 0, 0,
       "mutex 3 signalled by a work-item that does not hold it"},
      {WaitedUnheld, 0, 0,
       "mutex 3 waited on by a work-item that does not hold it"},
      {WaitsForEver, 0, 0,
       "deadlock: work-items wait on mutex 0 for a signal that no work-item "
       "able to run gives"},
      {WaitsForEver, 5, 0, "deadlock: work-items wait on mutex 0"},
  };
  for (const Case &C : Cases) {
    Stream S = counter(C.S);
    std::string Error;
    Machine M;
    bool Ran = runGroupOf(S, M, 40, uint32_t(C.Seed), Error);
    std::string Name =
        "shape " + std::to_string(C.S) + " seed " + std::to_string(C.Seed);
    if (C.Error) {
      EXPECT_FALSE(Ran) << Name;
      EXPECT_NE(Error.find(C.Error), std::string::npos)
          << Name << ": " << Error;
      continue;
    }
    ASSERT_TRUE(Ran) << Name << ": " << Error;
    EXPECT_EQ(M.getComponent(28, 0, 0), C.Count) << Name;
  }
}

// Under the random schedule two slots interleave: without the mutex, and
// with races only warned of, some seed loses an update that lockstep keeps.
TEST(Mutexes, RandomScheduleInterleavesSlots) {
  bool Lost = false;
  for (uint32_t Seed = 1; Seed <= 20 && !Lost; ++Seed) {
    Stream S = counter(Unlocked);
    std::string Error;
    Machine M;
    M.setWarnRaces(true);
    ASSERT_TRUE(runGroupOf(S, M, 40, Seed, Error)) << Error;
    Lost = M.getComponent(28, 0, 0) == 1;
  }
  EXPECT_TRUE(Lost);
}

} // namespace
