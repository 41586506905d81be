#include "runtime/core/runtime_lock.h"

#include <mutex>

#include "runtime/core/thread.h"

namespace {

constexpr int kMaxWaiters = 4096;
constexpr DWORD kNoOwner = static_cast<DWORD>(-1);

struct Waiter {
  DWORD threadId;
  HANDLE event;  // manual reset; every entry keeps one while the lock exists
};

struct RuntimeLock {
  int created = 0;
  CRITICAL_SECTION inner;
  int recursion = 0;
  int locked = 0;
  DWORD owner = kNoOwner;
  Waiter queue[kMaxWaiters];
  int waiterCount = 0;
};

RuntimeLock gLock;
// Guards creation and destruction, so two first users cannot both create.
std::mutex gCreateGuard;

void CreateIfNeeded() {
  std::lock_guard<std::mutex> guard(gCreateGuard);
  if (gLock.created) return;
  for (Waiter& waiter : gLock.queue) {
    waiter.threadId = 0;
    waiter.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  InitCriticalSectionWrap(&gLock.inner);
  gLock.recursion = 0;
  gLock.locked = 0;
  gLock.owner = kNoOwner;
  gLock.waiterCount = 0;
  gLock.created = 1;
}

void Take(DWORD thread) {
  ++gLock.recursion;
  gLock.locked = 1;
  gLock.owner = thread;
  LeaveCriticalSectionWrap(&gLock.inner);
}

// Removes the head; the others move one place forward keeping their events,
// and the head's event goes to the place that became free.
void RemoveHead() {
  HANDLE headEvent = gLock.queue[0].event;
  for (int i = 1; i < gLock.waiterCount; ++i) gLock.queue[i - 1] = gLock.queue[i];
  gLock.queue[gLock.waiterCount - 1].threadId = 0;
  gLock.queue[gLock.waiterCount - 1].event = headEvent;
  --gLock.waiterCount;
}

}  // namespace

int LockRuntime() {
  CreateIfNeeded();
  const DWORD thread = GetCurrentThreadId();
  for (;;) {
    EnterCriticalSectionWrap(&gLock.inner);
    if (!gLock.locked) {
      if (gLock.waiterCount == 0 || gLock.owner == thread) {
        Take(thread);
        return 0;
      }
      if (gLock.queue[0].threadId == thread) {
        RemoveHead();
        Take(thread);
        return 0;
      }
    } else if (gLock.owner == thread) {
      Take(thread);
      return 0;
    }

    // The queue keeps this thread's place; a thread already queued (woken
    // while another was still ahead of it) does not queue twice.
    int place = -1;
    for (int i = 0; i < gLock.waiterCount; ++i) {
      if (gLock.queue[i].threadId == thread) place = i;
    }
    if (place < 0 && gLock.waiterCount < kMaxWaiters) {
      place = gLock.waiterCount++;
      gLock.queue[place].threadId = thread;
    }
    if (place < 0) {
      LeaveCriticalSectionWrap(&gLock.inner);
      SleepWrap(1);
      continue;
    }
    HANDLE event = gLock.queue[place].event;
    LeaveCriticalSectionWrap(&gLock.inner);
    WaitForSingleObject(event, INFINITE);
    ResetEvent(event);
  }
}

int UnlockRuntime() {
  if (!gLock.created) return -1;
  EnterCriticalSectionWrap(&gLock.inner);
  if (gLock.recursion <= 0) {  // an unlock without a lock must not free it for others
    LeaveCriticalSectionWrap(&gLock.inner);
    return -1;
  }
  bool wake = false;
  if (gLock.recursion == 1) {
    gLock.locked = 0;
    gLock.owner = kNoOwner;
    wake = gLock.waiterCount > 0;
  }
  --gLock.recursion;
  HANDLE headEvent = wake ? gLock.queue[0].event : nullptr;
  LeaveCriticalSectionWrap(&gLock.inner);
  if (wake) {
    SetEvent(headEvent);
    SleepWrap(0);
  }
  return 0;
}

int DestroyRuntimeLock() {
  std::lock_guard<std::mutex> guard(gCreateGuard);
  if (!gLock.created) return 0;
  gLock.created = 0;
  for (Waiter& waiter : gLock.queue) {
    if (waiter.event != nullptr) CloseHandle(waiter.event);
    waiter.event = nullptr;
    waiter.threadId = 0;
  }
  DeleteCriticalSectionWrap(&gLock.inner);
  return 0;
}

int GetRuntimeLockWaiterCount() {
  if (!gLock.created) return 0;
  EnterCriticalSectionWrap(&gLock.inner);
  int count = gLock.waiterCount;
  LeaveCriticalSectionWrap(&gLock.inner);
  return count;
}

int GetRuntimeLockRecursion() { return gLock.recursion; }

bool IsRuntimeLockHeldByOtherThread() {
  std::lock_guard<std::mutex> guard(gCreateGuard);
  if (!gLock.created) return false;
  EnterCriticalSectionWrap(&gLock.inner);
  bool heldByOther = gLock.locked && gLock.owner != GetCurrentThreadId();
  LeaveCriticalSectionWrap(&gLock.inner);
  return heldByOther;
}
