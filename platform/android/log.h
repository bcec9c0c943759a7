//===- log.h - Stand-in for the device's log library ----------------------===//
//
// The device writes log lines to its system log. Here every line goes to
// standard error, and the most recent lines are kept so that tests can read
// back what the library logged.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_ANDROID_LOG_H
#define VX_PLATFORM_ANDROID_LOG_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT,
} android_LogPriority;

int __android_log_print(int prio, const char *tag, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Test hooks: the kept lines, oldest first.
size_t vxlog_count(void);
const char *vxlog_line(size_t index);
int vxlog_priority(size_t index);
void vxlog_clear(void);
// Whether lines are also written to standard error (default on).
void vxlog_set_echo(int on);

#ifdef __cplusplus
}
#endif

#endif
