// The monotonic clocks: the performance counter and the millisecond tick.
//
// Both run from CLOCK_MONOTONIC. The performance counter ticks ten million
// times a second unless a test sets another frequency (0 makes it
// unavailable, as on machines without one).
#pragma once

#include "platform/base/wintypes.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Milliseconds since an arbitrary start; the 32-bit form wraps after 49 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Test hook: the performance counter's frequency in counts per second;
// 0 makes QueryPerformanceFrequency report no counter, a negative value
// restores the default.
void PlatformSetPerformanceFrequency(LONGLONG countsPerSecond);

// Nanoseconds of CLOCK_MONOTONIC, the base of every clock above.
uint64_t PlatformMonotonicNanoseconds();
