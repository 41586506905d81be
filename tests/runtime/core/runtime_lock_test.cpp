/*
 * Tests the recursive runtime lock: waiters are served in the order they queued, a holder must
 * unlock as many times as it locked before another thread gets in, and the lock can be destroyed
 * and then taken again. The tests drive real threads and use the waiter count as the sign that a
 * thread is blocked, since nothing else shows it.
 */
#include "runtime/core/runtime_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/core/thread.h"

namespace {

// Polls every millisecond until at least count threads are blocked in LockRuntime, and never
// returns if fewer ever arrive.
void WaitForWaiters(int count) {
  while (GetRuntimeLockWaiterCount() < count) SleepWrap(1);
}

class RuntimeLockTest : public ::testing::Test {
 protected:
  // Destroying the lock after each test lets the next one start with no holder and no waiters.
  void TearDown() override { DestroyRuntimeLock(); }
};

TEST_F(RuntimeLockTest, WaitersGetTheLockInArrivalOrder) {
  LockRuntime();
  std::mutex orderLock;
  std::vector<int> order;
  std::vector<std::thread> threads;
  constexpr int kThreads = 5;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([i, &orderLock, &order] {
      LockRuntime();
      {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back(i);
      }
      UnlockRuntime();
    });
    WaitForWaiters(i + 1);  // queued before the next one arrives
  }
  // This is the only release by the main thread; the queued threads then pass the lock along one
  // at a time, so order records who was served first.
  UnlockRuntime();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), order);
  EXPECT_EQ(0, GetRuntimeLockWaiterCount());
}

TEST_F(RuntimeLockTest, IsRecursiveAndFreedOnlyWhenTheCountReturnsToZero) {
  LockRuntime();
  LockRuntime();
  LockRuntime();
  EXPECT_EQ(3, GetRuntimeLockRecursion());
  std::atomic<bool> taken{false};
  std::thread other([&taken] {
    LockRuntime();
    taken = true;
    UnlockRuntime();
  });
  WaitForWaiters(1);
  UnlockRuntime();
  UnlockRuntime();
  SleepWrap(20);
  EXPECT_FALSE(taken);  // still held once
  // False here because the one remaining hold belongs to this thread; the call looks only at
  // holders on other threads.
  EXPECT_FALSE(IsRuntimeLockHeldByOtherThread());
  UnlockRuntime();
  other.join();
  EXPECT_TRUE(taken);
  EXPECT_EQ(0, GetRuntimeLockRecursion());
  EXPECT_EQ(-1, UnlockRuntime());  // an unlock without a lock changes nothing
  EXPECT_EQ(0, GetRuntimeLockRecursion());
}

TEST_F(RuntimeLockTest, ReportsAHolderOnAnotherThread) {
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    LockRuntime();
    held = true;
    while (!release) SleepWrap(1);
    UnlockRuntime();
  });
  while (!held) SleepWrap(1);
  EXPECT_TRUE(IsRuntimeLockHeldByOtherThread());
  release = true;
  holder.join();
  EXPECT_FALSE(IsRuntimeLockHeldByOtherThread());
}

TEST_F(RuntimeLockTest, CanBeDestroyedAndCreatedAgain) {
  LockRuntime();
  UnlockRuntime();
  // A second destroy of an already destroyed lock also returns 0.
  EXPECT_EQ(0, DestroyRuntimeLock());
  EXPECT_EQ(0, DestroyRuntimeLock());
  // After destruction LockRuntime still succeeds and starts a fresh count at 1.
  EXPECT_EQ(0, LockRuntime());
  EXPECT_EQ(1, GetRuntimeLockRecursion());
  EXPECT_EQ(0, UnlockRuntime());
}

}  // namespace
