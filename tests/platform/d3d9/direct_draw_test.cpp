#include <gtest/gtest.h>


#include "platform/com/com.h"
#include "platform/d3d9/ddraw.h"

namespace {

struct ComScope {
  ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ~ComScope() { CoUninitialize(); }
};

// The object must be initialised before use, takes the cooperative levels
// the runtime passes, and refuses the event form of the wait.
TEST(DirectDraw, ObjectThroughComAndItsStates) {
  ComScope com;
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7, reinterpret_cast<void**>(&dd)),
            S_OK);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DDERR_NOTINITIALIZED);
  EXPECT_EQ(dd->Initialize(nullptr), DD_OK);
  EXPECT_EQ(dd->Initialize(nullptr), DDERR_ALREADYINITIALIZED);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL | DDSCL_FPUPRESERVE), DD_OK);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGINEVENT, nullptr), DDERR_UNSUPPORTED);
  DWORD hz = 0;
  EXPECT_EQ(dd->GetMonitorFrequency(&hz), DD_OK);
  EXPECT_EQ(hz, 60u);
  EXPECT_EQ(dd->Release(), 0u);
}

// The runtime's refresh measurement: wait, time the interval, and accept
// the period once ten intervals in a row agree within a millisecond (with a
// 5 ms sleep after each wait), in at most 60 waits. On the 60 Hz clock it
// settles on 1/60 s. Run on the manual clock, so that machine load cannot
// stretch the waits.
TEST(DirectDraw, RefreshMeasurementConvergesOnSixtyHertz) {
  ComScope com;
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7, reinterpret_cast<void**>(&dd)),
            S_OK);
  ASSERT_EQ(dd->Initialize(nullptr), DD_OK);
  PlatformSetManualVerticalBlankClock(true);
  PlatformAdvanceVerticalBlankClock(1234);  // start between two blanks
  ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  int64_t previous = PlatformVerticalBlankClockMicros(), previousInterval = 0, sum = 0;
  int streak = 0;
  int64_t period = -1;
  for (int i = 0; i < 60 && period < 0; ++i) {
    dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    int64_t now = PlatformVerticalBlankClockMicros();
    int64_t interval = now - previous;
    previous = now;
    if (std::llabs(interval - previousInterval) < 1000) {
      ++streak;
      sum += interval;
    } else {
      streak = 0;
      sum = 0;
    }
    previousInterval = interval;
    if (streak == 10) period = sum / streak;
    PlatformAdvanceVerticalBlankClock(5000);
  }
  PlatformSetManualVerticalBlankClock(false);
  EXPECT_NEAR(period, 16667, 1);

  // On the real clock a wait never returns before the next blank: a blank
  // always lies between the call and the return.
  for (int i = 0; i < 3; ++i) {
    int64_t before = PlatformVerticalBlankClockMicros();
    dd->WaitForVerticalBlank(i == 1 ? DDWAITVB_BLOCKEND : DDWAITVB_BLOCKBEGIN, nullptr);
    int64_t after = PlatformVerticalBlankClockMicros();
    double nextBlank = static_cast<double>(before * 60 / 1000000 + 1) * 1e6 / 60;
    EXPECT_GE(static_cast<double>(after) + 1.0, nextBlank);
  }
  dd->Release();
}

}  // namespace
