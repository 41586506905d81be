#include "runtime/core/async_load.h"

#include <atomic>

#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"

namespace {

// Workers start after this pause, so that their threads have reached their
// first suspension before the first task arrives.
constexpr DWORD kWorkerStartPauseMs = 16;
constexpr int kTaskLengthPrefixBytes = 2;
constexpr int kMillisecondMask = 0x7FFFFFFF;

struct ASYNCLOADTHREAD {
  THREADDATA Thread;
  int Ended;
  int Processing;
  int WaitingMainThread;
  int Suspended;
  int SuspendTime;
  ASYNCLOADDATA* Task;
};

struct AsyncLoadState {
  int initialised = 0;
  int workersStarted = 0;
  DWORD mainThreadId = 0;
  CRITICAL_SECTION lock;
  int runningLimit = 1;
  int runningCount = 0;
  std::atomic<int> ending{0};
  MAINTHREADCALL* calls[kMainThreadCallQueueSize] = {};
  int callCount = 0;
  ASYNCLOADDATA* tasks[kMaxAsyncTasks] = {};
  int pendingCount = 0;
  int waitingCount = 0;  // queued tasks that no worker has taken yet
  int endIndex = 0;      // one past the highest occupied slot
  int asyncDefault = 0;
  ASYNCLOADTHREAD workers[kAsyncWorkerCount] = {};
};

AsyncLoadState gAsync;

class AsyncLock {
 public:
  AsyncLock() { EnterCriticalSectionWrap(&gAsync.lock); }
  ~AsyncLock() { LeaveCriticalSectionWrap(&gAsync.lock); }
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;
};

int Now() { return GetNowCount(); }

// Milliseconds since a time of the 31-bit clock, across its wrap.
int AgeOf(int time, int now) { return (now - time) & kMillisecondMask; }

// Resumes at most one worker, keeping the running count within the limit
// (plus the extra place of a worker that is about to stop). A worker that
// has posted a call which the main thread has served goes first, oldest task
// first; then the worker idle longest, but only when a task waits for one
// (or the workers are ending): an idle worker woken with nothing to take
// would only wake the next, round and round while every task is taken.
// Lock held.
void WakeAsyncWorkerLocked(int extra) {
  if (gAsync.runningCount >= gAsync.runningLimit + extra) return;
  for (;;) {
    int now = Now();
    int chosen = -1;
    int chosenAge = -1;
    for (int i = 0; i < kAsyncWorkerCount; ++i) {
      ASYNCLOADTHREAD& w = gAsync.workers[i];
      if (!IsThreadDataValid(&w.Thread) || w.Ended || !w.Suspended || !w.Processing || w.WaitingMainThread) continue;
      int age = AgeOf(w.Task->QueueTime, now);
      if (age > chosenAge) chosen = i, chosenAge = age;
    }
    if (chosen < 0 && (gAsync.waitingCount > 0 || gAsync.ending.load())) {
      for (int i = 0; i < kAsyncWorkerCount; ++i) {
        ASYNCLOADTHREAD& w = gAsync.workers[i];
        if (!IsThreadDataValid(&w.Thread) || w.Ended || !w.Suspended || w.WaitingMainThread) continue;
        int age = AgeOf(w.SuspendTime, now);
        if (age > chosenAge) chosen = i, chosenAge = age;
      }
    }
    if (chosen < 0) return;
    ASYNCLOADTHREAD& w = gAsync.workers[chosen];
    if (ResumeThreadData(&w.Thread) == 1) {
      w.Suspended = 0;
      ++gAsync.runningCount;
      return;
    }
    // The worker has flagged itself suspended but not yet stopped; it does
    // so without the lock, so it gets there.
    SleepWrap(0);
  }
}

// The oldest task that no worker has taken; among tasks queued in the same
// millisecond the one in the highest slot. Lock held.
ASYNCLOADDATA* ChooseTaskLocked() {
  int now = Now();
  ASYNCLOADDATA* chosen = nullptr;
  int chosenAge = -1;
  for (int slot = 0; slot < gAsync.endIndex; ++slot) {
    ASYNCLOADDATA* task = gAsync.tasks[slot];
    if (task == nullptr || task->Running) continue;
    int age = AgeOf(task->QueueTime, now);
    if (age >= chosenAge) chosen = task, chosenAge = age;
  }
  return chosen;
}

int CancelAsyncTaskLocked(int taskIndex, int onlyIfNotRunning) {
  if (taskIndex < 0 || taskIndex >= kMaxAsyncTasks || gAsync.tasks[taskIndex] == nullptr) {
    return kCancelResultNotFound;
  }
  ASYNCLOADDATA* task = gAsync.tasks[taskIndex];
  if (task->Running && onlyIfNotRunning) return kCancelResultRunning;
  --gAsync.pendingCount;
  if (!task->Running) --gAsync.waitingCount;
  gAsync.tasks[taskIndex] = nullptr;
  if (taskIndex == gAsync.endIndex - 1) {
    while (gAsync.endIndex > 0 && gAsync.tasks[gAsync.endIndex - 1] == nullptr) --gAsync.endIndex;
  }
  MemFree(task);
  return kCancelResultRemoved;
}

// Lock held; suspends nothing, only books the worker as stopped.
void MarkSuspendedLocked(ASYNCLOADTHREAD& w) {
  w.Suspended = 1;
  w.SuspendTime = Now();
  --gAsync.runningCount;
}

void AsyncWorkerMain(THREADDATA*, void* parameter) {
  ASYNCLOADTHREAD& w = *static_cast<ASYNCLOADTHREAD*>(parameter);
  while (!gAsync.ending.load()) {
    EnterCriticalSectionWrap(&gAsync.lock);
    ASYNCLOADDATA* task = ChooseTaskLocked();
    if (task != nullptr) {
      task->Running = 1;
      --gAsync.waitingCount;
      w.Processing = 1;
      w.Task = task;
      LeaveCriticalSectionWrap(&gAsync.lock);
      task->Function(task);
      EnterCriticalSectionWrap(&gAsync.lock);
      CancelAsyncTaskLocked(task->Index, 0);
      w.Processing = 0;
      w.Task = nullptr;
      LeaveCriticalSectionWrap(&gAsync.lock);
      continue;
    }
    // Every task is taken: give this place to a worker that waits for one.
    // Finding nothing and booking the suspension happen under one lock, so
    // a task queued meanwhile sees this worker as stopped and resumes it.
    if (gAsync.endIndex != 0) WakeAsyncWorkerLocked(1);
    MarkSuspendedLocked(w);
    LeaveCriticalSectionWrap(&gAsync.lock);
    SuspendSelf();
  }
  AsyncLock lock;
  w.Ended = 1;
  --gAsync.runningCount;
}

int FindWorkerLocked(DWORD threadId) {
  for (int i = 0; i < kAsyncWorkerCount; ++i) {
    if (IsThreadDataValid(&gAsync.workers[i].Thread) && GetThreadDataId(&gAsync.workers[i].Thread) == threadId) {
      return i;
    }
  }
  return -1;
}

bool WorkerEnded(int index) {
  AsyncLock lock;
  return gAsync.workers[index].Ended != 0;
}

void StoreBytes(ASYNCLOADDATA* task, int offset, const void* data, int size) {
  if (task != nullptr) MemCopy(TaskParams(task) + offset, data, static_cast<size_t>(size));
}

int StoreLengthPrefixed(ASYNCLOADDATA* task, int* offset, const void* data, int size) {
  uint16_t stored = static_cast<uint16_t>(size + kTaskLengthPrefixBytes);
  unsigned char prefix[kTaskLengthPrefixBytes] = {static_cast<unsigned char>(stored & 0xFF),
                                                  static_cast<unsigned char>(stored >> 8)};
  StoreBytes(task, *offset, prefix, kTaskLengthPrefixBytes);
  if (size > 0) StoreBytes(task, *offset + kTaskLengthPrefixBytes, data, size);
  *offset += stored;
  return 0;
}

// The data after a length prefix, advancing past it; null when it holds none.
const unsigned char* LoadLengthPrefixed(const ASYNCLOADDATA* task, int* offset) {
  const unsigned char* at = TaskParams(task) + *offset;
  int stored = at[0] | (at[1] << 8);
  *offset += stored;
  return stored == kTaskLengthPrefixBytes ? nullptr : at + kTaskLengthPrefixBytes;
}

uint64_t LoadLittleEndian(const ASYNCLOADDATA* task, int* offset, int bytes) {
  const unsigned char* at = TaskParams(task) + *offset;
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  *offset += bytes;
  return value;
}

void StoreLittleEndian(ASYNCLOADDATA* task, int* offset, uint64_t value, int bytes) {
  unsigned char out[sizeof(uint64_t)];
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
  StoreBytes(task, *offset, out, bytes);
  *offset += bytes;
}

}  // namespace

int InitAsyncLoad(DWORD mainThreadId) {
  if (gAsync.initialised) return -1;
  gAsync.mainThreadId = mainThreadId;
  InitCriticalSectionWrap(&gAsync.lock);
  gAsync.ending.store(0);
  gAsync.initialised = 1;
  return 0;
}

int StartAsyncWorkers(int logicalProcessors) {
  if (!gAsync.initialised) return -1;
  if (gAsync.workersStarted) return 0;
  {
    AsyncLock lock;
    gAsync.runningLimit = logicalProcessors - 1 > 1 ? logicalProcessors - 1 : 1;
    gAsync.runningCount = 0;
    gAsync.ending.store(0);
    gAsync.workersStarted = 1;
    for (ASYNCLOADTHREAD& w : gAsync.workers) {
      MemFill(&w, 0, sizeof(w));
      // The thread suspends itself before it runs anything, so booking it
      // as suspended after its creation is safe.
      if (CreateThreadData(&w.Thread, AsyncWorkerMain, &w) != 0) return -1;
      SetThreadPriorityLevel(&w.Thread, kThreadPriorityLowest);
      w.Suspended = 1;
      w.SuspendTime = Now();
    }
  }
  SleepWrap(kWorkerStartPauseMs);
  return 0;
}

int EndAsyncWorkers() {
  if (!gAsync.initialised || !gAsync.workersStarted) return 0;
  gAsync.ending.store(1);
  // Only the main thread can serve the calls that workers may be waiting
  // for; a fatal stop on another thread ends the process without waiting.
  if (GetCurrentThreadId() != gAsync.mainThreadId) return 0;
  for (int i = 0; i < kAsyncWorkerCount; ++i) {
    ASYNCLOADTHREAD& w = gAsync.workers[i];
    if (!IsThreadDataValid(&w.Thread)) continue;
    while (!WorkerEnded(i)) {
      RunMainThreadCalls();
      {
        AsyncLock lock;
        if (gAsync.runningCount == 0) WakeAsyncWorkerLocked(0);
      }
      SleepWrap(1);
    }
    WaitForSingleObject(w.Thread.thread, INFINITE);
    CloseThreadData(&w.Thread);
  }
  gAsync.workersStarted = 0;
  return 0;
}

int TermAsyncLoad() {
  if (!gAsync.initialised) return -1;
  {
    AsyncLock lock;
    for (int slot = 0; slot < gAsync.endIndex; ++slot) {
      if (gAsync.tasks[slot] != nullptr) CancelAsyncTaskLocked(slot, 0);
    }
    gAsync.callCount = 0;
  }
  DeleteCriticalSectionWrap(&gAsync.lock);
  gAsync.initialised = 0;
  gAsync.mainThreadId = 0;
  return 0;
}

ASYNCLOADDATA* AllocAsyncTask(int paramBytes) {
  if (paramBytes < 0) return nullptr;
  int size = static_cast<int>(sizeof(ASYNCLOADDATA)) + paramBytes;
  ASYNCLOADDATA* task = static_cast<ASYNCLOADDATA*>(MemAlloc(static_cast<size_t>(size)));
  if (task == nullptr) {
    ErrorLogFmtAdd(SJIS("非同期読み込みデータを格納するメモリ領域 %dByte の確保に失敗しました"), size);
    return nullptr;
  }
  MemFill(task, 0, sizeof(*task));
  return task;
}

void FreeAsyncTask(ASYNCLOADDATA* task) {
  if (task != nullptr) MemFree(task);
}

unsigned char* TaskParams(ASYNCLOADDATA* task) { return reinterpret_cast<unsigned char*>(task + 1); }

const unsigned char* TaskParams(const ASYNCLOADDATA* task) {
  return reinterpret_cast<const unsigned char*>(task + 1);
}

int QueueAsyncTask(ASYNCLOADDATA* task) {
  if (!gAsync.initialised) return -1;
  AsyncLock lock;
  if (!gAsync.workersStarted || gAsync.ending.load()) return -1;
  if (gAsync.pendingCount >= kMaxAsyncTasks) {
    ErrorExit(SJIS("非同期読み込みデータの数が許容量を越えました終了します"));
  }
  int slot = gAsync.endIndex;
  if (slot == kMaxAsyncTasks) {
    slot = 0;
    while (gAsync.tasks[slot] != nullptr) ++slot;
  }
  task->Index = slot;
  task->Running = 0;
  task->QueueTime = Now();
  if (slot == gAsync.endIndex) ++gAsync.endIndex;
  gAsync.tasks[slot] = task;
  ++gAsync.pendingCount;
  ++gAsync.waitingCount;
  WakeAsyncWorkerLocked(0);
  return 0;
}

int QueueHandleAsyncTask(HANDLEMANAGE* manager, int handle, ASYNCLOADDATA* task) {
  if (!gAsync.initialised) return -1;
  // The lock keeps every worker from taking the task until the handle
  // counts as loading.
  AsyncLock lock;
  if (QueueAsyncTask(task) != 0) return -1;
  if (IncHandleLoadCount(manager, handle, task->Index) != 0) {
    // Still under the lock, so no worker has taken it; the caller frees it.
    gAsync.tasks[task->Index] = nullptr;
    --gAsync.pendingCount;
    --gAsync.waitingCount;
    while (gAsync.endIndex > 0 && gAsync.tasks[gAsync.endIndex - 1] == nullptr) --gAsync.endIndex;
    return -1;
  }
  return 0;
}

int CancelAsyncTask(int taskIndex, int onlyIfNotRunning) {
  if (!gAsync.initialised) return kCancelResultNotFound;
  AsyncLock lock;
  return CancelAsyncTaskLocked(taskIndex, onlyIfNotRunning);
}

int GetAsyncTaskCount() {
  if (!gAsync.initialised) return 0;
  AsyncLock lock;
  return gAsync.pendingCount;
}

int PostMainThreadCall(MAINTHREADCALL* call) {
  if (!gAsync.initialised) ErrorExit(SJIS("非同期読み込みスレッド以外からメインスレッドへの処理依頼が行われました"));
  EnterCriticalSectionWrap(&gAsync.lock);
  int index = FindWorkerLocked(GetCurrentThreadId());
  if (index < 0) {
    LeaveCriticalSectionWrap(&gAsync.lock);
    ErrorExit(SJIS("非同期読み込みスレッド以外からメインスレッドへの処理依頼が行われました"));
  }
  if (gAsync.callCount >= kMainThreadCallQueueSize) {
    LeaveCriticalSectionWrap(&gAsync.lock);
    ErrorExit(SJIS("非同期読み込みスレッドからメインスレッドへの処理依頼数が許容量を越えました終了します"));
  }
  ASYNCLOADTHREAD& w = gAsync.workers[index];
  call->ThreadIndex = index;
  call->Result = 0;
  gAsync.calls[gAsync.callCount++] = call;
  w.WaitingMainThread = 1;
  WakeAsyncWorkerLocked(1);  // this worker is about to stop
  MarkSuspendedLocked(w);
  LeaveCriticalSectionWrap(&gAsync.lock);
  SuspendSelf();
  return call->Result;
}

int RunMainThreadCalls() {
  if (!gAsync.initialised || GetCurrentThreadId() != gAsync.mainThreadId) return -1;
  int start = Now();
  for (;;) {
    MAINTHREADCALL* call = nullptr;
    {
      AsyncLock lock;
      if (gAsync.callCount == 0 || AgeOf(start, Now()) > kMainThreadCallBudgetMs) break;
      // Taken out before it runs, so a call that serves the queue itself
      // (a handle deletion waiting for a load) cannot run it twice.
      call = gAsync.calls[0];
      --gAsync.callCount;
      MemMove(&gAsync.calls[0], &gAsync.calls[1], sizeof(gAsync.calls[0]) * static_cast<size_t>(gAsync.callCount));
    }
    int result = call->Function(call);
    AsyncLock lock;
    call->Result = result;
    gAsync.workers[call->ThreadIndex].WaitingMainThread = 0;
    WakeAsyncWorkerLocked(0);
  }
  AsyncLock lock;
  if (gAsync.pendingCount > 0) {
    int target = gAsync.runningLimit - 1 > 1 ? gAsync.runningLimit - 1 : 1;
    if (target > gAsync.pendingCount) target = gAsync.pendingCount;
    for (int missing = target - gAsync.runningCount; missing > 0; --missing) WakeAsyncWorkerLocked(0);
  }
  return 0;
}

int GetAsyncWorkerIndex() {
  if (!gAsync.initialised) return -1;
  AsyncLock lock;
  return FindWorkerLocked(GetCurrentThreadId());
}

int SetAsyncLoadDefault(int flag) {
  gAsync.asyncDefault = flag;
  return 0;
}

int GetAsyncLoadDefault() { return gAsync.asyncDefault != 0 ? 1 : 0; }

int WriteTaskInt(ASYNCLOADDATA* task, int* offset, int value) {
  StoreLittleEndian(task, offset, static_cast<uint32_t>(value), sizeof(int32_t));
  return 0;
}

int WriteTaskInt64(ASYNCLOADDATA* task, int* offset, int64_t value) {
  StoreLittleEndian(task, offset, static_cast<uint64_t>(value), sizeof(int64_t));
  return 0;
}

int WriteTaskPointer(ASYNCLOADDATA* task, int* offset, const void* pointer) {
  StoreLittleEndian(task, offset, reinterpret_cast<uintptr_t>(pointer), sizeof(uintptr_t));
  return 0;
}

int WriteTaskBlock(ASYNCLOADDATA* task, int* offset, const void* data, int size) {
  if (size < 0 || size > kMaxTaskBlockBytes) return -1;
  return StoreLengthPrefixed(task, offset, data, size);
}

int WriteTaskString(ASYNCLOADDATA* task, int* offset, const char* text) {
  if (text == nullptr) return StoreLengthPrefixed(task, offset, nullptr, 0);
  int size = StrLen(text) + 1;
  if (size > kMaxTaskBlockBytes) return -1;
  return StoreLengthPrefixed(task, offset, text, size);
}

int ReadTaskInt(const ASYNCLOADDATA* task, int* offset) {
  return static_cast<int>(static_cast<uint32_t>(LoadLittleEndian(task, offset, sizeof(int32_t))));
}

int64_t ReadTaskInt64(const ASYNCLOADDATA* task, int* offset) {
  return static_cast<int64_t>(LoadLittleEndian(task, offset, sizeof(int64_t)));
}

void* ReadTaskPointer(const ASYNCLOADDATA* task, int* offset) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(LoadLittleEndian(task, offset, sizeof(uintptr_t))));
}

const void* ReadTaskBlock(const ASYNCLOADDATA* task, int* offset) { return LoadLengthPrefixed(task, offset); }

const char* ReadTaskString(const ASYNCLOADDATA* task, int* offset) {
  return reinterpret_cast<const char*>(LoadLengthPrefixed(task, offset));
}
