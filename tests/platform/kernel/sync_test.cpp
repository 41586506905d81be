/*
 * Exercises the event, wait, critical-section and interlocked calls, using real threads from
 * CreateThread to show blocking and wake-ups. Helper thread functions receive a small struct
 * through their LPVOID parameter, and each test joins those threads before the struct leaves
 * scope. Timing checks rely on steady_clock and short sleeps, so they test lower bounds only.
 * Together the tests pin down auto- versus manual-reset behaviour, the lowest-index rule of
 * wait-any, the all-or-nothing rule of wait-all, failures on bad arguments and stale handles,
 * recursive ownership of critical sections and the value each interlocked call returns.
 */
#include "platform/kernel/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"

namespace {

using Clock = std::chrono::steady_clock;

// duration_cast truncates, so 39.9 ms reads as 39; callers allow for that.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Sets an event after a delay, on a thread of its own.
struct DelayedSet {
  HANDLE event;
  DWORD delay;
};

// Thread body for DelayedSet: sleeps job->delay milliseconds, then signals job->event. The
// DelayedSet must stay alive until the thread has been joined.
DWORD WINAPI SetAfterDelay(LPVOID parameter) {
  auto* job = static_cast<DelayedSet*>(parameter);
  Sleep(job->delay);
  SetEvent(job->event);
  return 0;
}

TEST(Events, ManualResetStaysSetAutoResetSatisfiesOneWait) {
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(manual, nullptr);
  ASSERT_NE(automatic, nullptr);

  // A timeout of 0 polls: it returns the current state at once and, for an auto-reset event,
  // consumes any signal it finds.
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);  // created set
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
  SetEvent(automatic);
  SetEvent(automatic);  // a second set of a set event does not count twice
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);

  EXPECT_TRUE(CloseHandle(manual));
  EXPECT_TRUE(CloseHandle(automatic));
}

TEST(Events, WaitTimesOutThenWakesWhenSetFromAnotherThread) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  Clock::time_point start = Clock::now();
  // No one sets the event, so the 40 ms wait must run out; the check allows 1 ms for truncation in
  // MillisecondsSince.
  EXPECT_EQ(WaitForSingleObject(event, 40), WAIT_TIMEOUT);
  EXPECT_GE(MillisecondsSince(start), 39);

  // job lives in this stack frame, so the thread is joined below before the test returns.
  DelayedSet job{event, 20};
  HANDLE thread = CreateThread(nullptr, 0, &SetAfterDelay, &job, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(event);
}

struct Waiter {
  HANDLE event;
  std::atomic<int>* woken;
};

// Each of the three threads runs this once with the same Waiter, so woken counts how many waits
// have been satisfied.
DWORD WINAPI WaitOnce(LPVOID parameter) {
  auto* w = static_cast<Waiter*>(parameter);
  if (WaitForSingleObject(w->event, INFINITE) == WAIT_OBJECT_0) ++*w->woken;
  return 0;
}

TEST(Events, EachSetOfAnAutoResetEventReleasesOneWaiter) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0};
  Waiter w{event, &woken};
  HANDLE threads[3];
  for (HANDLE& t : threads) t = CreateThread(nullptr, 0, &WaitOnce, &w, 0, nullptr);
  // For set number n the loop spins until n waiters have woken, then checks after a pause that no
  // further one followed, proving each SetEvent of the auto-reset event released exactly one
  // thread.
  for (int released = 1; released <= 3; ++released) {
    SetEvent(event);
    while (woken.load() < released) Sleep(1);
    Sleep(10);  // time for a wrongly released second waiter to show up
    EXPECT_EQ(woken.load(), released);
  }
  // By now all three threads have returned, so waiting for all of them succeeds at once.
  EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(event);
}

TEST(Waits, WaitForAnyTakesTheLowestSignalledIndexAndConsumesOnlyIt) {
  HANDLE events[3];
  for (HANDLE& e : events) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(events[2]);
  SetEvent(events[1]);
  // Events 1 and 2 are both set; wait-any reports index 1 and resets only that auto-reset event,
  // so the next poll finds index 2 and the third finds none.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
  for (HANDLE e : events) CloseHandle(e);
}

TEST(Waits, WaitForAllConsumesNothingUntilEveryObjectIsSignalled) {
  HANDLE events[2] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  SetEvent(events[0]);
  // Event 1 is never set here, so the wait times out after 20 ms without taking event 0's signal.
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 20), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);  // still set after the failed wait

  // The single wait above consumed event 0's signal, so it is set again before the real wait-all.
  SetEvent(events[0]);
  DelayedSet job{events[1], 20};
  HANDLE thread = CreateThread(nullptr, 0, &SetAfterDelay, &job, 0, nullptr);
  // The wait-all blocks until the thread sets event 1 after about 20 ms, then consumes both
  // signals together.
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_TIMEOUT);    // auto reset: consumed
  EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_OBJECT_0);  // manual reset: stays set
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  for (HANDLE e : events) CloseHandle(e);
}

TEST(Waits, BadArgumentsAndStaleHandlesFail) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[2] = {event, event};
  SetLastError(0);
  // The same handle twice is refused for wait-all but allowed for wait-any, which returns index 0
  // since the manual-reset event is set.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  // Counts outside 1 to MAXIMUM_WAIT_OBJECTS fail.
  EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
  std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS + 1, event);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, tooMany.data(), FALSE, 0), WAIT_FAILED);

  EXPECT_TRUE(CloseHandle(event));
  // Reuse the table heavily: the closed handle must never name a new object.
  std::vector<HANDLE> others;
  // 300 creations and closes give the handle table many chances to hand out the closed value
  // again.
  for (int i = 0; i < 300; ++i) others.push_back(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  for (HANDLE h : others) {
    EXPECT_NE(h, event);
    CloseHandle(h);
  }
  // The closed handle, null, INVALID_HANDLE_VALUE and an arbitrary pointer value all fail alike:
  // WAIT_FAILED with ERROR_INVALID_HANDLE, and FALSE from SetEvent and CloseHandle.
  for (HANDLE bad : {event, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x1234)}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(bad));
    EXPECT_FALSE(CloseHandle(bad));
  }
}

// value is a plain long, so without mutual exclusion concurrent read-modify-write steps would lose
// increments.
struct SharedCounter {
  CRITICAL_SECTION section;
  long value = 0;
};

// Enters and leaves twice per step, checking recursion as well as exclusion; the separate read and
// write leave room for another thread to interleave if the lock failed.
DWORD WINAPI CountUnderLock(LPVOID parameter) {
  auto* shared = static_cast<SharedCounter*>(parameter);
  for (int i = 0; i < 20000; ++i) {
    EnterCriticalSection(&shared->section);
    EnterCriticalSection(&shared->section);  // recursion on the owning thread
    long v = shared->value;
    shared->value = v + 1;
    LeaveCriticalSection(&shared->section);
    LeaveCriticalSection(&shared->section);
  }
  return 0;
}

// Reports as its exit code whether it could take the section: 1 if so, releasing it at once, 0 if
// not.
DWORD WINAPI TryOnce(LPVOID parameter) {
  auto* section = static_cast<CRITICAL_SECTION*>(parameter);
  if (!TryEnterCriticalSection(section)) return 0;
  LeaveCriticalSection(section);
  return 1;
}

// Runs TryOnce on a new thread, joins it and returns its exit code, so the attempt comes from a
// thread that does not own the section.
DWORD TryFromAnotherThread(CRITICAL_SECTION* section) {
  HANDLE thread = CreateThread(nullptr, 0, &TryOnce, section, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  DWORD entered = 0;
  GetExitCodeThread(thread, &entered);
  CloseHandle(thread);
  return entered;
}

TEST(CriticalSections, RecursiveForTheOwnerExclusiveAgainstOthers) {
  SharedCounter shared;
  InitializeCriticalSection(&shared.section);
  EnterCriticalSection(&shared.section);
  // The owner may enter again without blocking, raising the recursion count to 2.
  EXPECT_TRUE(TryEnterCriticalSection(&shared.section));
  EXPECT_EQ(TryFromAnotherThread(&shared.section), 0u);
  LeaveCriticalSection(&shared.section);
  EXPECT_EQ(TryFromAnotherThread(&shared.section), 0u);  // still held once
  LeaveCriticalSection(&shared.section);
  EXPECT_EQ(TryFromAnotherThread(&shared.section), 1u);

  HANDLE threads[4];
  for (HANDLE& t : threads) t = CreateThread(nullptr, 0, &CountUnderLock, &shared, 0, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  for (HANDLE t : threads) CloseHandle(t);
  // 4 threads × 20000 steps = 80000; any lost update would leave the value lower.
  EXPECT_EQ(shared.value, 4 * 20000);
  DeleteCriticalSection(&shared.section);
}

// Increment and Decrement return the new value; Exchange, ExchangeAdd and CompareExchange return
// the old one. Traced: 5 → 6 → 5 → 9 (returns 5) → 12 (returns 9).
TEST(Interlocked, ReturnValuesFollowThePlatform) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  // CompareExchange takes (target, exchange, comparand); it writes only when the target equals the
  // comparand, and returns the old value either way.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12);  // no match: unchanged
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
}

}  // namespace
