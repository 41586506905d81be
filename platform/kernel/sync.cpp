/*
 * Implements events, waits and recursive critical sections on top of the kernel object table. The
 * signaled and autoReset flags of waitable objects and their waiters lists are read and changed
 * only under the global KernelWaitLock, which SetEvent, ResetEvent and WaitOn all take. WaitOn
 * checks, sleeps on a per-call condition variable and rechecks while holding that lock. Critical
 * sections keep a std::mutex built in place in the caller's lockStorage, plus an owner id and a
 * recursion count, so InitializeCriticalSection must run before any enter, and
 * DeleteCriticalSection ends the mutex's life.
 */
#include "platform/kernel/sync.h"

#include <chrono>
#include <new>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel_objects.h"

namespace {

// Carries no state of its own; the signalled and auto-reset flags come from WaitableObject.
class EventObject : public WaitableObject {
 public:
  EventObject() : WaitableObject(KernelObjectKind::kEvent) {}
};

std::shared_ptr<EventObject> LookupEvent(HANDLE handle) {
  return KernelLookupAs<EventObject>(handle, KernelObjectKind::kEvent);
}

// Index of the satisfied object for a wait for any, count for a wait for
// all, -1 when the wait is not yet satisfied. Consumes auto-reset signals.
int TrySatisfyLocked(const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll) {
  // Wait for all consumes nothing unless every object is signalled at once: with two auto-reset
  // events of which only one is set, it returns -1 and the set one stays set.
  if (waitAll) {
    for (const auto& o : objects) {
      if (!o->signaled) return -1;
    }
    for (const auto& o : objects) {
      if (o->autoReset) o->signaled = false;
    }
    return static_cast<int>(objects.size());
  }
  // Wait for any takes the lowest index: with objects 0 and 2 signalled it returns 0, and only
  // object 0 is cleared, and only if it is auto-reset.
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->signaled) {
      if (objects[i]->autoReset) objects[i]->signaled = false;
      return static_cast<int>(i);
    }
  }
  return -1;
}

DWORD WaitOn(const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll, DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed before the lock is taken, so time spent waiting for the lock counts
  // against the time-out; for INFINITE it is never used.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(KernelWaitLock());
  int satisfied = TrySatisfyLocked(objects, waitAll);
  // A zero time-out only polls once and never registers a waiter.
  if (satisfied < 0 && milliseconds != 0) {
    KernelWaiter waiter;
    // The waiter lives on this stack, so it must be taken off every object's list before
    // returning; the removal loop below runs on both the satisfied and the timed-out path.
    for (const auto& o : objects) o->waiters.push_back(&waiter);
    for (;;) {
      if (milliseconds == INFINITE) {
        // Every wake, spurious or not, is followed by a recheck; if another waiter consumed the
        // signal first, this one goes back to waiting.
        waiter.wake.wait(lock);
      } else if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
        // A last check is made even at the time-out, so a signal that arrives together with the
        // deadline is still taken.
        satisfied = TrySatisfyLocked(objects, waitAll);
        break;
      }
      satisfied = TrySatisfyLocked(objects, waitAll);
      if (satisfied >= 0) break;
    }
    for (const auto& o : objects) {
      auto& list = o->waiters;
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == &waiter) {
          list.erase(it);
          break;
        }
      }
    }
  }
  // Wait for all reports WAIT_OBJECT_0 whatever count TrySatisfyLocked returned; wait for any adds
  // the index, so object 2 gives WAIT_OBJECT_0 + 2.
  if (satisfied < 0) return WAIT_TIMEOUT;
  return waitAll ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + static_cast<DWORD>(satisfied);
}

struct CriticalSectionLock {
  std::mutex mutex;
};
// The mutex is built inside the 48-byte lockStorage, so it must fit there and need no stricter
// alignment than that array's alignas(8).
static_assert(sizeof(CriticalSectionLock) <= sizeof(CRITICAL_SECTION::lockStorage));
static_assert(alignof(CriticalSectionLock) <= 8);

std::mutex& LockOf(LPCRITICAL_SECTION section) {
  // std::launder is used because the mutex was created by placement new inside a byte array.
  return std::launder(reinterpret_cast<CriticalSectionLock*>(section->lockStorage))->mutex;
}

// Threads that do not hold the section read OwningThread without the mutex, so reads and writes
// are atomic; such a thread sees another id or 0, never its own.
DWORD OwnerOf(LPCRITICAL_SECTION section) { return __atomic_load_n(&section->OwningThread, __ATOMIC_ACQUIRE); }

void SetOwner(LPCRITICAL_SECTION section, DWORD owner) {
  __atomic_store_n(&section->OwningThread, owner, __ATOMIC_RELEASE);
}

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  auto event = std::make_shared<EventObject>();
  // manualReset FALSE gives an auto-reset event, which the wait it satisfies clears.
  event->autoReset = !manualReset;
  event->signaled = initialState != FALSE;
  return KernelInsertObject(std::move(event));
}

BOOL SetEvent(HANDLE handle) {
  std::shared_ptr<EventObject> event = LookupEvent(handle);
  if (event == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(KernelWaitLock());
  event->SignalLocked();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  std::shared_ptr<EventObject> event = LookupEvent(handle);
  if (event == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(KernelWaitLock());
  event->signaled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) { return WaitForMultipleObjects(1, &handle, FALSE, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  // Only 1 to MAXIMUM_WAIT_OBJECTS (64) handles are accepted.
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<WaitableObject>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<KernelObject> object = KernelLookupObject(handles[i]);
    if (object == nullptr) return WAIT_FAILED;
    // Only waitable kinds pass, which is what the static_pointer_cast below depends on.
    if (!object->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    auto waitable = std::static_pointer_cast<WaitableObject>(object);
    if (waitAll) {
      // Waiting for all of a list that names one object twice is refused.
      for (const auto& earlier : objects) {
        if (earlier == waitable) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
    objects.push_back(std::move(waitable));
  }
  return WaitOn(objects, waitAll != FALSE, milliseconds);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  // Placement new over whatever bytes were there, so a zeroed or copied structure becomes usable
  // here.
  new (section->lockStorage) CriticalSectionLock;
  section->RecursionCount = 0;
  section->OwningThread = 0;
  section->SpinCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  InitializeCriticalSection(section);
  section->SpinCount = spinCount;
  return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  std::launder(reinterpret_cast<CriticalSectionLock*>(section->lockStorage))->~CriticalSectionLock();
  section->RecursionCount = 0;
  section->OwningThread = 0;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  DWORD self = GetCurrentThreadId();
  // A recursive enter by the owner only raises the count and does not touch the mutex.
  if (OwnerOf(section) == self) {
    ++section->RecursionCount;
    return;
  }
  // The owner is recorded only after the lock is held, so the owner check above cannot match this
  // thread before it really owns the section.
  LockOf(section).lock();
  SetOwner(section, self);
  section->RecursionCount = 1;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  DWORD self = GetCurrentThreadId();
  if (OwnerOf(section) == self) {
    ++section->RecursionCount;
    return TRUE;
  }
  // try_lock fails at once when another thread holds the mutex, and the caller gets FALSE.
  if (!LockOf(section).try_lock()) return FALSE;
  SetOwner(section, self);
  section->RecursionCount = 1;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // Leaving a section the caller does not hold is the caller's fault; it is
  // ignored rather than allowed to release another thread's lock.
  if (OwnerOf(section) != GetCurrentThreadId()) return;
  // Only the last leave releases: after three enters, the leaves take the count to 2, 1 and 0. The
  // owner is cleared before the unlock, so the next thread to lock sets its own id afterwards.
  if (--section->RecursionCount > 0) return;
  section->RecursionCount = 0;
  SetOwner(section, 0);
  LockOf(section).unlock();
}
