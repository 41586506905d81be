/*
 * Each manager keeps a table of zeroed records indexed by slot, plus a linked list of the same
 * records, and hands out values that pack a check number, the kind mask and the slot. NewHandle
 * fills a slot and links its record in. Lookups go through ValidRecord without taking the lock.
 * DeleteHandle and DeleteAllHandles work with asynchronous loading: they cancel queued tasks, and
 * wait on running ones while keeping the main-thread call queue moving. Each record has an atomic
 * pending-load count that loaders raise and lower, and GetHandleInfo uses it to refuse half-loaded
 * records.
 */
#include "runtime/core/handle_manager.h"

#include <atomic>
#include <cstring>

#include "runtime/core/async_load.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"

namespace {

// This is passed to CancelAsyncTask, so a result of kCancelResultRunning means the task goes on
// and must be waited for.
constexpr int kCancelOnlyIfNotRunning = 1;

// Validation without the manager's lock: a few integer tests and one table
// read. The value is never followed unless kind, slot and check number agree.
HANDLEINFO* ValidRecord(HANDLEMANAGE* manager, int handle) {
  if (!manager->initialized || handle < 0) return nullptr;
  if ((handle & kHandleKindBits) != manager->kindMask) return nullptr;
  int slot = handle & kHandleSlotBits;
  if (slot >= manager->maxCount) return nullptr;
  HANDLEINFO* info = manager->handles[slot];
  if (info == nullptr) return nullptr;
  // The record's check number, shifted into bits 16-25, must equal those bits of the handle. For
  // example, a record with check 5 in slot 3 accepts 0x04050003 but refuses 0x04060003.
  if ((info->checkNumber << kHandleCheckShift) != (handle & kHandleCheckBits)) return nullptr;
  return info;
}

class ManagerLock {
 public:
  explicit ManagerLock(HANDLEMANAGE* manager) : manager_(manager) { Enter(); }
  // held_ lets a scope leave early (to log or to wait) and re-enter later, while the destructor
  // releases only a lock still held.
  ~ManagerLock() {
    if (held_) Leave();
  }
  ManagerLock(const ManagerLock&) = delete;
  ManagerLock& operator=(const ManagerLock&) = delete;
  void Enter() {
    EnterCriticalSectionWrap(&manager_->lock);
    held_ = true;
  }
  void Leave() {
    held_ = false;
    LeaveCriticalSectionWrap(&manager_->lock);
  }

 private:
  HANDLEMANAGE* manager_;
  bool held_ = false;
};

int ChooseSlot(const HANDLEMANAGE* manager, int requestedHandle) {
  if (requestedHandle >= 0) {
    int slot = requestedHandle & kHandleSlotBits;
    if (slot < manager->maxCount && manager->handles[slot] == nullptr) return slot;
  }
  // An empty manager takes slot 0. Otherwise new slots grow past highestUsed, then below
  // lowestUsed (stopping at slot 1), and only then is the table scanned. With maxCount 4 and slots
  // 2 and 3 used, the result is 1.
  if (manager->count == 0) return 0;
  if (manager->highestUsed + 1 < manager->maxCount) return manager->highestUsed + 1;
  if (manager->lowestUsed - 1 >= 1) return manager->lowestUsed - 1;
  for (int slot = 0; slot < manager->maxCount; ++slot) {
    if (manager->handles[slot] == nullptr) return slot;
  }
  return -1;
}

// Whether the handle still names a record with a pending load. Read under the
// lock, because a failing task may delete its own handle meanwhile.
bool LoadStillPending(HANDLEMANAGE* manager, int handle) {
  ManagerLock lock(manager);
  HANDLEINFO* info = ValidRecord(manager, handle);
  return info != nullptr && GetHandleLoadCount(info) != 0;
}

void ClearLoadCount(HANDLEINFO* info) { std::atomic_ref<int>(info->asyncLoadCount).store(0); }

}  // namespace

int GetHandleLoadCount(const HANDLEINFO* info) {
  return std::atomic_ref<int>(const_cast<HANDLEINFO*>(info)->asyncLoadCount).load();
}

int InitHandleManager(HANDLEMANAGE* manager, int kindMask, int recordSize, int maxCount,
                      HANDLE_ADD_CALLBACK addCallback, HANDLE_DELETE_CALLBACK deleteCallback, const char* name) {
  if (manager->initialized) return -1;
  if (recordSize < static_cast<int>(sizeof(HANDLEINFO)) || maxCount <= 0 || maxCount > kHandleMaxSlots) return -1;
  // nextCheck survives the memset, so check numbers carry on across a termination and
  // re-initialisation.
  int nextCheck = manager->nextCheck;
  std::memset(static_cast<void*>(manager), 0, sizeof(*manager));
  manager->kindMask = kindMask;
  manager->recordSize = recordSize;
  manager->maxCount = maxCount;
  manager->addCallback = addCallback;
  manager->deleteCallback = deleteCallback;
  manager->name = name;
  manager->nextCheck = nextCheck;
  // The zeroed table makes every slot free.
  manager->handles = static_cast<HANDLEINFO**>(MemCalloc(sizeof(HANDLEINFO*) * static_cast<size_t>(maxCount)));
  if (manager->handles == nullptr) return -1;
  InitLinkList(&manager->listHead, &manager->listTail);
  InitCriticalSectionWrap(&manager->lock);
  manager->initialized = 1;
  return 0;
}

int NewHandle(HANDLEMANAGE* manager, int requestedHandle) {
  if (!manager->initialized) return -1;
  ManagerLock lock(manager);
  if (manager->count == manager->maxCount) {
    // The lock is released before logging, so writing the log does not hold other threads on this
    // manager.
    lock.Leave();
    ErrorLogFmtAdd(SJIS("%sハンドルの数が限界数( %d )に達していて新たなハンドルを作成できません"), manager->name,
                   manager->maxCount);
    return -1;
  }
  int slot = ChooseSlot(manager, requestedHandle);
  HANDLEINFO* info = static_cast<HANDLEINFO*>(MemCalloc(static_cast<size_t>(manager->recordSize)));
  if (slot < 0 || info == nullptr) {
    MemFree(info);
    lock.Leave();
    ErrorLogFmtAdd(SJIS("%sハンドルのデータを格納するメモリ領域の確保に失敗しました"), manager->name);
    return -1;
  }
  manager->handles[slot] = info;

  int check;
  if (requestedHandle < 0) {
    // A new handle takes the next check number, wrapping from 1022 to 0, so a fresh manager gives
    // 1, 2 and so on. A requested handle keeps its own check number, so its value comes back
    // unchanged.
    check = manager->nextCheck + 1;
    if (check >= kHandleCheckLimit) check = 0;
    manager->nextCheck = check;
  } else {
    check = (requestedHandle & kHandleCheckBits) >> kHandleCheckShift;
  }
  info->checkNumber = check;
  info->allocSize = manager->recordSize;
  // Check 5, kind 0x04000000 and slot 3 give 0x04050003.
  info->handle = (check << kHandleCheckShift) | manager->kindMask | slot;

  ++manager->count;
  if (manager->count == 1) {
    manager->lowestUsed = slot;
    manager->highestUsed = slot;
  } else {
    if (slot < manager->lowestUsed) manager->lowestUsed = slot;
    if (slot > manager->highestUsed) manager->highestUsed = slot;
  }
  // Inserting right after the head sentinel keeps the list newest first.
  LinkListInsert(&manager->listHead, &info->list, info->handle, info);
  if (manager->addCallback != nullptr) manager->addCallback(info);
  return info->handle;
}

int DeleteHandle(HANDLEMANAGE* manager, int handle) {
  if (!manager->initialized) return -1;
  ManagerLock lock(manager);
  HANDLEINFO* info = ValidRecord(manager, handle);
  if (info == nullptr) return -1;

  // The wait happens only when the cancel call reports the task as running; otherwise the record
  // is deleted straight away.
  if (GetHandleLoadCount(info) != 0 &&
      CancelAsyncTask(info->asyncTaskIndex, kCancelOnlyIfNotRunning) == kCancelResultRunning) {
    // The running task may need the main thread to finish, so the lock is
    // not held while waiting for it.
    lock.Leave();
    // Each poll re-takes the lock and revalidates the handle. RunMainThreadCalls serves calls the
    // task may be waiting on, and SleepWrap(0) yields the processor.
    while (LoadStillPending(manager, handle)) {
      RunMainThreadCalls();
      SleepWrap(0);
    }
    lock.Enter();
    info = ValidRecord(manager, handle);
    if (info == nullptr) return 0;  // the task deleted its own handle
  }

  // A delete callback returning 1 leaves the record in place, and the call still reports 0.
  if (manager->deleteCallback != nullptr && manager->deleteCallback(info) == 1) return 0;

  int slot = handle & kHandleSlotBits;
  LinkListRemove(&info->list);
  MemFree(info);
  manager->handles[slot] = nullptr;
  --manager->count;
  if (manager->count == 0) {
    manager->lowestUsed = 0;
    manager->highestUsed = 0;
  } else if (slot == manager->highestUsed) {
    while (manager->handles[manager->highestUsed] == nullptr) --manager->highestUsed;
  } else if (slot == manager->lowestUsed) {
    while (manager->handles[manager->lowestUsed] == nullptr) ++manager->lowestUsed;
  }
  return 0;
}

int ResizeHandleData(HANDLEMANAGE* manager, int handle, int newSize) {
  // Validation runs before the lock; only the reallocation and relinking are done under it.
  HANDLEINFO* info = ValidRecord(manager, handle);
  if (info == nullptr || newSize < static_cast<int>(sizeof(HANDLEINFO))) return -1;
  if (info->allocSize == newSize) return 0;
  ManagerLock lock(manager);
  HANDLEINFO* moved = static_cast<HANDLEINFO*>(MemRealloc(info, static_cast<size_t>(newSize)));
  // MemRealloc leaves the old record valid on failure, so the handle keeps working.
  if (moved == nullptr) return -1;
  moved->allocSize = newSize;
  // A moved record's neighbours still point at the old node, and its data field names the old
  // address, so both are repointed along with the slot entry.
  if (moved != info) {
    manager->handles[handle & kHandleSlotBits] = moved;
    moved->list.data = moved;
    moved->list.prev->next = &moved->list;
    moved->list.next->prev = &moved->list;
  }
  return 0;
}

int DeleteAllHandles(HANDLEMANAGE* manager, HANDLE_KEEP_FILTER keepFilter) {
  if (!manager->initialized) return -1;
  {
    ManagerLock lock(manager);
    for (int slot = manager->lowestUsed; slot <= manager->highestUsed; ++slot) {
      HANDLEINFO* info = manager->handles[slot];
      if (info == nullptr || (keepFilter != nullptr && keepFilter(info))) continue;
      // In this first pass, done under the lock, a pending load whose task was not running has its
      // count cleared, so DeleteHandle will not wait for it. Running tasks keep their count and
      // are waited for in the second pass.
      if (GetHandleLoadCount(info) == 0) continue;
      if (CancelAsyncTask(info->asyncTaskIndex, kCancelOnlyIfNotRunning) != kCancelResultRunning) ClearLoadCount(info);
    }
  }
  // The second pass runs without the lock, because DeleteHandle takes it and may release it to
  // wait. The bounds are reread on each step as deletions narrow them.
  for (int slot = manager->lowestUsed; slot <= manager->highestUsed; ++slot) {
    HANDLEINFO* info = manager->handles[slot];
    if (info == nullptr || (keepFilter != nullptr && keepFilter(info))) continue;
    DeleteHandle(manager, info->handle);
  }
  return 0;
}

int TermHandleManager(HANDLEMANAGE* manager) {
  if (!manager->initialized) return -1;
  // Records go through DeleteHandle before the table and the lock are released, so the kind's
  // delete callback runs for each one.
  DeleteAllHandles(manager, nullptr);
  MemFree(manager->handles);
  DeleteCriticalSectionWrap(&manager->lock);
  int nextCheck = manager->nextCheck;
  std::memset(static_cast<void*>(manager), 0, sizeof(*manager));
  manager->nextCheck = nextCheck;
  return 0;
}

void NoOpHandleCallback(HANDLEINFO*) {}

// The task index is stored so DeleteHandle can cancel the load. The atomic add lets a worker's
// matching decrement run at the same time.
int IncHandleLoadCount(HANDLEMANAGE* manager, int handle, int taskIndex) {
  HANDLEINFO* info = ValidRecord(manager, handle);
  if (info == nullptr) return -1;
  std::atomic_ref<int>(info->asyncLoadCount).fetch_add(1);
  info->asyncTaskIndex = taskIndex;
  return 0;
}

int DecHandleLoadCount(HANDLEMANAGE* manager, int handle) {
  HANDLEINFO* info = ValidRecord(manager, handle);
  if (info == nullptr) return -1;
  std::atomic_ref<int>(info->asyncLoadCount).fetch_sub(1);
  return 0;
}

HANDLEINFO* GetHandleInfo(HANDLEMANAGE* manager, int handle) {
  HANDLEINFO* info = ValidRecord(manager, handle);
  // A non-zero count means a loader is still filling the record, so ordinary getters are refused
  // it.
  if (info == nullptr || GetHandleLoadCount(info) != 0) return nullptr;
  return info;
}

HANDLEINFO* GetHandleInfoLoading(HANDLEMANAGE* manager, int handle) { return ValidRecord(manager, handle); }

// Two sentinels give every real node both neighbours, so insert and remove need no null checks.
int InitLinkList(HANDLELIST* head, HANDLELIST* tail) {
  head->handle = -1;
  head->data = nullptr;
  head->prev = nullptr;
  head->next = tail;
  tail->handle = -1;
  tail->data = nullptr;
  tail->prev = head;
  tail->next = nullptr;
  return 0;
}

int LinkListInsert(HANDLELIST* after, HANDLELIST* node, int handle, void* data) {
  node->handle = handle;
  node->data = data;
  node->prev = after;
  node->next = after->next;
  after->next->prev = node;
  after->next = node;
  return 0;
}

int LinkListRemove(HANDLELIST* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  return 0;
}
