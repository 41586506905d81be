// The handle manager: every runtime resource is reached through a signed
// 32-bit handle, and each kind of resource has one HANDLEMANAGE that hands
// out the values, keeps the records, validates handles and deletes them.
//
// Handle value: bit 31 clear (a negative value is no handle), bits 26-30 the
// kind mask, bits 16-25 a check number (1, 2, ... 1022, 0, 1, ...), bits 0-15
// the slot. A handle validates only when its kind, slot and check number all
// match a live record, so a stale or forged value is refused without ever
// being followed. Records begin with HANDLEINFO and are allocated zeroed.
#pragma once

#include <cstdint>

#include "runtime/core/thread.h"

// The kinds, by mask. Each kind's manager belongs to the area that owns it.
constexpr int kHandleKindGraphic = 0x04000000;
constexpr int kHandleKindSoftImage = 0x08000000;
constexpr int kHandleKindSound = 0x0C000000;
constexpr int kHandleKindSoftSound = 0x10000000;
constexpr int kHandleKindMusic = 0x14000000;
constexpr int kHandleKindMovie = 0x18000000;
constexpr int kHandleKindMask = 0x1C000000;
constexpr int kHandleKindFont = 0x20000000;
constexpr int kHandleKindKeyInput = 0x24000000;  // a fixed table, not a manager
constexpr int kHandleKindNetwork = 0x28000000;
constexpr int kHandleKindLight = 0x2C000000;  // a fixed table, not a manager
constexpr int kHandleKindShader = 0x30000000;
constexpr int kHandleKindModelBase = 0x34000000;
constexpr int kHandleKindModel = 0x38000000;
constexpr int kHandleKindVertexBuffer = 0x3C000000;
constexpr int kHandleKindIndexBuffer = 0x40000000;
constexpr int kHandleKindFile = 0x44000000;

constexpr int kHandleKindBits = 0x7C000000;
constexpr int kHandleCheckBits = 0x03FF0000;
constexpr int kHandleCheckShift = 16;
constexpr int kHandleSlotBits = 0x0000FFFF;
constexpr int kHandleCheckLimit = 1023;  // check numbers run 0..1022
constexpr int kHandleMaxSlots = 0x10000;

// A node of a doubly linked list with two sentinels (handle -1, no data).
struct HANDLELIST {
  int handle;
  void* data;
  HANDLELIST* prev;
  HANDLELIST* next;
};

// The header of every handle record.
struct HANDLEINFO {
  int checkNumber;
  int handle;
  int allocSize;
  int asyncLoadCount;   // non-zero while a loading task for the handle is queued or running
  int asyncLoadResult;  // result of the last asynchronous operation
  int asyncTaskIndex;
  HANDLELIST list;
};

using HANDLE_ADD_CALLBACK = void (*)(HANDLEINFO* info);
// Returning 1 keeps the handle alive.
using HANDLE_DELETE_CALLBACK = int (*)(HANDLEINFO* info);
// Non-zero keeps the record.
using HANDLE_KEEP_FILTER = int (*)(HANDLEINFO* info);

struct HANDLEMANAGE {
  int initialized;
  HANDLEINFO** handles;  // slot table; a null entry is a free slot
  HANDLELIST listHead;
  HANDLELIST listTail;
  int kindMask;
  int recordSize;
  int maxCount;
  int count;
  int lowestUsed;
  int highestUsed;
  int nextCheck;  // kept across a termination, so old handles stay refused
  CRITICAL_SECTION lock;
  HANDLE_ADD_CALLBACK addCallback;
  HANDLE_DELETE_CALLBACK deleteCallback;
  const char* name;  // Shift-JIS kind name for the two messages
};

int InitHandleManager(HANDLEMANAGE* manager, int kindMask, int recordSize, int maxCount,
                      HANDLE_ADD_CALLBACK addCallback, HANDLE_DELETE_CALLBACK deleteCallback, const char* name);
int NewHandle(HANDLEMANAGE* manager, int requestedHandle);
int DeleteHandle(HANDLEMANAGE* manager, int handle);
int ResizeHandleData(HANDLEMANAGE* manager, int handle, int newSize);
int DeleteAllHandles(HANDLEMANAGE* manager, HANDLE_KEEP_FILTER keepFilter);
int TermHandleManager(HANDLEMANAGE* manager);
// An add callback for kinds that need nothing done when a handle is made.
void NoOpHandleCallback(HANDLEINFO* info);
// Visits every record in use, lowest slot first; nothing when the manager
// has not been set up. Runs without the manager's lock: for the start, end
// and device-restore passes, when no other thread makes or deletes handles.
template <typename Visit>
void ForEachRecord(HANDLEMANAGE& manager, Visit visit) {
  if (!manager.initialized || manager.handles == nullptr) return;
  for (int slot = manager.lowestUsed; slot <= manager.highestUsed; ++slot) {
    HANDLEINFO* info = manager.handles[slot];
    if (info != nullptr) visit(info);
  }
}

int IncHandleLoadCount(HANDLEMANAGE* manager, int handle, int taskIndex);
int DecHandleLoadCount(HANDLEMANAGE* manager, int handle);

// The record of a valid handle, or null. The first form refuses a handle
// whose load is still pending, as most getters do; loading tasks use the
// second.
HANDLEINFO* GetHandleInfo(HANDLEMANAGE* manager, int handle);
HANDLEINFO* GetHandleInfoLoading(HANDLEMANAGE* manager, int handle);

// The pending-load count, read as a worker may be lowering it.
int GetHandleLoadCount(const HANDLEINFO* info);

int InitLinkList(HANDLELIST* head, HANDLELIST* tail);
int LinkListInsert(HANDLELIST* after, HANDLELIST* node, int handle, void* data);
int LinkListRemove(HANDLELIST* node);
