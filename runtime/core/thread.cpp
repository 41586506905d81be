/*
 * Wraps platform threads and critical sections around a THREADDATA record that the caller owns.
 * CreateThreadData starts the platform thread at once, but ThreadStart suspends that thread before
 * it calls the work function. The owner then sets priority or flags and calls StartThreadData, or
 * repeats ResumeThreadData, so the work can run. The four priority levels index a table of
 * platform constants.
 */
#include "runtime/core/thread.h"

namespace {

DWORD WINAPI ThreadStart(LPVOID parameter) {
  THREADDATA* thread = static_cast<THREADDATA*>(parameter);
  SuspendThread(GetCurrentThread());
  thread->function(thread, thread->parameter);
  return 0;
}

}  // namespace

int CreateThreadData(THREADDATA* thread, THREADDATA_FUNC function, void* parameter) {
  thread->function = function;
  thread->parameter = parameter;
  thread->thread = CreateThread(nullptr, 0, ThreadStart, thread, 0, &thread->threadId);
  return thread->thread == nullptr ? -1 : 0;
}

void SetThreadPriorityLevel(THREADDATA* thread, int level) {
  static const int kPriorities[] = {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                    THREAD_PRIORITY_HIGHEST};
  // Out-of-range levels are ignored, so the table is never read past its four entries.
  if (level < kThreadPriorityLowest || level > kThreadPriorityHighest) return;
  SetThreadPriority(thread->thread, kPriorities[level]);
}

int ResumeThreadData(THREADDATA* thread) {
  DWORD previous = ResumeThread(thread->thread);
  // ResumeThread returns the previous suspend count: above 0 means the thread was suspended, 0
  // means it was running, and (DWORD)-1 means failure.
  return previous != static_cast<DWORD>(-1) && previous > 0 ? 1 : 0;
}

int StartThreadData(THREADDATA* thread) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD previous = ResumeThread(thread->thread);
    if (previous == static_cast<DWORD>(-1)) return -1;
    // A previous count of 0 means the new thread has not suspended itself yet; resuming it then
    // does nothing, so the loop retries.
    if (previous > 0) return 0;
    // Unsigned tick subtraction stays correct across a tick-count wrap; after 5000 ms the thread
    // is left suspended.
    if (GetTickCount() - start >= kThreadStartWaitMs) return -1;
    SleepWrap(0);
  }
}

void SuspendSelf() { SuspendThread(GetCurrentThread()); }

DWORD GetThreadDataId(const THREADDATA* thread) { return thread->threadId; }

int IsThreadDataValid(const THREADDATA* thread) { return thread->thread != nullptr ? 1 : 0; }

int CloseThreadData(THREADDATA* thread) {
  BOOL result = CloseHandle(thread->thread);
  // The handle is cleared whatever CloseHandle reports, so IsThreadDataValid reads 0 afterwards.
  thread->thread = nullptr;
  return result;
}

void SleepWrap(DWORD milliseconds) { Sleep(milliseconds); }

int InitCriticalSectionWrap(CRITICAL_SECTION* section) {
  InitializeCriticalSection(section);
  return 0;
}

int DeleteCriticalSectionWrap(CRITICAL_SECTION* section) {
  DeleteCriticalSection(section);
  return 0;
}

int EnterCriticalSectionWrap(CRITICAL_SECTION* section) {
  EnterCriticalSection(section);
  return 0;
}

int LeaveCriticalSectionWrap(CRITICAL_SECTION* section) {
  LeaveCriticalSection(section);
  return 0;
}
