//===- TestSizes.h - Smaller launches for the sanitizer build -------------===//
//
// The sanitizer build's tests (VX_SMALL_TESTS=1 in their environment, set by
// ctest where the build is configured with -DVX_SMALL_TESTS=ON) run the
// heaviest launches at smaller sizes: a memory fault shows on every path
// that a smaller launch still takes, and the emulator runs several times
// slower there.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_COMMON_TESTSIZES_H
#define VX_TEST_COMMON_TESTSIZES_H

#include <cstdlib>
#include <cstring>

namespace vxtest {

inline bool smallTests() {
  const char *Value = std::getenv("VX_SMALL_TESTS");
  return Value && std::strcmp(Value, "1") == 0;
}

// Full in the release build's tests, Small in the sanitizer build's.
template <typename T> T testSize(T Full, T Small) {
  return smallTests() ? Small : Full;
}

} // namespace vxtest

#endif // VX_TEST_COMMON_TESTSIZES_H
