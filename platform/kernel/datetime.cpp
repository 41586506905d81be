/*
 * Converts between file-time ticks (100 ns units since 1601), SYSTEMTIME calendar fields and POSIX
 * time, using integer civil-date arithmetic on days counted from 1970-01-01. The wall clock is
 * read from CLOCK_REALTIME, becomes a file time through PlatformUnixTimeToFileTime, can be shifted
 * to local time by FileTimeToLocalFileTime, and is split into fields by FileTimeToSystemTime.
 * Local offsets come from localtime_r, so they follow the process time zone at the instant
 * converted. Failures set ERROR_INVALID_PARAMETER through SetLastError.
 */
#include "platform/kernel/datetime.h"

#include <ctime>

#include "platform/kernel/errors.h"

namespace {

// A tick is 100 ns, so a second holds 10,000,000 ticks and a millisecond 10,000.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMillisecond = 10'000;
constexpr int64_t kSecondsPerDay = 86'400;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochSeconds = 11'644'473'600;
// The years SystemTimeToFileTime accepts; kLastYear also caps FileTimeToSystemTime.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

// Joins the two 32-bit halves: high 1 and low 0 give 4294967296 ticks.
uint64_t ToTicks(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 13 and 14 of the year before, so a leap day falls last
  // and doy counts from March 1. Trace of 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe
  // 135080, and 4*146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Rounds the era down for negative years: y = -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// 719468 moves day zero from 1970-01-01 to 0000-03-01. Trace of z = 0: era 4, doe 135080, yoe 369,
// doy 306, mp 10, giving day 1, month 1, year 369 + 1600 + 1 = 1970.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days inside the 400-year era so that dividing by 365 yields the year of the
  // era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; SystemTimeToFileTime checks the month before calling this.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Offset of local time from UTC, in seconds, at a Unix time.
int64_t LocalOffsetAt(time_t unixSeconds) {
  tm local;
  // tm_gmtoff is seconds east of UTC. If localtime_r fails, the offset is 0 and local time equals
  // UTC.
  if (localtime_r(&unixSeconds, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

// Rounds toward negative infinity: FloorDiv(-1, 10) is -1, where plain division gives 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

FILETIME PlatformUnixTimeToFileTime(int64_t seconds, int64_t nanoseconds) {
  // Unix time 0 gives 11644473600 * 10^7 ticks. Sub-100 ns nanoseconds are dropped, and instants
  // before 1601 clamp to tick 0.
  int64_t ticks = (seconds + kUnixEpochSeconds) * kTicksPerSecond + nanoseconds / 100;
  return FromTicks(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  // A null pointer returns without setting an error.
  if (time == nullptr) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  *time = PlatformUnixTimeToFileTime(now.tv_sec, now.tv_nsec);
}

void GetSystemTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  FileTimeToSystemTime(&now, time);
}

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  FILETIME now, local;
  GetSystemTimeAsFileTime(&now);
  FileTimeToLocalFileTime(&now, &local);
  FileTimeToSystemTime(&local, time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  // A set top bit would make the tick count negative as int64_t, so such times are rejected.
  if (fileTime == nullptr || systemTime == nullptr || (fileTime->dwHighDateTime & 0x80000000u) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t ticks = static_cast<int64_t>(ToTicks(*fileTime));
  const int64_t totalSeconds = ticks / kTicksPerSecond;
  // 11644473600 / 86400 is exactly 134774 days, so days counts from 1970 and is negative before
  // it; ticks are never negative here, so the divisions round down.
  const int64_t days = totalSeconds / kSecondsPerDay - kUnixEpochSeconds / kSecondsPerDay;
  const int64_t secondOfDay = totalSeconds % kSecondsPerDay;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  // Years before 1601 cannot arise here, because the tick count is never negative.
  if (year > kLastYear) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDay = static_cast<WORD>(day);
  // days % 7 is negative before 1970, and adding 7 keeps the result in range. Day 0 gives 4,
  // Thursday, with 0 standing for Sunday.
  systemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  systemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
  systemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  systemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
  // The ticks left within the second, in milliseconds: 12,345,678 ticks leave 2,345,678, which is
  // 234 ms.
  systemTime->wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / kTicksPerMillisecond);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* s, FILETIME* fileTime) {
  // The day is checked against the month's length, so February 29 passes only in a leap year;
  // wDayOfWeek is not read.
  if (s == nullptr || fileTime == nullptr || s->wYear < kFirstYear || s->wYear > kLastYear || s->wMonth < 1 ||
      s->wMonth > 12 || s->wDay < 1 || s->wDay > DaysInMonth(s->wYear, s->wMonth) || s->wHour > 23 ||
      s->wMinute > 59 || s->wSecond > 59 || s->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Adds 134774 days to count from 1601 instead of 1970.
  const int64_t days = DaysFromCivil(s->wYear, s->wMonth, s->wDay) + kUnixEpochSeconds / kSecondsPerDay;
  const int64_t seconds = days * kSecondsPerDay + s->wHour * 3600 + s->wMinute * 60 + s->wSecond;
  *fileTime = FromTicks(static_cast<uint64_t>(seconds * kTicksPerSecond + s->wMilliseconds * kTicksPerMillisecond));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (fileTime == nullptr || localFileTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The top bit is masked off here, not rejected as it is in FileTimeToSystemTime.
  const int64_t ticks = static_cast<int64_t>(ToTicks(*fileTime) & 0x7FFFFFFFFFFFFFFFull);
  const int64_t unixSeconds = FloorDiv(ticks, kTicksPerSecond) - kUnixEpochSeconds;
  // The offset is the one in force at this UTC instant. A negative offset near 1601 can push the
  // result below zero, which clamps to 0.
  int64_t local = ticks + LocalOffsetAt(static_cast<time_t>(unixSeconds)) * kTicksPerSecond;
  *localFileTime = FromTicks(local < 0 ? 0 : static_cast<uint64_t>(local));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  if (localFileTime == nullptr || fileTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t ticks = static_cast<int64_t>(ToTicks(*localFileTime) & 0x7FFFFFFFFFFFFFFFull);
  const int64_t localSeconds = FloorDiv(ticks, kTicksPerSecond) - kUnixEpochSeconds;
  // The offset depends on the instant sought; one refinement settles it
  // except within the hour that a clock change repeats or skips.
  int64_t offset = LocalOffsetAt(static_cast<time_t>(localSeconds));
  // Example in a zone at UTC+9 without clock changes: local 12:00 read as UTC yields +9 h, and the
  // lookup at 03:00 UTC confirms +9 h, giving 03:00 UTC.
  offset = LocalOffsetAt(static_cast<time_t>(localSeconds - offset));
  int64_t utc = ticks - offset * kTicksPerSecond;
  *fileTime = FromTicks(utc < 0 ? 0 : static_cast<uint64_t>(utc));
  return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  // No null check: both pointers must be valid. The halves are compared as one unsigned 64-bit
  // count.
  uint64_t a = ToTicks(*first), b = ToTicks(*second);
  return a < b ? -1 : (a > b ? 1 : 0);
}
