//===- PrintfTest.cpp - Host formatting of printf records -----------------===//
//
// Records written by hand: what the formatter prints for each kind of
// argument, and the records it refuses rather than misreads. Records that
// compiled kernels write are checked in the lowering's tests and, through
// vxc --run, against an OpenCL device.
//
//===----------------------------------------------------------------------===//

#include "platform/vxeval/Printf.h"

#include "gtest/gtest.h"

#include <cstring>
#include <initializer_list>
#include <map>

using namespace vxeval;

namespace {

std::vector<uint8_t> buffer(std::initializer_list<uint32_t> Records) {
  std::vector<uint8_t> B(8 + 4 * Records.size());
  uint32_t Fill = uint32_t(B.size());
  std::memcpy(B.data(), &Fill, 4);
  size_t At = 8;
  for (uint32_t W : Records) {
    std::memcpy(&B[At], &W, 4);
    At += 4;
  }
  return B;
}

uint32_t bits(float F) {
  uint32_t W;
  std::memcpy(&W, &F, 4);
  return W;
}

TEST(Printf, FormatsEachKindOfArgument) {
  const char *Strings[] = {"%d|%5.1f|%s|%v2hx|%ld|%c|%%|%-4u.\n", "str",
                           "plain\n"};
  std::vector<uint8_t> B =
      buffer({1, 4, uint32_t(-42), bits(2.25f), 2, 2, 0xFFFF, 0x12, 8,
              0xFFFFFFFFu, 0xFFFFFFFFu, 1, 'x', 4, 7, 3});
  std::string Out, Error;
  unsigned Records = 0;
  ASSERT_TRUE(formatPrintfBuffer(B, Strings, 3, Out, Error, &Records)) << Error;
  EXPECT_EQ(Out, "-42|  2.2|str|ffff,12|-1|x|%|7   .\nplain\n");
  EXPECT_EQ(Records, 2u);
}

// A three-lane vector is recorded with four lanes; the fourth is skipped
// so that the next record starts where it should. NaN prints unsigned.
TEST(Printf, ThreeLaneVectorsAndNaN) {
  const char *Strings[] = {"%v3hlf|%v3hld\n", "%f\n"};
  std::vector<uint8_t> B =
      buffer({1, bits(1.5f), bits(-2.0f), bits(0.25f), 0x7FC00000u, 4, 7,
              uint32_t(-8), 9, 0xDEAD, 2, 0xFFC00000u});
  std::string Out, Error;
  unsigned Records = 0;
  ASSERT_TRUE(formatPrintfBuffer(B, Strings, 2, Out, Error, &Records)) << Error;
  EXPECT_EQ(Out, "1.500000,-2.000000,0.250000|7,-8,9\nnan\n");
  EXPECT_EQ(Records, 2u);
}

// A parent and the child it enqueued each number their own strings: each
// launch's records are formatted with its kernel's table, in launch order.
TEST(Printf, EachLaunchNamesItsOwnStrings) {
  const char *Parent[] = {"parent %d\n"};
  const char *Child[] = {"%s", "child %d\n"};
  std::vector<uint8_t> B = buffer({1, 4, 7, 2, 4, 0, 2, 4, 1});
  std::string Out, Error;
  ASSERT_TRUE(formatPrintfLaunches(B, {{Parent, 1, 8 + 12}, {Child, 2, 8 + 36}},
                                   Out, Error))
      << Error;
  EXPECT_EQ(Out, "parent 7\nchild 0\nchild 1\n");
  // A launch without records between them changes nothing; records beyond
  // the last launch are not read as the last one's.
  Out.clear();
  ASSERT_TRUE(formatPrintfLaunches(
      B, {{Parent, 1, 8 + 12}, {Parent, 1, 8 + 12}, {Child, 2, 8 + 24}}, Out,
      Error))
      << Error;
  EXPECT_EQ(Out, "parent 7\nchild 0\n");
  // The parent's table does not name the child's second string.
  EXPECT_FALSE(formatPrintfLaunches(B, {{Parent, 1, 8 + 36}}, Out, Error));
  EXPECT_NE(Error.find("names format 2"), std::string::npos) << Error;
}

TEST(Printf, RefusesRecordsItWouldMisread) {
  const char *Strings[] = {"%d\n", "%s\n", "%99999d\n", "%v5d\n"};
  struct Case {
    std::initializer_list<uint32_t> Words;
    const char *Message;
  } Cases[] = {
      {{9}, "format 9"},
      {{0}, "format 0"},
      {{2, 7}, "string 7"},
      {{1, 4}, "ends before its arguments"},
      {{1, 3, 5}, "element size of 3"},
      {{3, 4, 5}, "cannot format"},
      {{4, 4, 5}, "cannot format"},
  };
  for (const Case &C : Cases) {
    std::string Out, Error;
    EXPECT_FALSE(formatPrintfBuffer(buffer(C.Words), Strings, 4, Out, Error));
    EXPECT_NE(Error.find(C.Message), std::string::npos) << Error;
  }
}

TEST(Printf, StopsAtTheSmallerOfFillAndSize) {
  const char *Strings[] = {"a\n"};
  std::vector<uint8_t> B = buffer({1, 1, 1});
  // The fill offset passed the buffer: a dropped record left it there.
  uint32_t Fill = 400;
  std::memcpy(B.data(), &Fill, 4);
  std::string Out, Error;
  ASSERT_TRUE(formatPrintfBuffer(B, Strings, 1, Out, Error)) << Error;
  EXPECT_EQ(Out, "a\na\na\n");
  B.resize(8 + 4);
  Out.clear();
  ASSERT_TRUE(formatPrintfBuffer(B, Strings, 1, Out, Error)) << Error;
  EXPECT_EQ(Out, "a\n");
}

// A full buffer: the fill offset passed the end, and the words behind the
// last record are unwritten. What was recorded is printed; without the
// drop a zero word is a record that names no format.
TEST(Printf, StopsAtTheUnwrittenWordsADropLeaves) {
  const char *Strings[] = {"a\n"};
  std::vector<uint8_t> B = buffer({1, 1, 0, 0});
  std::string Out, Error;
  EXPECT_FALSE(formatPrintfBuffer(B, Strings, 1, Out, Error));
  EXPECT_NE(Error.find("format 0"), std::string::npos) << Error;
  uint32_t Fill = uint32_t(B.size()) + 8;
  std::memcpy(B.data(), &Fill, 4);
  Out.clear();
  ASSERT_TRUE(formatPrintfBuffer(B, Strings, 1, Out, Error)) << Error;
  EXPECT_EQ(Out, "a\na\n");
  Out.clear();
  ASSERT_TRUE(formatPrintfLaunches(B, {{Strings, 1, Fill}}, Out, Error))
      << Error;
  EXPECT_EQ(Out, "a\na\n");
}

// The second header word of a RenderScript buffer counts dropped records.
std::vector<uint8_t> rsBuffer(uint32_t Dropped,
                              std::initializer_list<uint32_t> Records,
                              uint32_t Unwritten = 0) {
  std::vector<uint8_t> B = buffer(Records);
  std::memcpy(&B[4], &Dropped, 4);
  // A dropped record's bytes are not given back: the fill offset passed
  // the records written, over words nothing wrote.
  B.resize(B.size() + 4 * Unwritten);
  uint32_t Fill = uint32_t(B.size()) + (Dropped ? 64 : 0);
  std::memcpy(B.data(), &Fill, 4);
  return B;
}

// RenderScript's printf records begin with the work item's linear id,
// which is not printed; past a drop the unwritten words end the records.
TEST(Printf, RenderScriptRecordsSkipTheLinearId) {
  const char *Strings[] = {"x=%d %f\n", "end\n"};
  std::string Out, Error;
  ASSERT_TRUE(formatRSPrintfBuffer(
      rsBuffer(0, {5, 1, 4, uint32_t(-3), bits(0.5f), 9, 2}), Strings, 2, Out,
      Error))
      << Error;
  EXPECT_EQ(Out, "x=-3 0.500000\nend\n");
  Out.clear();
  ASSERT_TRUE(
      formatRSPrintfBuffer(rsBuffer(2, {7, 2}, 3), Strings, 2, Out, Error))
      << Error;
  EXPECT_EQ(Out, "end\n");
  // Without a drop an unwritten record is a fault of the records.
  EXPECT_FALSE(
      formatRSPrintfBuffer(rsBuffer(0, {7, 2}, 3), Strings, 2, Out, Error));
  EXPECT_NE(Error.find("format 0"), std::string::npos) << Error;
}

TEST(Printf, RSDebugRecordsTakeTheirLengthFromTheirId) {
  const char *Strings[] = {"v", "pair"};
  const std::map<uint32_t, uint32_t> Words = {{12, 1}, {13, 2}, {14, 0}};
  std::string Out, Error;
  ASSERT_TRUE(formatRSDebugBuffer(
      rsBuffer(0, {3, 12, 1, bits(1.5f), 4, 13, 2, 7, 0xFFFFFFFFu, 0, 14, 1}),
      Strings, 2, Words, Out, Error))
      << Error;
  EXPECT_EQ(Out, "rsDebug 3: 12 \"v\" 0x3fc00000\n"
                 "rsDebug 4: 13 \"pair\" 0x00000007 0xffffffff\n"
                 "rsDebug 0: 14 \"v\"\n");
  Out.clear();
  ASSERT_TRUE(formatRSDebugBuffer(rsBuffer(5, {1, 12, 1, 0}, 4), Strings, 2,
                                  Words, Out, Error))
      << Error;
  EXPECT_EQ(Out, "rsDebug 1: 12 \"v\" 0x00000000\nrsDebug dropped 5\n");

  struct Case {
    std::initializer_list<uint32_t> Words;
    const char *Message;
  } Cases[] = {
      {{0, 15, 1}, "id 15"},
      {{0, 12, 3, 0}, "string 3"},
      {{0, 12, 0, 0}, "string 0"},
      {{0, 13, 2, 1}, "ends before its values"},
      {{0, 12}, "ends before its text"},
  };
  for (const Case &C : Cases) {
    std::vector<uint8_t> B = rsBuffer(0, C.Words);
    uint32_t Fill = uint32_t(B.size());
    std::memcpy(B.data(), &Fill, 4);
    EXPECT_FALSE(formatRSDebugBuffer(B, Strings, 2, Words, Out, Error));
    EXPECT_NE(Error.find(C.Message), std::string::npos) << Error;
  }
}

} // namespace
