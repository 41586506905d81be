// The table behind every kernel HANDLE (threads, events, files, find searches,
// named mutexes).
//
// A handle value names a slot and the generation of that slot, so a handle
// that was closed is refused rather than taken for whatever object later
// reuses the slot; freed slots are reused oldest first to make such reuse
// rare. Lookups hand out shared ownership: an object closed on one thread
// while another thread is inside a call on it lives until that call returns.
//
// Waitable objects (events, threads) keep their signalled state under one
// process-wide wait lock; each blocked wait registers a waiter on every object
// it waits for, and signalling wakes exactly those waiters.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/kernel/errors.h"

enum class KernelObjectKind { kThread, kEvent, kFile, kFind, kMutex };

class KernelObject {
 public:
  explicit KernelObject(KernelObjectKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  KernelObjectKind kind() const { return kind_; }
  virtual bool IsWaitable() const { return false; }

 private:
  KernelObjectKind kind_;
};

// One blocked call of WaitForSingleObject / WaitForMultipleObjects.
struct KernelWaiter {
  std::condition_variable wake;
};

// The lock that guards the state of every waitable object.
std::mutex& KernelWaitLock();

class WaitableObject : public KernelObject {
 public:
  using KernelObject::KernelObject;
  bool IsWaitable() const override { return true; }

  // All of these are guarded by KernelWaitLock().
  bool signaled = false;
  bool autoReset = false;  // a satisfied wait clears the signal
  std::vector<KernelWaiter*> waiters;

  // Sets the signal and wakes the registered waiters; the lock is held.
  void SignalLocked();
};

// Registers an object and returns its new handle, or null when the table is
// full (last error ERROR_NOT_ENOUGH_MEMORY).
HANDLE KernelInsertObject(std::shared_ptr<KernelObject> object);

// The object a handle names, or null (last error ERROR_INVALID_HANDLE). The
// current-thread pseudo handle names the calling thread.
std::shared_ptr<KernelObject> KernelLookupObject(HANDLE handle);

// As KernelLookupObject, refusing objects of any other kind.
template <typename T>
std::shared_ptr<T> KernelLookupAs(HANDLE handle, KernelObjectKind kind);

// Unregisters a handle; the object goes when its last user lets go.
bool KernelCloseObject(HANDLE handle);

// The calling thread's own object (made on first use for threads that the
// layer did not start). Defined with the threads.
std::shared_ptr<WaitableObject> KernelCurrentThreadObject();

template <typename T>
std::shared_ptr<T> KernelLookupAs(HANDLE handle, KernelObjectKind kind) {
  std::shared_ptr<KernelObject> object = KernelLookupObject(handle);
  if (object == nullptr) return nullptr;
  if (object->kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(object);
}
