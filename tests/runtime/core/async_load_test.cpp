/*
 * Tests the asynchronous loader, which runs packed tasks on worker threads and lets those workers
 * reach the main thread only through posted calls. A task is a parameter buffer filled with the
 * Write/Read task helpers and queued to the workers. The tests check that tasks run in queue-time
 * order, that concurrency is capped by the processor count, and that posted calls are served by
 * the main thread. Each fixture test makes the current thread the main thread and starts workers;
 * teardown ends them and checks that no allocation block leaked. Handle tests add a handle manager
 * whose handles read as loading while their task is pending.
 */
#include "runtime/core/async_load.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every wait in these tests gives up after this long, so a fault fails the
// test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(10);

// GateTask spins until this is set, keeping a worker busy so later tasks stay queued; TearDown
// sets it so a gated worker can return.
std::atomic<bool> gGateOpen{false};
// Set once GateTask runs, so a test knows the only worker is occupied before it queues more.
std::atomic<bool> gGateStarted{false};
std::mutex gOrderLock;
// Names appended by RecordTask in the order the tasks ran; workers write it, so it is guarded by
// gOrderLock.
std::vector<std::string> gOrder;

// Reads back the one pointer MakeTask packed at offset 0; the local offset makes every call start
// at the beginning.
void* ContextOf(const ASYNCLOADDATA* task) {
  int offset = 0;
  return ReadTaskPointer(task, &offset);
}

// Packs in two passes: with a null task WriteTaskPointer only adds the needed bytes to size, then
// the real task is allocated at that size and written.
ASYNCLOADDATA* MakeTask(ASYNCLOADFUNC function, const void* context) {
  int size = 0;
  WriteTaskPointer(nullptr, &size, context);
  ASYNCLOADDATA* task = AllocAsyncTask(size);
  task->Function = function;
  int offset = 0;
  WriteTaskPointer(task, &offset, context);
  return task;
}

// Gives up after kPatience so a test that fails before opening the gate still finishes.
void GateTask(ASYNCLOADDATA*) {
  gGateStarted = true;
  auto giveUp = Clock::now() + kPatience;
  while (!gGateOpen && Clock::now() < giveUp) SleepWrap(1);
}

void RecordTask(ASYNCLOADDATA* task) {
  std::lock_guard<std::mutex> guard(gOrderLock);
  gOrder.push_back(static_cast<const char*>(ContextOf(task)));
}

class AsyncLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadPlatformFunctions();  // the millisecond clock that orders the tasks
    gGateOpen = false;
    gGateStarted = false;
    gOrder.clear();
    // Snapshot taken before the loader starts, so TearDown can prove every task block made during
    // the test was freed.
    blocksBefore_ = MemLiveBlockCount();
    // The id given here marks the calling thread as the one whose RunMainThreadCalls serves posted
    // calls; from a worker it returns -1.
    ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
  }
  void TearDown() override {
    // Opening the gate first lets a worker stuck in GateTask return, so EndAsyncWorkers does not
    // sit out the full patience.
    gGateOpen = true;
    EndAsyncWorkers();
    TermAsyncLoad();
    EXPECT_EQ(MemLiveBlockCount(), blocksBefore_);
  }
  void Start(int logicalProcessors) { ASSERT_EQ(StartAsyncWorkers(logicalProcessors), 0); }
  // Serves main-thread calls, as the pump does, until no task is left.
  static bool Drain() {
    auto giveUp = Clock::now() + kPatience;
    while (GetAsyncTaskCount() > 0) {
      if (Clock::now() > giveUp) return false;
      // Tasks that post to the main thread wait until served, so without this the task count would
      // never reach zero.
      RunMainThreadCalls();
      SleepWrap(1);
    }
    return true;
  }
  // Returns the flag's last value, so a timeout reads as false.
  static bool WaitFor(const std::atomic<bool>& flag) {
    auto giveUp = Clock::now() + kPatience;
    while (!flag && Clock::now() < giveUp) SleepWrap(1);
    return flag;
  }

  int64_t blocksBefore_ = 0;
};

TEST_F(AsyncLoadTest, OldestTaskRunsFirstAndSameMillisecondTakesTheHigherSlot) {
  // The gate task then holds the single worker, and every task queued after it waits in the queue.
  Start(1);  // one processor: one worker runs at a time
  ASSERT_EQ(QueueAsyncTask(MakeTask(GateTask, nullptr)), 0);
  ASSERT_TRUE(WaitFor(gGateStarted));
  for (const char* name : {"first", "second", "third"}) {
    ASSERT_EQ(QueueAsyncTask(MakeTask(RecordTask, name)), 0);
    // Sleeping 3 ms gives each of these tasks a distinct QueueTime, so their order tests ordering
    // by time.
    SleepWrap(3);
  }
  // Two tasks queued within one millisecond.
  for (;;) {
    // Retries until both tasks are stamped in one millisecond, proven by equal QueueTime and an
    // unchanged clock; a failed attempt cancels both and tries again.
    int before = GetNowCount();
    ASYNCLOADDATA* low = MakeTask(RecordTask, "same-low");
    ASYNCLOADDATA* high = MakeTask(RecordTask, "same-high");
    ASSERT_EQ(QueueAsyncTask(low), 0);
    ASSERT_EQ(QueueAsyncTask(high), 0);
    if (low->QueueTime == high->QueueTime && GetNowCount() == before) {
      // With equal times the later-queued task holds the higher Index, and the expected order
      // shows that one runs first.
      EXPECT_GT(high->Index, low->Index);
      break;
    }
    ASSERT_EQ(CancelAsyncTask(high->Index, 1), kCancelResultRemoved);
    ASSERT_EQ(CancelAsyncTask(low->Index, 1), kCancelResultRemoved);
  }
  // Six counts the running gate task, the three timed tasks and the pair.
  EXPECT_EQ(GetAsyncTaskCount(), 6);
  gGateOpen = true;
  ASSERT_TRUE(Drain());
  EXPECT_EQ(gOrder, (std::vector<std::string>{"first", "second", "third", "same-high", "same-low"}));
}

std::atomic<int> gRunning{0};
std::atomic<int> gMostRunning{0};
std::atomic<int> gFinished{0};

void CountingTask(ASYNCLOADDATA*) {
  // Raises gMostRunning to this task's count; on failure compare_exchange_weak reloads most, and
  // the loop stops once most is at least now or the exchange succeeds.
  int now = ++gRunning;
  int most = gMostRunning;
  while (now > most && !gMostRunning.compare_exchange_weak(most, now)) {
  }
  // Hold the place until two have met, so the limit is really reached.
  auto giveUp = Clock::now() + kPatience;
  while (gMostRunning < 2 && Clock::now() < giveUp) SleepWrap(1);
  SleepWrap(5);
  --gRunning;
  ++gFinished;
}

// Three processors allow two workers at once: the peak must reach 2, and never exceed it.
TEST_F(AsyncLoadTest, NoMoreThanProcessorsLessOneRunAtOnce) {
  gRunning = 0;
  gMostRunning = 0;
  gFinished = 0;
  Start(3);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(QueueAsyncTask(MakeTask(CountingTask, nullptr)), 0);
  ASSERT_TRUE(Drain());
  EXPECT_EQ(gFinished, 8);
  EXPECT_EQ(gMostRunning, 2);
}

// Shared between a worker task and the test body, hence atomics; ranOn stays 0 until the call runs
// on some thread.
struct CallProbe {
  std::atomic<DWORD> ranOn{0};
  std::atomic<int> workerResult{0};
  std::atomic<int> runFromWorker{0};
  std::atomic<bool> posted{false};
};

// Records its thread and doubles Param[1], so 21 comes back to the worker as 42 through
// PostMainThreadCall.
int AnswerOnMainThread(MAINTHREADCALL* call) {
  auto* probe = reinterpret_cast<CallProbe*>(call->Param[0]);
  probe->ranOn = GetCurrentThreadId();
  return static_cast<int>(call->Param[1]) * 2;
}

void PostingTask(ASYNCLOADDATA* task) {
  auto* probe = static_cast<CallProbe*>(ContextOf(task));
  // Calling RunMainThreadCalls from a worker must not serve anything; the result is checked to be
  // -1.
  probe->runFromWorker = RunMainThreadCalls();
  MAINTHREADCALL call = {};
  call.Function = AnswerOnMainThread;
  call.Param[0] = reinterpret_cast<uintptr_t>(probe);
  call.Param[1] = 21;
  // Set just before posting, so seeing it only means the post is about to happen.
  probe->posted = true;
  probe->workerResult = PostMainThreadCall(&call);
}

TEST_F(AsyncLoadTest, CallsPostedByAWorkerRunOnTheMainThread) {
  Start(2);
  CallProbe probe;
  ASSERT_EQ(QueueAsyncTask(MakeTask(PostingTask, &probe)), 0);
  ASSERT_TRUE(Drain());
  EXPECT_EQ(probe.ranOn, GetCurrentThreadId());
  EXPECT_EQ(probe.workerResult, 42);
  EXPECT_EQ(probe.runFromWorker, -1);  // only the main thread serves the queue
}

// Each call takes 5 ms, more than the 2 ms that one serving may use.
int SlowAnswer(MAINTHREADCALL* call) {
  SleepWrap(5);
  return AnswerOnMainThread(call);
}

void SlowPostingTask(ASYNCLOADDATA* task) {
  auto* probe = static_cast<CallProbe*>(ContextOf(task));
  MAINTHREADCALL call = {};
  call.Function = SlowAnswer;
  call.Param[0] = reinterpret_cast<uintptr_t>(probe);
  probe->posted = true;
  probe->workerResult = PostMainThreadCall(&call);
}

TEST_F(AsyncLoadTest, OneServingStopsOnceItsTimeIsUsed) {
  Start(4);  // three workers may post at once
  CallProbe probes[3];
  for (CallProbe& probe : probes) ASSERT_EQ(QueueAsyncTask(MakeTask(SlowPostingTask, &probe)), 0);
  for (CallProbe& probe : probes) ASSERT_TRUE(WaitFor(probe.posted));
  // Gives every worker time to move from setting its flag to waiting in the queue.
  SleepWrap(100);  // from setting the flag to waiting in the queue
  RunMainThreadCalls();
  int served = 0;
  for (CallProbe& probe : probes) served += probe.ranOn != 0 ? 1 : 0;
  // One call takes 5 ms, so the serving ends after it; Drain then serves the other two.
  EXPECT_EQ(served, 1);  // the first call took longer than the 2 ms budget
  ASSERT_TRUE(Drain());
}

// EndAsyncWorkers must serve calls posted by workers it is waiting for, or both sides would wait
// forever.
TEST_F(AsyncLoadTest, EndingServesWorkersThatWaitForTheMainThread) {
  Start(2);
  CallProbe probe;
  ASSERT_EQ(QueueAsyncTask(MakeTask(PostingTask, &probe)), 0);
  ASSERT_TRUE(WaitFor(probe.posted));
  EXPECT_EQ(EndAsyncWorkers(), 0);
  EXPECT_EQ(probe.workerResult, 42);
  ASYNCLOADDATA* late = MakeTask(RecordTask, "late");
  // With no workers the task is refused and still belongs to the caller, hence the FreeAsyncTask
  // below.
  EXPECT_EQ(QueueAsyncTask(late), -1);  // no workers: nothing queued
  FreeAsyncTask(late);
}

struct HandleProbe {
  HANDLEMANAGE* manager;
  int handle;
  std::atomic<bool> ran{false};
  std::atomic<bool> started{false};
  // 99 means the task never reached its own DeleteHandle.
  std::atomic<int> ownDeleteResult{99};
};

void NeverRunTask(ASYNCLOADDATA* task) { static_cast<HandleProbe*>(ContextOf(task))->ran = true; }

// A load that fails: it lowers the handle's load count and then deletes the
// handle itself, a little after it started.
void FailingLoadTask(ASYNCLOADDATA* task) {
  auto* probe = static_cast<HandleProbe*>(ContextOf(task));
  probe->started = true;
  // The pause lets the main thread call DeleteHandle while this load is still running.
  SleepWrap(30);
  DecHandleLoadCount(probe->manager, probe->handle);
  probe->ownDeleteResult = DeleteHandle(probe->manager, probe->handle);
  probe->ran = true;
}

class AsyncHandleTest : public AsyncLoadTest {
 protected:
  void SetUp() override {
    AsyncLoadTest::SetUp();
    manager_ = HANDLEMANAGE{};
    ASSERT_EQ(InitHandleManager(&manager_, kHandleKindGraphic, sizeof(HANDLEINFO), 16, nullptr, nullptr, "test"), 0);
  }
  void TearDown() override {
    // The manager is ended before the loader, which TearDown of the base then ends.
    TermHandleManager(&manager_);
    AsyncLoadTest::TearDown();
  }
  HANDLEMANAGE manager_;
};

// The handle's task waits behind the gate; deleting the handle drops that task from the queue, so
// the count falls from 2 to 1 and the task never runs.
TEST_F(AsyncHandleTest, AHandleDeletedWhileItsTaskWaitsLosesTheTask) {
  Start(1);
  ASSERT_EQ(QueueAsyncTask(MakeTask(GateTask, nullptr)), 0);
  ASSERT_TRUE(WaitFor(gGateStarted));
  HandleProbe probe;
  probe.manager = &manager_;
  probe.handle = NewHandle(&manager_, -1);
  ASYNCLOADDATA* task = MakeTask(NeverRunTask, &probe);
  ASSERT_EQ(QueueHandleAsyncTask(&manager_, probe.handle, task), 0);
  EXPECT_EQ(GetHandleInfo(&manager_, probe.handle), nullptr);  // loading
  EXPECT_EQ(GetAsyncTaskCount(), 2);
  EXPECT_EQ(DeleteHandle(&manager_, probe.handle), 0);
  EXPECT_EQ(GetAsyncTaskCount(), 1);
  gGateOpen = true;
  ASSERT_TRUE(Drain());
  EXPECT_FALSE(probe.ran);
}

// Both the task and the main thread delete the same handle; either may win, so only that the
// task's delete ran is checked, not its result.
TEST_F(AsyncHandleTest, AFailingTaskMayDeleteItsHandleWhileTheMainThreadDeletesIt) {
  Start(2);
  HandleProbe probe;
  probe.manager = &manager_;
  probe.handle = NewHandle(&manager_, -1);
  ASSERT_EQ(QueueHandleAsyncTask(&manager_, probe.handle, MakeTask(FailingLoadTask, &probe)), 0);
  ASSERT_TRUE(WaitFor(probe.started));
  // Waits for the running load; whichever side deletes it, neither touches
  // the freed record.
  EXPECT_EQ(DeleteHandle(&manager_, probe.handle), 0);
  ASSERT_TRUE(Drain());
  EXPECT_TRUE(probe.ran);
  EXPECT_NE(probe.ownDeleteResult, 99);
  EXPECT_EQ(GetHandleInfoLoading(&manager_, probe.handle), nullptr);
  EXPECT_EQ(manager_.count, 0);
}

TEST_F(AsyncHandleTest, AnInvalidHandleQueuesNothing) {
  Start(2);
  HandleProbe probe;
  ASYNCLOADDATA* task = MakeTask(NeverRunTask, &probe);
  // This handle was never issued, so nothing is queued and the caller keeps the task.
  EXPECT_EQ(QueueHandleAsyncTask(&manager_, kHandleKindGraphic | 5, task), -1);
  EXPECT_EQ(GetAsyncTaskCount(), 0);
  FreeAsyncTask(task);
  ASSERT_TRUE(Drain());
  EXPECT_FALSE(probe.ran);
}

TEST_F(AsyncLoadTest, QueuedTasksLeftAtTheEndAreFreed) {
  Start(1);
  ASSERT_EQ(QueueAsyncTask(MakeTask(GateTask, nullptr)), 0);
  ASSERT_TRUE(WaitFor(gGateStarted));
  ASSERT_EQ(QueueAsyncTask(MakeTask(RecordTask, "never")), 0);
  gGateOpen = true;
  // Whether the worker takes the waiting task before ending or not, TermAsyncLoad must free it.
  EndAsyncWorkers();  // ends before the waiting task is taken, or after it
  // TearDown's TermAsyncLoad frees whatever is left; the block count shows it.
}

TEST(TaskPacking, PacksTwiceAndReadsBack) {
  const char block[] = {1, 2, 3};
  int x = 0;
  auto pack = [&](ASYNCLOADDATA* task, int* offset) {
    EXPECT_EQ(WriteTaskInt(task, offset, -7), 0);
    EXPECT_EQ(WriteTaskString(task, offset, "path\\file"), 0);
    EXPECT_EQ(WriteTaskString(task, offset, nullptr), 0);
    EXPECT_EQ(WriteTaskBlock(task, offset, block, 3), 0);
    EXPECT_EQ(WriteTaskInt64(task, offset, -(int64_t{1} << 40)), 0);
    EXPECT_EQ(WriteTaskPointer(task, offset, &x), 0);
  };
  int size = 0;
  pack(nullptr, &size);
  // An int takes 4 bytes, a string a 2-byte length plus its text and terminator (10), a null
  // string only its length, a block its length plus 3, then 8, then a pointer.
  EXPECT_EQ(size, 4 + (2 + 10) + 2 + (2 + 3) + 8 + static_cast<int>(sizeof(void*)));
  ASYNCLOADDATA* task = AllocAsyncTask(size);
  ASSERT_NE(task, nullptr);
  int offset = 0;
  pack(task, &offset);
  EXPECT_EQ(offset, size);
  // The stored length counts its own two bytes, little-endian.
  EXPECT_EQ(TaskParams(task)[4], 12);
  EXPECT_EQ(TaskParams(task)[5], 0);
  offset = 0;
  EXPECT_EQ(ReadTaskInt(task, &offset), -7);
  EXPECT_STREQ(ReadTaskString(task, &offset), "path\\file");
  // A null string reads back as nullptr, not as an empty string.
  EXPECT_EQ(ReadTaskString(task, &offset), nullptr);
  EXPECT_EQ(std::memcmp(ReadTaskBlock(task, &offset), block, 3), 0);
  EXPECT_EQ(ReadTaskInt64(task, &offset), -(int64_t{1} << 40));
  EXPECT_EQ(ReadTaskPointer(task, &offset), &x);
  EXPECT_EQ(offset, size);
  FreeAsyncTask(task);

  // A string of exactly kMaxTaskBlockBytes characters exceeds the limit once its terminator
  // counts; a block of exactly the limit is accepted.
  std::string tooLong(kMaxTaskBlockBytes, 'a');  // with its terminator one byte over
  int tooLongSize = 0;
  EXPECT_EQ(WriteTaskString(nullptr, &tooLongSize, tooLong.c_str()), -1);
  EXPECT_EQ(WriteTaskBlock(nullptr, &tooLongSize, tooLong.c_str(), kMaxTaskBlockBytes + 1), -1);
  EXPECT_EQ(WriteTaskBlock(nullptr, &tooLongSize, tooLong.c_str(), kMaxTaskBlockBytes), 0);
  // A negative size allocates nothing.
  EXPECT_EQ(AllocAsyncTask(-1), nullptr);
}

TEST(AsyncLoadDefault, AnyNonZeroFlagReadsAsOne) {
  // Any non-zero value is stored as 1.
  SetAsyncLoadDefault(5);
  EXPECT_EQ(GetAsyncLoadDefault(), 1);
  SetAsyncLoadDefault(0);
  EXPECT_EQ(GetAsyncLoadDefault(), 0);
}

}  // namespace
