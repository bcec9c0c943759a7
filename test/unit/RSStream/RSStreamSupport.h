//===- RSStreamSupport.h - Writing streams and reading them back ----------===//

#ifndef VX_TEST_UNIT_RSSTREAM_RSSTREAMSUPPORT_H
#define VX_TEST_UNIT_RSSTREAM_RSSTREAMSUPPORT_H

#include "RSStreamReader.h"
#include "platform/android/log.h"

#include "gtest/gtest.h"

#include <cstring>
#include <string>

namespace rsstest {

// Shared helpers that turn the captured log and the stream reader into test conditions; the text
// must equal a whole log line.
inline bool logged(const std::string &Text) {
  for (size_t I = 0, E = vxlog_count(); I < E; ++I)
    if (Text == vxlog_line(I))
      return true;
  return false;
}

// Parses Bytes into S and, on failure, puts the reader's reason in the assertion message.
inline ::testing::AssertionResult reads(const std::string &Bytes,
                                        rsstream::Stream &S) {
  std::string Error;
  if (rsstream::readStream(reinterpret_cast<const uint8_t *>(Bytes.data()),
                           Bytes.size(), S, Error))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Error;
}

} // namespace rsstest

#endif
