// Threads: creation, identity, priority, self-suspension and resumption,
// exit codes, Sleep.
//
// A thread handle is signalled once the thread has ended, so it can be
// waited for. Priorities are accepted and reported back but do not change
// scheduling: an unprivileged Linux process cannot raise a thread again.
// SuspendThread works on the calling thread only (the runtime's workers
// suspend themselves and are resumed by others); a thread created with
// CREATE_SUSPENDED waits for its first ResumeThread before it runs.
#pragma once

#include "platform/base/wintypes.h"

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x10000;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

constexpr DWORD STILL_ACTIVE = 259;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
[[noreturn]] void ExitThread(DWORD exitCode);

// The pseudo handle of the calling thread; valid only on that thread and
// never closed.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);

BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Both return the previous suspend count, or (DWORD)-1 on failure.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// Test hook: the next `count` CreateThread calls fail with
// ERROR_NOT_ENOUGH_MEMORY, as when the system has no room for a thread.
void PlatformFailThreadCreation(int count);
// Test hook: the next `count` ResumeThread calls fail with
// ERROR_INVALID_HANDLE, as for a thread that cannot be resumed.
void PlatformFailThreadResumes(int count);

// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);
BOOL SwitchToThread();
