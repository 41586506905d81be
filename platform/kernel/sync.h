// Synchronisation: events, waits on events and threads, critical sections
// and interlocked operations.
//
// Events are manual-reset (signalled until ResetEvent) or auto-reset (one
// satisfied wait clears them). Waits take a time-out in milliseconds or
// INFINITE. Critical sections are recursive for their owning thread and
// live inside the caller's structure, so they need no allocation and a
// structure that is copied or zeroed before InitializeCriticalSection works.
// Named events are not shared between callers: the name is ignored.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/kernel/threads.h"

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);

// A mutex serves here only to tell whether a name is taken: a named mutex is
// shared with every process of the same user (through a locked file in the
// user's runtime directory), and creating a name that another handle, in
// this process or another, holds gives a handle with ERROR_ALREADY_EXISTS.
// The name is free again once every handle to it is closed. Initial
// ownership, waiting and ReleaseMutex are not offered. Test hook: with the
// environment variable MORVANE_NAMED_MUTEX_SCOPE=process, names are shared
// within the process only.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A thread is signalled once it has ended; an event while it is set.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

struct CRITICAL_SECTION {
  alignas(8) unsigned char lockStorage[48];  // the mutex, built in place
  LONG RecursionCount;
  DWORD OwningThread;  // thread id of the owner, 0 when free
  ULONG_PTR SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

// Interlocked operations: sequentially consistent, each returning what the
// original platform returns (the new value for increment and decrement, the
// previous value for the others).
inline LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
