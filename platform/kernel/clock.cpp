/*
 * Derives the performance counter and the millisecond ticks from a single CLOCK_MONOTONIC reading.
 * The counter's frequency is atomic, so the test hook may change it from any thread.
 */
#include "platform/kernel/clock.h"

#include <atomic>
#include <ctime>

#include "platform/kernel/errors.h"

namespace {

constexpr LONGLONG kDefaultFrequency = 10'000'000;  // 100 ns per count
constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

// A value of 0 means there is no counter.
std::atomic<LONGLONG> gFrequency{kDefaultFrequency};

}  // namespace

uint64_t PlatformMonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = gFrequency.load();
  return frequency->QuadPart != 0 ? TRUE : FALSE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONGLONG frequency = gFrequency.load();
  if (frequency == 0) {
    count->QuadPart = 0;
    return FALSE;
  }
  // The product is taken in 128 bits because nanoseconds times 10,000,000 would pass 2^64 after
  // about 1,845 seconds of the monotonic clock. At the default frequency the count is nanoseconds
  // / 100.
  unsigned __int128 scaled = static_cast<unsigned __int128>(PlatformMonotonicNanoseconds()) * static_cast<uint64_t>(frequency);
  count->QuadPart = static_cast<LONGLONG>(scaled / kNanosecondsPerSecond);
  return TRUE;
}

// The truncation wraps after 2^32 milliseconds.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() { return PlatformMonotonicNanoseconds() / 1'000'000; }

void PlatformSetPerformanceFrequency(LONGLONG countsPerSecond) {
  // A negative value restores the default; 0 is stored as it is and turns the counter off.
  gFrequency = countsPerSecond < 0 ? kDefaultFrequency : countsPerSecond;
}
