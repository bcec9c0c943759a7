//===- UnwrittenTest.cpp - Reads of components nothing wrote --------------===//
//
// A device reads whatever a register or local memory held before: the
// emulator stops at such a read, names the record, its opcode and the
// component, and can be told to warn and go on.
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

constexpr uint16_t YYYY = 01111; // every lane reads component y

TEST(Unwritten, ReadsStopTheRunWithTheirComponent) {
  // r0.x = 5 comes first in every stream; the last record reads.
  struct Case {
    const char *Name;
    void (*Read)(Stream &);
    const char *Error; // null: runs
  } Cases[] = {
      {"written lane", [](Stream &S) { S.add(158, dest(0, 1), {reg(0, 0)}); },
       nullptr},
      {"unwritten lane of a written register",
       [](Stream &S) {
         S.add(0, dest(0, 1), {reg(0, 0, YYYY), imm(1)});
       },
       "record 2 (opcode 0) reads r0.y, which nothing wrote"},
      // A copy carries the lane's state; its use is the read.
      {"copy of an unwritten lane",
       [](Stream &S) { S.add(158, dest(0, 1), {reg(0, 0, YYYY)}); }, nullptr},
      {"use of a copy of an unwritten lane",
       [](Stream &S) {
         S.add(158, dest(0, 1), {reg(0, 0, YYYY)});
         S.add(0, dest(0, 2), {reg(0, 1), imm(1)});
       },
       "record 3 (opcode 0) reads r1.x"},
      {"copy over a written lane unwrites it",
       [](Stream &S) {
         S.add(158, dest(0, 1), {imm(4)});
         S.add(158, dest(0, 1), {reg(0, 0, YYYY)});
         S.add(0, dest(0, 2), {reg(0, 1), imm(1)});
       },
       "record 4 (opcode 0) reads r1.x"},
      {"register never written",
       [](Stream &S) {
         S.add(0, dest(0, 1), {reg(0, 0), reg(0, 7)});
       },
       "record 2 (opcode 0) reads r7.x"},
      {"local memory",
       [](Stream &S) {
         S.add(158, indexed(dest(28, 0), 0), {imm(1)});
         S.add(0, dest(0, 1), {reg(28, 1), imm(0)});
       },
       "record 3 (opcode 0) reads mem1.x"},
      {"local memory written through an index",
       [](Stream &S) {
         S.add(158, indexed(dest(28, 0), 0), {imm(1)});
         S.add(158, dest(0, 1), {indexed(reg(28, 0), 0)});
       },
       nullptr},
      {"register array",
       [](Stream &S) {
         VarnexInputOperand A = reg(20, 0);
         A.Qualifier = 2;
         S.add(0, dest(0, 1), {A, imm(0)});
       },
       "reads arr0@q2.x"},
      {"index register",
       [](Stream &S) { S.add(158, dest(0, 1), {indexed(reg(28, 0), 3)}); },
       "reads r3.x"},
      {"branch condition",
       [](Stream &S) {
         S.add(148, {}, {reg(0, 9)});
         S.add(121, {}, {});
       },
       "record 2 (opcode 148) reads r9.x"},
      // Only the exchange has a fourth source: an absent one reads nothing.
      {"global atomic",
       [](Stream &S) {
         S.add(200, dest(0, 1), {imm(0), imm(0x100), imm(1)});
       },
       nullptr},
  };
  for (const Case &C : Cases) {
    Stream S;
    // A function record stands first, as in a kernel.
    S.add(133, {}, {reg(13, 0xFFFFFFFFu)});
    S.add(158, dest(0, 0), {imm(5)});
    C.Read(S);
    Program P;
    std::string Error;
    ASSERT_TRUE(P.build(S.link(), Error)) << C.Name << ": " << Error;
    Machine M;
    M.startWorkGroup(1);
    bool Ran = M.runWorkGroup(P, &Error);
    if (!C.Error) {
      EXPECT_TRUE(Ran) << C.Name << ": " << Error;
      continue;
    }
    EXPECT_FALSE(Ran) << C.Name;
    EXPECT_NE(Error.find(C.Error), std::string::npos)
        << C.Name << ": " << Error;
  }
}

// Told to warn, the run goes on reading 0 and keeps the read with the
// work-item that made it.
TEST(Unwritten, WarningsKeepTheRunGoing) {
  Stream S;
  S.add(0, dest(0, 0), {reg(0, 5), imm(0)});
  S.add(0, dest(0, 1), {reg(0, 0, YYYY), imm(2)});
  Program P;
  std::string Error;
  ASSERT_TRUE(P.build(S.link(), Error)) << Error;
  Machine M;
  M.setWarnUnwritten(true);
  M.startWorkGroup(3);
  ASSERT_TRUE(M.runWorkGroup(P, &Error)) << Error;
  M.selectWorkItem(2);
  EXPECT_EQ(M.get(0, 1, 0), 2u);
  ASSERT_EQ(M.warnings().size(), 6u);
  EXPECT_EQ(M.warnings()[0].first, 0u);
  EXPECT_EQ(M.warnings()[0].second,
            "record 0 (opcode 0) reads r5.x, which nothing wrote");
  EXPECT_EQ(M.warnings()[5].first, 2u);
  EXPECT_EQ(M.warnings()[5].second,
            "record 1 (opcode 0) reads r0.y, which nothing wrote");
}

} // namespace
