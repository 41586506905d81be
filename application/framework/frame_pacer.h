// Frame pacing on the runtime's microsecond counter: a frame takes at least
// kFrameMicroseconds from its start. The wait sleeps through most of what is
// left and spins only the last stretch, so an idle game leaves the processor
// alone and still starts each frame on time; a late frame is not made up for.
#pragma once

#include <cstdint>

constexpr int64_t kFrameMicroseconds = 16666;
// What is left to the spin; sleeps end late by up to a few hundred
// microseconds on a loaded machine.
constexpr int64_t kSpinMicroseconds = 1000;

// Waits until frameMicroseconds (kFrameMicroseconds unless a test runs the
// game faster) have passed since frameStart (a reading of
// GetNowHiPerformanceCount), spinning the last spinMicroseconds of it. With
// busyWait set it only spins.
void WaitForFrameEnd(int64_t frameStart, bool busyWait = false, int64_t frameMicroseconds = kFrameMicroseconds,
                     int64_t spinMicroseconds = kSpinMicroseconds);
