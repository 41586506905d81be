// Asynchronous loading: 32 worker threads run queued loading tasks, oldest
// first, with at most (logical processors - 1, at least 1) of them running
// at once; work that must happen on the main thread (every Direct3D call) is
// posted by a worker to the main-thread call queue, which the message pump
// serves, and the worker waits suspended for the result.
//
// A loader that loads asynchronously makes its handle at once, packs its
// arguments into a task (packed twice: first without a task to learn the
// size, then into it), queues it with QueueHandleAsyncTask and returns the
// handle, which counts as loading until the task has run. The task function
// unpacks, runs the loader's core with its from-task flag, stores a result
// in the handle's last-result field, lowers the handle's load count and,
// when the load failed, deletes the handle itself (after lowering the count,
// never before: DeleteHandle waits for a handle whose load is pending).
//
// Owns: the task table (32,768 tasks), the workers, the call queue (one call
// per worker) and the asynchronous-load default. Limits: a packed block or
// string holds at most 65,533 bytes; a full task table or call queue, and a
// main-thread call from a thread that is not a worker, are fatal stops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/wintypes.h"
#include "runtime/core/handle_manager.h"

constexpr int kAsyncWorkerCount = 32;
constexpr int kMaxAsyncTasks = 32768;
constexpr int kMainThreadCallQueueSize = kAsyncWorkerCount;
// About this long is spent on queued calls per pump pass (milliseconds).
constexpr int kMainThreadCallBudgetMs = 2;
// Pointer-wide argument words that a main-thread call carries.
constexpr int kMainThreadCallParams = 16;
// The longest block or string a task can carry.
constexpr int kMaxTaskBlockBytes = 65533;

constexpr int kCancelResultRemoved = 0;
constexpr int kCancelResultNotFound = -1;
constexpr int kCancelResultRunning = -2;

struct ASYNCLOADDATA;
using ASYNCLOADFUNC = void (*)(ASYNCLOADDATA* task);

// One queued loading task: one allocation, the packed parameters directly
// after these fields (TaskParams).
struct ASYNCLOADDATA {
  int Index;      // slot in the task table, set when queued
  int Running;    // 1 once a worker has taken it
  int QueueTime;  // milliseconds (GetNowCount) when queued
  ASYNCLOADFUNC Function;
};

struct MAINTHREADCALL;
using MAINTHREADCALLFUNC = int (*)(MAINTHREADCALL* call);

// A call a worker hands to the main thread. It lives on the worker's stack;
// the worker stays suspended until the main thread has stored the result, so
// pointers in Param stay valid. Param is laid out by the posting code.
struct MAINTHREADCALL {
  MAINTHREADCALLFUNC Function;
  int ThreadIndex;  // filled by PostMainThreadCall
  int Result;       // the function's return value
  uintptr_t Param[kMainThreadCallParams];
};

// 0; -1 when already initialised.
int InitAsyncLoad(DWORD mainThreadId);
// 0; -1 when a worker thread cannot be created.
int StartAsyncWorkers(int logicalProcessors);
// 0 once every worker has ended.
int EndAsyncWorkers();
// 0; -1 when not initialised. Frees tasks still queued.
int TermAsyncLoad();

// A task with room for paramBytes of packed parameters, or null (logged).
ASYNCLOADDATA* AllocAsyncTask(int paramBytes);
// Frees a task that was never queued.
void FreeAsyncTask(ASYNCLOADDATA* task);
unsigned char* TaskParams(ASYNCLOADDATA* task);
const unsigned char* TaskParams(const ASYNCLOADDATA* task);
// 0; -1 when the workers are not running (the task is not queued). A full
// table is a fatal stop.
int QueueAsyncTask(ASYNCLOADDATA* task);
// Queues a handle's task and raises the handle's load count in one step, so
// that no worker can run (and finish, or delete the handle) before the
// handle counts as loading. -1 when the task could not be queued or the
// handle is not valid; the task is then not queued and still the caller's.
int QueueHandleAsyncTask(HANDLEMANAGE* manager, int handle, ASYNCLOADDATA* task);
// Allocates, fills and queues a handle's task whose parameters pack(task,
// offset) writes (called once without a task to size them, once to store
// them; false when they do not fit). False when it could not be queued;
// nothing is left behind then.
template <typename Pack>
bool QueuePackedHandleTask(HANDLEMANAGE* manager, int handle, ASYNCLOADFUNC function, Pack pack) {
  int size = 0;
  if (!pack(nullptr, &size)) return false;
  ASYNCLOADDATA* task = AllocAsyncTask(size);
  if (task == nullptr) return false;
  task->Function = function;
  int offset = 0;
  pack(task, &offset);
  if (QueueHandleAsyncTask(manager, handle, task) != 0) {
    FreeAsyncTask(task);
    return false;
  }
  return true;
}
// 0 removed and freed; -1 no task in that slot; -2 running while
// only-if-not-running is set.
int CancelAsyncTask(int taskIndex, int onlyIfNotRunning);
// Tasks queued or running.
int GetAsyncTaskCount();
// The call's result once the main thread has run it (workers only).
int PostMainThreadCall(MAINTHREADCALL* call);
// 0; -1 on any thread but the main thread.
int RunMainThreadCalls();
// The index of the worker running on the calling thread, or -1.
int GetAsyncWorkerIndex();
int SetAsyncLoadDefault(int flag);
int GetAsyncLoadDefault();

// Packing. With a null task only the offset advances (to learn the size);
// each writer returns -1 for a block or string longer than the limit.
int WriteTaskInt(ASYNCLOADDATA* task, int* offset, int value);
int WriteTaskInt64(ASYNCLOADDATA* task, int* offset, int64_t value);
int WriteTaskPointer(ASYNCLOADDATA* task, int* offset, const void* pointer);
int WriteTaskBlock(ASYNCLOADDATA* task, int* offset, const void* data, int size);
// A null string is stored as none and read back as null.
int WriteTaskString(ASYNCLOADDATA* task, int* offset, const char* text);
int ReadTaskInt(const ASYNCLOADDATA* task, int* offset);
int64_t ReadTaskInt64(const ASYNCLOADDATA* task, int* offset);
void* ReadTaskPointer(const ASYNCLOADDATA* task, int* offset);
const void* ReadTaskBlock(const ASYNCLOADDATA* task, int* offset);
const char* ReadTaskString(const ASYNCLOADDATA* task, int* offset);
