#include "application/framework/frame_pacer.h"

#include <chrono>
#include <thread>

#include "runtime/runtime.h"

void WaitForFrameEnd(int64_t frameStart, bool busyWait, int64_t frameMicroseconds, int64_t spinMicroseconds) {
  int64_t start = frameStart;
  for (;;) {
    const int64_t now = GetNowHiPerformanceCount();
    if (now < 0) return;  // no clock: nothing to pace on
    const int64_t passed = now - start;
    if (passed < 0) {
      // The counter went back: wait a whole budget from here, not forever.
      start = now;
      continue;
    }
    if (passed >= frameMicroseconds) return;
    const int64_t left = frameMicroseconds - passed;
    if (!busyWait && left > spinMicroseconds) {
      std::this_thread::sleep_for(std::chrono::microseconds(left - spinMicroseconds));
    }
  }
}
