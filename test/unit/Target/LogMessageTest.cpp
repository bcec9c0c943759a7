//===- LogMessageTest.cpp - Levels, truncation, percent signs -------------===//

#include "LogMessage.h"

#include "platform/android/log.h"

#include "gtest/gtest.h"

#include <string>

namespace {
// Checks which levels reach the platform log, how the text is formatted and where a long line is
// cut. The log is shared between tests, so the fixture empties it and turns echo off before each
// one, then turns echo on again. Lines are read back by index, oldest first.
class LogMessageTest : public ::testing::Test {
protected:
  void SetUp() override {
    vxlog_set_echo(0);
    vxlog_clear();
  }
  void TearDown() override { vxlog_set_echo(1); }
};
} // namespace

TEST_F(LogMessageTest, ErrorsAndWarningsOnly) {
  LogMessage(VX_LOG_ERROR, "Could not find intrinsic of name %s", "llvm.x");
  LogMessage(VX_LOG_WARNING, "warning %d", 7);
  LogMessage(0, "trace %d", 1);
  LogMessage(3, "level three");
  LogMessage(-1, "negative level");
  ASSERT_EQ(vxlog_count(), 2u);
  EXPECT_STREQ(vxlog_line(0), "Could not find intrinsic of name llvm.x");
  EXPECT_EQ(vxlog_priority(0), ANDROID_LOG_ERROR);
  EXPECT_STREQ(vxlog_line(1), "warning 7");
  EXPECT_EQ(vxlog_priority(1), ANDROID_LOG_WARN);
}

TEST_F(LogMessageTest, CutAt511Characters) {
  std::string Long(600, 'a');
  // Index 510 holds the last character kept and 511 the first one dropped, so a cut one place off
  // changes the size or the final letter.
  Long[510] = 'z';
  Long[511] = 'y';
  LogMessage(VX_LOG_ERROR, "%s", Long.c_str());
  ASSERT_EQ(vxlog_count(), 1u);
  std::string Logged = vxlog_line(0);
  EXPECT_EQ(Logged.size(), 511u);
  EXPECT_EQ(Logged.back(), 'z');
}

TEST_F(LogMessageTest, PercentSignsPassThrough) {
  LogMessage(VX_LOG_WARNING, "%s", "value %d stays");
  LogMessage(VX_LOG_ERROR, "100%%");
  ASSERT_EQ(vxlog_count(), 2u);
  EXPECT_STREQ(vxlog_line(0), "value %d stays");
  EXPECT_STREQ(vxlog_line(1), "100%");
}
