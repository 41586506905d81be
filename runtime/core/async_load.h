// Asynchronous loading: worker threads that run queued loading tasks, and the
// queue of calls they hand to the main thread.
//
// Until the workers are built here, no task is ever queued: loading runs at
// once on the caller's thread, there is never a task to cancel and no call
// waits for the main thread.
#pragma once

#include "platform/base/wintypes.h"

constexpr int kCancelResultRemoved = 0;
constexpr int kCancelResultNotFound = -1;
constexpr int kCancelResultRunning = -2;

// 0; -1 when already initialised.
int InitAsyncLoad(DWORD mainThreadId);
// 0; -1 when a worker cannot be started.
int StartAsyncWorkers(int logicalProcessors);
int EndAsyncWorkers();
// -1 when not initialised.
int TermAsyncLoad();
// 0 removed, -1 no task in that slot, -2 running while only-if-not-running is set.
int CancelAsyncTask(int taskIndex, int onlyIfNotRunning);
// 0; -1 on any thread but the main thread.
int RunMainThreadCalls();
int SetAsyncLoadDefault(int flag);
int GetAsyncLoadDefault();
