/*
 * Keeps every kernel object in one slot table and hands out handles that pack a slot index with
 * that slot's generation count. Lookup and close accept a handle only while the slot's generation
 * still matches, so a handle whose slot was reused is refused. Freed slots wait in a FIFO queue
 * and come back only once more than 64 are waiting or the table is full.
 */
#include "platform/kernel/kernel_objects.h"

#include <deque>

#include "platform/kernel/handles.h"
#include "platform/kernel/threads.h"

namespace {

// Handle value: generation in bits 22-30, slot in bits 2-21. The value stays
// below 2^31 and is never null or one of the pseudo handles (-1, -2).
constexpr uintptr_t kSlotShift = 2;
// With 9 generation bits at shift 22, the largest value is 0x7FFFFFFC, below 2^31.
constexpr uintptr_t kSlotBits = 20;
constexpr uintptr_t kGenerationShift = kSlotShift + kSlotBits;
constexpr uintptr_t kGenerationMask = 0x1FF;
constexpr size_t kMaxSlots = size_t{1} << kSlotBits;

struct Slot {
  std::shared_ptr<KernelObject> object;
  uintptr_t generation = 0;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots{1};  // slot 0 is never used
  std::deque<size_t> freeSlots;
  size_t live = 0;
};

Table& TheTable() {
  static Table* table = new Table;  // lives past static destruction: threads may still close handles
  return *table;
}

HANDLE MakeHandle(size_t slot, uintptr_t generation) {
  return reinterpret_cast<HANDLE>((generation << kGenerationShift) | (slot << kSlotShift));
}

bool SplitHandle(HANDLE handle, size_t* slot, uintptr_t* generation) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  // The pseudo handles -1 and -2 have low bits set and fail here.
  if ((value & ((uintptr_t{1} << kSlotShift) - 1)) != 0) return false;
  // A value at or above 2^31 has a generation above 511 and is refused.
  if ((value >> kGenerationShift) > kGenerationMask) return false;
  *slot = (value >> kSlotShift) & (kMaxSlots - 1);
  *generation = value >> kGenerationShift;
  return *slot != 0;
}

}  // namespace

std::mutex& KernelWaitLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Each waiter has its own condition variable, so each one is woken separately.
void WaitableObject::SignalLocked() {
  signaled = true;
  for (KernelWaiter* waiter : waiters) waiter->wake.notify_one();
}

HANDLE KernelInsertObject(std::shared_ptr<KernelObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  size_t slot;
  // With 65 slots waiting, the oldest is reused; with 64, a new slot is appended. At 2^20 slots,
  // any waiting slot is reused.
  if (!t.freeSlots.empty() && (t.slots.size() >= kMaxSlots || t.freeSlots.size() > 64)) {
    // Keep some freed slots resting, so that a stale handle is refused for
    // a long while before its slot comes back.
    slot = t.freeSlots.front();
    t.freeSlots.pop_front();
  } else if (t.slots.size() < kMaxSlots) {
    slot = t.slots.size();
    t.slots.emplace_back();
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Slot& s = t.slots[slot];
  // Cycles 1..511: 511 % 511 + 1 gives 1, and a new slot goes from 0 to 1, so the generation is
  // never 0.
  s.generation = (s.generation % kGenerationMask) + 1;  // 1..511
  s.object = std::move(object);
  ++t.live;
  return MakeHandle(slot, s.generation);
}

std::shared_ptr<KernelObject> KernelLookupObject(HANDLE handle) {
  // The current-thread pseudo handle resolves without the table.
  if (handle == GetCurrentThread()) return KernelCurrentThreadObject();
  size_t slot;
  uintptr_t generation;
  if (SplitHandle(handle, &slot, &generation)) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    if (slot < t.slots.size() && t.slots[slot].object != nullptr && t.slots[slot].generation == generation) {
      return t.slots[slot].object;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

bool KernelCloseObject(HANDLE handle) {
  size_t slot;
  uintptr_t generation;
  std::shared_ptr<KernelObject> released;  // destroyed outside the table lock
  if (SplitHandle(handle, &slot, &generation)) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    if (slot < t.slots.size() && t.slots[slot].object != nullptr && t.slots[slot].generation == generation) {
      released = std::move(t.slots[slot].object);
      t.slots[slot].object = nullptr;
      t.freeSlots.push_back(slot);
      --t.live;
    }
  }
  if (released == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

size_t PlatformKernelHandleCount() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.live;
}

// The kind is not checked, so any live kernel handle is closed here.
BOOL CloseHandle(HANDLE handle) { return KernelCloseObject(handle) ? TRUE : FALSE; }
