/*
 * A worker task calls ForwardToMainThread while the test thread pumps RunMainThreadCalls, showing
 * that the lambda runs on the thread given to InitAsyncLoad and that its return value reaches the
 * worker.
 */
#include "runtime/graphics/device_forward.h"

#include <gtest/gtest.h>

#include <atomic>

#include "runtime/core/platform_functions.h"
#include "runtime/core/thread.h"

namespace {

std::atomic<DWORD> gRanOn{0};
std::atomic<int> gResult{0};

void ForwardingTask(ASYNCLOADDATA*) {
  gResult = ForwardToMainThread(1, [] {
    gRanOn = GetCurrentThreadId();
    return 7;
  });
}

TEST(DeviceForward, AWorkersCallRunsOnTheMainThreadAndReturnsItsResult) {
  LoadPlatformFunctions();
  ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
  ASSERT_EQ(StartAsyncWorkers(2), 0);
  ASYNCLOADDATA* task = AllocAsyncTask(0);
  task->Function = ForwardingTask;
  ASSERT_EQ(QueueAsyncTask(task), 0);
  // Bounded at 10000 rounds of pumping and SleepWrap(1), so a forward that never finishes fails
  // the checks below instead of hanging.
  for (int i = 0; i < 10000 && GetAsyncTaskCount() > 0; ++i) {
    RunMainThreadCalls();
    SleepWrap(1);
  }
  EXPECT_EQ(GetAsyncTaskCount(), 0);
  EXPECT_EQ(gRanOn, GetCurrentThreadId());
  EXPECT_EQ(gResult, 7);
  // With the flag 0 the call runs where it is made.
  EXPECT_EQ(ForwardToMainThread(0, [] { return 3; }), 3);
  EndAsyncWorkers();
  TermAsyncLoad();
}

}  // namespace
