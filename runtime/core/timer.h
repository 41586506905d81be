// The runtime's clocks (the millisecond count and the microsecond counter on
// which frames are paced), file times as dates, and the system facts that
// start-up logs and other areas read: logical processors, the OS code and
// the processor's instruction sets.
#pragma once

#include "platform/kernel/kernel.h"
// GetNowCount, GetNowHiPerformanceCount and DATEDATA are public.
#include "runtime/core/core_api.h"

// Queries the performance-counter frequency and sets the counter-available
// flag to whether it is non-zero; start-up and window creation call it.
int UpdatePerformanceCounterState();
// Window creation switches to the multimedia timer when it proves finer.
void SetPerformanceCounterAvailable(int available);
// Counts, for at most a second and until either reaches 60, how often each
// clock changes, logs the counts and switches the microsecond counter to the
// multimedia timer when that changed more often; 0.
int CompareTimerPrecision();
int GetPerformanceCounterAvailable();
LONGLONG GetPerformanceCounterFrequency();

// A performance-counter value in microseconds, through a 128-bit product.
int64_t CounterToMicroseconds(int64_t count, int64_t frequency);

int FileTimeToDateData(const FILETIME* fileTime, DATEDATA* out);

// OS codes compared by other areas.
constexpr int kOsCodeWindows95 = 1;
constexpr int kOsCodeWindows98 = 2;
constexpr int kOsCodeWindowsMe = 3;
constexpr int kOsCodeWindowsNT351 = 0x104;
constexpr int kOsCodeWindowsNT40 = 0x105;
constexpr int kOsCodeWindows2000 = 0x106;
constexpr int kOsCodeWindowsXP = 0x107;
constexpr int kOsCodeWindowsVista = 0x108;
constexpr int kOsCodeWindows7 = 0x109;

// Gathered by LogSystemInfo; window creation does not clear them.
struct SYSTEMINFODATA {
  int logicalProcessors;
  int osCode;
  int mmx;
  int sse;
  int sse2;
  int hasTimeStampCounter;
  LONGLONG timeStampTicksPerSecond;
};

extern SYSTEMINFODATA SystemInfo;

int LogSystemInfo();
