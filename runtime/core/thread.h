// Threads and critical sections: the thin layer through which every runtime
// worker (loading workers, the sound stream thread, the network thread, the
// movie decoder) and every runtime lock reaches the platform.
//
// A new thread never runs its work until somebody resumes it: its start
// routine suspends its own thread first, so the creator can set priorities
// and flags in the owner record before the work starts.
#pragma once

#include "platform/kernel/kernel.h"

struct THREADDATA;
using THREADDATA_FUNC = void (*)(THREADDATA* thread, void* parameter);

// Embedded in its owner, which keeps it alive as long as the thread runs.
struct THREADDATA {
  THREADDATA_FUNC function;
  void* parameter;  // pointer-wide, so a record pointer fits on 64-bit machines
  HANDLE thread;    // null when there is no thread
  DWORD threadId;
};

// Priority levels of SetThreadPriorityLevel.
constexpr int kThreadPriorityLowest = 0;
constexpr int kThreadPriorityBelowNormal = 1;
constexpr int kThreadPriorityNormal = 2;
constexpr int kThreadPriorityHighest = 3;

int CreateThreadData(THREADDATA* thread, THREADDATA_FUNC function, void* parameter);
void SetThreadPriorityLevel(THREADDATA* thread, int level);
// 1 when the thread had been suspended and is now resumed, else 0. A resume
// that comes before the new thread has suspended itself reports 0; callers
// that must start the thread repeat it until it reports 1.
int ResumeThreadData(THREADDATA* thread);
// Starts a thread just made by CreateThreadData: resumes it once it has
// suspended itself. 0; -1 when the platform refuses to resume it, or when it
// has not suspended itself within kThreadStartWaitMs (it never runs its work
// then, and the caller gives the start up).
constexpr DWORD kThreadStartWaitMs = 5000;
int StartThreadData(THREADDATA* thread);
void SuspendSelf();
DWORD GetThreadDataId(const THREADDATA* thread);
int IsThreadDataValid(const THREADDATA* thread);
int CloseThreadData(THREADDATA* thread);
void SleepWrap(DWORD milliseconds);

// Critical sections are recursive for their owner.
int InitCriticalSectionWrap(CRITICAL_SECTION* section);
int DeleteCriticalSectionWrap(CRITICAL_SECTION* section);
int EnterCriticalSectionWrap(CRITICAL_SECTION* section);
int LeaveCriticalSectionWrap(CRITICAL_SECTION* section);
