/*
 * Exercises thread creation, joining through WaitForSingleObject, exit codes, suspension,
 * priorities, Sleep and per-thread last error. Most tests start ProbeThread with a Probe on the
 * test's stack and join the thread before the Probe goes away. The probe's manual-reset release
 * event holds the thread running while the test checks its still-active state. The self-suspension
 * test keeps to the rule that only a thread may suspend itself, so the other thread retries
 * ResumeThread until it meets the suspended thread.
 */
#include "platform/kernel/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"

namespace {

struct Probe {
  HANDLE release = nullptr;  // the thread waits for it before finishing
  // Set by the thread as soon as it starts; the test reads it to tell whether the thread ran.
  std::atomic<bool> ran{false};
  // GetCurrentThreadId as seen inside the thread, compared with the id CreateThread returned.
  DWORD seenId = 0;
  bool callExitThread = false;
};

// Records its id, marks itself as run, waits for release if one was given, then ends with code 77
// through ExitThread or 42 by returning.
DWORD WINAPI ProbeThread(LPVOID parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->seenId = GetCurrentThreadId();
  probe->ran = true;
  if (probe->release != nullptr) WaitForSingleObject(probe->release, INFINITE);
  if (probe->callExitThread) ExitThread(77);
  return 42;
}

TEST(Threads, JoinThroughWaitAndReadTheExitCode) {
  for (bool viaExitThread : {false, true}) {
    Probe probe;
    probe.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    probe.callExitThread = viaExitThread;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &ProbeThread, &probe, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(GetThreadId(thread), id);
    // The thread blocks on release, so a 10 ms wait times out and the exit code reads
    // STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    SetEvent(probe.release);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, viaExitThread ? 77u : 42u);
    EXPECT_EQ(probe.seenId, id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(thread));
    CloseHandle(probe.release);
  }
}

TEST(Threads, CreatedSuspendedRunsOnlyAfterResume) {
  Probe probe;
  HANDLE thread = CreateThread(nullptr, 0, &ProbeThread, &probe, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
  EXPECT_FALSE(probe.ran.load());
  // ResumeThread returns the previous suspend count: 1 for a thread created suspended, 0 once it
  // is running or finished.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(probe.ran.load());
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
}

// The runtime's worker pattern: a thread suspends itself and another thread
// resumes it, repeating the resume until it reports a suspended thread.
struct SelfSuspender {
  // 0 before the thread starts, 1 just before it suspends itself, 2 after it has been resumed.
  std::atomic<int> stage{0};
  // Previous suspend count returned by the self-suspend; 0 since the thread was running.
  DWORD suspendResult = 0;
};

DWORD WINAPI SuspendSelfThenFinish(LPVOID parameter) {
  auto* s = static_cast<SelfSuspender*>(parameter);
  s->stage = 1;
  s->suspendResult = SuspendThread(GetCurrentThread());
  s->stage = 2;
  return 0;
}

TEST(Threads, CreationFailureHookRefusesTheNextThreads) {
  // The next two creations fail with ERROR_NOT_ENOUGH_MEMORY and the third succeeds, so probe.ran
  // becomes true only through the third thread.
  PlatformFailThreadCreation(2);
  Probe probe;
  EXPECT_EQ(CreateThread(nullptr, 0, &ProbeThread, &probe, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateThread(nullptr, 0, &ProbeThread, &probe, 0, nullptr), nullptr);
  HANDLE thread = CreateThread(nullptr, 0, &ProbeThread, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_TRUE(probe.ran.load());
}

TEST(Threads, SelfSuspendedThreadIsResumedByAnother) {
  SelfSuspender s;
  HANDLE thread = CreateThread(nullptr, 0, &SuspendSelfThenFinish, &s, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));  // only a thread itself may suspend
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  int attempts = 0;
  // A resume that returns 1 has met the self-suspended thread and released it; the bound of 10000
  // tries of about 1 ms each stops a hang.
  while (ResumeThread(thread) != 1) {
    // Until it has suspended itself a resume reports 0 and changes nothing.
    EXPECT_NE(s.stage.load(), 2);
    Sleep(1);
    ++attempts;
    ASSERT_LT(attempts, 10000);
  }
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(s.stage.load(), 2);
  EXPECT_EQ(s.suspendResult, 0u);
  CloseHandle(thread);
}

TEST(Threads, PrioritiesAreAcceptedAndReportedUnknownOnesRefused) {
  HANDLE self = GetCurrentThread();
  // The list ends with NORMAL, so the refused values below can be checked against NORMAL to show
  // that a failed call leaves the priority unchanged.
  for (int p : {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_HIGHEST,
                THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_IDLE, THREAD_PRIORITY_NORMAL}) {
    EXPECT_TRUE(SetThreadPriority(self, p));
    EXPECT_EQ(GetThreadPriority(self), p);
  }
  for (int p : {3, -3, 4, 100}) {
    EXPECT_FALSE(SetThreadPriority(self, p));
    EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
  }
  // A null handle is refused, and GetThreadPriority reports THREAD_PRIORITY_ERROR_RETURN for it.
  EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(Threads, SleepZeroYieldsAndSleepWaitsAtLeastItsTime) {
  auto start = std::chrono::steady_clock::now();
  Sleep(0);
  Sleep(25);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 25);
}

TEST(Threads, LastErrorBelongsToEachThread) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  // The new thread returns its own last error as its exit code, so the value it saw can be read
  // after the join.
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return GetLastError(); }, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  // Starts at 1 so a failed read could not pass as ERROR_SUCCESS.
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(code, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
