/*
 * Maps platform threads onto detached pthreads. Each thread is a ThreadObject in the kernel object
 * table, which becomes signalled, with its exit code stored, when the thread ends. CreateThread
 * registers the object and hands a heap-held shared_ptr to ThreadMain, which sets the thread-local
 * id and self and then blocks until the suspend count is 0. The exit code, the suspend count and
 * the resumed condition are guarded by KernelWaitLock, the same lock that waits use. Threads not
 * created here get an id and an object lazily on first use, and two test hooks make a set number
 * of creations or resumes fail.
 */
#include "platform/kernel/threads.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel_objects.h"

namespace {

// The pseudo handle of the calling thread, as on the original platform.
const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// Thread stacks below this are raised to it: callers size stacks for a
// platform that reserves at least a megabyte, and the sanitizers need more.
constexpr size_t kMinimumStack = size_t{1} << 20;

class ThreadObject : public WaitableObject {
 public:
  ThreadObject() : WaitableObject(KernelObjectKind::kThread) {}

  // Set from NewThreadId; it is 0 only before that.
  DWORD id = 0;
  // Null for threads not started by CreateThread, which is how ExitThread tells them apart.
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  // GetThreadPriority reads this value, and SetThreadPriority changes only this value.
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

  // Guarded by KernelWaitLock().
  DWORD exitCode = STILL_ACTIVE;
  // A nonzero count keeps the thread parked in ThreadMain or SuspendThread; ResumeThread notifies
  // resumed when the count reaches 0.
  DWORD suspendCount = 0;
  std::condition_variable resumed;
};

// One counter serves both CreateThread and the lazily assigned ids of other threads, and each id
// is 4 above the one before.
std::atomic<DWORD> gNextThreadId{0x104};
std::atomic<int> gFailThreadCreations{0};
std::atomic<int> gFailThreadResumes{0};

// Takes one from a test hook's count of failures to come; true while any remain.
bool TakeFailure(std::atomic<int>& count) {
  // The compare-exchange loop keeps two threads from both taking the last failure: with 1 pending,
  // only one exchange from 1 to 0 succeeds, and the other thread sees 0 and returns false.
  for (int pending = count.load(); pending > 0;) {
    if (count.compare_exchange_weak(pending, pending - 1)) return true;
  }
  return false;
}

thread_local DWORD tThreadId = 0;
thread_local std::shared_ptr<ThreadObject> tSelf;
thread_local DWORD tExitCode = 0;

// fetch_add returns the value before the step, so the first id handed out is the counter's
// starting value.
DWORD NewThreadId() { return gNextThreadId.fetch_add(4); }

std::shared_ptr<ThreadObject> Self() {
  // Threads not created by CreateThread, such as the main thread, get an object with no start
  // routine on their first call.
  if (tSelf == nullptr) {
    tSelf = std::make_shared<ThreadObject>();
    tSelf->id = GetCurrentThreadId();
  }
  return tSelf;
}

// Runs when the thread leaves its start routine, by returning or through
// ExitThread (whose unwinding runs this destructor too).
struct ThreadFinisher {
  ThreadObject* self;
  ~ThreadFinisher() {
    // The exit code is stored and the object signalled under KernelWaitLock, so a waiter sees both
    // together; ExitThread sets tExitCode before the unwinding reaches this destructor.
    std::lock_guard<std::mutex> guard(KernelWaitLock());
    self->exitCode = tExitCode;
    self->SignalLocked();
  }
};

void* ThreadMain(void* argument) {
  auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(argument);
  // Takes over the heap-held reference, so the object outlives the creator's handle if that handle
  // is closed first.
  std::shared_ptr<ThreadObject> self = std::move(*holder);
  delete holder;
  tSelf = self;
  tThreadId = self->id;
  {
    std::unique_lock<std::mutex> lock(KernelWaitLock());
    // A thread created suspended parks here, before its start routine runs, until ResumeThread
    // brings the count to 0.
    self->resumed.wait(lock, [&] { return self->suspendCount == 0; });
  }
  // Declared before the start routine runs, so its destructor fires both on return and on
  // ExitThread.
  ThreadFinisher finisher{self.get()};
  tExitCode = self->start(self->parameter);
  return nullptr;
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  return KernelLookupAs<ThreadObject>(handle, KernelObjectKind::kThread);
}

bool IsKnownPriority(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::shared_ptr<WaitableObject> KernelCurrentThreadObject() { return Self(); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (TakeFailure(gFailThreadCreations)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto thread = std::make_shared<ThreadObject>();
  thread->id = NewThreadId();
  thread->start = start;
  thread->parameter = parameter;
  // CREATE_SUSPENDED sets the count to 1, so a single ResumeThread releases the thread.
  thread->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
  // The handle is made before the pthread exists, and it is closed again if pthread_create fails.
  HANDLE handle = KernelInsertObject(thread);
  if (handle == nullptr) return nullptr;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  size_t defaultStack = 0;
  pthread_attr_getstacksize(&attributes, &defaultStack);
  // A request larger than the default is honoured; otherwise the default stays unless it is below
  // kMinimumStack. A request of 64 KiB against an 8 MiB default keeps 8 MiB.
  if (stackSize > defaultStack) {
    pthread_attr_setstacksize(&attributes, stackSize);
  } else if (defaultStack < kMinimumStack) {
    pthread_attr_setstacksize(&attributes, kMinimumStack);
  }
  // This extra reference travels to ThreadMain, which deletes the holder; if creation fails, it is
  // deleted here instead.
  auto* holder = new std::shared_ptr<ThreadObject>(thread);
  pthread_t native;
  int error = pthread_create(&native, &attributes, &ThreadMain, holder);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete holder;
    KernelCloseObject(handle);
    // EAGAIN, pthread's out-of-resources error, becomes ERROR_NOT_ENOUGH_MEMORY; other errors go
    // through PlatformErrorFromErrno.
    SetLastError(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : PlatformErrorFromErrno(error));
    return nullptr;
  }
  if (threadId != nullptr) *threadId = thread->id;
  return handle;
}

void ExitThread(DWORD exitCode) {
  tExitCode = exitCode;
  if (tSelf != nullptr && tSelf->start == nullptr) {
    // A thread that the layer did not start has no finisher on its stack.
    std::lock_guard<std::mutex> guard(KernelWaitLock());
    tSelf->exitCode = exitCode;
    tSelf->SignalLocked();
  }
  // For a thread started by CreateThread, the unwinding from pthread_exit runs ThreadFinisher,
  // which stores tExitCode.
  pthread_exit(nullptr);
}

HANDLE GetCurrentThread() { return kCurrentThreadPseudoHandle; }

DWORD GetCurrentThreadId() {
  // A thread not started here gets its id on its first call.
  if (tThreadId == 0) tThreadId = NewThreadId();
  return tThreadId;
}

DWORD GetThreadId(HANDLE thread) {
  std::shared_ptr<ThreadObject> t = LookupThread(thread);
  return t == nullptr ? 0 : t->id;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  std::shared_ptr<ThreadObject> t = LookupThread(thread);
  if (t == nullptr) return FALSE;
  if (!IsKnownPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t->priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  std::shared_ptr<ThreadObject> t = LookupThread(thread);
  return t == nullptr ? THREAD_PRIORITY_ERROR_RETURN : t->priority.load();
}

DWORD SuspendThread(HANDLE thread) {
  std::shared_ptr<ThreadObject> t = LookupThread(thread);
  if (t == nullptr) return static_cast<DWORD>(-1);
  // A thread may only suspend itself. It then blocks until another thread resumes it, and it
  // returns the count from before the increment.
  if (t != Self()) {
    // Stopping another thread at an arbitrary point is not offered.
    SetLastError(ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
  }
  std::unique_lock<std::mutex> lock(KernelWaitLock());
  DWORD previous = t->suspendCount++;
  t->resumed.wait(lock, [&] { return t->suspendCount == 0; });
  return previous;
}

DWORD ResumeThread(HANDLE thread) {
  std::shared_ptr<ThreadObject> t = LookupThread(thread);
  if (t == nullptr) return static_cast<DWORD>(-1);
  if (TakeFailure(gFailThreadResumes)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> guard(KernelWaitLock());
  DWORD previous = t->suspendCount;
  // Resuming at 0 returns 0 and changes nothing; from 2 it returns 2 and leaves 1, so the thread
  // stays parked.
  if (previous > 0 && --t->suspendCount == 0) t->resumed.notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  std::shared_ptr<ThreadObject> t = LookupThread(thread);
  // A valid thread with a null exitCode sets ERROR_INVALID_PARAMETER; a failed lookup returns
  // FALSE without setting an error here.
  if (t == nullptr || exitCode == nullptr) {
    if (t != nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(KernelWaitLock());
  *exitCode = t->exitCode;
  return TRUE;
}

// Negative counts are treated as 0.
void PlatformFailThreadCreation(int count) { gFailThreadCreations = count < 0 ? 0 : count; }

void PlatformFailThreadResumes(int count) { gFailThreadResumes = count < 0 ? 0 : count; }

void Sleep(DWORD milliseconds) {
  // A zero time only yields the processor.
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // INFINITE never returns; pause returns only after a signal handler has run, so it is called in
  // a loop.
  if (milliseconds == INFINITE) {
    for (;;) pause();
  }
  // The time is split into seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns.
  timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the time left into rest, so after an interruption by a signal only the
  // remainder is slept.
  while (nanosleep(&rest, &rest) == -1 && errno == EINTR) {
  }
}

// Returns TRUE whenever sched_yield succeeds, whether or not another thread ran.
BOOL SwitchToThread() { return sched_yield() == 0 ? TRUE : FALSE; }
