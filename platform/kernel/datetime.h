// Dates and times: the wall clock as SYSTEMTIME (UTC and local), file times
// (100 ns units since 1601-01-01 UTC) and the conversions between them.
//
// Local time follows the process's time zone (TZ), with the offset in force
// at the instant converted.
#pragma once

#include "platform/base/wintypes.h"

void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTimeAsFileTime(FILETIME* time);

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);
// -1, 0 or 1 as the first time is earlier than, equal to or later than the second.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

// For the layer's services: a POSIX time (seconds and nanoseconds since
// 1970) as a file time.
FILETIME PlatformUnixTimeToFileTime(int64_t seconds, int64_t nanoseconds);
