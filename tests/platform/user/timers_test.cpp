/*
 * Exercises the user layer's timers through its message queue. It checks three cases: a window
 * timer that holds at most one pending WM_TIMER and ranks below posted messages, a timer procedure
 * run by DispatchMessageA in place of the window procedure, and a timer on another thread's window
 * waking that thread's GetMessageA. Only CountingTimer writes the three atomics, so a test reads
 * them after its dispatch to learn which window and id the procedure saw.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/clock.h"
#include "recording_window.h"

namespace {

using TimersTest = UserTest;

// Lives for the whole test binary, so a test zeroes it before relying on exact counts.
std::atomic<int> gTimerCalls{0};
std::atomic<UINT_PTR> gTimerId{0};
std::atomic<HWND> gTimerWindow{nullptr};

// The tick count argument is ignored; reaching this procedure with any message but WM_TIMER fails
// the calling test.
void CALLBACK CountingTimer(HWND window, UINT message, UINT_PTR id, DWORD) {
  EXPECT_EQ(message, WM_TIMER);
  gTimerWindow = window;
  gTimerId = id;
  ++gTimerCalls;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST_F(TimersTest, AWindowTimerPostsOneTimerMessagePerRetrievalAfterOtherMessages) {
  HWND w = CreateTarget();
  ASSERT_NE(SetTimer(w, 5, 50, nullptr), 0u);
  PostMessageA(w, WM_USER, 0, 0);
  SleepMs(160);  // several periods pass: still one WM_TIMER, not a backlog
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER) << "posted messages come before timers";
  // Peeking without removal first lets the tick count be taken just before the WM_TIMER is
  // removed, the moment the next period is measured from.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  const ULONGLONG retrieved = GetTickCount64();
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.wParam, 5u);
  // A timer set without a procedure carries 0 in lParam.
  EXPECT_EQ(m.lParam, 0);
  // The periods that passed left no backlog: another WM_TIMER comes only
  // once a whole period has passed since that retrieval (which a loaded
  // machine may well take before the next call).
  if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_GE(GetTickCount64() - retrieved, 50u);
  }

  // Filtering on WM_TIMER alone blocks until the next period even when the branch above already
  // took one.
  ASSERT_EQ(GetMessageA(&m, nullptr, WM_TIMER, WM_TIMER), 1) << "GetMessage waits for the next period";
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_TRUE(KillTimer(w, 5));
  // The second call fails because the id is gone once killed.
  EXPECT_FALSE(KillTimer(w, 5));
  // Just over one 50 ms period, so any WM_TIMER still due would have been queued by now.
  SleepMs(60);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimersTest, ATimerWithAProcedureIsCalledByDispatch) {
  gTimerCalls = 0;
  // With no window the test uses whatever nonzero id SetTimer returns, and matches wParam and the
  // procedure's id against it.
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountingTimer);
  ASSERT_NE(id, 0u);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  ASSERT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, id);
  DispatchMessageA(&m);
  EXPECT_EQ(gTimerCalls.load(), 1);
  EXPECT_EQ(gTimerId.load(), id);

  EXPECT_TRUE(KillTimer(nullptr, id));
  // The same MSG, kept from before the kill, is dispatched again to show it no longer reaches
  // CountingTimer.
  DispatchMessageA(&m);
  EXPECT_EQ(gTimerCalls.load(), 1) << "a killed timer's procedure is not called";

  HWND w = CreateTarget();
  // For a window timer the caller's id, 9, is the result.
  ASSERT_EQ(SetTimer(w, 9, 10, CountingTimer), 9u);
  ASSERT_EQ(GetMessageA(&m, w, WM_TIMER, WM_TIMER), 1);
  DispatchMessageA(&m);
  EXPECT_EQ(gTimerCalls.load(), 2);
  EXPECT_EQ(gTimerWindow.load(), w);
  EXPECT_TRUE(RecordedKinds(w, {WM_TIMER}).empty()) << "the procedure replaces the window procedure";
  DestroyWindow(w);
  EXPECT_FALSE(KillTimer(w, 9)) << "a window's timers go with it";
}

TEST_F(TimersTest, ATimerOfAnotherThreadsWindowWakesThatThread) {
  HWND target = nullptr;
  std::atomic<bool> got{false};
  std::atomic<HWND> created{nullptr};
  std::thread worker([&] {
    HWND w = CreateWindowExA(0, kRecordingClass, "timed", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    created = w;
    MSG m;
    // Waits with nothing queued until the main thread starts the timer.
    if (GetMessageA(&m, nullptr, 0, 0) == 1 && m.message == WM_TIMER && m.hwnd == w) got = true;
    DestroyWindow(w);
  });
  while ((target = created.load()) == nullptr) SleepMs(1);
  // The pause gives the worker time to block in GetMessageA, so the timer usually has to wake a
  // waiting thread.
  SleepMs(5);
  ASSERT_NE(SetTimer(target, 1, 10, nullptr), 0u);
  worker.join();
  EXPECT_TRUE(got.load());
  MSG m;
  // The WM_TIMER went to the worker's queue, never to this thread's, and the worker's
  // DestroyWindow took the timer with it.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

}  // namespace
