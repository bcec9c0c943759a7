//===- DebugChainTest.cpp - The stand-in checks the debug chain it gets ---===//

#include "ZrcTestSupport.h"

#include "VarnexDebugRecord.h"

#include "gtest/gtest.h"

#include <cstring>
#include <functional>

using namespace zrctest;

namespace {

// Three records: a unit, a subprogram under it naming an outside parent's
// type, and a variable referring to the subprogram.
struct Chain {
  VARNEX_DIE Records[3];
  VARNEX_DIE_ATTRIBUTE Attributes[3];
  char Name[3] = "k1";
  // The compile options take the address of this pointer, not of the records. Holder, Next,
  // Attributes and the string value point into the object itself, so a Chain has to be passed by
  // reference and not copied.
  VARNEX_DIE *Holder = Records;

  Chain() {
    std::memset(Records, 0, sizeof(Records));
    std::memset(Attributes, 0, sizeof(Attributes));
    // Identifiers ascend with gaps, and parent 77 matches no record, which the unchanged chain is
    // still expected to be accepted with.
    const uint32_t Ids[] = {1, 4, 9}, Parents[] = {0, 1, 77};
    for (int I = 0; I < 3; ++I) {
      Records[I].Id = Ids[I];
      Records[I].ParentId = Parents[I];
      Records[I].Tag = 0x34;
      Records[I].Next = I < 2 ? &Records[I + 1] : nullptr;
      Records[I].Attributes = &Attributes[I];
    }
    Attributes[0].Code = 0x03;
    Attributes[0].ValueKind = VX_DIE_STRING;
    Attributes[0].Value.String = Name;
    Attributes[1].Code = 0x52;
    Attributes[1].ValueKind = VX_DIE_NUMBER;
    Attributes[2].Code = 0x49;
    Attributes[2].ValueKind = VX_DIE_REFERENCE;
    // Names the second record, whose identifier is 4; DanglingReference changes it to 5, which
    // matches none of 1, 4 and 9.
    Attributes[2].Value.Reference = 4;
  }
};

struct Case {
  const char *Name;
  // Changes at most one field, so a rejection points to that field.
  std::function<void(Chain &)> Break;
  // Null when compilation must succeed; otherwise text that the messages must contain.
  const char *Message;
};

const Case Cases[] = {
    {"Accepted", [](Chain &) {}, nullptr},
    {"EmptyChain", [](Chain &C) { C.Holder = nullptr; }, nullptr},
    {"OutOfOrder", [](Chain &C) { C.Records[2].Id = 4; },
     "identifiers must ascend"},
    {"ZeroIdentifier", [](Chain &C) { C.Records[0].Id = 0; },
     "identifiers must ascend"},
    {"UnknownKind", [](Chain &C) { C.Attributes[1].ValueKind = 6; },
     "unknown kind 6"},
    {"NoText", [](Chain &C) { C.Attributes[0].Value.String = nullptr; },
     "has no text"},
    {"DanglingReference", [](Chain &C) { C.Attributes[2].Value.Reference = 5; },
     "names no record 5"},
};

class StandInDebugChain : public ::testing::TestWithParam<Case> {};

TEST_P(StandInDebugChain, ChecksTheChain) {
  Stream S;
  openKernel(S);
  S.add(124, {});
  Chain C;
  GetParam().Break(C);
  Compile Run;
  // Points into C, which therefore has to outlive the run.
  Run.Options.DebugInfo = &C.Holder;
  uint32_t Result = Run.run(S.link());
  if (!GetParam().Message) {
    EXPECT_EQ(Result, 0u);
    return;
  }
  EXPECT_EQ(Result, ZRC_RESULT_BAD_DEBUG_INFO);
  EXPECT_TRUE(Run.Messages.contains(GetParam().Message));
}

INSTANTIATE_TEST_SUITE_P(Chains, StandInDebugChain, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case> &I) {
                           // Becomes part of the test's name, so it must be unique and made of
                           // letters and digits.
                           return I.param.Name;
                         });

} // namespace
