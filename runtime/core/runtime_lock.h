// The runtime lock: one process-wide recursive lock around start-up, end and
// the message pump, granted first come, first served. Up to 4,096 threads
// wait in a queue, each on an event of its own; more wait by polling every
// millisecond.
#pragma once

int LockRuntime();
int UnlockRuntime();
// Closes the queue's events and the inner critical section; the next
// LockRuntime creates them again. Used by LibraryEnd and ErrorExit only.
int DestroyRuntimeLock();

// For tests: the number of threads in the queue and the recursion count.
int GetRuntimeLockWaiterCount();
int GetRuntimeLockRecursion();

// Whether a thread other than the caller holds the lock now.
bool IsRuntimeLockHeldByOtherThread();
