//===- RaceTest.cpp - Races between work-items stop the run ---------------===//
//
// A plain write that nothing orders with another work-item's access of the
// same location stops the run naming both work-items, the location and the
// two records; the same slot's lockstep, a barrier, atomics, a mutex both
// hold and a write of the value already there order them or take no part.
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
  PlainCounter,
  LockedCounter,
  AtomicsThenBarrierThenRead,
  AtomicsThenPlainWrite,
  AtomicsThenPlainRead,
  InstanceNumbers,
  SameValue,
  OneSlot,
  LockedBesidePlain,
};

// Groups of 40 work-items: two slots.
Stream local(Shape S) {
  Stream C;
  switch (S) {
  case PlainCounter:
  case LockedCounter:
  case OneSlot:
    if (S == LockedCounter)
      C.add(192, {}, {imm(0)});
    C.add(158, dest(0, 1), {reg(28, 0)});
    C.add(0, dest(28, 0), {reg(0, 1), imm(1)});
    if (S == LockedCounter)
      C.add(193, {}, {imm(0)});
    break;
  case AtomicsThenBarrierThenRead:
  case AtomicsThenPlainWrite:
  case AtomicsThenPlainRead:
    C.add(210, {}, {reg(28, 0), imm(1)});
    if (S == AtomicsThenBarrierThenRead)
      C.add(196, {}, {reg(28, 100), imm(2)});
    if (S == AtomicsThenPlainWrite)
      C.add(158, dest(28, 0), {imm(0)});
    else
      C.add(158, dest(0, 1), {reg(28, 0)});
    break;
  case InstanceNumbers:
    C.add(158, dest(28, 0), {reg(11, 10)});
    break;
  case SameValue:
    C.add(158, dest(28, 0), {imm(5)});
    break;
  case LockedBesidePlain:
    // The first four instances of each slot count under the mutex, the
    // others without it.
    C.add(54, dest(0, 2), {reg(11, 10), imm(4)});
    C.add(148, {}, {reg(0, 2)});
    C.add(192, {}, {imm(0)});
    C.add(158, dest(0, 1), {reg(28, 0)});
    C.add(0, dest(28, 0), {reg(0, 1), imm(1)});
    C.add(193, {}, {imm(0)});
    C.add(120, {}, {});
    C.add(158, dest(0, 1), {reg(28, 0)});
    C.add(0, dest(28, 0), {reg(0, 1), imm(1)});
    C.add(121, {}, {});
    break;
  }
  return C;
}

TEST(Races, LocalMemory) {
  struct Case {
    Shape S;
    unsigned Items;
    const char *Error;
  } Cases[] = {
      {PlainCounter, 40,
       "data race on local component mem0.x with work-item 0, which "
       "writes it in record 1 (opcode 0); this one reads it in record 0 "
       "(opcode 158), and no barrier, atomic or mutex orders the two"},
      {LockedCounter, 40, nullptr},
      {AtomicsThenBarrierThenRead, 40, nullptr},
      {AtomicsThenPlainWrite, 40,
       "with work-item 0, which writes it in record 1 (opcode 158); this "
       "one atomically reads it in record 0 (opcode 210)"},
      // A plain read of an atomically updated word sees it before or
      // after some update.
      {AtomicsThenPlainRead, 40, nullptr},
      {InstanceNumbers, 40,
       "with work-item 31, which writes it in record 0 (opcode 158); this "
       "one writes it"},
      {SameValue, 40, nullptr},
      // One slot runs in lockstep: its records are ordered.
      {OneSlot, 32, nullptr},
      // A mutex orders only work-items that both hold it.
      {LockedBesidePlain, 40,
       "with work-item 4, which writes it in record 8 (opcode 0); this one "
       "reads it in record 3 (opcode 158)"},
  };
  for (int Seed : {0, 5}) {
    for (const Case &C : Cases) {
      Stream St = local(C.S);
      std::string Error;
      Machine M;
      bool Ran = runGroupOf(St, M, C.Items, uint32_t(Seed), Error);
      std::string Name =
          "shape " + std::to_string(C.S) + " seed " + std::to_string(Seed);
      if (!C.Error) {
        EXPECT_TRUE(Ran) << Name << ": " << Error;
        continue;
      }
      EXPECT_FALSE(Ran) << Name;
      if (!Seed) {
        // Lockstep: the second slot's first work-item meets the first
        // slot's write (the first work-item's: the others write the value
        // already there).
        EXPECT_NE(Error.find(C.Error), std::string::npos)
            << Name << ": " << Error;
        EXPECT_EQ(M.failedWorkItem(), 32u) << Name;
      } else {
        EXPECT_NE(Error.find("data race on local component mem0.x"),
                  std::string::npos)
            << Name << ": " << Error;
      }
    }
  }
}

// Told to warn, the run goes on and keeps the race as a warning.
TEST(Races, WarningsLetTheRunGoOn) {
  Stream St = local(PlainCounter);
  std::string Error;
  Machine M;
  M.setWarnRaces(true);
  ASSERT_TRUE(runGroupOf(St, M, 40, 0, Error)) << Error;
  EXPECT_EQ(M.getComponent(28, 0, 0), 2u);
  ASSERT_FALSE(M.warnings().empty());
  EXPECT_EQ(M.warnings().front().first, 32u);
  EXPECT_NE(M.warnings().front().second.find("data race on local component"),
            std::string::npos);
}

// Work-groups are never ordered with each other: a word of global memory
// that two groups write races, one that each group writes in its own place
// does not; a namer gives the other group's work-item its name.
TEST(Races, GlobalMemoryAcrossGroups) {
  constexpr uint64_t Base = 0x100000000ull;
  for (bool Shared : {true, false}) {
    Stream St;
    // Group g stores g + 1 at Base (shared) or at Base + 4 * g.
    St.add(158, dest(0, 1), {reg(0, 9)});
    St.add(0, dest(0, 2), {reg(0, 9), imm(1)});
    St.add(4, dest(0, 3), {reg(0, 9), imm(Shared ? 0 : 4)});
    St.add(187, {}, {imm(1), reg(0, 3), imm(1), imm(3), reg(0, 2)});
    Program P;
    std::string Error;
    ASSERT_TRUE(P.build(St.link(), Error)) << Error;
    Machine M;
    M.addRegion(Base, 16);
    M.setWorkItemNamer([](uint32_t Serial, unsigned Item) {
      return "item " + std::to_string(Item) + " of group " +
             std::to_string(Serial);
    });
    bool Ran = true;
    for (uint32_t G = 0; G < 2 && Ran; ++G) {
      M.startWorkGroup(1);
      M.set(0, 9, 0, G);
      Ran = M.runWorkGroup(P, &Error);
    }
    if (!Shared) {
      EXPECT_TRUE(Ran) << Error;
      continue;
    }
    EXPECT_FALSE(Ran);
    EXPECT_NE(Error.find("data race on global address 0x100000000 with item "
                         "0 of group 0, which writes it in record 3 (opcode "
                         "187); this one writes it in record 3"),
              std::string::npos)
        << Error;
  }
}

} // namespace
