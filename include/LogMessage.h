//===- LogMessage.h - The library's only way to write text out ------------===//

#ifndef VX_INCLUDE_LOGMESSAGE_H
#define VX_INCLUDE_LOGMESSAGE_H

enum : int {
  VX_LOG_TRACE = 0, // formatted, then dropped
  VX_LOG_ERROR = 1,
  VX_LOG_WARNING = 2,
};

// Formats like printf into 512 bytes (longer text is cut at 511 characters)
// and writes errors and warnings to the system log; other levels are dropped.
void LogMessage(int Level, const char *Format, ...)
    __attribute__((format(printf, 2, 3)));

#endif
