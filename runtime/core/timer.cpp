#include "runtime/core/timer.h"

#include "runtime/core/platform_functions.h"

namespace {

int gCounterAvailable = 0;
LONGLONG gCounterFrequency = 0;

constexpr LONGLONG kMicrosecondsPerSecond = 1000000;

}  // namespace

int UpdatePerformanceCounterState() {
  LARGE_INTEGER frequency;
  frequency.QuadPart = 0;
  if (!QueryPerformanceFrequency(&frequency)) frequency.QuadPart = 0;
  gCounterFrequency = frequency.QuadPart;
  gCounterAvailable = gCounterFrequency != 0 ? 1 : 0;
  return 0;
}

void SetPerformanceCounterAvailable(int available) { gCounterAvailable = available; }
int GetPerformanceCounterAvailable() { return gCounterAvailable; }
LONGLONG GetPerformanceCounterFrequency() { return gCounterFrequency; }

int GetNowCount(int) {
  if (!IsTimerLibraryLoaded()) return -1;
  return static_cast<int>(DllFunctionTable.timeGetTimeFunc() & 0x7FFFFFFFu);
}

int64_t CounterToMicroseconds(int64_t count, int64_t frequency) {
  // Counts x 1,000,000 overflows 64 bits long before the counter does.
  unsigned __int128 product = static_cast<unsigned __int128>(static_cast<uint64_t>(count)) *
                              static_cast<unsigned __int128>(kMicrosecondsPerSecond);
  return static_cast<int64_t>(static_cast<uint64_t>(product / static_cast<uint64_t>(frequency)));
}

int64_t GetNowHiPerformanceCount() {
  if (gCounterAvailable && gCounterFrequency > 0) {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return CounterToMicroseconds(count.QuadPart, gCounterFrequency);
  }
  if (!IsTimerLibraryLoaded()) return -1;
  return static_cast<LONGLONG>(DllFunctionTable.timeGetTimeFunc()) * 1000;
}

int FileTimeToDateData(const FILETIME* fileTime, DATEDATA* out) {
  FILETIME local;
  SYSTEMTIME time;
  if (!FileTimeToLocalFileTime(fileTime, &local) || !FileTimeToSystemTime(&local, &time)) return -1;
  out->Year = time.wYear;
  out->Mon = time.wMonth;
  out->Day = time.wDay;
  out->Hour = time.wHour;
  out->Min = time.wMinute;
  out->Sec = time.wSecond;
  return 0;
}
