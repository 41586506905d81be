/*
 * Each item is copied by value into its own task block, so the task does not depend on the loop's
 * stack copy. The shared Batch counts the items still out: the count rises before each item is
 * queued and each task lowers it under the mutex. The caller then serves main-thread calls between
 * short waits until the count reaches zero.
 */
#include "runtime/core/async_batch.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "runtime/core/async_load.h"

namespace {

// How long the waiting thread sleeps between looks at the main-thread calls.
constexpr auto kBatchPoll = std::chrono::milliseconds(1);

struct Batch {
  std::mutex mutex;
  std::condition_variable done;
  int remaining = 0;
};

// One item of a batch; its task carries a copy.
struct BatchItem {
  void (*run)(void* context, int index);
  void* context;
  int index;
  Batch* batch;
};

// Copies the item out with memcpy because the block's bytes follow a two-byte prefix and need not
// be aligned for a BatchItem. The batch lives on the waiter's stack, so the decrement and the wake
// stay under its mutex.
void RunBatchTask(ASYNCLOADDATA* task) {
  int offset = 0;
  BatchItem item;
  std::memcpy(&item, ReadTaskBlock(task, &offset), sizeof(item));
  item.run(item.context, item.index);
  std::lock_guard<std::mutex> lock(item.batch->mutex);
  if (--item.batch->remaining == 0) item.batch->done.notify_all();
}

// Queues the item's task; false when no worker will run it.
bool QueueItem(const BatchItem& item) {
  int size = 0;
  // The sizing pass with a null task sets size to sizeof(item) plus the two-byte length prefix.
  if (WriteTaskBlock(nullptr, &size, &item, static_cast<int>(sizeof(item))) != 0) return false;
  ASYNCLOADDATA* task = AllocAsyncTask(size);
  if (task == nullptr) return false;
  task->Function = RunBatchTask;
  int offset = 0;
  WriteTaskBlock(task, &offset, &item, static_cast<int>(sizeof(item)));
  // A refused task was never queued, so it is freed here and the caller runs the item itself.
  if (QueueAsyncTask(task) != 0) {
    FreeAsyncTask(task);
    return false;
  }
  return true;
}

}  // namespace

void RunAsyncBatch(int count, const int* order, void (*run)(void* context, int index), void* context) {
  Batch batch;
  const bool onWorker = GetAsyncWorkerIndex() >= 0;
  for (int k = 0; k < count; ++k) {
    const BatchItem item = {run, context, order != nullptr ? order[k] : k, &batch};
    if (!onWorker) {
      {
        std::lock_guard<std::mutex> lock(batch.mutex);
        ++batch.remaining;
      }
      if (QueueItem(item)) continue;
      std::lock_guard<std::mutex> lock(batch.mutex);
      --batch.remaining;
    }
    run(context, item.index);
  }
  // The lock is dropped while main-thread calls run, so finishing tasks can lower the count
  // meanwhile; the timed wait bounds how long a newly posted call sits unserved.
  std::unique_lock<std::mutex> lock(batch.mutex);
  while (batch.remaining > 0) {
    lock.unlock();
    RunMainThreadCalls();
    lock.lock();
    batch.done.wait_for(lock, kBatchPoll, [&] { return batch.remaining == 0; });
  }
}
