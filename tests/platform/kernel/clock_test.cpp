/*
 * Checks the timing functions: the performance counter and its frequency, tick counts, the
 * multimedia timer resolution calls and timeSetEvent callbacks. PlatformSetPerformanceFrequency
 * changes the frequency that later queries report. The test that sets it passes -1 at the end,
 * which brings back the 10,000,000 default. Elapsed-time checks sleep a known span and compare
 * counter differences against it, with one millisecond of slack for the tick counts.
 */
#include "platform/kernel/clock.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/kernel/handles.h"
#include "platform/kernel/mmtime.h"
#include "platform/kernel/sync.h"

namespace {

TEST(Clocks, CountersAreMonotonicAndAgree) {
  LARGE_INTEGER frequency, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  // 10,000,000 counts per second is 100 ns per count.
  EXPECT_EQ(frequency.QuadPart, 10'000'000);
  DWORD tick0 = GetTickCount();
  DWORD mm0 = timeGetTime();
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  Sleep(30);
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  DWORD tick1 = GetTickCount();
  DWORD mm1 = timeGetTime();
  // 30 ms at that frequency is at least 300,000 counts.
  EXPECT_GE(b.QuadPart - a.QuadPart, 30 * frequency.QuadPart / 1000);
  // 29 instead of 30 allows one millisecond of slack.
  EXPECT_GE(tick1 - tick0, 29u);
  EXPECT_GE(mm1 - mm0, 29u);
  // The 64-bit tick count, read later, is not below the 32-bit one.
  EXPECT_GE(GetTickCount64(), static_cast<ULONGLONG>(tick1));
}

TEST(Clocks, FrequencyHookScalesTheCounterOrRemovesIt) {
  PlatformSetPerformanceFrequency(3'579'545);
  LARGE_INTEGER frequency, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 3'579'545);
  QueryPerformanceCounter(&a);
  Sleep(20);
  QueryPerformanceCounter(&b);
  // 20 × 3,579,545 / 1000 = 71,590 counts in integer arithmetic.
  EXPECT_GE(b.QuadPart - a.QuadPart, 20 * 3'579'545 / 1000);

  PlatformSetPerformanceFrequency(0);
  // A frequency of 0 removes the counter: the query fails and writes 0.
  EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 0);
  PlatformSetPerformanceFrequency(-1);
  EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10'000'000);
}

TEST(MultimediaTimers, ResolutionRequestsMustPair) {
  TIMECAPS caps{};
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof(caps)), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_GE(caps.wPeriodMax, caps.wPeriodMin);
  // A size of 4 is smaller than TIMECAPS, and a null pointer is refused the same way.
  EXPECT_EQ(timeGetDevCaps(&caps, 4), TIMERR_STRUCT);
  EXPECT_EQ(timeGetDevCaps(nullptr, sizeof(caps)), TIMERR_STRUCT);

  // The count is compared with its value at this point, so the test does not depend on the
  // starting count.
  int before = PlatformTimerPeriodRequests();
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
  EXPECT_EQ(timeBeginPeriod(caps.wPeriodMin), TIMERR_NOERROR);
  EXPECT_EQ(PlatformTimerPeriodRequests(), before + 1);
  EXPECT_EQ(timeEndPeriod(5), TIMERR_NOCANDO);  // never begun
  EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), TIMERR_NOERROR);
  // A second end for a period that has already ended fails, so begins and ends must pair one to
  // one.
  EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), TIMERR_NOCANDO);
  EXPECT_EQ(PlatformTimerPeriodRequests(), before);
}

// The timer's callback writes these fields. ticks and seenId are atomic because the test thread
// polls them; seenUser is read only after the kill.
struct TickLog {
  std::atomic<int> ticks{0};
  std::atomic<UINT> seenId{0};
  DWORD_PTR seenUser = 0;
};

void CALLBACK CountTick(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* log = reinterpret_cast<TickLog*>(user);
  log->seenId = id;
  log->seenUser = user;
  ++log->ticks;
}

TEST(MultimediaTimers, PeriodicCallbacksStopAtKill) {
  TickLog log;
  // 5 ms period with 1 ms resolution. TIME_KILL_SYNCHRONOUS is requested, and the unchanged tick
  // count 30 ms after the kill checks that no callback runs once timeKillEvent returns.
  MMRESULT id = timeSetEvent(5, 1, &CountTick, reinterpret_cast<DWORD_PTR>(&log),
                             TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(id, 0u);
  while (log.ticks.load() < 3) Sleep(1);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  int atKill = log.ticks.load();
  Sleep(30);
  EXPECT_EQ(log.ticks.load(), atKill);
  EXPECT_EQ(log.seenId.load(), id);
  EXPECT_EQ(log.seenUser, reinterpret_cast<DWORD_PTR>(&log));
  // Once killed, the id is no longer valid.
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MultimediaTimers, OneShotCanSetAnEventAndBadRequestsFail) {
  // An auto-reset event, so the second wait times out unless the timer fires again.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // With TIME_CALLBACK_EVENT_SET, the callback argument carries the event handle cast to the
  // callback type.
  MMRESULT id = timeSetEvent(10, 1, reinterpret_cast<LPTIMECALLBACK>(event), 0,
                             TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);  // fired once only
  CloseHandle(event);

  // A zero delay or a null callback is refused with id 0.
  EXPECT_EQ(timeSetEvent(0, 1, &CountTick, 0, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeKillEvent(0xFFFFu), MMSYSERR_INVALPARAM);
}

}  // namespace
