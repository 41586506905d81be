/*
 * Tests the thread wrapper: a thread made by CreateThreadData stays suspended until it is resumed,
 * then runs its function once with the given parameter and exits with code 0, and priority levels
 * 0 to 3 map to fixed system priorities. Each worker is started with StartAndWait, which also
 * waits for it to end, before CloseThreadData invalidates the handle.
 */
#include "runtime/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Worker {
  THREADDATA thread;
  std::atomic<int> runs{0};
  void* seenParameter = nullptr;
};

// The callback gets the Worker back from the THREADDATA pointer because thread is Worker's first
// member.
void CountRun(THREADDATA* thread, void* parameter) {
  Worker* worker = reinterpret_cast<Worker*>(thread);
  worker->seenParameter = parameter;
  ++worker->runs;
}

void StartAndWait(Worker& worker) {
  while (ResumeThreadData(&worker.thread) != 1) SleepWrap(1);
  WaitForSingleObject(worker.thread.thread, INFINITE);
}

TEST(ThreadTest, NewThreadRunsOnlyOnceResumed) {
  Worker worker;
  int parameter = 0;
  ASSERT_EQ(0, CreateThreadData(&worker.thread, CountRun, &parameter));
  EXPECT_EQ(1, IsThreadDataValid(&worker.thread));
  EXPECT_EQ(GetThreadId(worker.thread.thread), GetThreadDataId(&worker.thread));
  SleepWrap(20);
  // After 20 ms with no resume the function has not run.
  EXPECT_EQ(0, worker.runs);
  StartAndWait(worker);
  EXPECT_EQ(1, worker.runs);
  EXPECT_EQ(&parameter, worker.seenParameter);
  DWORD exitCode = STILL_ACTIVE;
  GetExitCodeThread(worker.thread.thread, &exitCode);
  EXPECT_EQ(0u, exitCode);
  CloseThreadData(&worker.thread);
  EXPECT_EQ(0, IsThreadDataValid(&worker.thread));
}

TEST(ThreadTest, PriorityLevelsOutsideTheTableChangeNothing) {
  Worker worker;
  ASSERT_EQ(0, CreateThreadData(&worker.thread, CountRun, nullptr));
  const struct {
    int level;
    int priority;
  } cases[] = {
      {3, THREAD_PRIORITY_HIGHEST}, {4, THREAD_PRIORITY_HIGHEST},      {-1, THREAD_PRIORITY_HIGHEST},
      {0, THREAD_PRIORITY_LOWEST},  {1, THREAD_PRIORITY_BELOW_NORMAL}, {2, THREAD_PRIORITY_NORMAL},
  };
  for (const auto& c : cases) {
    SetThreadPriorityLevel(&worker.thread, c.level);
    EXPECT_EQ(c.priority, GetThreadPriority(worker.thread.thread)) << c.level;
  }
  // The worker is still suspended here and has to be resumed and finished before its handle is
  // closed.
  StartAndWait(worker);
  CloseThreadData(&worker.thread);
}

}  // namespace
