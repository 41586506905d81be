/*
 * Keeps the state of the microsecond clock: whether the performance counter is used, and its
 * frequency. UpdatePerformanceCounterState sets both, and CompareTimerPrecision may switch the
 * counter off. GetNowHiPerformanceCount reads the counter when that state allows it and otherwise
 * scales the multimedia timer's milliseconds. UpdatePerformanceCounterState must therefore run
 * before the first read for the counter to be chosen. GetNowCount and that fallback both need the
 * timer library's table entry.
 */
#include "runtime/core/timer.h"

#include <cstdio>

#include "runtime/core/log.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/text_encoding.h"

namespace {

int gCounterAvailable = 0;
LONGLONG gCounterFrequency = 0;

constexpr LONGLONG kMicrosecondsPerSecond = 1000000;
constexpr DWORD kTimerCompareLimitMs = 1000;
constexpr int kTimerCompareChanges = 60;
constexpr double kHertzPerKilohertz = 1000.0;

}  // namespace

int UpdatePerformanceCounterState() {
  LARGE_INTEGER frequency;
  frequency.QuadPart = 0;
  // A failed query leaves the frequency 0, which marks the counter unavailable.
  if (!QueryPerformanceFrequency(&frequency)) frequency.QuadPart = 0;
  gCounterFrequency = frequency.QuadPart;
  gCounterAvailable = gCounterFrequency != 0 ? 1 : 0;
  return 0;
}

void SetPerformanceCounterAvailable(int available) { gCounterAvailable = available; }
int GetPerformanceCounterAvailable() { return gCounterAvailable; }

int CompareTimerPrecision() {
  DLLFUNCTIONS& d = DllFunctionTable;
  if (d.timeGetTimeFunc == nullptr) return 0;
  ErrorLogAdd(SJIS("タイマーの精度を検査します\n"));
  int timerChanges = 0;
  int counterChanges = 0;
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  LONGLONG lastCounter = counter.QuadPart;
  DWORD start = d.timeGetTimeFunc();
  DWORD lastTime = start;
  while (timerChanges < kTimerCompareChanges && counterChanges < kTimerCompareChanges) {
    QueryPerformanceCounter(&counter);
    DWORD now = d.timeGetTimeFunc();
    if (counter.QuadPart != lastCounter) ++counterChanges, lastCounter = counter.QuadPart;
    if (now != lastTime) ++timerChanges, lastTime = now;
    // Unsigned subtraction keeps the elapsed time right if the millisecond count wraps during the
    // test.
    if (now - start >= kTimerCompareLimitMs) break;
  }
  ErrorLogFmtAdd(SJIS("精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d"), timerChanges,
                 counterChanges);
  ErrorLogAdd(" ");
  // Ties keep the performance counter; only a strictly higher change count for the multimedia
  // timer turns the counter off.
  if (timerChanges > counterChanges) {
    // The caps stay zero when the library gives no device-caps call, so the log then shows 0.00
    // ms.
    TIMECAPS caps = {0, 0};
    if (d.timeGetDevCapsFunc != nullptr) d.timeGetDevCapsFunc(&caps, sizeof(caps));
    char line[128];
    std::snprintf(line, sizeof(line), SJIS("Multi Media Timer を使用します Timer 精度 : %d.00 ms "),
                  static_cast<int>(caps.wPeriodMin));
    ErrorLogAdd(line);
    gCounterAvailable = 0;
  } else {
    char line[128];
    std::snprintf(line, sizeof(line), SJIS("パフォーマンスカウンターを使用します タイマー精度 : %lf KHz "),
                  static_cast<double>(gCounterFrequency) / kHertzPerKilohertz);
    ErrorLogAdd(line);
  }
  ErrorLogAdd(" ");
  return 0;
}
LONGLONG GetPerformanceCounterFrequency() { return gCounterFrequency; }

int GetNowCount(int) {
  if (!IsTimerLibraryLoaded()) return -1;
  // Masking the top bit keeps the result a non-negative int, so the count cycles every 0x80000000
  // ms instead of going negative.
  return static_cast<int>(DllFunctionTable.timeGetTimeFunc() & 0x7FFFFFFFu);
}

int64_t CounterToMicroseconds(int64_t count, int64_t frequency) {
  // Counts x 1,000,000 overflows 64 bits long before the counter does.
  unsigned __int128 product = static_cast<unsigned __int128>(static_cast<uint64_t>(count)) *
                              static_cast<unsigned __int128>(kMicrosecondsPerSecond);
  // Example: a count of 30,000,000 at 10,000,000 Hz gives 30,000,000,000,000 / 10,000,000 =
  // 3,000,000 microseconds, three seconds.
  return static_cast<int64_t>(static_cast<uint64_t>(product / static_cast<uint64_t>(frequency)));
}

int64_t GetNowHiPerformanceCount() {
  if (gCounterAvailable && gCounterFrequency > 0) {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return CounterToMicroseconds(count.QuadPart, gCounterFrequency);
  }
  if (!IsTimerLibraryLoaded()) return -1;
  // Fallback: milliseconds times 1000, so the value keeps microsecond units but moves only in
  // millisecond steps.
  return static_cast<LONGLONG>(DllFunctionTable.timeGetTimeFunc()) * 1000;
}

int FileTimeToDateData(const FILETIME* fileTime, DATEDATA* out) {
  FILETIME local;
  SYSTEMTIME time;
  // The file time is shifted to local time before it is split into calendar fields.
  if (!FileTimeToLocalFileTime(fileTime, &local) || !FileTimeToSystemTime(&local, &time)) return -1;
  out->Year = time.wYear;
  out->Mon = time.wMonth;
  out->Day = time.wDay;
  out->Hour = time.wHour;
  out->Min = time.wMinute;
  out->Sec = time.wSecond;
  return 0;
}
