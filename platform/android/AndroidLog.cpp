//===- AndroidLog.cpp - Log lines to standard error, keep the last ones ---===//

#include "platform/android/log.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace {
// After each append the log drops its oldest line once it exceeds this count, so the 65th line
// moves every remaining index down by one.
constexpr size_t KeptLines = 64;

struct LogState {
  std::mutex Lock;
  std::deque<std::pair<int, std::string>> Lines;
  bool Echo = true;
};

// The local static is built on first use, so logging also works from another file's static
// initializers.
LogState &state() {
  static LogState S;
  return S;
}

const char *priorityLetter(int Prio) {
  switch (Prio) {
  case ANDROID_LOG_VERBOSE:
    return "V";
  case ANDROID_LOG_DEBUG:
    return "D";
  case ANDROID_LOG_INFO:
    return "I";
  case ANDROID_LOG_WARN:
    return "W";
  case ANDROID_LOG_ERROR:
    return "E";
  case ANDROID_LOG_FATAL:
    return "F";
  default:
    return "?";
  }
}
} // namespace

extern "C" int __android_log_print(int Prio, const char *Tag, const char *Fmt,
                                   ...) {
  // Longer text is cut to 1023 characters plus the terminator.
  char Buffer[1024];
  va_list Args;
  va_start(Args, Fmt);
  int N = vsnprintf(Buffer, sizeof(Buffer), Fmt ? Fmt : "", Args);
  va_end(Args);
  if (N < 0)
    return N;

  LogState &S = state();
  // Taken after formatting and held through echo and append, so both show lines in the same order.
  std::lock_guard<std::mutex> Guard(S.Lock);
  if (S.Echo)
    fprintf(stderr, "%s/%s: %s\n", priorityLetter(Prio), Tag ? Tag : "",
            Buffer);
  S.Lines.emplace_back(Prio, Buffer);
  if (S.Lines.size() > KeptLines)
    S.Lines.pop_front();
  // The untruncated length: a 2000-character message returns 2000 though 1023 characters were
  // kept.
  return N;
}

extern "C" size_t vxlog_count(void) {
  LogState &S = state();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return S.Lines.size();
}

// The returned text stays valid until the line is dropped or the log cleared.
extern "C" const char *vxlog_line(size_t Index) {
  LogState &S = state();
  std::lock_guard<std::mutex> Guard(S.Lock);
  // A deque does not move its other elements when one is added or removed at an end, so this
  // pointer survives later logging until its own line goes.
  return Index < S.Lines.size() ? S.Lines[Index].second.c_str() : nullptr;
}

extern "C" int vxlog_priority(size_t Index) {
  LogState &S = state();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return Index < S.Lines.size() ? S.Lines[Index].first : -1;
}

extern "C" void vxlog_clear(void) {
  LogState &S = state();
  std::lock_guard<std::mutex> Guard(S.Lock);
  // The echo setting is left as it was.
  S.Lines.clear();
}

extern "C" void vxlog_set_echo(int On) {
  LogState &S = state();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.Echo = On != 0;
}
