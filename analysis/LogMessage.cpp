//===- LogMessage.cpp - Errors and warnings to the system log -------------===//

#include "LogMessage.h"

#include "platform/android/log.h"

#include <cstdarg>
#include <cstdio>

void LogMessage(int Level, const char *Format, ...) {
  char Buffer[512];
  va_list Args;
  va_start(Args, Format);
  vsnprintf(Buffer, sizeof(Buffer), Format, Args);
  va_end(Args);
  Buffer[sizeof(Buffer) - 1] = '\0';

  // The text goes through "%s" so that a percent sign in it stays as it is.
  if (Level == VX_LOG_ERROR)
    __android_log_print(ANDROID_LOG_ERROR, nullptr, "%s", Buffer);
  else if (Level == VX_LOG_WARNING)
    __android_log_print(ANDROID_LOG_WARN, nullptr, "%s", Buffer);
}
